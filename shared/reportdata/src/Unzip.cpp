/*
 * Unpacks a zip file held in memory into a list of names and contents. unzip looks for the end
 * record from the back, walks the directory it points to, and follows each entry to its local
 * header and the data behind that. Each content must match its stated size and checksum. The first
 * fault ends the call with a reason, so the caller gets the full list or nothing.
 */
#include "qz/reportdata/Unzip.h"

#include <zlib.h>

#include <algorithm>

namespace qz::reportdata {

namespace {

// The fixed lengths in bytes of the three records; names, extra fields and comments of variable
// length follow them.
constexpr qsizetype kEndRecord = 22;
constexpr qsizetype kDirectoryEntry = 46;
constexpr qsizetype kLocalHeader = 30;

// The little-endian number of bytes bytes at at; the caller has checked that they are there.
quint32 number(QByteArrayView data, qsizetype at, int bytes)
{
    // Starts at the last byte, the most significant one: the bytes 34 12 (hex) give 0x1234.
    quint32 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | quint8(data[at + i]);
    return value;
}

bool signatureAt(QByteArrayView data, qsizetype at, const char (&signature)[5])
{
    // The array has five elements because a literal ends in a zero byte; only the first four are
    // compared.
    return at >= 0 && at + 4 <= data.size() && data.sliced(at, 4) == QByteArrayView(signature, 4);
}

std::optional<QByteArray> inflated(QByteArrayView compressed, quint32 size)
{
    QByteArray output(qsizetype(size), '\0');
    z_stream stream{};
    // Negative window bits select raw deflate data, without the zlib header and trailer, which is
    // how a zip stores it.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = uInt(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(output.data());
    stream.avail_out = uInt(output.size());
    const int result = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    // Input and output are handed over whole, so one call must reach the end of the stream and
    // fill the buffer exactly. Content longer than size does not reach the end, and shorter
    // content leaves room over.
    if (result != Z_STREAM_END || stream.avail_out != 0)
        return std::nullopt;
    return output;
}

} // namespace

std::optional<std::vector<ZipMember>> unzip(QByteArrayView zip, QString* problem)
{
    const auto fail = [&](const QString& reason) -> std::optional<std::vector<ZipMember>> {
        if (problem)
            *problem = reason;
        return std::nullopt;
    };
    // The end record lies within the last 64 KiB of the file (its comment) plus its own bytes.
    const qsizetype lowest = std::max<qsizetype>(0, zip.size() - kEndRecord - 0xFFFF);
    // Without a comment the record is found at the first step. Data shorter than 22 bytes makes
    // end negative, so the loop is skipped and the check below fails.
    qsizetype end = zip.size() - kEndRecord;
    while (end >= lowest && !signatureAt(zip, end, "PK\x05\x06"))
        --end;
    if (end < lowest)
        return fail(QStringLiteral("it is no zip file"));
    const quint32 entries = number(zip, end + 10, 2);
    qsizetype entry = number(zip, end + 16, 4);
    std::vector<ZipMember> members;
    for (quint32 i = 0; i < entries; ++i) {
        if (entry + kDirectoryEntry > zip.size() || !signatureAt(zip, entry, "PK\x01\x02"))
            return fail(QStringLiteral("its directory is cut short"));
        // The sizes and the checksum come from the directory, because a local header may leave
        // them zero when they follow the data.
        const quint32 flags = number(zip, entry + 8, 2);
        const quint32 method = number(zip, entry + 10, 2);
        const quint32 checksum = number(zip, entry + 16, 4);
        const quint32 compressedSize = number(zip, entry + 20, 4);
        const quint32 size = number(zip, entry + 24, 4);
        const qsizetype nameLength = number(zip, entry + 28, 2);
        const qsizetype otherLength = number(zip, entry + 30, 2) + number(zip, entry + 32, 2);
        const qsizetype local = number(zip, entry + 42, 4);
        if (entry + kDirectoryEntry + nameLength > zip.size())
            return fail(QStringLiteral("its directory is cut short"));
        const QString name = QString::fromUtf8(zip.sliced(entry + kDirectoryEntry, nameLength));
        if (local + kLocalHeader > zip.size() || !signatureAt(zip, local, "PK\x03\x04"))
            return fail(QStringLiteral("%1 is not where its directory says").arg(name));
        // The name and extra field lengths are read again from the local header, as its extra
        // field can differ from the directory's. With local at 0, a name of 5 bytes and no extra
        // field, the data starts at 35.
        const qsizetype data = local + kLocalHeader + number(zip, local + 26, 2) + number(zip, local + 28, 2);
        if (data + qsizetype(compressedSize) > zip.size())
            return fail(QStringLiteral("%1 is cut short").arg(name));
        if (flags & 1)
            return fail(QStringLiteral("%1 is encrypted").arg(name));
        // Deflate packs at most about 1,032 bytes into one, so a larger size is no true one.
        if (size > quint64(compressedSize) * 1032 + 64)
            return fail(QStringLiteral("%1 does not unpack to its %2 bytes").arg(name).arg(size));
        const QByteArrayView stored = zip.sliced(data, compressedSize);
        // Stays unset for any method but 0 (stored) and 8 (deflate), and for a stored entry whose
        // two sizes differ; both then fail below.
        std::optional<QByteArray> content;
        if (method == 0 && compressedSize == size)
            content = stored.toByteArray();
        else if (method == 8)
            content = inflated(stored, size);
        if (!content)
            return fail(QStringLiteral("%1 does not unpack to its %2 bytes").arg(name).arg(size));
        if (crc32(0, reinterpret_cast<const Bytef*>(content->constData()), uInt(content->size())) != checksum)
            return fail(QStringLiteral("%1 does not match its checksum").arg(name));
        members.push_back({name, std::move(*content)});
        entry += kDirectoryEntry + nameLength + otherLength;
    }
    return members;
}

} // namespace qz::reportdata
