#include "GifPicture.h"

#include "qz/Jpeg.h"

#include <QList>
#include <QtEndian>

#include <array>
#include <vector>

namespace qz {

namespace {

// The codes of an image's data, of a width that grows as the code table does, least significant
// bit first.
class CodeReader {
public:
    explicit CodeReader(const QByteArray& bytes) : m_bytes(bytes) {}
    // The next code of width bits; false when the data ends first.
    bool next(int width, int* code)
    {
        while (m_held < width) {
            if (m_at >= m_bytes.size())
                return false;
            m_bits |= quint32(uchar(m_bytes.at(m_at++))) << m_held;
            m_held += 8;
        }
        *code = int(m_bits & ((1u << width) - 1));
        m_bits >>= width;
        m_held -= width;
        return true;
    }

private:
    const QByteArray& m_bytes;
    qsizetype m_at = 0;
    quint32 m_bits = 0;
    int m_held = 0;
};

// The colour indexes an LZW code stream codes, one per pixel: exactly count of them, or none
// when the stream names a code its table does not hold, codes more pixels than count, or ends
// (by its end code or with its data) before the last.
std::vector<uchar> decodeCodes(const QByteArray& codes, int minimumSize, qsizetype count)
{
    constexpr int kTableSize = 4096; // codes of at most 12 bits
    const int clear = 1 << minimumSize;
    const int end = clear + 1;
    // Each code's string: the code of the string one shorter, its last index, its length and
    // first index.
    std::array<qint16, kTableSize> prefix{};
    std::array<uchar, kTableSize> last{};
    std::array<quint16, kTableSize> length{};
    std::array<uchar, kTableSize> first{};
    for (int code = 0; code < clear; ++code) {
        prefix[code] = -1;
        last[code] = first[code] = uchar(code);
        length[code] = 1;
    }
    std::vector<uchar> pixels(static_cast<size_t>(count));
    qsizetype done = 0;
    int width = minimumSize + 1;
    int next = end + 1;
    int previous = -1;
    CodeReader reader(codes);
    int code = 0;
    while (reader.next(width, &code) && code != end) {
        if (code == clear) {
            width = minimumSize + 1;
            next = end + 1;
            previous = -1;
            continue;
        }
        // A code of the table, or the one it is about to add (previous's string and its own
        // first index); the first code after a clear names an index.
        if (code > next || (code == next && previous < 0) || (previous < 0 && code >= clear))
            return {};
        if (previous >= 0 && next < kTableSize) {
            prefix[next] = qint16(previous);
            last[next] = first[code == next ? previous : code];
            length[next] = quint16(length[previous] + 1);
            first[next] = first[previous];
            if (++next == (1 << width) && width < 12)
                ++width;
        }
        if (count - done < length[code])
            return {};
        for (int at = code, to = int(done + length[code] - 1); at >= 0; at = prefix[at])
            pixels[size_t(to--)] = last[at];
        done += length[code];
        previous = code;
    }
    return done == count ? pixels : std::vector<uchar>();
}

} // namespace

bool isGif(const QByteArray& data)
{
    return data.startsWith("GIF87a") || data.startsWith("GIF89a");
}

QImage decodeGif(const QByteArray& data)
{
    if (!isGif(data) || data.size() < 13)
        return {};
    const auto byte = [&](qsizetype at) { return uchar(data.at(at)); };
    const auto word = [&](qsizetype at) { return int(qFromLittleEndian<quint16>(data.constData() + at)); };
    // A colour table whose flags byte is at, at the bytes from colours on: none, or 3 bytes for
    // each of its colours; false when the data ends first.
    QList<QRgb> colours;
    const auto colourTable = [&](qsizetype flagsAt, qsizetype& at) {
        if (!(byte(flagsAt) & 0x80))
            return true;
        const int size = 2 << (byte(flagsAt) & 7);
        if (at + 3 * size > data.size())
            return false;
        colours.clear();
        for (int i = 0; i < size; ++i, at += 3)
            colours << qRgb(byte(at), byte(at + 1), byte(at + 2));
        return true;
    };
    // Past a run of sub-blocks from at to the empty one that closes it, their bytes added to
    // into; false when the data ends first.
    const auto subBlocks = [&](qsizetype& at, QByteArray* into) {
        while (at < data.size()) {
            const int size = byte(at++);
            if (size == 0)
                return true;
            if (at + size > data.size())
                return false;
            if (into)
                into->append(data.constData() + at, size);
            at += size;
        }
        return false;
    };

    // The header (6 bytes), the screen descriptor (7) and its colour table.
    const int screenWidth = word(6);
    const int screenHeight = word(8);
    qsizetype at = 13;
    if (!pictureSizeAllowed(screenWidth, screenHeight) || !colourTable(10, at))
        return {};
    // Extensions up to the first image; a graphic control extension tells its transparent colour.
    int transparent = -1;
    while (at < data.size() && byte(at) == 0x21) {
        at += 2;
        if (at >= data.size())
            return {};
        if (byte(at - 1) == 0xF9 && byte(at) >= 4 && at + 4 < data.size())
            transparent = byte(at + 1) & 1 ? byte(at + 4) : -1;
        if (!subBlocks(at, nullptr))
            return {};
    }
    // The image: its descriptor, its colour table, the minimum code size and its data.
    if (at + 11 > data.size() || byte(at) != 0x2C)
        return {};
    const int left = word(at + 1);
    const int top = word(at + 3);
    const int width = word(at + 5);
    const int height = word(at + 7);
    const bool interlaced = byte(at + 9) & 0x40;
    const qsizetype flagsAt = at + 9;
    at += 10;
    if (width == 0 || height == 0 || left + width > screenWidth || top + height > screenHeight
        || !colourTable(flagsAt, at) || at >= data.size())
        return {};
    const int minimumSize = byte(at++);
    QByteArray codes;
    if (minimumSize < 2 || minimumSize > 8 || !subBlocks(at, &codes))
        return {};
    const std::vector<uchar> pixels = decodeCodes(codes, minimumSize, qsizetype(width) * height);
    if (pixels.empty())
        return {};

    // The rows in the order the data gives them: top to bottom, or in the four passes of an
    // interlaced image.
    std::vector<int> rows;
    if (interlaced) {
        for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
            for (int y = start; y < height; y += step)
                rows.push_back(y);
    } else {
        for (int y = 0; y < height; ++y)
            rows.push_back(y);
    }
    QImage image(screenWidth, screenHeight, QImage::Format_ARGB32);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    const uchar* pixel = pixels.data();
    for (const int y : rows) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(top + y)) + left;
        for (int x = 0; x < width; ++x, ++pixel) {
            if (*pixel >= colours.size())
                return {};
            line[x] = *pixel == transparent ? qRgba(0, 0, 0, 0) : colours[*pixel];
        }
    }
    return image;
}

} // namespace qz
