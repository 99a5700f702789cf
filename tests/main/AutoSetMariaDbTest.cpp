// The time table of the automatic import's settings window with the main database on the
// MariaDB test server (the test skips without it): adding a time that is kept already stores
// no second row and clears its Got mark, in the server's own insert-or-ignore.
#include "MariaDbFixture.h"

#include "AutoImportDriver.h"
#include "TfrmAutoSet.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

class AutoSetMariaDbTest : public qztest::MariaDbFixture {
protected:
    AutoSetMariaDbTest() : MariaDbFixture("autoset", {QStringLiteral("CheckAutoRun")}) {}

    QStringList times()
    {
        QStringList rows;
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT CTime, CGot FROM CheckAutoRun ORDER BY CTime")));
        while (q.next())
            rows << q.value(0).toString() + '|' + q.value(1).toString();
        return rows;
    }
};

TEST_F(AutoSetMariaDbTest, AddingAKeptTimeAgainKeepsOneRowAndClearsItsMark)
{
    QTemporaryDir folder;
    QLabel panel;
    QLabel light;
    qzmain::AutoImportDriver driver(&db, folder.path() + '/', &panel, &light);
    qzmain::TfrmAutoSet window(folder.path() + '/', db, &driver);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    const auto add = [&] {
        for (auto [name, keys] : {std::pair{"edtHH", "8"}, std::pair{"edtMM", "5"}}) {
            auto* edit = window.findChild<QLineEdit*>(name);
            edit->clear();
            QTest::keyClicks(edit, keys);
        }
        window.findChild<QAbstractButton*>("btnAdd")->click();
    };
    add();
    auto* grid = window.findChild<QTableView*>("dbgCheckAutoRun");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 2)).center());
    EXPECT_EQ(times(), QStringList({"8:5|1"}));
    add();
    EXPECT_EQ(times(), QStringList({"8:5|0"}));
}

} // namespace
