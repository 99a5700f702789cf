// Start-up of the main database: settings, lending, schema sync, QZ key and localisation.
#include "MainDatabaseFixture.h"

#include "qz/Binders.h"
#include "qz/IniFile.h"
#include "qz/Loader.h"
#include "qz/MainDatabase.h"
#include "qz/MainGlobals.h"
#include "qz/SqlDialect.h"
#include "qz/TextUtil.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>
#include <map>

using qztest::MainDatabaseTest;
using qztest::ProgramFolder;

namespace {

// Without a QZMain.ini entry the defaults apply: SQLite, the name KELMAR and the local address.
// The settings keep the bare name, while the connection holds the full path, made of the folder,
// the name and ".db".
TEST_F(MainDatabaseTest, EmptySettingsOpenTheSqliteFileOfTheProgramFolder)
{
    ASSERT_TRUE(qz::OpenMainDatabase(&main));
    EXPECT_EQ(main.driverName(), "QSQLITE");
    EXPECT_EQ(main.databaseName(), folder.path() + "KELMAR.db");
    EXPECT_TRUE(folder.exists("KELMAR.db"));
    EXPECT_EQ(qz::mainDatabaseSettings().databaseName, "KELMAR");
    EXPECT_EQ(qz::mainDatabaseSettings().serverAddress, "127.0.0.1");
}

TEST_F(MainDatabaseTest, DecodesEncodedSettingsAndPassesCredentialsThroughSetters)
{
    // Nothing has to answer here. The open fails, but main keeps the values it was given, so the
    // decoding can be checked without a server. The password holds a semicolon and a quote, which
    // would break a connection string if it were pasted into one.
    writeDatabaseSettings({{"DatabaseType", "2"}, {"DatabaseID", "clerk"}, {"DatabasePassword", "pa;ss'word"},
                           {"DatabaseIP", "127.0.0.1:1"}, {"DatabaseName", "Site"}});
    EXPECT_FALSE(qz::OpenMainDatabase(&main)) << "nothing listens on port 1";
    EXPECT_EQ(main.driverName(), "QMYSQL");
    EXPECT_EQ(main.hostName(), "127.0.0.1");
    EXPECT_EQ(main.port(), 1);
    EXPECT_EQ(main.databaseName(), "Site");
    EXPECT_EQ(main.userName(), "clerk");
    EXPECT_EQ(main.password(), "pa;ss'word");
    // The connection string is kept in the settings, so the password must not be part of it.
    EXPECT_FALSE(qz::mainDatabaseSettings().connectionString.contains("pa;ss"));
}

TEST_F(MainDatabaseTest, SqlServerSecurityTypeChoosesIntegratedOrSqlLogin)
{
    // Type 1 is SQL Server through ODBC, where databaseName() holds the whole connection string.
    // With SecurityType 0 the Windows login is used, so the stored DatabaseID "sa" must not reach
    // userName().
    writeDatabaseSettings({{"DatabaseType", "1"}, {"SecurityType", "0"}, {"DatabaseID", "sa"},
                           {"DatabasePassword", "secret"}, {"DatabaseIP", "db.example"}});
    EXPECT_FALSE(qz::OpenMainDatabase(&main));
    EXPECT_EQ(main.driverName(), "QODBC");
    EXPECT_TRUE(main.databaseName().contains("Trusted_Connection=Yes"));
    EXPECT_TRUE(main.databaseName().contains("SERVER=db.example;"));
    EXPECT_TRUE(main.userName().isEmpty());

    // Only SecurityType changes; type, user, password and address are still in the file from the
    // first call. User and password now go through the setters and stay out of the connection
    // string.
    writeDatabaseSettings({{"SecurityType", "1"}});
    EXPECT_FALSE(qz::OpenMainDatabase(&main));
    EXPECT_FALSE(main.databaseName().contains("Trusted_Connection"));
    EXPECT_FALSE(main.databaseName().contains("secret"));
    EXPECT_EQ(main.userName(), "sa");
    EXPECT_EQ(main.password(), "secret");

    // Pasted into the connection string, this name would add a second DRIVER entry, so it has to
    // be refused instead of passed on.
    writeDatabaseSettings({{"DatabaseName", "x;DRIVER={Other}"}});
    EXPECT_FALSE(qz::OpenMainDatabase(&main)) << "separators in a name are refused";
}

TEST_F(MainDatabaseTest, UnknownOrNonNumericTypeFails)
{
    // One value past the known types, one that is no number and one below zero. None may fall back
    // to SQLite, which would start the program on an empty local file instead of the configured
    // server.
    for (const char* type : {"3", "x", "-1"}) {
        writeDatabaseSettings({{"DatabaseType", type}});
        EXPECT_FALSE(qz::OpenMainDatabase(&main)) << type;
    }
}

// A plain TEST, because the fixture would load the ordinary FakeUtility. Here QZUtility.so is
// replaced by a fake without the function that takes over the connection.
TEST(MainDatabaseLending, ModuleWithoutSetADOConnectionFailsAlthoughOpen)
{
    ProgramFolder folder;
    const std::map<QString, QString> fakes = {{"QZCommon.so", "FakeCommon"}, {"QZLanguage.so", "FakeLanguage"},
                                              {"QZUserRight.so", "FakeUserRight"},
                                              {"QZUtility.so", "FakeUtilityWithoutLender"}};
    for (const auto& [file, fake] : fakes)
        folder.copyFile(qztest::fakeModuleDir() + fake + ".so", file);
    folder.copyFromApp({"QZCom.so"});
    ASSERT_TRUE(qz::LoadOutsideLibraries(folder.path()));
    {
        // The block lets the handle go before removeDatabase() below.
        QSqlDatabase main;
        EXPECT_FALSE(qz::OpenMainDatabase(&main));
        // Shows that the lending failed and not the opening. A caller must therefore go by the
        // result and not by isOpen(), and still has to close the connection after a failure.
        EXPECT_TRUE(main.isOpen());
        main.close();
    }
    QSqlDatabase::removeDatabase(qz::kMainConnectionName);
    qz::FreeOutsideLibraries();
}

TEST_F(MainDatabaseTest, SyncCreatesMissingTablesWithKeysAndRowsAndAddsMissingColumns)
{
    makeTemplate();
    ASSERT_TRUE(qz::OpenMainDatabase(&main));
    QSqlQuery setup(main);
    // The site's table is written in lower case, has a column of its own and lacks Extra1 and
    // Extra2. Sync must recognise it as the template's Gamma, so it adds two columns and creates
    // only the other three tables.
    ASSERT_TRUE(setup.exec("CREATE TABLE gamma (GammaNo VARCHAR(10) PRIMARY KEY, Other INTEGER)"));
    ASSERT_TRUE(setup.exec("INSERT INTO gamma VALUES ('G1', 9)"));

    QSqlDatabase templ = qz::OpenTemplateDatabase(folder.path());
    qz::SyncReport report;
    ASSERT_TRUE(qz::SyncDatabase(templ, main, &report));
    EXPECT_EQ(report.tablesCreated, 2 + 1) << "Alpha, Beta and QZKey";
    EXPECT_EQ(report.columnsAdded, 2);
    EXPECT_EQ(report.errors, 0);

    QSqlQuery q(main);
    ASSERT_TRUE(q.exec("SELECT AlphaNo, AlphaName, Note FROM Alpha ORDER BY AlphaNo"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "A1");
    ASSERT_TRUE(q.next());
    // The quote in the value must survive the copy from one database to the other.
    EXPECT_EQ(q.value(1).toString(), "Two's");
    EXPECT_EQ(q.value(2).toString(), "memo");
    // The template declares AlphaNo with NOCASE, so 'a1' meets the copied 'A1' only if the
    // collation was carried over with the key.
    EXPECT_FALSE(q.exec("INSERT INTO Alpha (AlphaNo) VALUES ('a1')")) << "key compared without case";
    // Clashes with the copied row ('H1', 2026). The next insert takes the year 2028, which is
    // free, and so shows that the refusal is due to the pair and not to the holder alone.
    EXPECT_FALSE(q.exec("INSERT INTO Beta (HolderNo, YearNo) VALUES ('h1', 2026)")) << "unique key kept";
    EXPECT_TRUE(q.exec("INSERT INTO Beta (HolderNo, YearNo) VALUES ('h1', 2028)"));
    ASSERT_TRUE(q.exec("SELECT GammaNo, Other, Extra1, Extra2 FROM Gamma"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(1).toInt(), 9) << "extra column untouched";
    // The row was there before the column, so the default has to reach existing rows too.
    EXPECT_EQ(q.value(2).toInt(), 5) << "added with its default";
    EXPECT_EQ(q.value(3).toString(), "x");

    // A repeated sync must find nothing left to do, also for gamma with its different spelling and
    // its extra column.
    qz::SyncReport again;
    qz::SyncDatabase(templ, main, &again);
    EXPECT_EQ(again.tablesCreated + again.columnsAdded + again.rowsCopied + again.errors, 0);
    templ.close();
}

TEST_F(MainDatabaseTest, SyncHandsTheKeyRowToTheStringEncoding)
{
    makeTemplate();
    ASSERT_TRUE(qz::OpenMainDatabase(&main));
    QSqlDatabase templ = qz::OpenTemplateDatabase(folder.path());
    // The report is optional. What counts here is the side effect: the key read from QZKey becomes
    // the one the string encoding works with.
    qz::SyncDatabase(templ, main);
    templ.close();

    char synced[64] = {};
    // Must run before the SetQZKey() calls below, since they replace the key that the sync has
    // set.
    qz::QZStringEncode("Kelmar", synced);
    // The same text as the template's key row. The first seven groups are 101 to 107; the eighth
    // starts on the last digit of the seventh and reads 710, not 108.
    const auto g = qz::parseQZKeyData("101102103104105106107108");
    qz::SetQZKey(g[0], g[1], g[2], g[3], g[4], g[5], g[6], g[7]);
    char direct[64] = {};
    qz::QZStringEncode("Kelmar", direct);
    EXPECT_STREQ(synced, direct);
    // Another key must give another text. Without this the comparison above would also pass if the
    // encoding ignored its key.
    qz::SetQZKey(0, 0, 0, 0, 0, 0, 0, 0);
    char zero[64] = {};
    qz::QZStringEncode("Kelmar", zero);
    EXPECT_STRNE(synced, zero);
}

TEST_F(MainDatabaseTest, SyncSeedsTablesThatAnInterruptedStartLeftWithoutTheirRows)
{
    makeTemplate();
    ASSERT_TRUE(qz::OpenMainDatabase(&main));
    // An earlier start created the tables and stopped before it copied their rows; a site then
    // changed one seeded row and added its own.
    QSqlQuery setup(main);
    // Alpha holds two rows of the site and QZKey none, while Beta and Gamma are missing
    // altogether. 'a2' equals the template's 'A2' under NOCASE, so that row counts as present and
    // keeps its new name.
    for (const char* sql : {"CREATE TABLE Alpha (AlphaNo VARCHAR(10) NOT NULL COLLATE NOCASE PRIMARY KEY,"
                            " AlphaName VARCHAR(40) NOT NULL DEFAULT '', Amount INTEGER DEFAULT 0, Note TEXT)",
                            "INSERT INTO Alpha (AlphaNo, AlphaName) VALUES ('a2', 'Renamed'), ('A9', 'Own')",
                            "CREATE TABLE QZKey (KeyName VARCHAR(20) NOT NULL PRIMARY KEY, KeyData VARCHAR(50) DEFAULT '')"})
        ASSERT_TRUE(setup.exec(sql)) << sql;

    QSqlDatabase templ = qz::OpenTemplateDatabase(folder.path());
    qz::SyncReport report;
    qz::SyncDatabase(templ, main, &report);
    templ.close();
    EXPECT_EQ(report.errors, 0);

    QSqlQuery q(main);
    ASSERT_TRUE(q.exec("SELECT AlphaNo, AlphaName FROM Alpha ORDER BY AlphaNo"));
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + "=" + q.value(1).toString();
    // Only A1 was missing. The order follows the column's NOCASE collation; compared by bytes, A9
    // would come before a2.
    EXPECT_EQ(rows, QStringList({"A1=One", "a2=Renamed", "A9=Own"})) << "missing rows added, none overwritten";
    // An existing but empty table gets its rows as well; otherwise the site would run on without
    // its key.
    ASSERT_TRUE(q.exec("SELECT KeyData FROM QZKey WHERE KeyName = 'QZKey'") && q.next());
    EXPECT_EQ(q.value(0).toString(), "101102103104105106107108");
    // Beta did not exist, so it was created and given both rows in the same run.
    ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM Beta") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
}

TEST_F(MainDatabaseTest, ATableIsCreatedTogetherWithItsRowsOrNotAtAll)
{
    makeTemplate();
    ASSERT_TRUE(qz::OpenMainDatabase(&main));
    // A second writer holds the file: the sync of every table waits, then gives up whole.
    QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other_writer");
    other.setDatabaseName(folder.path() + "KELMAR.db");
    ASSERT_TRUE(other.open());
    // BEGIN IMMEDIATE takes SQLite's write lock at once, before anything is written. The lock
    // stays until the ROLLBACK below.
    ASSERT_TRUE(QSqlQuery(other).exec("BEGIN IMMEDIATE"));
    // Main waits at most 50 ms for the lock, which keeps the blocked sync short.
    QSqlQuery(main).exec("PRAGMA busy_timeout = 50");
    QSqlDatabase templ = qz::OpenTemplateDatabase(folder.path());
    qz::SyncReport blocked;
    qz::SyncDatabase(templ, main, &blocked);
    EXPECT_EQ(blocked.tablesCreated, 0);
    EXPECT_GT(blocked.errors, 0);
    // The lock has to go before the second sync. The queries on this connection are temporaries,
    // so none is left when it is removed.
    QSqlQuery(other).exec("ROLLBACK");
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("other_writer");
    // Not even an empty table may remain, as a later start would find it and take it for a created
    // one.
    EXPECT_TRUE(main.tables().isEmpty()) << main.tables().join(",").toStdString();

    qz::SyncReport report;
    qz::SyncDatabase(templ, main, &report);
    templ.close();
    // The blocked run left nothing behind, so this one does the full work: four tables and 2 + 2 +
    // 0 + 1 = 5 rows.
    EXPECT_EQ(report.tablesCreated, 4);
    EXPECT_EQ(report.rowsCopied, 5);
    EXPECT_EQ(report.errors, 0);
}

// Gives only the permission bits, without the file type. A file that cannot be examined gives 0,
// which matches none of the expected modes.
mode_t fileMode(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

TEST_F(MainDatabaseTest, ANewDatabaseFileAndItsJournalFilesAreOwnerOnly)
{
    makeTemplate();
    // With 022 a file created in the usual way gets 0644, so a result of 0600 can only come from
    // the program's own care. The old mask is restored before the ASSERT, because it belongs to
    // the whole process and a failed ASSERT leaves the test at once.
    const mode_t before = umask(022);
    const bool opened = qz::OpenMainDatabase(&main);
    umask(before);
    ASSERT_TRUE(opened);
    QSqlDatabase templ = qz::OpenTemplateDatabase(folder.path());
    // Writes to the database, so that the -wal and -shm files exist. They are checked while main
    // is open, since SQLite normally deletes them when the last connection closes.
    qz::SyncDatabase(templ, main);
    templ.close();
    for (const char* file : {"KELMAR.db", "KELMAR.db-wal", "KELMAR.db-shm"}) {
        ASSERT_TRUE(folder.exists(file)) << file;
        EXPECT_EQ(fileMode(folder.path() + file), 0600u) << file;
    }

    // An existing file keeps the mode its site gave it.
    main.close();
    ASSERT_TRUE(QFile::setPermissions(folder.path() + "KELMAR.db", QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ReadGroup | QFileDevice::WriteGroup));
    ASSERT_TRUE(qz::OpenMainDatabase(&main));
    // 0660 is neither the owner-only mode of a new file nor the 0644 of the mask, so it must be
    // the mode set just above.
    EXPECT_EQ(fileMode(folder.path() + "KELMAR.db"), 0660u);
}

TEST_F(MainDatabaseTest, ARelativeDatabasePathIsAFileOfTheProgramFolder)
{
    ASSERT_TRUE(QDir(folder.path()).mkpath("data"));
    writeDatabaseSettings({{"DatabasePath", "data/Site.db"}});
    const QString started = QDir::currentPath();
    // Another working directory, so that a path resolved against it would miss the program folder.
    // It is set back before the ASSERT, as it too belongs to the whole process.
    ASSERT_TRUE(QDir::setCurrent(QDir::tempPath()));
    const bool opened = qz::OpenMainDatabase(&main);
    QDir::setCurrent(started);
    ASSERT_TRUE(opened);
    // The full path is stored in the connection, so a later change of the working directory cannot
    // move the file.
    EXPECT_EQ(main.databaseName(), folder.path() + "data/Site.db");
    EXPECT_TRUE(folder.exists("data/Site.db"));
}

TEST_F(MainDatabaseTest, ASettingThatDoesNotDecodeRefusesTheStartAndCreatesNothing)
{
    const QString good = encode(folder.path() + "Site.db");
    // Each pair is a key and the raw text stored for it, written without encode(). The cut and the
    // lower-case values come from a valid one, so they fail for that single change.
    const std::vector<std::pair<QString, QString>> cases = {
        {"DatabasePath", "XYZ"},                      // not hex
        {"DatabasePath", good.left(good.size() - 5)},  // cut
        {"DatabasePath", good.toLower()},              // hand-edited
        {"DatabasePath", "0000000000000000"},          // decodes to nothing
        {"DatabaseName", "GARBAGE!"},
    };
    for (const auto& [key, stored] : cases) {
        qz::IniFile ini(folder.path() + "QZMain.ini");
        // Clears the entry of the case before. Otherwise a broken DatabasePath would still be
        // there when DatabaseName is tried, and the refusal would prove nothing about the name.
        ini.removeSection("Database");
        ini.setValue("Database", key, stored);
        ASSERT_TRUE(ini.save());
        QString reason;
        EXPECT_FALSE(qz::OpenMainDatabase(&main, &reason)) << stored.toStdString();
        EXPECT_TRUE(reason.contains("[Database] " + key)) << reason.toStdString();
        // It names the program of the program folder that writes the setting, and its page.
        EXPECT_TRUE(reason.endsWith("correct it with the setup tool QZSetupKTR (Database Setup).")) << reason.toStdString();
        // Falling back to the default file would let the site start on an empty database while its
        // real one lies elsewhere.
        EXPECT_FALSE(folder.exists("KELMAR.db"));
    }
    // The message sends the user to this program, so it must exist under exactly that name.
    EXPECT_TRUE(QFile::exists(QStringLiteral(QZ_TEST_APP_DIR "/QZSetupKTR")));
}

TEST_F(MainDatabaseTest, ADatabaseThatCannotBeWrittenIsNamedAtStart)
{
    // Run as an ordinary user: the administrator may write anything.
    ASSERT_TRUE(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ExeOther));
    folder.writeFile("KELMAR.db", "");
    // Runs in a child process, because the rights given up cannot be taken back and later tests
    // need them. The group is dropped before the user, as after setuid() the process may no longer
    // change it. Other users may read and enter the folder but not write to it. Exit code 0 means
    // the open was refused as wanted, 1 that it succeeded, 2 that the rights could not be dropped.
    // The reason goes to stderr, where the pattern looks for it.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                std::exit(2);
            QString reason;
            const bool opened = qz::OpenMainDatabase(&main, &reason);
            fprintf(stderr, "%s\n", qPrintable(reason));
            std::exit(opened ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "The database cannot be written: .*KELMAR.db");
}

TEST_F(MainDatabaseTest, AFileThatIsNotADatabaseIsNamedSoAtStartAndLeftAsItWas)
{
    // The second text differs from the start of a real SQLite header, "SQLite format 3", in its
    // last character only, so a loose comparison would let it through.
    for (const QByteArray& content : {QByteArray("site notes, not a database\n"), QByteArray("SQLite format 2")}) {
        folder.writeFile("KELMAR.db", content);
        QString reason;
        EXPECT_FALSE(qz::OpenMainDatabase(&main, &reason));
        EXPECT_TRUE(reason.contains("KELMAR.db is not a KELMAR-KTR database")) << reason.toStdString();
        EXPECT_EQ(folder.readFile("KELMAR.db"), content);
        // The content must be checked before the connection does anything that starts a journal
        // next to a foreign file.
        EXPECT_FALSE(folder.exists("KELMAR.db-wal"));
    }
}

TEST_F(MainDatabaseTest, AReadOnlySessionOnlyReads)
{
    ASSERT_TRUE(qz::OpenMainDatabase(&main));
    qztest::expectSessionOnlyReads(main);
}

TEST_F(MainDatabaseTest, AReadOnlySessionRefusesWhatWritesBeforeItRuns)
{
    ASSERT_TRUE(qz::OpenMainDatabase(&main));
    // The program folder is made anew for the test, so no file named "written" can be there
    // beforehand.
    qztest::expectSessionRefusesWhatWrites(main, folder.path());
}

// Each dialect doubles its own closing mark, so a name cannot end its quoting early: the bracket
// form turns a]b into [a]]b].
TEST(SqlDialect, QuotesDoubleAQuoteInsideAName)
{
    EXPECT_EQ(qz::SqlDialect(qz::SqlDialect::SQLite).quote("a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(qz::SqlDialect(qz::SqlDialect::MySQL).quote("a`b"), "`a``b`");
    EXPECT_EQ(qz::SqlDialect(qz::SqlDialect::SQLServer).quote("a]b"), "[a]]b]");
}

TEST(ServerAddress, SplitsIntoHostAndPortAndRefusesAPortOutOfRange)
{
    // A single colon or a comma splits off a port from 1 to 65535. Several colons without brackets
    // are an IPv6 address as a whole, so fe80::1:2 has no port; brackets or a comma are needed to
    // add one. Text after the colon that is no number stays part of the host. A refused address
    // comes back whole with port -1, and 99999999999, too large for an int, is refused and not
    // wrapped.
    const struct {
        const char* address;
        bool valid;
        const char* host;
        int port;
    } cases[] = {
        {"db.example", true, "db.example", -1},
        {"db.example:3307", true, "db.example", 3307},
        {"db.example,1433", true, "db.example", 1433},
        {"127.0.0.1:65535", true, "127.0.0.1", 65535},
        {"::1", true, "::1", -1},
        {"fe80::1:2", true, "fe80::1:2", -1},
        {"[::1]", true, "::1", -1},
        {"[::1]:3306", true, "::1", 3306},
        {"::1,1433", true, "::1", 1433},
        {"db.example:port", true, "db.example:port", -1},
        {"db.example:65536", false, "db.example:65536", -1},
        {"db.example:0", false, "db.example:0", -1},
        {"db.example:99999999999", false, "db.example:99999999999", -1},
        {"[::1]:70000", false, "[::1]:70000", -1},
        {"[::1", false, "[::1", -1},
        {"[]:3306", false, "[]:3306", -1},
        {"[::1]3306", false, "[::1]3306", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        QString host;
        // Starts at 0 and not at -1, so the call itself has to store the "no port" value.
        int port = 0;
        EXPECT_EQ(qz::splitServerAddress(QString::fromLatin1(c.address), &host, &port), c.valid);
        EXPECT_EQ(host, QString::fromLatin1(c.host));
        EXPECT_EQ(port, c.port);
        if (c.valid) {
            // Written back, the value reads the same host and port.
            QString again;
            int againPort = 0;
            // Matters most for IPv6: host ::1 and port 1433 joined with a bare colon would read
            // back as one longer address without a port.
            EXPECT_TRUE(qz::splitServerAddress(qz::joinServerAddress(host, port), &again, &againPort));
            EXPECT_EQ(again, host);
            EXPECT_EQ(againPort, port);
        }
    }
}

TEST(QZKeyData, CutsEightGroupsTheEighthFromPosition21)
{
    // The groups have three digits, but the eighth begins at position 21, the last digit of the
    // seventh. That is why 007 followed by 008 gives 7 and then 700.
    EXPECT_EQ(qz::parseQZKeyData("001002003004005006007008"), (std::array<int, 8>{1, 2, 3, 4, 5, 6, 7, 700}));
    // 23 characters are enough: the groups start at 1, 4, 7 and so on up to 19, and the eighth
    // takes positions 21 to 23. The group 012 is read as decimal 12.
    EXPECT_EQ(qz::parseQZKeyData("12345678901234567890123"), (std::array<int, 8>{123, 456, 789, 12, 345, 678, 901, 123}));
    EXPECT_EQ(qz::parseQZKeyData("0010020030040050060070"), (std::array<int, 8>{})) << "too short";
    // One unreadable group clears all eight, so no key is made of the readable rest.
    EXPECT_EQ(qz::parseQZKeyData("001002003004005006x07008"), (std::array<int, 8>{})) << "not a number";
    EXPECT_EQ(qz::parseQZKeyData(""), (std::array<int, 8>{}));
}

TEST(CommaText, SplitsLikeTheSettingsFiles)
{
    using L = QStringList;
    EXPECT_EQ(qz::splitCommaText("AttendType,AttendNo,AH,AttendName"), L({"AttendType", "AttendNo", "AH", "AttendName"}));
    // A blank outside quotes separates like a comma, but blanks around a comma add no empty part.
    EXPECT_EQ(qz::splitCommaText(" a b ,c"), L({"a", "b", "c"}));
    EXPECT_EQ(qz::splitCommaText("a,,b"), L({"a", "", "b"}));
    // Quotes keep commas and blanks together, and a doubled quote inside them stands for one.
    EXPECT_EQ(qz::splitCommaText("\"x, y\",\"say \"\"hi\"\"\""), L({"x, y", "say \"hi\""}));
    EXPECT_EQ(qz::splitCommaText("a,"), L({"a", ""}));
    // An empty text has no parts, whereas a trailing comma above does add an empty one.
    EXPECT_EQ(qz::splitCommaText(""), L());
}

class LocalizeDefaultsTest : public MainDatabaseTest {
protected:
    void SetUp() override
    {
        // Must come first, as opening the database needs the loaded libraries.
        MainDatabaseTest::SetUp();
        ASSERT_TRUE(qz::OpenMainDatabase(&main));
        QSqlQuery q(main);
        ASSERT_TRUE(q.exec("CREATE TABLE AttendType (AttendNo VARCHAR(2), AttendName VARCHAR(40))"));
        ASSERT_TRUE(q.exec("INSERT INTO AttendType VALUES ('AH', 'old'), ('AJ', 'old'), ('O''B', 'old')"));
    }
    // Sorted by AttendNo, so the list stands for AH, AJ and O'B in that order.
    QStringList names()
    {
        QStringList result;
        QSqlQuery q(main);
        q.exec("SELECT AttendName FROM AttendType ORDER BY AttendNo");
        while (q.next())
            result << q.value(0).toString();
        return result;
    }
};

TEST_F(LocalizeDefaultsTest, RunsOnceAndSkipsBadEntries)
{
    // An entry names the table, the key field, the key value and the field to fill. Entries 2 and
    // 3 name something that does not exist and must not stop the ones after them. Entry 4 uses
    // lower-case names and a key with a quote. Entry 5 carries a second statement in its table
    // name and must be skipped like any unknown table.
    folder.writeFile("QZMain.ini", "[DatabaseDefault]\n"
                                   "1=AttendType,AttendNo,AH,AttendName\n"
                                   "2=NoSuchTable,AttendNo,AJ,AttendName\n"
                                   "3=AttendType,AttendNo,AJ,NoSuchField\n"
                                   "4=attendtype,attendno,O'B,attendname\n"
                                   "5=AttendType;DROP TABLE AttendType,AttendNo,AJ,AttendName\n");
    // The fake language library answers every text lookup with an empty text.
    EXPECT_TRUE(qz::LocalizeDefaults(main));
    // Entries 1 and 4 changed AH and O'B. AJ appears only in the skipped entries and keeps its
    // text.
    EXPECT_EQ(names(), QStringList({"", "old", ""}));
    EXPECT_EQ(qz::IniFile::read(folder.path() + "QZMain.ini", "System", "ChangeLanguage"), "0");

    QSqlQuery q(main);
    // Puts the old texts back, so that a second run would show in the names.
    q.exec("UPDATE AttendType SET AttendName = 'old'");
    EXPECT_FALSE(qz::LocalizeDefaults(main)) << "ChangeLanguage is 0 now";
    EXPECT_EQ(names(), QStringList({"old", "old", "old"}));
}

} // namespace
