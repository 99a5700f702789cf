#include "qz/SaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

// The new content's file beside the replaced one, created with mode (less the umask); -1 with
// errno set when it cannot be created.
int createPartial(const QString& file, mode_t mode, QByteArray* name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = QFile::encodeName(file) + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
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

} // namespace qz
