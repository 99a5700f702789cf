// The PELVA build of the access-data import as the main program runs it, against the
// PostgreSQL server that tools/test.sh starts (the test skips without it): the server settings
// tested and saved encoded, then the departments, holders and cards read from the server.
#include "ImportWindowFixture.h"
#include "PelvaSource.h"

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
        {
            QSqlDatabase server = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("pelva-maker"));
            server.setHostName(QStringLiteral("127.0.0.1"));
            server.setPort(port().toInt());
            server.setUserName(user());
            server.setDatabaseName(database());
            ASSERT_TRUE(server.open()) << server.lastError().text().toStdString();
            QSqlQuery q(server);
            for (const QString& statement : QString::fromUtf8(kPelvaSource).split(QStringLiteral(";\n"), Qt::SkipEmptyParts))
                ASSERT_TRUE(statement.trimmed().isEmpty() || q.exec(statement)) << q.lastError().text().toStdString();
            server.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("pelva-maker"));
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

} // namespace
