#include "RunLogWriter.h"

#include <QVariant>

namespace qz::userright {

namespace {

// Column sizes of the schema; longer run-log texts are cut so MariaDB's strict mode accepts them.
constexpr int kProgramCodeLength = 50;
constexpr int kDetailLength = 255;

} // namespace

bool RunLogWriter::prepare(const QSqlDatabase& db)
{
    m_insert = QSqlQuery(db);
    m_prepared = m_insert.prepare(
        QStringLiteral("INSERT INTO ProgramRun (UserID, ProgramCode, RunTime, Detail) VALUES (?, ?, ?, ?)"));
    return m_prepared;
}

bool RunLogWriter::exec(const QVariantList& values)
{
    for (const QVariant& value : values)
        // A null text would bind as NULL; the text columns are NOT NULL and take '' instead.
        m_insert.addBindValue(value.toString().isNull() ? QVariant(QStringLiteral("")) : value);
    return m_insert.exec();
}

QDateTime RunLogWriter::now()
{
    // Within a second of the last lookup the time is that lookup's offset from UTC plus the time
    // passed since; a change of the offset (daylight saving) shows from the next lookup on.
    if (!m_clockAge.isValid() || m_clockAge.elapsed() >= 1000) {
        const QDateTime local = QDateTime::currentDateTime();
        m_clockBase = local.toOffsetFromUtc(local.offsetFromUtc());
        m_clockAge.start();
        return m_clockBase;
    }
    return m_clockBase.addMSecs(m_clockAge.elapsed());
}

bool RunLogWriter::add(const QSqlDatabase& db, const QString& userId, const QString& programCode,
                       const QString& detail)
{
    const QVariantList values{userId.trimmed(), programCode.trimmed().left(kProgramCodeLength),
                              now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), detail.left(kDetailLength)};
    // Another connection (or one of the same name made anew) has a driver of its own.
    if (!m_prepared || m_insert.driver() != db.driver())
        return prepare(db) && exec(values);
    // A statement prepared before the connection was closed and opened again no longer runs:
    // it is prepared once more.
    return exec(values) || (prepare(db) && exec(values));
}

RunLogWriter& runLogWriter()
{
    static RunLogWriter writer;
    return writer;
}

} // namespace qz::userright
