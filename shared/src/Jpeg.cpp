#include "qz/Jpeg.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtEndian>

#include <turbojpeg.h>

#include <cstdlib>
#include <memory>

namespace qz {

namespace {
struct HandleCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

quint32 le32(const QByteArray& data, int at)
{
    return qFromLittleEndian<quint32>(data.constData() + at);
}

quint16 le16(const QByteArray& data, int at)
{
    return qFromLittleEndian<quint16>(data.constData() + at);
}

// Whether a BMP file ends before the pixel rows its header counts. Qt's reader decodes such a
// file as a whole picture, the missing rows left blank.
bool bmpCutShort(const QByteArray& data)
{
    if (data.size() < 26)
        return true;
    const qint64 pixelsAt = le32(data, 10);
    const quint32 headerSize = le32(data, 14);
    qint64 width = 0, height = 0, bits = 0, compression = 0, imageSize = 0;
    if (headerSize == 12) { // the OS/2 header: 16-bit sizes, no compression
        width = le16(data, 18);
        height = le16(data, 20);
        bits = le16(data, 24);
    } else {
        if (data.size() < 38)
            return true;
        width = qint32(le32(data, 18));
        height = qint32(le32(data, 22));
        bits = le16(data, 28);
        compression = le32(data, 30);
        imageSize = le32(data, 34);
    }
    qint64 needed = pixelsAt;
    if (compression == 0 || compression == 3 || compression == 6) // rows of pixels, perhaps with masks
        needed += (std::abs(width) * bits + 31) / 32 * 4 * std::abs(height);
    else // run-length or embedded data: the size of the image data as the header gives it
        needed += imageSize;
    return data.size() < needed;
}

// Whether a picture of the given format (as Qt's reader names it) ends before its data does:
// some readers decode a cut file as a whole picture. A BMP by the rows its header counts, an XBM
// (C source) by the array that closes it.
bool cutShort(const QByteArray& data, const QByteArray& format)
{
    if (format == "bmp")
        return bmpCutShort(data);
    if (format == "xbm")
        return !data.trimmed().endsWith(';') || !data.trimmed().chopped(1).trimmed().endsWith('}');
    return false;
}
} // namespace

bool isJpeg(const QByteArray& data)
{
    return data.size() > 3 && uchar(data[0]) == 0xFF && uchar(data[1]) == 0xD8 && uchar(data[2]) == 0xFF;
}

bool pictureSizeAllowed(int width, int height)
{
    return width > 0 && height > 0 && qint64(width) * qint64(height) <= kMaxPicturePixels;
}

QImage decodeJpeg(const QByteArray& data)
{
    if (!isJpeg(data))
        return {};
    Handle handle(tjInitDecompress());
    if (!handle)
        return {};
    auto* bytes = reinterpret_cast<unsigned char*>(const_cast<char*>(data.constData()));
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(handle.get(), bytes, static_cast<unsigned long>(data.size()), &width, &height,
                            &subsampling, &colorspace) != 0
        || !pictureSizeAllowed(width, height))
        return {};
    QImage image(width, height, QImage::Format_RGB888);
    if (image.isNull())
        return {};
    if (tjDecompress2(handle.get(), bytes, static_cast<unsigned long>(data.size()), image.bits(), width,
                      int(image.bytesPerLine()), height, TJPF_RGB, 0) != 0)
        return {};
    return image;
}

QImage decodePicture(const QByteArray& data)
{
    if (isJpeg(data))
        return decodeJpeg(data);
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer);
    const QSize size = reader.size(); // from the header, before anything is decoded
    if (!size.isValid() || !pictureSizeAllowed(size.width(), size.height()) || cutShort(data, reader.format()))
        return {};
    return reader.read();
}

QImage loadJpegFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return decodeJpeg(file.readAll());
}

QByteArray encodeJpeg(const QImage& source, int quality)
{
    if (source.isNull())
        return {};
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    Handle handle(tjInitCompress());
    if (!handle)
        return {};
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int result = tjCompress2(handle.get(), image.constBits(), image.width(), int(image.bytesPerLine()),
                                   image.height(), TJPF_RGB, &out, &size, TJSAMP_420, quality, 0);
    QByteArray bytes;
    if (result == 0)
        bytes = QByteArray(reinterpret_cast<const char*>(out), qsizetype(size));
    tjFree(out);
    return bytes;
}

} // namespace qz
