// The PELVA build of the access-data import as the main program runs it, against the
// PostgreSQL server that tools/test.sh starts (the test skips without it): the server settings
// tested and saved encoded, then the departments, holders and cards read from the server.
#include "ImportWindowFixture.h"
#include "PelvaSource.h"

#include <QDateEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdlib>

using namespace qztest;

namespace {

class PelvaWindowTest : public ImportWindowFixture {
protected:
    PelvaWindowTest() : ImportWindowFixture(QStringLiteral("AccessImportPELVA.so")) {}

    void SetUp() override
    {
        // Set up before the skip, so the tear-down finds what it unloads.
        ImportWindowFixture::SetUp();
        if (!std::getenv("QZTEST_PG_PORT"))
            GTEST_SKIP() << "no PostgreSQL server configured (QZTEST_PG_PORT)";
        onServer(QString::fromUtf8(kPelvaSource).split(QStringLiteral(";\n"), Qt::SkipEmptyParts));
    }

    // Runs statements on the server through a connection of the test's own; the first value of
    // the last one's first row.
    QString onServer(const QStringList& statements)
    {
        QString value;
        {
            QSqlDatabase server = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("pelva-maker"));
            server.setHostName(QStringLiteral("127.0.0.1"));
            server.setPort(port().toInt());
            server.setUserName(user());
            server.setDatabaseName(database());
            EXPECT_TRUE(server.open()) << server.lastError().text().toStdString();
            QSqlQuery q(server);
            for (const QString& statement : statements)
                EXPECT_TRUE(statement.trimmed().isEmpty() || q.exec(statement)) << q.lastError().text().toStdString();
            if (q.isSelect() && q.next())
                value = q.value(0).toString();
            q.finish();
            server.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("pelva-maker"));
        return value;
    }

    // The settings window: the test server typed, tested and saved.
    void saveSettings(const QString& password)
    {
        QWidget* form = open("AccessImportParameter", "frmImportParameter");
        ASSERT_NE(form, nullptr);
        setText(form, "edtServername", "127.0.0.1:" + port());
        setText(form, "edtWEB_User", user());
        setText(form, "edtWEB_PWD", password);
        setText(form, "edtWEB_DBName", database());
        click(form, "btnTestAccess");
        click(form, "btnSaveAccess");
        closeWindow(form);
    }

    static QString port() { return QString::fromLocal8Bit(std::getenv("QZTEST_PG_PORT")); }
    static QString user() { return QString::fromLocal8Bit(std::getenv("QZTEST_PG_USER")); }
    static QString database() { return QString::fromLocal8Bit(std::getenv("QZTEST_PG_DB")); }
};

TEST_F(PelvaWindowTest, ServerIsTestedSavedEncodedAndItsCardsComeOver)
{
    // A server that does not answer fails the test; Save stays hidden.
    QWidget* form = open("AccessImportParameter", "frmImportParameter");
    ASSERT_NE(form, nullptr);
    auto* save = form->findChild<QPushButton*>("btnSaveAccess");
    setText(form, "edtServername", "127.0.0.1:1");
    setText(form, "edtWEB_User", user());
    setText(form, "edtWEB_PWD", "pelva pass");
    setText(form, "edtWEB_DBName", database());
    click(form, "btnTestAccess");
    expectTestRefused(form);

    setText(form, "edtServername", "127.0.0.1:" + port());
    click(form, "btnTestAccess");
    EXPECT_EQ(lastMessage(), "DatabaseConnectOk");
    ASSERT_FALSE(save->isHidden());
    click(form, "btnSaveAccess");
    EXPECT_EQ(lastMessage(), "Ok!!");
    closeWindow(form);
    expectStoredEncoded("PELVADatabase", {"pelva pass", "127.0.0.1"});

    form = open("AccessImportParameter", "frmImportParameter");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(text(form, "edtServername"), "127.0.0.1:" + port());
    EXPECT_EQ(text(form, "edtWEB_User"), user());
    EXPECT_EQ(text(form, "edtWEB_PWD"), "pelva pass");
    EXPECT_EQ(text(form, "edtWEB_DBName"), database());
    closeWindow(form);

    QWidget* data = open("AccessImportData", "frmImportData");
    ASSERT_NE(data, nullptr);
    click(data, "btnImport");
    EXPECT_EQ(status(data), "Departments: 1 added, 0 rewritten, 0 kept, 0 skipped. Holders: 2 added, 0 rewritten, 0 kept, "
                            "1 skipped. Cards: 1 added, 0 rewritten, 0 kept, 0 skipped.");
    EXPECT_EQ(rows("SELECT HolderNo, DepartmentNo FROM HolderData ORDER BY HolderNo"), QStringList({"E1|D1", "E3|D1"}));
    EXPECT_EQ(rows("SELECT CardNo, CardID, HolderNo FROM CardData"), QStringList({"100|0000000000012345|E1"}));
    closeWindow(data);
}

TEST_F(PelvaWindowTest, ALostServerConnectionIsOpenedAgainAndASourceFailureIsNamed)
{
    saveSettings(QString());
    exec("INSERT INTO HolderData (HolderNo, HolderName) VALUES ('E1', 'Ann')");
    exec("INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel) VALUES (1, 2, 3)");
    const QString opened = onServer({"SELECT clock_timestamp()::text"});
    QWidget* read = open("AccessImportRead", "frmImportRead");
    ASSERT_NE(read, nullptr);
    read->findChild<QDateEdit*>("dtStart")->setDate(QDate(2026, 3, 1));
    read->findChild<QDateEdit*>("dtEnd")->setDate(QDate(2026, 3, 2));
    click(read, "btnImport");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM IOData"), QStringList({"2"}));

    // The server drops the window's connections, as a restart does; the next import opens one again.
    onServer({QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
                             "AND pid <> pg_backend_pid() AND backend_start >= '%1'")
                  .arg(opened),
              "INSERT INTO iodata VALUES (1, 100, '2026-03-02 10:00:00', '', 11, 2, 3)"});
    const size_t before = script->shown().size();
    click(read, "btnImport");
    EXPECT_EQ(script->shown().size(), before);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM IOData"), QStringList({"3"}));

    // A source that lost its event table is named as what failed, with the table.
    onServer({"DROP TABLE iodata"});
    click(read, "btnImport");
    ASSERT_EQ(script->shown().size(), before + 1);
    const QString shown = script->shown().back().messageText;
    EXPECT_TRUE(shown.startsWith("Nothing was imported: the source database could not be read.")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("iodata")) << shown.toStdString();
    closeWindow(read);
}

} // namespace
