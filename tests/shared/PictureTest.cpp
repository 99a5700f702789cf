// Pictures are refused by the size their header claims, before anything is decoded, and when
// their file is cut short, in every format they are read in.
#include "GifFile.h"
#include "qz/Jpeg.h"

#include <QBuffer>
#include <QImage>
#include <QLoggingCategory>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>

namespace {

// The CRC-32 of PNG chunks.
quint32 crc32(const char* data, int size)
{
    quint32 crc = 0xFFFFFFFFu;
    for (int i = 0; i < size; ++i) {
        crc ^= uchar(data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

TEST(Picture, SizeLimitCountsPixels)
{
    struct Case {
        int width, height;
        bool allowed;
    };
    const Case cases[] = {{1, 1, true},         {8000, 5000, true},  {8000, 5001, false}, {30000, 30000, false},
                          {0, 100, false},      {100, -1, false},    {65535, 65535, false}};
    for (const Case& c : cases)
        EXPECT_EQ(qz::pictureSizeAllowed(c.width, c.height), c.allowed) << c.width << "x" << c.height;
}

TEST(Picture, AJpegOverTheLimitIsNotDecoded)
{
    // A plain picture compresses to little, so a small file holds more pixels than the limit.
    QImage large(6400, 6400, QImage::Format_RGB888);
    large.fill(Qt::darkCyan);
    const QByteArray jpeg = qz::encodeJpeg(large, 70);
    large = QImage();
    ASSERT_FALSE(jpeg.isEmpty());
    EXPECT_TRUE(qz::decodeJpeg(jpeg).isNull());
    EXPECT_TRUE(qz::decodePicture(jpeg).isNull());

    QImage small(64, 48, QImage::Format_RGB888);
    small.fill(Qt::darkCyan);
    EXPECT_EQ(qz::decodePicture(qz::encodeJpeg(small, 70)).size(), QSize(64, 48));
}

TEST(Picture, OtherFormatsAreCheckedByTheirHeader)
{
    QImage small(40, 30, QImage::Format_RGB32);
    small.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(small.save(&buffer, "PNG"));
    EXPECT_EQ(qz::decodePicture(png).size(), QSize(40, 30));

    // The same file claiming 30000 x 30000 in its header (with the header's checksum repaired).
    QByteArray claimed = png;
    qToBigEndian<quint32>(30000, claimed.data() + 16);
    qToBigEndian<quint32>(30000, claimed.data() + 20);
    qToBigEndian<quint32>(crc32(claimed.constData() + 12, 17), claimed.data() + 29);
    EXPECT_TRUE(qz::decodePicture(claimed).isNull());
    EXPECT_TRUE(qz::decodePicture("not a picture").isNull());
}

// The file of a picture in one of the formats pictures are read in: GIF, which Qt does not
// write, by the tests' own writer (twice: with its rows in order and interlaced); JPEG through
// libjpeg-turbo; the others by Qt's writers. Empty where the format cannot be written here.
QList<QByteArray> pictureFiles(const QImage& picture, const QString& format)
{
    if (format == QLatin1String("gif"))
        return {qztest::gifFile(picture), qztest::gifFile(picture, {.interlaced = true})};
    if (format.startsWith(QLatin1String("jp")))
        return {qz::encodeJpeg(picture, 70)};
    QByteArray whole;
    QBuffer buffer(&whole);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, format.toLatin1().constData()))
        return {};
    return {whole};
}

// A picture file cut short is refused in every format the open dialogs offer, never decoded as
// a whole picture with the rows its decoder did not reach left blank (Qt's BMP, GIF and XBM
// readers do so). The cuts stop where only what follows the last row is lost: a PNG's closing
// chunk, a GIF's trailer (without which it still shows), an XBM's semicolon, an XPM's brace.
TEST(Picture, AFileCutShortIsNotDecoded)
{
    QImage picture(37, 21, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 6, y * 12, (x * y) & 0xFF));
    // Qt's XPM reader warns of each cut file.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio.warning=false"));
    const QStringList formats = qz::pictureFormats();
    for (const char* format : {"bmp", "gif", "ico", "jpeg", "jpg", "pbm", "pgm", "png", "ppm", "xbm", "xpm"})
        EXPECT_TRUE(formats.contains(QLatin1String(format))) << format;
    for (const QString& format : formats) {
        SCOPED_TRACE(format.toStdString());
        const QList<QByteArray> files = pictureFiles(picture, format);
        EXPECT_FALSE(files.isEmpty() && format != QLatin1String("cur"));
        for (const QByteArray& whole : files) {
            EXPECT_EQ(qz::decodePicture(whole).size(), picture.size());
            const qsizetype cuts = format == QLatin1String("png") ? whole.indexOf("IEND") - 8
                : format == QLatin1String("gif")                   ? whole.size() - 2
                : format == QLatin1String("xbm")                   ? whole.lastIndexOf(';')
                : format == QLatin1String("xpm")                   ? whole.lastIndexOf('"')
                                                                   : whole.size() - 1;
            for (qsizetype cut = 1; cut <= cuts; ++cut)
                ASSERT_TRUE(qz::decodePicture(whole.left(cut)).isNull()) << "cut after " << cut << " of " << whole.size();
            if (format == QLatin1String("gif")) {
                EXPECT_EQ(qz::decodePicture(whole.chopped(1)).size(), picture.size()) << "without its trailer";
            }
        }
    }
}

// A picture of many colours whose rows repeat in part, so that LZW codes grow to 12 bits and
// fill the code table.
QImage manyColours(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb((x / 3) * 8 % 256, (y / 2) * 12 % 256, ((x * y) % 7) * 36));
    return picture;
}

