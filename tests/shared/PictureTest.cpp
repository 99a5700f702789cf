// Pictures are refused by the size their header claims, before anything is decoded.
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

} // namespace
