#pragma once
// JPEG pictures through libjpeg-turbo: background and work-flow pictures, holder photos,
// card-label and attend-type pictures.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

namespace qz {

// Pictures larger than this are refused before they are decoded: a file of a few kilobytes
// can claim a size whose decoding takes gigabytes and seconds.
inline constexpr qint64 kMaxPicturePixels = 40'000'000;
bool pictureSizeAllowed(int width, int height);

// Decodes JPEG bytes; a null image when they are not a readable JPEG or too large.
QImage decodeJpeg(const QByteArray& data);
// Decodes a picture of any format the program reads (JPEG through libjpeg-turbo, GIF through a
// decoder of the program's own); a null image when it is unreadable, too large, not read whole
// (a file cut short before its last row, a GIF whose code stream does not give each of its
// pixels, an RLE-coded BMP whose runs stop before its last pixel) or of a format not among
// pictureFormats(). The pixels an RLE-coded BMP skips are its colour 0.
QImage decodePicture(const QByteArray& data);
// The formats decodePicture reads, by the names of their file endings in lower case: those of
// which it knows how a file cut short is told, where a reader is installed (JPEG and GIF always).
QStringList pictureFormats();
// Reads and decodes a JPEG file; a null image when it is missing, unreadable or too large.
QImage loadJpegFile(const QString& path);
// Encodes an image as JPEG at the given quality (1..100); empty on failure.
QByteArray encodeJpeg(const QImage& image, int quality);
// True when the bytes start like a JPEG file.
bool isJpeg(const QByteArray& data);

} // namespace qz
