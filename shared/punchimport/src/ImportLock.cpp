/*
 * Takes the server lock under the punch import's own name and words the message for a wait that
 * ran out.
 */
#include "qz/punchimport/ImportLock.h"

namespace qz::punchimport {

ImportLock::ImportLock(QSqlDatabase& db, const Wait& wait)
    : ServerLock(db, QStringLiteral("qz.punch-import."), wait)
{
}

QString ImportLock::busyText()
{
    return QStringLiteral("Another import of punches ran on the main database for the whole wait (%1 minutes).")
        .arg(kImportWaitSeconds / 60);
}

} // namespace qz::punchimport
