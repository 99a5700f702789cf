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
#include <optional>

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

// What the header of a BMP file gives of its pixels.
struct BmpLayout {
    qint64 pixelsAt = 0, width = 0, height = 0, bits = 0, compression = 0, imageSize = 0;
    bool runLengthCoded() const { return compression == 1 || compression == 2; } // RLE8, RLE4
    // Where the run-length coded stream ends: at the end of the file when the header gives no size.
    qint64 runsEnd(qint64 fileSize) const { return imageSize > 0 ? pixelsAt + imageSize : fileSize; }
};

// The layout of a BMP file's pixels; nothing when the file ends inside its header.
std::optional<BmpLayout> bmpLayout(const QByteArray& data)
{
    if (data.size() < 26)
        return std::nullopt;
    BmpLayout layout;
    layout.pixelsAt = le32(data, 10);
    if (le32(data, 14) == 12) { // the OS/2 header: 16-bit sizes, no compression
        layout.width = le16(data, 18);
        layout.height = le16(data, 20);
        layout.bits = le16(data, 24);
        return layout;
    }
    if (data.size() < 38)
        return std::nullopt;
    layout.width = qint32(le32(data, 18));
    layout.height = qint32(le32(data, 22));
    layout.bits = le16(data, 28);
    layout.compression = le32(data, 30);
    layout.imageSize = le32(data, 34);
    return layout;
}

// Reads the run-length coded pixels of a BMP file (RLE8, or RLE4 where bits is 4) from at to end
// and tells whether they are read whole: every run lies inside the picture, and the stream
// reaches its end-of-bitmap code or, without one, places the last pixel of the last row before
// its data ends (a stream cut short ends before its last pixel without its end-of-bitmap code).
// Pixels the stream skips (by a delta, or an end of line or of bitmap before the end of its row or
// of the picture) are background, index 0: encoders end a row with an end of line once the rest
// of it is background, and the bitmap once the rest of the picture is. Two shapes tell damage:
// - an end of the bitmap before the last pixel with more runs after it (a byte other than 0
//   before the end of the data) is an end of line damaged: the rows after it would be lost;
// - rows that all end at one column short of the width, none skipped, are the rows of a narrower
//   picture written whole (a width byte changed): rows ended early end where their last pixel
//   other than the background lies, which differs from row to row.
// Where indexes is given (an 8-bit indexed image of width x height, filled with index 0), the
// coded pixels' indexes are written into it, the stream's first row at the foot.
bool rleRead(const QByteArray& data, qsizetype at, qsizetype end, qint64 width, qint64 height, int bits,
             QImage* indexes = nullptr)
{
    const auto byte = [&](qsizetype offset) { return uchar(data.at(offset)); };
    qint64 x = 0, y = 0;
    qint64 rowEnd = -1;    // the column the rows end at, so far as they all end at one
    bool rowsAlike = true; // every row so far ended at rowEnd, none skipped
    const auto endRow = [&] {
        if (y >= height)
            return;
        if (rowEnd < 0)
            rowEnd = x;
        rowsAlike = rowsAlike && x == rowEnd;
    };
    // Places count pixels at the place the stream is at, the index of pixel i given by index(i);
    // false where they do not lie inside the picture.
    const auto place = [&](qint64 count, auto index) {
        if (y >= height || x + count > width)
            return false;
        if (indexes) {
            uchar* row = indexes->scanLine(int(height - 1 - y)) + x;
            for (qint64 i = 0; i < count; ++i)
                row[i] = index(i);
        }
        x += count;
        return true;
    };
    const auto lastPixelPlaced = [&] { return y >= height || (y == height - 1 && x == width); };
    const auto narrower = [&] {
        if (y == height - 1) // the last row, without its end of line
            endRow();
        return rowsAlike && y >= height - 1 && rowEnd > 0 && rowEnd < width;
    };
    while (at + 2 <= end) {
        const int count = byte(at);
        const int value = byte(at + 1);
        at += 2;
        if (count > 0) { // count pixels of one index (RLE4: of two, in turn)
            const uchar pair[2] = {uchar(bits == 8 ? value : value >> 4), uchar(bits == 8 ? value : value & 15)};
            if (!place(count, [&](qint64 i) { return pair[i & 1]; }))
                return false;
        } else if (value == 0) { // the end of a line
            endRow();
            x = 0;
            ++y;
        } else if (value == 1) { // the end of the bitmap
            const bool moreRuns = std::any_of(data.constBegin() + at, data.constBegin() + end, [](char c) { return c != 0; });
            return !narrower() && (lastPixelPlaced() || !moreRuns);
        } else if (value == 2) { // a move right and up the picture
            if (at + 2 > end)
                return false;
            x += byte(at);
            if (byte(at + 1) > 0) // the rest of the row skipped, and rows after it perhaps
                rowsAlike = false;
            y += byte(at + 1);
            at += 2;
            if (x > width || y > height)
                return false;
        } else { // value pixels of the indexes that follow, padded to a whole number of words
            const qsizetype bytes = bits == 8 ? value : (value + 1) / 2;
            if (at + bytes > end)
                return false;
            const qsizetype first = at;
            const auto index = [&](qint64 i) {
                return bits == 8 ? byte(first + i) : uchar(i & 1 ? byte(first + i / 2) & 15 : byte(first + i / 2) >> 4);
            };
            if (!place(value, index))
                return false;
            at += bytes + (bytes & 1);
        }
    }
    return !narrower() && lastPixelPlaced();
}

