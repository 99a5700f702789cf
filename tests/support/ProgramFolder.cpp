/*
 * Builds the temporary folder a test runs in and opens libraries by file name. Targets are
 * resolved against the temporary directory, which goes away with its ProgramFolder, while
 * copyFromApp takes its sources from the build's folder and hands each to copyFile. Failed copies
 * and writes throw, so a test stops at the setup step that broke.
 */
#include "ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace qztest {

QString appDir()
{
    return QStringLiteral(QZ_TEST_APP_DIR "/");
}

QString fakeModuleDir()
{
    return QStringLiteral(QZ_TEST_FAKE_DIR "/");
}

ProgramFolder::ProgramFolder()
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary program folder");
}

QString ProgramFolder::path() const
{
    return m_dir.path() + u'/';
}

void ProgramFolder::copyFromApp(const QStringList& names) const
{
    for (const QString& name : names)
        copyFile(appDir() + name, name);
}

void ProgramFolder::copyFile(const QString& source, const QString& targetName) const
{
    const QString target = path() + targetName;
    QDir().mkpath(QFileInfo(target).path());
    // QFile::copy does not overwrite, so a file left by an earlier copy has to go first.
    QFile::remove(target);
    if (QFileInfo(source).isDir()) {
        QDir dir(source);
        // Recurses with the relative name extended: "a" holding "b/c" ends at "a/b/c". Only
        // parents of targets are created, so an empty directory is not reproduced.
        for (const QString& entry : dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
            copyFile(source + u'/' + entry, targetName + u'/' + entry);
        return;
    }
    if (!QFile::copy(source, target))
        throw std::runtime_error("cannot copy " + source.toStdString());
}

void ProgramFolder::writeFile(const QString& name, const QByteArray& content) const
{
    const QString target = path() + name;
    QDir().mkpath(QFileInfo(target).path());
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        throw std::runtime_error("cannot write " + target.toStdString());
}

QByteArray ProgramFolder::readFile(const QString& name) const
{
    QFile file(path() + name);
    // A file that cannot be opened reads like an empty one; exists() tells a missing file apart.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool ProgramFolder::exists(const QString& name) const
{
    return QFileInfo::exists(path() + name);
}

Library::Library(const QString& file)
{
    // RTLD_NOW resolves function symbols here, so an unresolved one fails the load instead of a
    // later call.
    m_handle = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        m_error = dlerror();
}

Library::~Library()
{
    if (m_handle)
        dlclose(m_handle);
}

} // namespace qztest
