#include "qz/SaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qz {

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

mode_t modeOf(QFileDevice::Permissions permissions)
{
    const struct {
        QFileDevice::Permissions given;
        mode_t mode;
    } bits[] = {{QFileDevice::ReadOwner | QFileDevice::ReadUser, S_IRUSR},
                {QFileDevice::WriteOwner | QFileDevice::WriteUser, S_IWUSR},
                {QFileDevice::ExeOwner | QFileDevice::ExeUser, S_IXUSR},
                {QFileDevice::ReadGroup, S_IRGRP},
                {QFileDevice::WriteGroup, S_IWGRP},
                {QFileDevice::ExeGroup, S_IXGRP},
                {QFileDevice::ReadOther, S_IROTH},
                {QFileDevice::WriteOther, S_IWOTH},
                {QFileDevice::ExeOther, S_IXOTH}};
    mode_t mode = 0;
    for (const auto& bit : bits)
        if (permissions & bit.given)
            mode |= bit.mode;
    return mode;
}

// The file a save replaces: the target of a symbolic link, else the path itself.
QString replacedFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return info.absoluteFilePath();
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

// The new content of a file is written beside it under the file's name, this mark and a random
// 64-bit number written with its 13 digits in base 36, leading zeros included; a name of that
// exact form is left only by a save in progress or a killed one, and any other name beside the
// file (a copy the user keeps as "QZMain.ini.save-backup") is none of a save's.
constexpr char kPartialMark[] = ".save-";
constexpr int kNumberDigits = 13; // those of the largest 64-bit number in base 36
// Longer ago than this a leftover was last written to, it is no save in progress: a save writes
// its content without a pause and renames it as soon as it is on the disk.
constexpr std::time_t kLeftoverAge = 60 * 60;

QByteArray partialNumber(quint64 number) { return QByteArray::number(number, 36).rightJustified(kNumberDigits, '0'); }

// Whether name is that of a new content of the file whose name is file followed by the mark.
bool isPartialOf(const char* name, const QByteArray& fileAndMark)
{
    if (std::strncmp(name, fileAndMark.constData(), size_t(fileAndMark.size())) != 0)
        return false;
    const QByteArray digits(name + fileAndMark.size());
    bool number = false;
    const quint64 value = digits.toULongLong(&number, 36);
    return number && partialNumber(value) == digits;
}

// Removes what saves of file that were killed midway left beside it, once old enough.
void removeLeftovers(const QString& file)
{
    const QFileInfo info(file);
    DIR* folder = ::opendir(QFile::encodeName(info.absolutePath()).constData());
    if (!folder)
        return;
    const QByteArray fileAndMark = QFile::encodeName(info.fileName()) + kPartialMark;
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(folder)) {
        struct stat left {};
        if (isPartialOf(entry->d_name, fileAndMark)
            && ::fstatat(::dirfd(folder), entry->d_name, &left, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(left.st_mode)
            && now - left.st_mtime > kLeftoverAge)
            ::unlinkat(::dirfd(folder), entry->d_name, 0);
    }
    ::closedir(folder);
}

// The new content's file beside the replaced one, created with mode (less the umask); -1 with
// errno set when it cannot be created. Its number is drawn from the system, so that a process
// forked from another does not draw the other's numbers.
int createPartial(const QString& file, mode_t mode, QByteArray* name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = QFile::encodeName(file) + kPartialMark + partialNumber(QRandomGenerator::system()->generate64());
        const int fd = ::open(name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Writes every byte; 0, or the system's error.
int writeAll(int fd, QByteArrayView content)
{
    const char* data = content.data();
    qsizetype left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : EIO;
        data += written;
        left -= written;
    }
    return 0;
}

// Writes the content to the open partial file and closes it; 0 once every byte is on the device,
// or the system's error.
int fillPartial(int fd, QByteArrayView content, std::optional<mode_t> mode, QString* reason)
{
    int error = mode && ::fchmod(fd, *mode) != 0 ? errno : 0;
    if (error == 0)
        error = writeAll(fd, content);
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    struct stat written {};
    if (error == 0 && ::fstat(fd, &written) != 0)
        error = errno;
    if (error == 0 && written.st_size != content.size()) {
        error = EIO;
        *reason = QStringLiteral("the file holds %1 of %2 bytes").arg(qint64(written.st_size)).arg(content.size());
    }
    // A file system that writes late reports its failure at the latest here.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

} // namespace

bool saveFile(const QString& path, QByteArrayView content, QString* reason,
              std::optional<QFileDevice::Permissions> permissions)
{
    QString problem;
    const auto fail = [&](int error) {
        if (reason)
            *reason = problem.isEmpty() ? systemReason(error) : problem;
        return false;
    };
    if (path.isEmpty())
        return fail(ENOENT);
    const QString file = replacedFile(path);
    const QByteArray fileName = QFile::encodeName(file);
    struct stat existing {};
    const bool exists = ::stat(fileName.constData(), &existing) == 0;
    // A file that may not be written is not replaced either.
    if (exists && ::access(fileName.constData(), W_OK) != 0)
        return fail(errno);
    std::optional<mode_t> mode;
    if (permissions)
        mode = modeOf(*permissions);
    else if (exists)
        mode = existing.st_mode & 07777;
    removeLeftovers(file);
    QByteArray partial;
    // Created owner-only until its mode is set, when the file has a mode of its own to get.
    const int fd = createPartial(file, mode ? S_IRUSR | S_IWUSR : 0666, &partial);
    if (fd < 0)
        return fail(errno);
    int error = fillPartial(fd, content, mode, &problem);
    if (error == 0 && ::rename(partial.constData(), fileName.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(partial.constData());
        return fail(error);
    }
    // The rename itself reaches the disk with its folder; the file is replaced whatever this gives.
    if (const int folder = ::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(),
                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

SaveLock::SaveLock(const QString& path)
{
    if (path.isEmpty()) {
        m_reason = systemReason(ENOENT);
        return;
    }
    m_name = QFile::encodeName(replacedFile(path)) + ".lock";
    for (;;) {
        const int fd = ::open(m_name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd < 0) {
            m_reason = systemReason(errno);
            return;
        }
        int locked = 0;
        do
            locked = ::flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        struct stat held {};
        if (locked != 0 || ::fstat(fd, &held) != 0) {
            m_reason = systemReason(errno);
            ::close(fd);
            return;
        }
        // The holder before this one removes the lock's file while it still holds it, so the
        // file locked here may be gone from the folder; a lock of it holds off nobody, and the
        // file now under the name is locked instead.
        struct stat named {};
        if (::stat(m_name.constData(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            m_fd = fd;
            return;
        }
        ::close(fd);
    }
}

SaveLock::~SaveLock()
{
    if (m_fd < 0)
        return;
    // Removed while still held: nothing is left beside the file, and whoever waits for this
    // file's lock finds it gone and locks the name's next file.
    ::unlink(m_name.constData());
    ::close(m_fd);
}

} // namespace qz
