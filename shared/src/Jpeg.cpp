#include "qz/Jpeg.h"

#include "GifPicture.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtEndian>

#include <turbojpeg.h>

#include <algorithm>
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

// Whether the run-length coded pixels of a BMP file (RLE8, or RLE4 where bits is 4) from at to
// end are read whole: every run lies inside the picture and some row reaches its right edge (a
// width larger than every row tells a width byte changed), and the stream reaches its
// end-of-bitmap code or, without one, places the last pixel of the last row before its data ends.
// Pixels the stream skips (by a delta, or an end of line or of bitmap before the end of its row or
// of the picture) are part of the picture as the format has them, blank; but an end of the bitmap
// before the last pixel, with more runs after it (a byte other than 0 before the end of the data),
// is an end of line damaged: the rows after it would be lost. A stream cut short ends before its
// last pixel without its end-of-bitmap code.
bool rleWhole(const QByteArray& data, qsizetype at, qsizetype end, qint64 width, qint64 height, int bits)
{
    const auto byte = [&](qsizetype offset) { return uchar(data.at(offset)); };
    qint64 x = 0, y = 0;
    bool edgeReached = false;
    // Whether a run of count pixels lies inside the picture, at the place it moves past.
    const auto run = [&](int count) {
        x += count;
        edgeReached = edgeReached || x == width;
        return y < height && x <= width;
    };
    const auto lastPixelPlaced = [&] { return y >= height || (y == height - 1 && x == width); };
    while (at + 2 <= end) {
        const int count = byte(at);
        const int value = byte(at + 1);
        at += 2;
        if (count > 0) { // count pixels of one index (RLE4: of two, in turn)
            if (!run(count))
                return false;
        } else if (value == 0) { // the end of a line
            x = 0;
            ++y;
        } else if (value == 1) { // the end of the bitmap
            const bool moreRuns = std::any_of(data.constBegin() + at, data.constBegin() + end, [](char c) { return c != 0; });
            return edgeReached && (lastPixelPlaced() || !moreRuns);
        } else if (value == 2) { // a move right and up the picture
            if (at + 2 > end)
                return false;
            x += byte(at);
            y += byte(at + 1);
            at += 2;
            if (x > width || y > height)
                return false;
            edgeReached = edgeReached || x == width;
        } else { // value pixels of the indexes that follow, padded to a whole number of words
            const qsizetype bytes = bits == 8 ? value : (value + 1) / 2;
            if (!run(value) || at + bytes > end)
                return false;
            at += bytes + (bytes & 1);
        }
    }
    return edgeReached && lastPixelPlaced();
}

// Whether a BMP file ends before the pixel rows its header counts, or before its run-length
// coded pixels are read whole. Qt's reader decodes such a file as a whole picture, the missing
// rows left blank.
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
    // RLE8, RLE4: the stream runs to the end of the file when the header gives no size of it.
    if (compression == 1 || compression == 2)
        return pixelsAt + imageSize > data.size()
            || !rleWhole(data, pixelsAt, imageSize > 0 ? pixelsAt + imageSize : data.size(), std::abs(width),
                         std::abs(height), compression == 1 ? 8 : 4);
    qint64 needed = pixelsAt;
    if (compression == 0 || compression == 3 || compression == 6) // rows of pixels, perhaps with masks
        needed += (std::abs(width) * bits + 31) / 32 * 4 * std::abs(height);
    else // embedded data: the size of the image data as the header gives it
        needed += imageSize;
    return data.size() < needed;
}

// Whether an XBM file (C source) ends before the array that closes it.
bool xbmCutShort(const QByteArray& data)
{
    return !data.trimmed().endsWith(';') || !data.trimmed().chopped(1).trimmed().endsWith('}');
}

// The formats pictures are read in, as Qt names them, and how a file of each that ends before its
// last pixel is told. JPEG goes through libjpeg-turbo and GIF through a decoder of the program's
// own (see GifPicture.h), which fail on a file they cannot read whole; the others go through
// Qt's image readers: with a check of the file's own where the reader decodes such a file as a
// whole picture with the rows it did not reach left blank (BMP, XBM), by the reader itself where
// it fails on it (PNG, the PBM, PGM and PPM family, ICO and CUR, XPM). A format that an image
// plug-in installed later adds is not read, since how its reader takes a cut file is not known.
struct PictureFormat {
    const char* name;
    bool (*cutShort)(const QByteArray& data); // null: the reader fails on a cut file
    QImage (*decode)(const QByteArray& data); // the program's own decoder instead of Qt's reader
};
const PictureFormat kPictureFormats[] = {
    {"bmp", bmpCutShort, nullptr}, {"cur", nullptr, nullptr}, {"gif", nullptr, decodeGif},
    {"ico", nullptr, nullptr},     {"pbm", nullptr, nullptr}, {"pgm", nullptr, nullptr},
    {"png", nullptr, nullptr},     {"ppm", nullptr, nullptr}, {"xbm", xbmCutShort, nullptr},
    {"xpm", nullptr, nullptr},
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
    if (isGif(data))
        return decodeGif(data);
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer);
    // The format is told before the size is read: the ICO reader names it no more afterwards.
    const PictureFormat* format = pictureFormat(reader.format());
    const QSize size = reader.size(); // from the header, before anything is decoded
    if (!format || format->decode || !size.isValid() || !pictureSizeAllowed(size.width(), size.height())
        || (format->cutShort && format->cutShort(data)))
        return {};
    return reader.read();
}

QStringList pictureFormats()
{
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    QStringList formats{QStringLiteral("jpeg"), QStringLiteral("jpg")};
    for (const PictureFormat& format : kPictureFormats)
        if (format.decode || readable.contains(format.name))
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
