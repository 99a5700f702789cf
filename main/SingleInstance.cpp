#include "SingleInstance.h"

#include <QDir>

namespace qzmain {

std::unique_ptr<QLockFile> acquireInstanceLock(const QString& runtimeFolder)
{
    QDir().mkpath(runtimeFolder);
    auto lock = std::make_unique<QLockFile>(runtimeFolder + QLatin1String("/QZMainKTR.lock"));
    // The lock names its holder's process id, so a lock of a crashed instance counts as stale.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

} // namespace qzmain
