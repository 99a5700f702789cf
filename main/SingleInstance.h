#pragma once
// One main program per user session: a lock file in the user's runtime folder stands for the
// search for an existing main window.
#include <QLockFile>
#include <QString>

#include <memory>

namespace qzmain {

// Takes the instance lock in runtimeFolder; null when another running instance holds it. A lock
// left by a program that ended without releasing it is taken over.
std::unique_ptr<QLockFile> acquireInstanceLock(const QString& runtimeFolder);

} // namespace qzmain
