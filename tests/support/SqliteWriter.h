#pragma once
// Another program writing an SQLite file while a test reads it: the writer program
// (SqliteWriterProgram.cpp, QZ_TEST_SQLITE_WRITER) run as a process of its own, told through its
// standard input what to run and when, so that its writes come exactly where the test puts them.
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

// What another program does while a source is read, in each journal mode, and how it fares while
// the read holds its lock and after: in rollback-journal mode a commit that moves ten rows waits
// (giving up at once, "database is locked") and goes through afterwards; in WAL mode it commits,
// but a checkpoint that restarts the log cannot complete while the read keeps the log's frames it
// reads, and completes afterwards.
struct WriteWhileRead {
    const char* journal;
    QString whileRead;
    const char* answered; // how the answers begin while the source is read
    QString afterRead;
    const char* answeredAfter;
};

inline std::vector<WriteWhileRead> writesWhileRead(const char* table, const char* dateColumn, const char* day)
{
    const QString move = moveTenRows(table, dateColumn, day);
    const QString restart = QStringLiteral("PRAGMA wal_checkpoint(RESTART);");
    return {{"DELETE", move, "error 5 database is locked", move, "ok"}, {"WAL", move + restart, "ok 1|", restart, "ok 0|"}};
}

} // namespace qztest
