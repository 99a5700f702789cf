// The name of a database to create on a server is checked and quoted, never pasted into SQL.
#include "ServerDatabase.h"

#include <QSqlDatabase>
#include <gtest/gtest.h>

namespace {

TEST(ServerDatabase, AcceptsOnlyPlainNames)
{
    // The valid names start with a letter or an underscore and go on with letters, digits and
    // underscores. A leading digit, a space, a hyphen, a quoting character or a letter outside
    // ASCII is refused.
    const struct {
        const char* name;
        bool valid;
    } cases[] = {
        {"KELMAR", true},        {"kelmar_2026", true},   {"_site", true},
        {"", false},             {"2026", false},         {"KEL MAR", false},
        {"KELMAR; DROP DATABASE mysql", false},           {"a`b", false},
        {"a]b", false},          {"Kelmär", false},       {"x-y", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qz::setup::isValidDatabaseName(QString::fromUtf8(c.name)), c.valid) << c.name;
    // The limit is 64 characters, the longest database name MySQL accepts, and both sides of it
    // are checked.
    EXPECT_TRUE(qz::setup::isValidDatabaseName(QString(64, u'k')));
    EXPECT_FALSE(qz::setup::isValidDatabaseName(QString(65, u'k')));
}

TEST(ServerDatabase, QuotesTheNameForItsServer)
{
    // The connection is never opened: the driver alone decides the quoting, so the test needs no
    // server.
    QSqlDatabase mysql = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("quote_mysql"));
    if (!mysql.isValid())
        GTEST_SKIP() << "no MySQL driver";
    EXPECT_EQ(qz::setup::createDatabaseStatement(mysql, QStringLiteral("KELMAR")), "CREATE DATABASE `KELMAR`");
    // A refused name gives an empty statement, not a quoted one.
    EXPECT_TRUE(qz::setup::createDatabaseStatement(mysql, QStringLiteral("K`; DROP DATABASE x; --")).isEmpty());
    QString error;
    EXPECT_FALSE(qz::setup::createServerDatabase(mysql, QStringLiteral("K`x"), &error));
    EXPECT_TRUE(error.contains("not valid")) << error.toStdString();
    // The handle is emptied first, so the connection is no longer in use when its name is removed.
    mysql = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("quote_mysql"));
}

} // namespace
