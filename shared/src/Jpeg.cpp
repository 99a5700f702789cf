#include "qz/Jpeg.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <turbojpeg.h>

#include <memory>

namespace qz {

namespace {
struct HandleCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;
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
    if (!size.isValid() || !pictureSizeAllowed(size.width(), size.height()))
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
