#pragma once
// Another program writing an SQLite file while a test reads it: the writer program
// (SqliteWriterProgram.cpp, QZ_TEST_SQLITE_WRITER) run as a process of its own, told through its
// standard input what to run and when, so that its writes come exactly where the test puts them.
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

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

} // namespace qztest
