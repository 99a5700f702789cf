#pragma once
// JPEG pictures through libjpeg-turbo: background and work-flow pictures, holder photos,
// card-label and attend-type pictures.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace qz {

// Decodes JPEG bytes; a null image when they are not a readable JPEG.
QImage decodeJpeg(const QByteArray& data);
// Reads and decodes a JPEG file; a null image when it is missing or unreadable.
QImage loadJpegFile(const QString& path);
// Encodes an image as JPEG at the given quality (1..100); empty on failure.
QByteArray encodeJpeg(const QImage& image, int quality);
// True when the bytes start like a JPEG file.
bool isJpeg(const QByteArray& data);

} // namespace qz
