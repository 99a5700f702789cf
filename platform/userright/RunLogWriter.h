#pragma once
// The run log (ProgramRun): one row per program run or changed record, with the user, the
// program code, the local time and a detail. A window that changes many rows logs every one of
// them, so the writer keeps its INSERT prepared between rows and reads the local time (a
// time-zone lookup) at most once a second.
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

namespace qz::userright {

class RunLogWriter {
public:
    // Adds one row on db; false when it cannot be written. The program code and the detail are
    // cut to their column sizes.
    bool add(const QSqlDatabase& db, const QString& userId, const QString& programCode, const QString& detail);

private:
    bool prepare(const QSqlDatabase& db);
    bool exec(const QVariantList& values);
    QDateTime now();

    QSqlQuery m_insert;
    bool m_prepared = false;
    QDateTime m_clockBase;
    QElapsedTimer m_clockAge;
};

// The writer of this library's run-log rows, shared by its exports and its windows.
RunLogWriter& runLogWriter();

} // namespace qz::userright
