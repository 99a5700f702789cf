#pragma once
// GIF files for the tests of the picture readers: Qt reads GIF but does not write it.
#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QSize>

#include <map>
#include <utility>
#include <vector>

namespace qztest {

// How a GIF file is written: its shape, and damage done to its image data.
struct GifShape {
    bool interlaced = false; // the rows in the four passes of an interlaced GIF
    // Codes compressed with a growing code table (9 to 12 bits, a clear code when it is full);
    // otherwise each pixel is a code of 9 bits, a clear code coming before the table would need 10.
    bool compressed = false;
    bool localTable = false; // the colours in the image's own table, none for the screen
    int transparent = -1;    // a colour index shown transparent (a graphic control extension)
    QSize screen{};          // the screen, when larger than the image placed on it at `at`
    QPoint at{};
    QImage next{};           // a second image after the first, in the first one's colours

    int colours = 256;       // the colours of the colour table: 2, 4, ..., 256
    bool endCode = true;     // the code stream closed by its end code

    // Damage inside a file that is otherwise whole (its data closed by an empty sub-block and the
    // trailer after it):
    double codesKept = 1;        // the share of the code stream's bytes kept
    int endAfter = -1;           // the end code after this many pixels, the rest not coded
    int codeSize = 8;            // the minimum code size written; the data is coded with 8
    std::vector<int> extraCodes{};// codes put after the pixels' own, before the end code
};

// The code stream of the indexed pixels, LZW with a minimum code size of 8, least significant
// bit first.
inline QByteArray gifCodes(const std::vector<uchar>& pixels, const GifShape& shape)
{
    QByteArray codes;
    quint32 bits = 0;
    int held = 0;
    int width = 9;
    const auto code = [&](int value) {
        bits |= quint32(value) << held;
        for (held += width; held >= 8; held -= 8) {
            codes += char(bits & 0xFF);
            bits >>= 8;
        }
    };
    const size_t count = shape.endAfter >= 0 ? size_t(shape.endAfter) : pixels.size();
    code(256);
    if (shape.compressed) {
        std::map<std::pair<int, int>, int> table;
        int next = 258;
        int prefix = -1;
        for (size_t i = 0; i < count; ++i) {
            const int pixel = pixels[i];
            if (prefix < 0) {
                prefix = pixel;
                continue;
            }
            if (const auto found = table.find({prefix, pixel}); found != table.end()) {
                prefix = found->second;
                continue;
            }
            code(prefix);
            if (next < 4096) {
                table[{prefix, pixel}] = next++;
                if (next > (1 << width) && width < 12)
                    ++width;
            } else {
                code(256);
                table.clear();
                next = 258;
                width = 9;
            }
            prefix = pixel;
        }
        if (prefix >= 0)
            code(prefix);
    } else {
        int sinceClear = 0;
        for (size_t i = 0; i < count; ++i) {
            if (sinceClear == 254) {
                code(256);
                sinceClear = 0;
            }
            code(pixels[i]);
            ++sinceClear;
        }
    }
    for (const int extra : shape.extraCodes)
        code(extra);
    if (shape.endCode)
        code(257);
    if (held > 0)
        codes += char(bits & 0xFF);
    return codes.left(qsizetype(double(codes.size()) * shape.codesKept));
}

// The GIF file of an image in its 256 colours (or fewer), shaped and damaged as told.
inline QByteArray gifFile(const QImage& source, const GifShape& shape = {})
{
    const QImage image = source.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    QByteArray gif("GIF89a");
    const auto word = [&](int value) {
        gif += char(value & 0xFF);
        gif += char((value >> 8) & 0xFF);
    };
    const auto colourTable = [&] {
        const QList<QRgb> colours = image.colorTable();
        for (int i = 0; i < shape.colours; ++i) {
            const QRgb colour = i < colours.size() ? colours[i] : 0;
            gif += char(qRed(colour));
            gif += char(qGreen(colour));
            gif += char(qBlue(colour));
        }
    };
    const QSize screen = shape.screen.isValid() ? shape.screen : image.size();
    word(screen.width());
    word(screen.height());
    // The bits of a colour table's size in its flags: 2 << bits colours.
    int sizeBits = 0;
    while ((2 << sizeBits) < shape.colours)
        ++sizeBits;
    gif += char(shape.localTable ? 0x70 : 0xF0 | sizeBits); // a global colour table, or none
    gif += char(0);
    gif += char(0);
    if (!shape.localTable)
        colourTable();
    const auto picture = [&](const QImage& frame, const GifShape& frameShape) {
        if (frameShape.transparent >= 0) { // a graphic control extension naming the transparent colour
            gif += QByteArray("\x21\xF9\x04\x01\x00\x00", 6);
            gif += char(frameShape.transparent);
            gif += char(0);
        }
        gif += char(0x2C); // the image, at its place on the screen
        word(frameShape.at.x());
        word(frameShape.at.y());
        word(frame.width());
        word(frame.height());
        gif += char((frameShape.interlaced ? 0x40 : 0) | (frameShape.localTable ? 0x80 | sizeBits : 0));
        if (frameShape.localTable)
            colourTable();
        gif += char(frameShape.codeSize);
        std::vector<uchar> pixels;
        const auto row = [&](int y) {
            for (int x = 0; x < frame.width(); ++x)
                pixels.push_back(uchar(frame.pixelIndex(x, y)));
        };
        if (frameShape.interlaced) {
            for (const auto& [first, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
                for (int y = first; y < frame.height(); y += step)
                    row(y);
        } else {
            for (int y = 0; y < frame.height(); ++y)
                row(y);
        }
        const QByteArray codes = gifCodes(pixels, frameShape);
        for (qsizetype at = 0; at < codes.size(); at += 255) {
            const QByteArray block = codes.mid(at, 255);
            gif += char(block.size());
            gif += block;
        }
        gif += char(0); // the end of the image's data
    };
    picture(image, shape);
    if (!shape.next.isNull())
        picture(shape.next.convertToFormat(QImage::Format_Indexed8, image.colorTable(), Qt::ThresholdDither),
                GifShape{.localTable = shape.localTable, .colours = shape.colours});
    gif += char(0x3B); // the trailer
    return gif;
}

} // namespace qztest
