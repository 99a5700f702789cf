// The reader program run as the suite runs it: tables of an Access file copied into a new SQLite
// file, and damaged files (cut short, or with bytes changed) that only make the copy fail,
// however the reader ends on them: with its own message, a crash, or at its memory or time limit.
#include "EngineDatabase.h"

#include "qz/mdb/ReaderProcess.h"

#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using qz::mdb::copyTablesToFile;
using qz::mdb::ReaderLimits;

const QString kReader = QStringLiteral(QZ_TEST_APP_DIR "/QZMdbReader");
const QString kUsersFile = QStringLiteral(QZ_TEST_SOURCE_DIR "/tests/fixtures/mdb/jet4_users.mdb");

// The sample file cut at this length makes libmdb allocate without end (to tens of gigabytes
// when nothing stops it).
constexpr qint64 kRunawayLength = 125351;

class ReaderProcessTest : public ::testing::Test {
protected:
    // A copy of the sample file named name, cut to length bytes, with the given bytes changed.
    QString damaged(const QString& name, qint64 length, const std::vector<std::pair<qint64, char>>& changes = {})
    {
        QFile sample(kUsersFile);
        EXPECT_TRUE(sample.open(QIODevice::ReadOnly));
        QByteArray bytes = sample.read(length);
        for (const auto& [offset, value] : changes)
            bytes[offset] = value;
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    QString target(const QString& name) const { return m_dir.filePath(name); }

    static QStringList rowsOf(const QString& file, const QString& sql)
    {
        const QString connection = QUuid::createUuid().toString();
        QStringList rows;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(file);
            if (db.open())
                rows = qztest::queryRows(db, sql);
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
        return rows;
    }

    QTemporaryDir m_dir;
};

TEST_F(ReaderProcessTest, CopiesTheNamedTablesIntoANewSqliteFile)
{
    QString error;
    ASSERT_TRUE(copyTablesToFile(kReader, kUsersFile, {QStringLiteral("users")}, target(QStringLiteral("copy.db")), &error))
        << error.toStdString();
    EXPECT_EQ(rowsOf(target(QStringLiteral("copy.db")), QStringLiteral("SELECT COUNT(*) FROM Users")),
              QStringList{QStringLiteral("3")});

    // The reader's own reason comes back; a missing reader program fails as plainly.
    EXPECT_FALSE(copyTablesToFile(kReader, kUsersFile, {QStringLiteral("Users"), QStringLiteral("IOData")},
                                  target(QStringLiteral("missing-table.db")), &error));
    EXPECT_TRUE(error.contains(QLatin1String("has no table IOData"))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(target(QStringLiteral("missing-table.db"))));
    EXPECT_FALSE(copyTablesToFile(m_dir.filePath(QStringLiteral("NoReader")), kUsersFile, {QStringLiteral("Users")},
                                  target(QStringLiteral("no-reader.db")), &error));
    EXPECT_TRUE(error.contains(QLatin1String("cannot be started"))) << error.toStdString();
}

TEST_F(ReaderProcessTest, DamagedFilesFailWithoutAFileLeftBehind)
{
    struct Case {
        const char* name;
        qint64 length;
        std::vector<std::pair<qint64, char>> changes;
    };
    const qint64 whole = QFile(kUsersFile).size();
    const Case cases[] = {
        {"no-catalogue.mdb", 3000, {}},
        {"half.mdb", whole / 2, {}},
    };
    for (const Case& c : cases) {
        const QString file = damaged(QString::fromLatin1(c.name), c.length, c.changes);
        const QString copy = target(QString::fromLatin1(c.name) + QStringLiteral(".db"));
        QString error;
        EXPECT_FALSE(copyTablesToFile(kReader, file, {QStringLiteral("Users")}, copy, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_FALSE(QFile::exists(copy)) << c.name;
        EXPECT_FALSE(QFile::exists(copy + QStringLiteral("-journal"))) << c.name;
    }
}

TEST_F(ReaderProcessTest, TheMemoryAndTimeLimitsStopARunawayReader)
{
    const QString file = damaged(QStringLiteral("runaway.mdb"), kRunawayLength);
    QString error;
    ReaderLimits memory;
    memory.memoryBytes = qint64(128) << 20;
    EXPECT_FALSE(copyTablesToFile(kReader, file, {QStringLiteral("Users")}, target(QStringLiteral("memory.db")), &error,
                                  memory));
    EXPECT_TRUE(error.contains(QLatin1String("memory limit"))) << error.toStdString();

    // Killed long before it could reach its memory limit.
    ReaderLimits time;
    time.timeoutMs = 200;
    EXPECT_FALSE(copyTablesToFile(kReader, file, {QStringLiteral("Users")}, target(QStringLiteral("time.db")), &error,
                                  time));
    EXPECT_TRUE(error.contains(QLatin1String("took longer"))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(target(QStringLiteral("time.db"))));
}

} // namespace
