// New database files from the template and the compaction of a file: an existing database is
// never replaced, and a compaction keeps every row or leaves the file as it was.
#include "DatabaseFiles.h"
#include "ProgramFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <gtest/gtest.h>

#include <sys/stat.h>

using qztest::ProgramFolder;

namespace {

// Runs statements on a file through a connection of its own, closed again before returning.
void runOn(const QString& file, const QStringList& statements)
{
    {
        // The inner block destroys db and query before removeDatabase runs. Qt keeps a connection
        // in use for as long as a handle or query on it exists, and warns when it is removed in
        // that state.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setup_test"));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        // The SQLite driver takes one statement per exec, so a script is passed as a list and run
        // in order, stopping at the first error. The ASSERT macros need a function that returns
        // void.
        for (const QString& sql : statements)
            ASSERT_TRUE(query.exec(sql)) << sql.toStdString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("setup_test"));
}

// Counts the rows of Holder over a connection of its own. The result is -1 when the file cannot be
// opened or has no such table, so a broken file is not mistaken for an empty one, which gives 0.
int rowCount(const QString& file)
{
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setup_count"));
        db.setDatabaseName(file);
        if (db.open()) {
            // This constructor runs the statement at once. If it fails, next() returns false and
            // count keeps its -1.
            QSqlQuery query(QStringLiteral("SELECT COUNT(*) FROM Holder"), db);
            if (query.next())
                count = query.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("setup_count"));
    return count;
}

// A database of 2000 rows from which half were deleted, so there is free space to compact.
QString databaseWithData(const ProgramFolder& folder)
{
    // The name is appended without a separator, so path() has to end in a slash.
    const QString file = folder.path() + "KELMAR.db";
    // BEGIN puts all the inserts into one transaction. Without it SQLite would commit, and sync to
    // disk, 2000 times.
    QStringList statements = {QStringLiteral("CREATE TABLE Holder (HolderNo TEXT PRIMARY KEY, Note TEXT)"),
                              QStringLiteral("BEGIN")};
    // Each row carries a note of 200 characters, about 400 KB of text in total, so deleting half
    // of it frees many whole pages.
    for (int i = 0; i < 2000; ++i)
        statements << QStringLiteral("INSERT INTO Holder VALUES ('%1', '%2')").arg(i).arg(QString(200, u'x'));
    // HolderNo is TEXT, hence the cast before the modulo. The even numbers 0 to 1998 go and the
    // odd ones 1 to 1999 stay, which leaves 1000 rows. By default SQLite keeps the freed pages
    // inside the file, so the file does not get smaller here.
    statements << QStringLiteral("COMMIT") << QStringLiteral("DELETE FROM Holder WHERE CAST(HolderNo AS INTEGER) % 2 = 0");
    runOn(file, statements);
    return file;
}

// The template is plain text here, so the copy has to work on bytes alone and must not depend on
// the content being a database.
TEST(CreateFromTemplate, CopiesTheTemplateOwnerOnly)
{
    ProgramFolder folder;
    folder.writeFile("QZSource.db", "template content");
    QString error;
    ASSERT_TRUE(qz::setup::createFromTemplate(folder.path() + "QZSource.db", folder.path() + "KELMAR.db", &error))
        << error.toStdString();
    EXPECT_EQ(folder.readFile("KELMAR.db"), "template content");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder.path() + "KELMAR.db").constData(), &st), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions: read and write
    // for the owner, nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A refusal has to do two things: name the reason in error and leave the bytes of the existing
// file as they were.
TEST(CreateFromTemplate, RefusesAnExistingFile)
{
    ProgramFolder folder;
    folder.writeFile("QZSource.db", "template content");
    folder.writeFile("KELMAR.db", "the site's data");
    QString error;
    EXPECT_FALSE(qz::setup::createFromTemplate(folder.path() + "QZSource.db", folder.path() + "KELMAR.db", &error));
    EXPECT_TRUE(error.contains("exists")) << error.toStdString();
    EXPECT_EQ(folder.readFile("KELMAR.db"), "the site's data");
}

