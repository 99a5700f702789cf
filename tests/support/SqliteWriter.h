#pragma once
// Another program writing an SQLite file while a test reads it: the writer program
// (SqliteWriterProgram.cpp, QZ_TEST_SQLITE_WRITER) run as a process of its own, told through its
// standard input what to run and when, so that its writes come exactly where the test puts them.
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <vector>

namespace qztest {

class SqliteWriter {
public:
    explicit SqliteWriter(const QString& file)
    {
        m_process.setProgram(QStringLiteral(QZ_TEST_SQLITE_WRITER));
        m_process.setArguments({file});
        m_process.start();
        EXPECT_TRUE(m_process.waitForStarted(60000)) << m_process.errorString().toStdString();
    }
    ~SqliteWriter()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(60000))
            m_process.kill();
    }
    SqliteWriter(const SqliteWriter&) = delete;
    SqliteWriter& operator=(const SqliteWriter&) = delete;

    // Runs the SQL (one line, one statement or several) and gives the writer's answer: "ok" and
    // the values of the rows it gave ("ok 1|0|0"), or "error CODE MESSAGE".
    QString run(const QString& sql)
    {
        m_process.write(sql.toUtf8() + '\n');
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(60000))
                return QStringLiteral("no answer: ") + m_process.errorString();
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    // The same, and where it failed, the writer's transaction rolled back.
    QString runOrRollBack(const QString& sql)
    {
        const QString answer = run(sql);
        if (answer.startsWith(QLatin1String("error")))
            run(QStringLiteral("ROLLBACK"));
        return answer;
    }
    // Puts the file in the journal mode given (DELETE or WAL), with no checkpoint but on request:
    // "ok delete,0" or "ok wal,0".
    QString journal(const char* mode)
    {
        return run(QStringLiteral("PRAGMA journal_mode = %1; PRAGMA wal_autocheckpoint = 0;").arg(QLatin1String(mode)));
    }
    // Commits sql every periodMs milliseconds, on a connection of the writer's own whose busy wait
    // is busyMs, until stopSteady().
    QString writeSteadily(int periodMs, int busyMs, const QString& sql)
    {
        return run(QStringLiteral("@every %1 %2 %3").arg(periodMs).arg(busyMs).arg(sql));
    }
    // Once count more of those commits were tried: "ok TRIED|FAILED|LONGEST_MS|FIRST_ERROR".
    QString waitForSteadyCommits(int count) { return run(QStringLiteral("@wait %1").arg(count)); }
    QString stopSteady() { return run(QStringLiteral("@stop")); }
    // Ends the writer at once, as a program killed amid its work ends: amid a write, it leaves
    // its journal behind.
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(60000);
    }

private:
    QProcess m_process;
};

// One commit of a program that moves the day's first ten rows of table (by rowid) to the end of
// the table, as one that deletes and inserts them again does: every committed state holds the
// same rows of the day, while the pages a reader goes through change under it.
inline QString moveTenRows(const char* table, const char* dateColumn, const char* day)
{
    return QStringLiteral("BEGIN IMMEDIATE; UPDATE %1 SET rowid = rowid + (SELECT MAX(rowid) FROM %1) WHERE rowid IN "
                          "(SELECT rowid FROM %1 WHERE %2 = '%3' ORDER BY rowid LIMIT 10); COMMIT;")
        .arg(QLatin1String(table), QLatin1String(dateColumn), QLatin1String(day));
}

// Leaves the SQLite file at path (in rollback-journal mode) as a program killed amid a write
// leaves it: the write, the statement given, too large for the program's cache, so that part of
// it lies in the file already and the pages it replaced in the journal beside it, a hot journal,
// which the next program that opens the file to write undoes.
inline void killAmidWrite(const QString& path, const QString& write)
{
    SqliteWriter writer(path);
    ASSERT_EQ(writer.run(QStringLiteral("PRAGMA journal_mode = DELETE; PRAGMA cache_size = 10; BEGIN IMMEDIATE; ") + write),
              QStringLiteral("ok delete"));
    writer.kill();
    ASSERT_GT(QFileInfo(path + QStringLiteral("-journal")).size(), 0);
}

// The bytes of the SQLite file at path and of its journal beside it, one after the other: what a
// reader must leave as it found them.
inline QByteArray fileAndJournalBytes(const QString& path)
{
    QByteArray bytes;
    for (const QString& name : {path, path + QStringLiteral("-journal")}) {
        QFile file(name);
        if (file.open(QIODevice::ReadOnly))
            bytes += file.readAll();
    }
    return bytes;
}

// What another program does while an import writes the main database, in each journal mode,
// and how it fares: the import holds no lock on the source then (it reads a copy of one state of
// it), so in rollback-journal mode a commit that moves ten rows goes through at once, without any
// busy wait, and in WAL mode the commit and a checkpoint that restarts the log both complete.
struct WriteWhileImported {
    const char* journal;
    QString write;
    const char* answered; // how the answers begin
};

inline std::vector<WriteWhileImported> writesWhileImported(const char* table, const char* dateColumn, const char* day)
{
    const QString move = moveTenRows(table, dateColumn, day);
    return {{"DELETE", move, "ok"}, {"WAL", move + QStringLiteral("PRAGMA wal_checkpoint(RESTART);"), "ok 0|"}};
}

} // namespace qztest
