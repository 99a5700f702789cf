#pragma once
// The one step by which the suite replaces a file. The new content is written beside the file
// under a name of its own, checked to be on the disk whole (every byte written, flushed to the
// device, the size read back), and only then renamed over the file. On any failure (a full disk,
// a file-size limit, a folder that cannot be written) the earlier file is left byte for byte as
// it was, nothing is left beside it, and the caller gets the system's reason.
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

} // namespace qz
