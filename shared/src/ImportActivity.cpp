#include "qz/ImportActivity.h"

#include <QDir>
#include <QLockFile>
#include <QUuid>

namespace qz {

namespace {

QString runsFolder(const QString& programFolder) { return programFolder + QStringLiteral("ImportRuns"); }

// The marks of a kind begin with its name.
QString prefix(ImportActivity::Kind kind)
{
    return kind == ImportActivity::Kind::Automatic ? QStringLiteral("automatic-") : QStringLiteral("manual-");
}

} // namespace

ImportActivity::ImportActivity(const QString& programFolder, Kind kind)
{
    const QString folder = runsFolder(programFolder);
    if (!QDir().mkpath(folder))
        return;
    m_lock = std::make_unique<QLockFile>(folder + QLatin1Char('/') + prefix(kind)
                                         + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".lock"));
    // A mark stays valid for as long as its program runs, however long the import takes.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0))
        m_lock.reset();
}

ImportActivity::~ImportActivity()
{
    if (m_lock)
        m_lock->unlock();
}

bool ImportActivity::running(const QString& programFolder, Kind kind)
{
    const QDir folder(runsFolder(programFolder));
    for (const QString& name : folder.entryList({prefix(kind) + QStringLiteral("*.lock")}, QDir::Files)) {
        QLockFile mark(folder.filePath(name));
        mark.setStaleLockTime(0);
        // Taking the mark succeeds only when its program has ended; it is then removed.
        if (mark.tryLock(0))
            mark.unlock();
        else if (mark.error() == QLockFile::LockFailedError)
            return true;
    }
    return false;
}

} // namespace qz