// The pixels of an image as ARGB32, every transparent one alike.
QImage argb(const QImage& image)
{
    QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            if (qAlpha(pixels.pixel(x, y)) == 0)
                pixels.setPixel(x, y, 0);
    return pixels;
}

// How many pixels of a decoded picture differ from those expected, as ARGB32; -1 where it is not of
// their size (a picture refused).
qint64 pixelsApart(const QImage& decoded, const QImage& expected)
{
    if (decoded.size() != expected.size())
        return -1;
    const QImage a = argb(decoded), b = argb(expected);
    qint64 apart = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            apart += a.pixel(x, y) != b.pixel(x, y);
    return apart;
}

// Sound GIFs of every shape are decoded to the pixels they code, as Qt's reader decodes them: rows
// in order or interlaced, codes of 9 bits or growing to 12, the colours in the screen's table or
// the image's own, a transparent colour, further images (the first is shown), no trailer, no end
// code after the last pixel, an image on a larger screen (what it does not cover transparent).
TEST(Picture, SoundGifsOfEveryShapeAreDecodedWhole)
{
    const QImage picture = manyColours(150, 101);
    const QImage indexed = picture.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    QImage other = picture.mirrored(true, false);
    struct Case {
        const char* name;
        qztest::GifShape shape;
    };
    const Case cases[] = {
        {"plain", {}},
        {"interlaced", {.interlaced = true}},
        {"compressed", {.compressed = true}},
        {"compressed and interlaced", {.interlaced = true, .compressed = true}},
        {"local colour table", {.compressed = true, .localTable = true}},
        {"transparent colour", {.transparent = indexed.pixelIndex(0, 0)}},
        {"two images", {.compressed = true, .next = other}},
        {"no end code", {.compressed = true, .endCode = false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray gif = qztest::gifFile(picture, c.shape);
        QImage expected = argb(indexed);
        if (c.shape.transparent >= 0)
            for (int y = 0; y < indexed.height(); ++y)
                for (int x = 0; x < indexed.width(); ++x)
                    if (indexed.pixelIndex(x, y) == c.shape.transparent)
                        expected.setPixel(x, y, 0);
        const QImage decoded = qz::decodePicture(gif);
        ASSERT_EQ(decoded.size(), picture.size());
        EXPECT_EQ(argb(decoded), expected);
        EXPECT_EQ(argb(QImage::fromData(gif, "GIF")), expected) << "as Qt's reader decodes it";
        EXPECT_EQ(argb(qz::decodePicture(gif.chopped(1))), expected) << "without its trailer";
    }

    // An image placed on a larger screen.
    const QByteArray placed = qztest::gifFile(picture, {.screen = QSize(160, 120), .at = QPoint(7, 12)});
    QImage expected(160, 120, QImage::Format_ARGB32);
    expected.fill(0);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            expected.setPixel(x + 7, y + 12, indexed.pixel(x, y));
    EXPECT_EQ(argb(qz::decodePicture(placed)), expected);
}

// A GIF damaged inside, its file otherwise whole, is refused: Qt's reader shows it at full size
// with the pixels it did not reach blank. Its image data stopping at half, then closed as a whole
// file's is; its end code after half the pixels; a minimum code size other than the one its data
// was coded with (one it cannot have, 0 or 1, or 7 for data of 8); a code its table does not yet
// hold; codes for more pixels than the image has; a colour its table does not hold; an image
// that does not lie within its screen.
TEST(Picture, AGifDamagedInsideIsRefused)
{
    const QImage picture = manyColours(120, 80);
    const int pixels = picture.width() * picture.height();
    struct Case {
        const char* name;
        qztest::GifShape shape;
    };
    const Case cases[] = {
        {"data stopped at half", {.codesKept = 0.5}},
        {"compressed data stopped at half", {.compressed = true, .codesKept = 0.5}},
        {"end code after half the pixels", {.endAfter = pixels / 2}},
        {"end code after all but one pixel", {.compressed = true, .endAfter = pixels - 1}},
        {"minimum code size 0", {.codeSize = 0}},
        {"minimum code size 1", {.codeSize = 1}},
        {"minimum code size 7", {.codeSize = 7}},
        {"compressed, minimum code size 7", {.compressed = true, .codeSize = 7}},
        {"a code not yet in the table", {.extraCodes = {256, 300}}},
        {"one pixel too many", {.extraCodes = {5}}},
        {"colours outside the table", {.colours = 16}},
        {"wider than its screen", {.screen = QSize(119, 80)}},
        {"beyond the foot of its screen", {.screen = QSize(120, 80), .at = QPoint(0, 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray gif = qztest::gifFile(picture, c.shape);
        EXPECT_TRUE(qz::decodePicture(gif).isNull());
    }
}

// How a run-length coded BMP's encoder codes the background (index 0): every pixel of it; a row
// ended by an end of line once the rest of it is background; or besides, a run of four or more
// inside a row moved over by a delta right, the rows that are all background by a delta up, the
// rest of a row and the start of the next by a delta up where both are background, and the
// picture by an end of the bitmap once the rest of it is background.
enum class Background { Coded, RowsEnded, Skipped };

// The BMP file of an indexed picture of 16 colours or fewer, its rows run-length coded (RLE8, or
// RLE4 where bits is 4): runs of one index where it repeats, absolute runs of several where it
// does not, an end of line after each row, its background coded as given. With rows less than the
// picture's, the end of the bitmap comes after that many rows, the others skipped; sized: the
// header gives the size of the coded data.
QByteArray rleBmp(const QImage& picture, int bits, bool sized, int rows = -1,
                  Background background = Background::Coded)
{
    const int width = picture.width();
    const int height = picture.height();
    QByteArray runs;
    const auto pack = [&](const QList<int>& indexes) { // absolute pixels, padded to whole words
        QByteArray bytes;
        for (qsizetype i = 0; i < indexes.size(); ++i)
            if (bits == 8)
                bytes += char(indexes[i]);
            else if (i % 2 == 0)
                bytes += char(indexes[i] << 4);
            else
                bytes.back() = char(bytes.back() | indexes[i]);
        if (bytes.size() % 2)
            bytes += char(0);
        return bytes;
    };
    const auto code = [&](int first, int second) {
        runs += char(first);
        runs += char(second);
    };
    // How many pixels of row `row` (from the bottom) from x on are background, up to limit.
    const auto blank = [&](int x, int row, int limit = INT_MAX) {
        int count = 0;
        while (x + count < width && count < limit && picture.pixelIndex(x + count, height - 1 - row) == 0)
            ++count;
        return count;
    };
    const bool skips = background == Background::Skipped;
    int row = 0, x = 0; // the place the stream is at: a row from the bottom and a column
    while (row < (rows < 0 ? height : rows)) {
        const int y = height - 1 - row;
        if (skips && x == 0) {
            int empty = 0; // the rows from here on that are all background
            while (row + empty < height && blank(0, row + empty) == width)
                ++empty;
            if (empty > 0 && row + empty < height) {
                code(0, 2);
                code(0, std::min(empty, 255));
                row += std::min(empty, 255);
                continue;
            }
        }
        if (x == width || (background != Background::Coded && blank(x, row) == width - x)) {
            int after = row + 1; // the rows after this one that are all background
            while (skips && after < height && blank(0, after) == width)
                ++after;
            if (skips && after == height)
                break; // the end of the bitmap
            if (skips && x > 0 && x < width && row + 1 < height && blank(0, row + 1, x) == x) {
                code(0, 2);
                code(0, 1);
            } else {
                code(0, 0); // the end of the line
                x = 0;
            }
            ++row;
            continue;
        }
        if (skips && blank(x, row, 255) >= 4) {
            const int moved = blank(x, row, 255);
            code(0, 2);
            code(moved, 0);
            x += moved;
            continue;
        }
        int same = 1;
        while (x + same < width && same < 255 && picture.pixelIndex(x + same, y) == picture.pixelIndex(x, y))
            ++same;
        if (same >= 3 || width - x < 3) {
            code(same, bits == 8 ? picture.pixelIndex(x, y) : picture.pixelIndex(x, y) * 17);
            x += same;
            continue;
        }
        QList<int> indexes; // up to the next run of three alike, or the background the row ends with
        int next = x;
        while (next < width && indexes.size() < 254
               && !(next + 2 < width && picture.pixelIndex(next, y) == picture.pixelIndex(next + 1, y)
                    && picture.pixelIndex(next, y) == picture.pixelIndex(next + 2, y))
               && !(background != Background::Coded && blank(next, row) == width - next))
            indexes << picture.pixelIndex(next++, y);
        if (indexes.size() < 3) { // too few for an absolute run
            code(1, bits == 8 ? picture.pixelIndex(x, y) : picture.pixelIndex(x, y) * 17);
            ++x;
            continue;
        }
        code(0, int(indexes.size()));
        runs += pack(indexes);
        x = next;
    }
    code(0, 1); // the end of the bitmap
    const QList<QRgb> colours = picture.colorTable();
    QByteArray bmp("BM");
    const auto dword = [&](quint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        bmp.append(bytes, 4);
    };
    const quint32 pixelsAt = 14 + 40 + 4 * quint32(colours.size());
    dword(pixelsAt + quint32(runs.size()));
    dword(0);
    dword(pixelsAt);
    for (const quint32 value : {40u, quint32(width), quint32(height)})
        dword(value);
    dword(1 | quint32(bits) << 16); // planes, bits per pixel
    for (const quint32 value : {bits == 8 ? 1u : 2u, sized ? quint32(runs.size()) : 0u, 2835u, 2835u,
                                quint32(colours.size()), 0u})
        dword(value);
    for (const QRgb colour : colours)
        dword(colour & 0xFFFFFF);
    return bmp + runs;
}

// A picture of 16 colours, each pixel's index given by index(x, y).
QImage sixteenColours(int width, int height, const std::function<int(int x, int y)>& index)
{
    QImage picture(width, height, QImage::Format_Indexed8);
    QList<QRgb> colours;
    for (int i = 0; i < 16; ++i)
        colours << qRgb(i * 16, 255 - i * 16, (i * 80) % 256);
    picture.setColorTable(colours);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, index(x, y));
    return picture;
}

// A picture of 16 colours with runs of one index and stretches of changing ones.
QImage sixteenColours()
{
    return sixteenColours(53, 37, [](int x, int y) { return x < 20 ? (x / 7 + y) % 16 : (x * 3 + y * 5) % 16; });
}

// BMPs of every depth Qt writes, and run-length coded ones (RLE8 and RLE4, the size of their data
// given or not) are decoded whole; a run-length coded one whose end of bitmap comes before its
// last row, which skips the rest, is decoded at its full size.
TEST(Picture, SoundBmpsAreDecodedWhole)
{
    const QImage picture = sixteenColours();
    for (const QImage::Format format : {QImage::Format_Mono, QImage::Format_Indexed8, QImage::Format_RGB32,
                                        QImage::Format_ARGB32}) {
        const QImage converted = picture.convertToFormat(format);
        QByteArray bmp;
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(converted.save(&buffer, "BMP"));
        EXPECT_EQ(argb(qz::decodePicture(bmp)), argb(converted)) << format;
    }
    for (const int bits : {8, 4})
        for (const bool sized : {true, false}) {
            SCOPED_TRACE(QStringLiteral("RLE%1%2").arg(bits).arg(sized ? "" : " without its size").toStdString());
            EXPECT_EQ(argb(qz::decodePicture(rleBmp(picture, bits, sized))), argb(picture));
            EXPECT_EQ(qz::decodePicture(rleBmp(picture, bits, sized, 20)).size(), picture.size());
        }
}

// A run-length coded BMP cut short is refused wherever its cut loses a pixel, with the size of its
// data in its header or without; one without its size that loses only the codes after its last
// pixel (the end of its last line and of the bitmap) is read whole. One whose run goes past the
// end of its row is refused.
TEST(Picture, ARunLengthCodedBmpNotReadWholeIsRefused)
{
    const QImage picture = sixteenColours();
    for (const int bits : {8, 4})
        for (const bool sized : {true, false}) {
            SCOPED_TRACE(QStringLiteral("RLE%1%2").arg(bits).arg(sized ? "" : " without its size").toStdString());
            const QByteArray bmp = rleBmp(picture, bits, sized);
            // The last row's own runs end before its end of line and the end of the bitmap.
            for (int percent = 25; percent <= 99; ++percent)
                ASSERT_TRUE(qz::decodePicture(bmp.left(bmp.size() * percent / 100)).isNull()) << percent << "%";
            const QImage withoutEndCodes = qz::decodePicture(bmp.chopped(4));
            if (sized)
                EXPECT_TRUE(withoutEndCodes.isNull()) << "shorter than its header gives";
            else
                EXPECT_EQ(argb(withoutEndCodes), argb(picture)) << "without its last end of line and bitmap";
        }
    QByteArray overrun = rleBmp(picture, 8, false);
    const qsizetype firstRun = qFromLittleEndian<quint32>(overrun.constData() + 10);
    overrun[firstRun] = char(uchar(overrun[firstRun]) + picture.width());
    EXPECT_TRUE(qz::decodePicture(overrun).isNull());
}

// The offsets of the end-of-line codes of a run-length coded BMP's stream.
QList<qsizetype> endsOfLine(const QByteArray& bmp, int bits)
{
    QList<qsizetype> ends;
    for (qsizetype at = qFromLittleEndian<quint32>(bmp.constData() + 10); at + 1 < bmp.size();) {
        const int count = uchar(bmp[at]);
        const int value = uchar(bmp[at + 1]);
        if (count == 0 && value == 0)
            ends << at;
        if (count == 0 && value == 1)
            break;
        const qsizetype absolute = bits == 8 ? value : (value + 1) / 2;
        at += count > 0 || value == 0 ? 2 : value == 2 ? 4 : 2 + absolute + (absolute & 1);
    }
    return ends;
}

// A run-length coded BMP changed by one bit is refused, never taken with rows left blank or at a
// size its stream does not fill: an end of line turned into an end of the bitmap, with the runs
// of the rows after it still in the file (with the size of its data in its header or without),
// at the first, a middle and the last but one row; and any bit of its width changed: a width
// less than 53, which its runs cross, or more (55 to 65,589 pixels and further), its rows all
// ending at one column left of its edge.
TEST(Picture, ARunLengthCodedBmpChangedByOneBitIsRefused)
{
    const QImage picture = sixteenColours();
    for (const int bits : {8, 4})
        for (const bool sized : {true, false}) {
            SCOPED_TRACE(QStringLiteral("RLE%1%2").arg(bits).arg(sized ? "" : " without its size").toStdString());
            const QByteArray bmp = rleBmp(picture, bits, sized);
            const QList<qsizetype> ends = endsOfLine(bmp, bits);
            ASSERT_EQ(ends.size(), picture.height());
            for (const qsizetype row : {qsizetype(0), ends.size() / 2, ends.size() - 2}) {
                QByteArray ended = bmp;
                ended[ends[row] + 1] = char(1);
                EXPECT_TRUE(qz::decodePicture(ended).isNull()) << "ended after row " << row;
            }
            for (int bit = 0; bit < 32; ++bit) {
                QByteArray wide = bmp;
                wide[18 + bit / 8] = char(wide[18 + bit / 8] ^ (1 << bit % 8));
                EXPECT_TRUE(qz::decodePicture(wide).isNull()) << "width's bit " << bit << " changed";
            }
        }
}

// Pictures on a background of index 0 whose rows an encoder ends early with an end of line: no
// row reaches the right edge, and the rows end at columns of their own (a disc; a staircase), or
// at one column where the rows above and below are background (a block).
TEST(Picture, SoundRunLengthCodedBmpsWithRowsEndedEarlyAreDecodedWhole)
{
    const struct {
        const char* name;
        QImage picture;
    } cases[] = {
        {"disc", sixteenColours(57, 41, [](int x, int y) {
             return (x - 24) * (x - 24) + (y - 20) * (y - 20) <= 18 * 18 ? 1 + (x / 4 * 3 + y * 5) % 15 : 0;
         })},
        {"staircase", sixteenColours(45, 33, [](int x, int y) { return x < 3 + y ? 1 + (x / 3 + y) % 15 : 0; })},
        {"block", sixteenColours(50, 30, [](int x, int y) {
             return x < 31 && y >= 5 && y < 25 ? 1 + (x / 6 + y) % 15 : 0;
         })},
    };
    for (const auto& c : cases)
        for (const int bits : {8, 4})
            for (const bool sized : {true, false}) {
                SCOPED_TRACE(QStringLiteral("%1, RLE%2%3").arg(c.name).arg(bits).arg(sized ? "" : " without its size").toStdString());
                const QByteArray bmp = rleBmp(c.picture, bits, sized, -1, Background::RowsEnded);
                EXPECT_EQ(pixelsApart(qz::decodePicture(bmp), c.picture), 0);
            }
}

// The pixels a run-length coded BMP skips are index 0, whatever picture was decoded before them:
// runs of background moved over by deltas right and up, rows ended early, the bitmap ended early
// in a row once the rest of the picture is background (a ring, a dot in it, a staircase, one row
// that reaches the edge), and ended after 20 of 37 rows. Before each, a picture of the same size
// in one other colour is decoded, whose memory the next decode may be given again.
TEST(Picture, PixelsARunLengthCodedBmpSkipsAreItsColourZero)
{
    const QImage ringed = sixteenColours(61, 45, [](int x, int y) {
        const int distance = (x - 22) * (x - 22) + (y - 28) * (y - 28);
        if (y == 22)
            return 1 + x % 15;
        if (y >= 15 && y < 41 && distance >= 49 && distance <= 169)
            return 1 + (x + 2 * y) % 15;
        if (distance < 9)
            return 7;
        const int step = 6 + 7 * (11 - y); // the staircase, a step a row from row 11 up to row 4
        return y >= 4 && y <= 11 && x >= step && x < step + 4 ? 12 : 0;
    });
    const QImage whole = sixteenColours();
    QImage ended = whole; // the end of the bitmap after the 20 rows from the bottom
    for (int y = 0; y < whole.height() - 20; ++y)
        for (int x = 0; x < whole.width(); ++x)
            ended.setPixel(x, y, 0);
    const struct {
        const char* name;
        QImage picture;
        int rows;
        Background background;
        QImage expected;
    } cases[] = {
        {"ring", ringed, -1, Background::Skipped, ringed},
        {"ended after 20 rows", whole, 20, Background::Coded, ended},
    };
    for (const auto& c : cases)
        for (const int bits : {8, 4})
            for (const bool sized : {true, false}) {
                SCOPED_TRACE(QStringLiteral("%1, RLE%2%3").arg(c.name).arg(bits).arg(sized ? "" : " without its size").toStdString());
                const QByteArray bmp = rleBmp(c.picture, bits, sized, c.rows, c.background);
                const QImage other = sixteenColours(c.picture.width(), c.picture.height(), [](int, int) { return 9; });
                ASSERT_EQ(pixelsApart(qz::decodePicture(rleBmp(other, bits, sized)), other), 0);
                EXPECT_EQ(pixelsApart(qz::decodePicture(bmp), c.expected), 0);
            }
}

} // namespace
