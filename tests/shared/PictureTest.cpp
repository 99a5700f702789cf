// Pictures are refused by the size their header claims, before anything is decoded, and when
// their file is cut short, in every format they are read in.
#include "GifFile.h"
#include "qz/Jpeg.h"

#include <QBuffer>
#include <QImage>
#include <QLoggingCategory>
#include <QtEndian>
#include <gtest/gtest.h>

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
        return {qztest::gifFile(picture), qztest::gifFile(picture, true)};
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

} // namespace
