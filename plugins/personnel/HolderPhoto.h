#pragma once
// Holder photos: the bytes stored in HolderData.Photo are those of a JPEG file.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace qz::personnel {

// The photo bytes for a picture file: a JPEG file's own bytes, unchanged; any other picture
// (bitmap, icon, ...) encoded as JPEG at quality 70. Empty when the file cannot be read or
// decoded.
QByteArray photoFromFile(const QString& path);

// The picture of stored photo bytes; a null image when there is none or they are no JPEG.
QImage photoImage(const QByteArray& bytes);

// The filter of the photo's open dialog: every picture format photoFromFile reads, together
// and one by one.
QString photoFileFilter();

} // namespace qz::personnel
