#include "ZipReader.h"

#include <QFile>

#include <zlib.h>

namespace reportdatatest {

namespace {

quint32 le(const QByteArray& data, qsizetype at, int bytes)
{
    quint32 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | quint8(data.at(at + i));
    return value;
}

std::optional<QByteArray> inflateRaw(const QByteArray& compressed, quint32 size)
{
    QByteArray output(qsizetype(size), '\0');
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    stream.avail_in = uInt(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(output.data());
    stream.avail_out = uInt(output.size());
    const int result = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
        return std::nullopt;
    return output;
}

} // namespace

std::optional<QByteArray> readZipMember(const QString& zipPath, const QString& member)
{
    QFile file(zipPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray zip = file.readAll();
    // The end-of-central-directory record lies within the last 64 KiB plus its own 22 bytes.
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + 22 > zip.size())
        return std::nullopt;
    qsizetype entry = le(zip, end + 16, 4);
    const quint32 entries = le(zip, end + 10, 2);
    for (quint32 i = 0; i < entries && entry + 46 <= zip.size(); ++i) {
        if (zip.mid(entry, 4) != QByteArray("PK\x01\x02", 4))
            return std::nullopt;
        const quint32 method = le(zip, entry + 10, 2);
        const quint32 compressedSize = le(zip, entry + 20, 4);
        const quint32 size = le(zip, entry + 24, 4);
        const quint32 nameLength = le(zip, entry + 28, 2);
        const quint32 extraLength = le(zip, entry + 30, 2);
        const quint32 commentLength = le(zip, entry + 32, 2);
        const qsizetype local = le(zip, entry + 42, 4);
        const QString name = QString::fromUtf8(zip.mid(entry + 46, nameLength));
        if (name == member) {
            const qsizetype data = local + 30 + le(zip, local + 26, 2) + le(zip, local + 28, 2);
            const QByteArray stored = zip.mid(data, compressedSize);
            if (method == 0)
                return stored;
            if (method == 8)
                return inflateRaw(stored, size);
            return std::nullopt;
        }
        entry += 46 + nameLength + extraLength + commentLength;
    }
    return std::nullopt;
}

} // namespace reportdatatest
