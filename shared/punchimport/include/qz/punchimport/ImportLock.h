#pragma once
// The imports that write punches (the door event imports of the access-data import plug-ins,
// the main window's automatic import and the punch import from other databases of the suite)
// run one at a time on a main database: each holds this lock from before it reads the stored
// punches to the end of its write transaction, so that an import started beside another one
// finds the punches the first stored and does not store them a second time. On a server the
// lock holds across workstations (qz/ServerLock.h).
#include "qz/ServerLock.h"

namespace qz::punchimport {

// How long an import waits for another one.
inline constexpr int kImportWaitSeconds = 600;

class ImportLock : public ServerLock {
public:
    // Waits as wait paces it (an empty wait tries once).
    ImportLock(QSqlDatabase& db, const Wait& wait);

    // Why an import did not run when another one kept the lock for the whole wait.
    static QString busyText();
};

} // namespace qz::punchimport
