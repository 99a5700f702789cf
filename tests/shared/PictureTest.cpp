// Pictures are refused by the size their header claims, before anything is decoded, and when
// their file is cut short.
#include "qz/Jpeg.h"

#include <QBuffer>
#include <QImage>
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

// A picture file cut short is refused whatever its format, never decoded as a whole picture with
// its missing part left blank (Qt's BMP and XBM readers do so). JPEG goes through libjpeg-turbo.
TEST(Picture, AFileCutShortIsNotDecoded)
{
    QImage picture(37, 21, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 6, y * 12, (x * y) & 0xFF));
    for (const char* format : {"BMP", "XBM", "PNG", "PPM", "ICO", "JPEG"}) {
        SCOPED_TRACE(format);
        QByteArray whole;
        QBuffer buffer(&whole);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(picture.save(&buffer, format));
        EXPECT_EQ(qz::decodePicture(whole).size(), picture.size());
        // A cut anywhere before the end of the data; a PNG that lost only its closing chunk keeps
        // every pixel, an XBM ends with the semicolon after its array.
        const QByteArray name(format);
        const int cuts = name == "PNG" ? int(whole.indexOf("IEND")) - 8
            : name == "XBM"            ? int(whole.lastIndexOf(';'))
                                       : int(whole.size()) - 1;
        for (int cut = 1; cut <= cuts; ++cut)
            ASSERT_TRUE(qz::decodePicture(whole.left(cut)).isNull()) << "cut after " << cut << " of " << whole.size();
    }
}

} // namespace
