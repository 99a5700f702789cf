/*
 * Holds one process-wide folder and four ini names behind a mutex, and joins them only when a path
 * is asked for. A change of folder therefore shows in the next path without touching the names.
 * While no folder is set, the application's own folder is used, or an empty text before a
 * QCoreApplication exists.
 */
#include "ProgramFiles.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace qz::common {

namespace {

const std::array<QString, 4> kDefaultIniNames = {
    QStringLiteral("QZMain.ini"), QStringLiteral("QZLanguage.ini"), QStringLiteral("QZMenuKTR.ini"),
    QStringLiteral("QZMenuAllKTR.ini")};

size_t indexOf(ProgramFiles::Ini ini)
{
    return static_cast<size_t>(ini);
}

QString withTrailingSlash(const QString& path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

} // namespace

ProgramFiles& ProgramFiles::instance()
{
    static ProgramFiles files;
    return files;
}

ProgramFiles::ProgramFiles() : m_iniNames(kDefaultIniNames) {}

void ProgramFiles::setProgramPath(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    // Empty must stay empty: with a slash added it would become "/", and programPath() would no
    // longer fall back.
    m_programPath = path.isEmpty() ? QString() : withTrailingSlash(path);
}

QString ProgramFiles::programPath() const
{
    QMutexLocker lock(&m_mutex);
    if (!m_programPath.isEmpty())
        return m_programPath;
    return QCoreApplication::instance() ? withTrailingSlash(QCoreApplication::applicationDirPath())
                                        : QString();
}

void ProgramFiles::setIniName(Ini ini, const QString& name)
{
    // Callers written for Windows may pass "\" separators; only the file name counts.
    const QString bare = QFileInfo(QString(name).replace(u'\\', u'/')).fileName();
    QMutexLocker lock(&m_mutex);
    m_iniNames[indexOf(ini)] = bare.isEmpty() ? kDefaultIniNames[indexOf(ini)] : bare;
}

QString ProgramFiles::iniFile(Ini ini) const
{
    // Fetched before locking, since programPath() takes the same non-recursive mutex and would
    // deadlock.
    const QString folder = programPath();
    QMutexLocker lock(&m_mutex);
    return folder + m_iniNames[indexOf(ini)];
}

} // namespace qz::common
