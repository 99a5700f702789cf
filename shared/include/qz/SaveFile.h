#pragma once
// The one step by which the suite replaces a file. The new content is written beside the file
// under a name of its own, checked to be on the disk whole (every byte written, flushed to the
// device, the size read back), and only then renamed over the file. On any failure (a full disk,
// a file-size limit, a folder that cannot be written) the earlier file is left byte for byte as
// it was, nothing is left beside it, and the caller gets the system's reason. A save that was
// killed midway leaves its new content beside the file; the next save of that file removes it
// once it is old enough to be no save in progress, and only it: a name a save does not make stays.
#include <QByteArrayView>
#include <QFileDevice>
#include <QString>

#include <optional>

namespace qz {

// Replaces the file at path with content. The file gets permissions when given; without them an
// existing file keeps its own and a new one gets the usual ones (0666 less the umask). A symbolic
// link is followed: its target is replaced. False, with the system's reason (such as "File too
// large" or "No space left on device") in reason, when the file was not replaced.
bool saveFile(const QString& path, QByteArrayView content, QString* reason = nullptr,
              std::optional<QFileDevice::Permissions> permissions = std::nullopt);

// Makes the writers of one file take turns, in this program and in others, where each reads the
// file, changes a part of it and saves it: while one holds the lock of the file, the others that
// ask for it wait. Readers need no lock, since a save replaces the file whole. The lock lives in
// a file beside the saved one (the target of a symbolic link), which is there only while the
// lock is held, or after a program that held it was killed until the file's next lock.
class SaveLock {
public:
    explicit SaveLock(const QString& path);
    ~SaveLock();
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

    bool held() const { return m_fd >= 0; }
    // Why the lock was not taken: the system's reason.
    const QString& reason() const { return m_reason; }

private:
    QByteArray m_name;
    int m_fd = -1;
    QString m_reason;
};

} // namespace qz
