/*
 * Prepares a main database that tests can open, fill and inspect without the real program folder.
 * MainDatabaseTest loads the libraries into its folder before a test; after it, it closes and
 * removes the main connection and then frees the libraries. The settings helper encodes its values
 * through the loaded QZCom, so it works only after that loading, and the template helper runs
 * kTemplateSql into QZSource.db. A test calls these helpers before it opens the database that
 * reads their result. The two expect functions take an open main connection of either server kind,
 * so SQLite and MariaDB go through the same checks.
 */
#pragma once
// A program folder with fake outside libraries and the real QZCom (whose string encoding the
// database settings need), a small template database and the main connection.
#include "ProgramFolder.h"

#include "qz/Binders.h"
#include "qz/IniFile.h"
#include "qz/Loader.h"
#include "qz/MainDatabase.h"
#include "qz/ReadOnlySession.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <map>

namespace qztest {

// Run in this order, since an index or a row needs its table first. The sync tests count on the
// contents: four tables and five rows (two in Alpha, two in Beta, none in Gamma, one in QZKey). A
// table, row or column added here changes the numbers they expect.
inline const char* const kTemplateSql[] = {
    "CREATE TABLE Alpha (AlphaNo VARCHAR(10) NOT NULL COLLATE NOCASE PRIMARY KEY,"
    " AlphaName VARCHAR(40) NOT NULL DEFAULT '', Amount INTEGER DEFAULT 0, Note TEXT)",
    "CREATE INDEX Alpha_Name ON Alpha (AlphaName)",
    "INSERT INTO Alpha VALUES ('A1', 'One', 1, NULL), ('A2', 'Two''s', 2, 'memo')",
    "CREATE TABLE Beta (DataNo INTEGER PRIMARY KEY AUTOINCREMENT,"
    " HolderNo VARCHAR(20) NOT NULL DEFAULT '' COLLATE NOCASE, YearNo INTEGER NOT NULL DEFAULT 0,"
    " Day1 VARCHAR(40) DEFAULT '', UNIQUE (HolderNo, YearNo))",
    "INSERT INTO Beta (HolderNo, YearNo) VALUES ('H1', 2026), ('H1', 2027)",
    "CREATE TABLE Gamma (GammaNo VARCHAR(10) NOT NULL PRIMARY KEY,"
    " Extra1 INTEGER NOT NULL DEFAULT 5, Extra2 VARCHAR(8) DEFAULT 'x')",
    "CREATE TABLE QZKey (KeyName VARCHAR(20) NOT NULL PRIMARY KEY, KeyData VARCHAR(50) DEFAULT '')",
    "INSERT INTO QZKey VALUES ('QZKey', '101102103104105106107108')",
};

// A read-only session on main refuses every kind of write and leaves the data as it was.
inline void expectSessionOnlyReads(QSqlDatabase& main)
{
    QSqlQuery setup(main);
    // On a server these tables outlive a test run that broke off. A leftover Other would make the
    // check at the end fail, though the session created nothing.
    setup.exec("DROP TABLE IF EXISTS Staff");
    setup.exec("DROP TABLE IF EXISTS Other");
    ASSERT_TRUE(setup.exec("CREATE TABLE Staff (Id INT PRIMARY KEY, Minutes INT)"));
    // Two rows that add up to 480 + 75 = 555. A write that got through would show: the UPDATE
    // gives 0, the DELETE leaves no rows, the INSERT gives 556 in three rows.
    ASSERT_TRUE(setup.exec("INSERT INTO Staff VALUES (1, 480), (2, 75)"));
    {
        // The block ends the query and then the session before the table is counted and dropped
        // through main.
        qz::ReadOnlySession session(main);
        ASSERT_TRUE(session.isOpen()) << session.error().toStdString();
        QSqlQuery q(session.database());
        for (const char* sql : {"UPDATE Staff SET Minutes = 0", "DELETE FROM Staff", "INSERT INTO Staff VALUES (3, 1)",
                                "CREATE TABLE Other (x INT)", "DROP TABLE Staff"})
            EXPECT_FALSE(q.exec(sql)) << sql;
        // The same query object reads after five refusals, so a refused write must leave the
        // session usable.
        ASSERT_TRUE(q.exec("SELECT SUM(Minutes) FROM Staff") && q.next());
        EXPECT_EQ(q.value(0).toInt(), 555);
    }
    // Counted again through main, because a statement can report failure and still have changed
    // the data.
    ASSERT_TRUE(setup.exec("SELECT COUNT(*), SUM(Minutes) FROM Staff") && setup.next());
    EXPECT_EQ(setup.value(0).toInt(), 2);
    EXPECT_EQ(setup.value(1).toInt(), 555);
    // Compared without case, since a server may store table names in lower case.
    EXPECT_FALSE(main.tables().contains("Other", Qt::CaseInsensitive));
    setup.exec("DROP TABLE Staff");
}

// A read-only session refuses, before it runs, every statement that writes something: a file,
// a database, a setting or a variable. A plain SELECT still runs. scratch is a folder where no
// file may appear.
inline void expectSessionRefusesWhatWrites(QSqlDatabase& main, const QString& scratch)
{
    const bool sqlite = main.driverName() == "QSQLITE";
    QSqlQuery setup(main);
    setup.exec("DROP TABLE IF EXISTS Staff");
    ASSERT_TRUE(setup.exec("CREATE TABLE Staff (Id INT PRIMARY KEY, Minutes INT)"));
    ASSERT_TRUE(setup.exec("INSERT INTO Staff VALUES (1, 480), (2, 75)"));
    // One path serves all statements that name a file, so a single existence check after each
    // statement shows which one wrote it.
    const QString file = scratch + "/written";
    // The WITH statement would insert (11, 1), which clashes with neither key 1 nor 2, so its
    // refusal cannot come from the primary key.
    QStringList statements = {
        "DELETE FROM Staff",
        "WITH x AS (SELECT 1 AS n) INSERT INTO Staff SELECT n + 10, n FROM x",
        "SELECT * FROM Staff INTO OUTFILE '" + file + "'",
        "SELECT Minutes INTO @kept FROM Staff WHERE Id = 1",
    };
    if (sqlite)
        statements << "WITH x AS (SELECT 1) DELETE FROM Staff" // MariaDB has no DELETE behind a WITH
                   << "VACUUM INTO '" + file + "'" << "ATTACH DATABASE '" + file + "' AS other"
                   << "PRAGMA query_only = 0" << "PRAGMA user_version = 7" << "  vacuum";
    else
        statements << "SELECT 'a\\'' INTO OUTFILE '" + file + "' -- '"
                   << "SELECT * FROM Staff /*!INTO OUTFILE '" + file + "' */"
                   << "SET SESSION TRANSACTION READ WRITE";
    {
        qz::ReadOnlySession session(main);
        ASSERT_TRUE(session.isOpen()) << session.error().toStdString();
        for (const QString& sql : statements) {
            QSqlQuery q(session.database());
            QString error;
            EXPECT_FALSE(session.prepare(q, sql, &error) && q.exec()) << sql.toStdString();
            // The text comes from prepare(), so it proves that the session refused the statement.
            // A syntax error from the database, as SQLite would give for INTO OUTFILE, does not
            // pass.
            EXPECT_TRUE(error.contains("writes nothing")) << sql.toStdString() << ": " << error.toStdString();
            EXPECT_FALSE(QFile::exists(file)) << sql.toStdString();
        }
        QSqlQuery q(session.database());
        QString error;
        // The opposite case: leading blanks, a lower-case keyword, and INTO only within a string
        // and a comment. None of it writes, so a plain search for the word would refuse too much.
        ASSERT_TRUE(session.prepare(q, "  select SUM(Minutes) AS Total, 'INTO' FROM Staff -- into", &error))
            << error.toStdString();
        ASSERT_TRUE(q.exec() && q.next());
        EXPECT_EQ(q.value(0).toInt(), 555);
    }
    ASSERT_TRUE(setup.exec("SELECT COUNT(*), SUM(Minutes) FROM Staff") && setup.next());
    EXPECT_EQ(setup.value(0).toInt(), 2);
    EXPECT_EQ(setup.value(1).toInt(), 555);
    if (sqlite) {
        ASSERT_TRUE(setup.exec("PRAGMA user_version") && setup.next());
        EXPECT_EQ(setup.value(0).toInt(), 0);
    }
    setup.exec("DROP TABLE Staff");
}

// Fakes for everything but QZCom, whose real string encoding the settings need.
class MainDatabaseTest : public ::testing::Test {
protected:
    // A failed ASSERT in load() returns from load() only, but GoogleTest records it as fatal and
    // then skips the test body.
    void SetUp() override { load(folder, "FakeUtility"); }
    // Runs also after a SetUp that failed or skipped, when main may never have been opened. The
    // handle is emptied before removeDatabase(), because Qt warns that a connection is still in
    // use while a QSqlDatabase refers to it.
    void TearDown() override
    {
        main.close();
        main = QSqlDatabase();
        QSqlDatabase::removeDatabase(qz::kMainConnectionName);
        qz::FreeOutsideLibraries();
    }