// A leftover empty target would do harm later: the next attempt would find an existing file and
// refuse it.
TEST(CreateFromTemplate, AMissingTemplateLeavesNoFile)
{
    ProgramFolder folder;
    QString error;
    EXPECT_FALSE(qz::setup::createFromTemplate(folder.path() + "QZSource.db", folder.path() + "KELMAR.db", &error));
    EXPECT_FALSE(folder.exists("KELMAR.db"));
}

TEST(IsReadableDatabase, TellsADatabaseFromOtherFiles)
{
    ProgramFolder folder;
    const QString database = databaseWithData(folder);
    // The file is longer than the 100-byte SQLite header, so it has to be rejected for its
    // content. An empty file would be no use here, as SQLite accepts one as an empty database.
    folder.writeFile("notes.txt", QByteArray(4096, 'n'));
    QString error;
    EXPECT_TRUE(qz::setup::isReadableDatabase(database, &error)) << error.toStdString();
    EXPECT_FALSE(qz::setup::isReadableDatabase(folder.path() + "notes.txt", &error));
    // SQLite creates a missing file when it is opened in the default mode, so a check that simply
    // opened the path would leave a new file behind.
    EXPECT_FALSE(qz::setup::isReadableDatabase(folder.path() + "missing.db", &error));
    EXPECT_FALSE(folder.exists("missing.db")) << "a test never creates the file";
}

TEST(CompactDatabaseFile, KeepsEveryRowAndShrinksTheFile)
{
    ProgramFolder folder;
    const QString file = databaseWithData(folder);
    // Measured after the rows were deleted, so any shrinking seen below comes from the compaction
    // and not from the delete.
    const qint64 before = QFileInfo(file).size();
    QString error;
    ASSERT_TRUE(qz::setup::compactDatabaseFile(file, &error)) << error.toStdString();
    EXPECT_EQ(rowCount(file), 1000);
    EXPECT_LT(QFileInfo(file).size(), before);
    EXPECT_FALSE(folder.exists("KELMAR.db.compact"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    // The helper sets no permissions on the database, yet the file has to be owner only once it is
    // compacted.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// SQLite reads the header on first access and not on opening, so a file of this kind can open
// without an error and fail only when it is used. Even then the old bytes must stay and no
// .compact file may remain.
TEST(CompactDatabaseFile, AFailureKeepsTheOldFile)
{
    ProgramFolder folder;
    const QByteArray notADatabase(8192, 'z');
    folder.writeFile("KELMAR.db", notADatabase);
    QString error;
    EXPECT_FALSE(qz::setup::compactDatabaseFile(folder.path() + "KELMAR.db", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(folder.readFile("KELMAR.db"), notADatabase);
    EXPECT_FALSE(folder.exists("KELMAR.db.compact"));
}

TEST(CompactDatabaseFile, AFileInUseIsLeftAlone)
{
    ProgramFolder folder;
    const QString file = databaseWithData(folder);
    // WAL mode is stored in the database file, so it also applies to the connections opened later.
    runOn(file, {QStringLiteral("PRAGMA journal_mode=WAL")});
    // Read after the switch to WAL, which itself changes the file, and before the other connection
    // writes. The new row goes to the separate -wal file first, so the main file can still be
    // compared byte for byte.
    const QByteArray content = folder.readFile("KELMAR.db");
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other_program"));
    other.setDatabaseName(file);
    ASSERT_TRUE(other.open());
    // The temporary query is gone at the end of this statement, but the connection stays open and
    // so keeps the file in use.
    QSqlQuery(QStringLiteral("INSERT INTO Holder VALUES ('new', 'n')"), other);
    QString error;
    EXPECT_FALSE(qz::setup::compactDatabaseFile(file, &error));
    EXPECT_TRUE(error.contains("in use")) << error.toStdString();
    EXPECT_EQ(folder.readFile("KELMAR.db"), content);
    // The connection is closed, then its last handle is dropped, and only then is the name
    // removed. Closing the last connection also moves the WAL content into the main file.
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("other_program"));
    // The 1000 rows left by the helper plus the one inserted by the other connection, which must
    // not get lost.
    EXPECT_EQ(rowCount(file), 1001);
}

} // namespace
