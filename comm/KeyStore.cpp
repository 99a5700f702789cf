/*
 * Reads and writes the eight key bytes as integer values in one section of an ini file, and finds
 * the folder that file is looked up in. Reading changes the caller's key byte by byte, so the
 * caller decides what remains when the store is absent or broken off. Both write paths end in
 * write(), which loads the file before changing it.
 */
#include "KeyStore.h"

#include "qz/IniFile.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>
#include <sys/random.h>

#include <cerrno>
#include <utility>

namespace qz::com {

namespace {

const QString kSection = QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\VELTO\\KELMAR");
// A key store holds eight small numbers; anything larger is not one.
constexpr qint64 kMaxStoreBytes = 64 * 1024;

QString valueName(std::size_t index)
{
    return QStringLiteral("DESKey%1").arg(index + 1);
}

bool fillRandom(cipher::Key& key)
{
    std::size_t filled = 0;
    while (filled < key.size()) {
        // getrandom may deliver fewer bytes than asked for, so the loop continues after those
        // already filled.
        const ssize_t got = getrandom(key.data() + filled, key.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        filled += std::size_t(got);
    }
    return true;
}

} // namespace

KeyStore::KeyStore(QString file)
    : m_file(std::move(file))
{
}

KeyStore KeyStore::forProgramFolder(const QString& folder)
{
    const QDir dir(folder);
    const QString setting =
        IniFile::read(dir.filePath(QStringLiteral("QZMain.ini")), QStringLiteral("System"),
                      QStringLiteral("KeyStoreFile"));
    // filePath() returns an absolute setting unchanged and places a relative one under the folder.
    return KeyStore(dir.filePath(setting.isEmpty() ? QStringLiteral("QZRegistry.ini") : setting));
}

void KeyStore::read(cipher::Key& key) const
{
    if (!QFileInfo::exists(m_file))
        return;
    IniFile ini;
    if (!ini.load(m_file, nullptr, kMaxStoreBytes) || !ini.sections().contains(kSection, Qt::CaseInsensitive))
        return;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const std::optional<QString> value = ini.find(kSection, valueName(i));
        if (!value) {
            key[i] = 0;
            continue;
        }
        bool isInteger = false;
        const qlonglong number = value->toLongLong(&isInteger);
        if (!isInteger)
            return;
        // Keeps the low byte: 300 becomes 44 and -1 becomes 255.
        key[i] = std::uint8_t(number & 0xFF);
    }
}

void KeyStore::writeZeroKey() const
{
    write(cipher::Key{});
}

void KeyStore::writeRandomKey() const
{
    cipher::Key key{};
    if (fillRandom(key))
        write(key);
}

void KeyStore::write(const cipher::Key& key) const
{
    IniFile ini;
    // If the file cannot be loaded, nothing is saved over it.
    if (!ini.load(m_file, nullptr, kMaxStoreBytes))
        return;
    for (std::size_t i = 0; i < key.size(); ++i)
        ini.setValue(kSection, valueName(i), QString::number(key[i]));
    ini.setFilePermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ini.save();
}

QString libraryFolder()
{
    Dl_info info{};
    // Looks up the library by the address of a function inside it, so the host program's location
    // does not matter.
    if (!dladdr(reinterpret_cast<const void*>(&libraryFolder), &info) || !info.dli_fname)
        return QString();
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

} // namespace qz::com