    static void load(const ProgramFolder& f, const QString& utility)
    {
        // The key is the name the loader looks for, the value the fake that takes its place.
        const std::map<QString, QString> fakes = {{"QZCommon.so", "FakeCommon"},
                                                   {"QZLanguage.so", "FakeLanguage"},
                                                   {"QZUserRight.so", "FakeUserRight"},
                                                   {"QZUtility.so", utility}};
        for (const auto& [file, fake] : fakes)
            f.copyFile(qztest::fakeModuleDir() + fake + ".so", file);
        f.copyFromApp({"QZCom.so"});
        // Comes last, as the files must lie in the folder before they can be loaded.
        ASSERT_TRUE(qz::LoadOutsideLibraries(f.path()));
    }

    static QString encode(const QString& plain)
    {
        // The call is given no buffer size, so the encoded text with its closing zero must fit
        // into 600 bytes.
        char out[600] = {};
        qz::StringEncode(plain.toUtf8().constData(), out);
        return QString::fromLatin1(out);
    }

    void writeDatabaseSettings(const std::map<QString, QString>& plainValues) const
    {
        // Keys that are not passed keep what an earlier call stored, so a test can change one
        // setting and leave the others.
        qz::IniFile ini(folder.path() + "QZMain.ini");
        for (const auto& [key, value] : plainValues) {
            // These two are stored as they are, for example DatabaseType=2; a value such as
            // DatabaseID is stored encoded.
            const bool plain = key == "DatabaseType" || key == "SecurityType";
            ini.setValue("Database", key, plain ? value : encode(value));
        }
        ASSERT_TRUE(ini.save());
    }

    void makeTemplate() const
    {
        // A connection name of its own keeps the template apart from main.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "make_template");
        db.setDatabaseName(folder.path() + "QZSource.db");
        ASSERT_TRUE(db.open());
        for (const char* sql : kTemplateSql) {
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(sql)) << sql << q.lastError().text().toStdString();
        }
        // Closed and released here, so that a test opens the finished file afresh through
        // OpenTemplateDatabase().
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("make_template");
    }

    // Declared before main and therefore destroyed after it, so the folder outlasts the handle to
    // the database in it.
    ProgramFolder folder;
    QSqlDatabase main;
};

} // namespace qztest
