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

// Whether an XBM file (C source) ends before the array that closes it.
bool xbmCutShort(const QByteArray& data)
{
    return !data.trimmed().endsWith(';') || !data.trimmed().chopped(1).trimmed().endsWith('}');
}

// Whether a GIF file ends before the data of its first image, the picture shown, does: the file's
// blocks are followed to the empty sub-block that closes that image's data. A file that loses
// only what follows (further images, the closing trailer) keeps every row of the picture.
bool gifCutShort(const QByteArray& data)
{
    const auto byte = [&](qsizetype at) { return uchar(data.at(at)); };
    // The size of a colour table whose flags byte is at: none, or 3 bytes for each of its colours.
    const auto colourTable = [&](qsizetype at) { return byte(at) & 0x80 ? 3 * (2 << (byte(at) & 7)) : 0; };
    // Past a run of sub-blocks from at to the empty one that ends it; false when the data ends first.
    const auto skipSubBlocks = [&](qsizetype& at) {
        while (at < data.size()) {
            const int size = byte(at++);
            if (size == 0)
                return true;
            at += size;
        }
        return false;
    };
    // The header (6 bytes) and the screen descriptor (7), whose flags tell the global colour table.
    if (data.size() < 13)
        return true;
    qsizetype at = 13 + colourTable(10);
    while (at < data.size()) {
        const uchar block = byte(at++);
        if (block == 0x21) { // an extension: its label, then its sub-blocks
            ++at;
            if (!skipSubBlocks(at))
                return true;
        } else if (block == 0x2C) { // an image: its descriptor, its colour table, the code size, its data
            if (at + 9 > data.size())
                return true;
            at += 9 + colourTable(at + 8) + 1;
            return !skipSubBlocks(at);
        } else { // the trailer, or a byte that has no place here: the reader decides
            return false;
        }
    }
    return true;
}

// The formats pictures are read in through Qt's image readers (JPEG goes through libjpeg-turbo,
// which fails on a file cut short), as Qt names them, and how a file of each that ends before its
// last row is told: by a check of its own where Qt's reader decodes such a file as a whole
// picture with the rows it did not reach left blank (BMP, GIF, XBM); by the reader itself where
// it fails on it (PNG, the PBM, PGM and PPM family, ICO and CUR, XPM). A format that an image
// plug-in installed later adds is not read, since how its reader takes a cut file is not known.
struct PictureFormat {
    const char* name;
    bool (*cutShort)(const QByteArray& data); // null: the reader fails on a cut file
};
const PictureFormat kPictureFormats[] = {
    {"bmp", bmpCutShort}, {"cur", nullptr}, {"gif", gifCutShort}, {"ico", nullptr}, {"pbm", nullptr},
    {"pgm", nullptr},     {"png", nullptr}, {"ppm", nullptr},     {"xbm", xbmCutShort}, {"xpm", nullptr},
};

const PictureFormat* pictureFormat(const QByteArray& name)
{
    for (const PictureFormat& format : kPictureFormats)
        if (name == format.name)
            return &format;
    return nullptr;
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
    // The format is told before the size is read: the ICO reader names it no more afterwards.
    const PictureFormat* format = pictureFormat(reader.format());
    const QSize size = reader.size(); // from the header, before anything is decoded
    if (!format || !size.isValid() || !pictureSizeAllowed(size.width(), size.height())
        || (format->cutShort && format->cutShort(data)))
        return {};
    return reader.read();
}

QStringList pictureFormats()
{
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    QStringList formats{QStringLiteral("jpeg"), QStringLiteral("jpg")};
    for (const PictureFormat& format : kPictureFormats)
        if (readable.contains(format.name))
            formats << QLatin1String(format.name);
    return formats;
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
