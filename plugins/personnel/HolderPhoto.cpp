/*
 * Turns a picture file into the JPEG bytes kept for a holder, and such bytes back into an image. A
 * JPEG file keeps its bytes and so loses no quality to a second encoding.
 */
#include "HolderPhoto.h"

#include "qz/Jpeg.h"

#include <QFile>
#include <QPainter>

namespace qz::personnel {

QByteArray photoFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // Decoded merely as a test: a JPEG that cannot be decoded gives empty bytes.
    if (isJpeg(bytes))
        return decodeJpeg(bytes).isNull() ? QByteArray() : bytes;
    const QImage picture = decodePicture(bytes);
    if (picture.isNull())
        return {};
    // Transparent parts of icons become white.
    QImage opaque(picture.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the fill must come before the drawing.
    opaque.fill(Qt::white);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, picture);
    painter.end();
    return encodeJpeg(opaque, 70);
}

QImage photoImage(const QByteArray& bytes)
{
    if (bytes.isEmpty() || !isJpeg(bytes))
        return {};
    return decodeJpeg(bytes);
}

QString photoFileFilter()
{
    // The formats whose files the photo path reads, and refuses when cut short.
    QStringList formats = pictureFormats();
    formats.sort();
    QStringList patterns;
    for (const QString& format : formats)
        patterns << QStringLiteral("*.") + format;
    // With the formats bmp and png the result is "All Pictures (*.bmp *.png);;BMP (*.bmp);;PNG
    // (*.png)".
    QStringList filters{QStringLiteral("All Pictures (%1)").arg(patterns.join(u' '))};
    for (const QString& format : formats)
        filters << QStringLiteral("%1 (*.%2)").arg(format.toUpper(), format);
    return filters.join(QStringLiteral(";;"));
}

} // namespace qz::personnel