// Whether a BMP file ends before the pixel rows its header counts, or before its run-length
// coded pixels are read whole. Qt's reader decodes such a file as a whole picture, the missing
// rows left blank.
bool bmpCutShort(const QByteArray& data)
{
    const std::optional<BmpLayout> layout = bmpLayout(data);
    if (!layout)
        return true;
    if (layout->runLengthCoded())
        return layout->pixelsAt + layout->imageSize > data.size()
            || !rleRead(data, layout->pixelsAt, layout->runsEnd(data.size()), std::abs(layout->width),
                        std::abs(layout->height), layout->compression == 1 ? 8 : 4);
    qint64 needed = layout->pixelsAt;
    if (layout->compression == 0 || layout->compression == 3 || layout->compression == 6) // rows of pixels, perhaps with masks
        needed += (std::abs(layout->width) * layout->bits + 31) / 32 * 4 * std::abs(layout->height);
    else // embedded data: the size of the image data as the header gives it
        needed += layout->imageSize;
    return data.size() < needed;
}

// The pixels of a run-length coded BMP, decoded by the program's own reading of its stream into
// the image Qt's reader made of the file (its size, colour table and format kept). Qt's reader
// leaves the pixels a stream skips as whatever the memory it took held, so that they would
// come out in the colours of a picture decoded before; here they are index 0, as a fresh
// process and other decoders give them. False where the image is not the 8-bit indexed one of
// the header's size or the stream is not read whole. Other BMPs are left as the reader made them.
bool bmpPixelsDefined(const QByteArray& data, QImage& image)
{
    const std::optional<BmpLayout> layout = bmpLayout(data);
    if (!layout || !layout->runLengthCoded())
        return layout.has_value();
    if (image.format() != QImage::Format_Indexed8 || image.width() != layout->width
        || image.height() != layout->height)
        return false;
    image.fill(0);
    return rleRead(data, layout->pixelsAt, layout->runsEnd(data.size()), layout->width, layout->height,
                   layout->compression == 1 ? 8 : 4, &image);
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
// it fails on it (PNG, the PBM, PGM and PPM family, ICO and CUR, XPM); the pixels a reader leaves
// undefined (those a run-length coded BMP skips) are set by the program. A format that an image
// plug-in installed later adds is not read, since how its reader takes a cut file is not known.
struct PictureFormat {
    const char* name;
    bool (*cutShort)(const QByteArray& data); // null: the reader fails on a cut file
    QImage (*decode)(const QByteArray& data); // the program's own decoder instead of Qt's reader
    // Sets the pixels the reader leaves undefined; false where it cannot. Null: the reader sets each.
    bool (*definePixels)(const QByteArray& data, QImage& image);
};
const PictureFormat kPictureFormats[] = {
    {"bmp", bmpCutShort, nullptr, bmpPixelsDefined},
    {"cur", nullptr, nullptr, nullptr},
    {"gif", nullptr, decodeGif, nullptr},
    {"ico", nullptr, nullptr, nullptr},
    {"pbm", nullptr, nullptr, nullptr},
    {"pgm", nullptr, nullptr, nullptr},
    {"png", nullptr, nullptr, nullptr},
    {"ppm", nullptr, nullptr, nullptr},
    {"xbm", xbmCutShort, nullptr, nullptr},
    {"xpm", nullptr, nullptr, nullptr},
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
    QImage image = reader.read();
    if (!image.isNull() && format->definePixels && !format->definePixels(data, image))
        return {};
    return image;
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
