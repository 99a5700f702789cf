#pragma once
// How an import window waits for another import of punches: its status panel says what it
// waits for, and the window's messages run a tenth of a second at a time (its commands are
// disabled while a run is on), for up to qz::punchimport::kImportWaitSeconds in all.
#include "qz/punchimport/ImportLock.h"

#include <QString>

class QLabel;

namespace qz::punchimport {

// The wait for the lock of the imports that write punches (qz/punchimport/ImportLock.h).
ImportLock::Wait windowWait(QLabel* panel, const QString& text);

// Waits while an attempt of the main window's automatic import runs on this workstation
// (qz/ImportActivity.h); false when it still runs after the whole wait.
bool waitForAutomaticImport(const QString& programFolder, QLabel* panel, const QString& text);

} // namespace qz::punchimport
