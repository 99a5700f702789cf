#pragma once
// GIF files for the tests of the picture readers: Qt reads GIF but does not write it.
#include <QByteArray>
#include <QImage>

#include <vector>

namespace qztest {

// The GIF file of an image in its 256 colours (or fewer), in one image of codes of 9 bits: a
// clear code comes before the code table would need 10 bits, so that no code grows. Interlaced:
// the rows in the four passes of an interlaced GIF.
inline QByteArray gifFile(const QImage& source, bool interlaced = false)
{
    const QImage image = source.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    QByteArray gif("GIF89a");
    const auto word = [&](int value) {
        gif += char(value & 0xFF);
        gif += char((value >> 8) & 0xFF);
    };
    word(image.width());
    word(image.height());
    gif += char(0xF7); // a global colour table of 256 colours
    gif += char(0);
    gif += char(0);
    const QList<QRgb> colours = image.colorTable();
    for (int i = 0; i < 256; ++i) {
        const QRgb colour = i < colours.size() ? colours[i] : 0;
        gif += char(qRed(colour));
        gif += char(qGreen(colour));
        gif += char(qBlue(colour));
    }
    gif += char(0x2C); // the image: at 0, 0, the screen's size
    word(0);
    word(0);
    word(image.width());
    word(image.height());
    gif += char(interlaced ? 0x40 : 0);
    gif += char(8); // the smallest code size: clear code 256, end code 257
    std::vector<int> rows;
    if (interlaced) {
        for (const auto& [first, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
            for (int y = first; y < image.height(); y += step)
                rows.push_back(y);
    } else {
        for (int y = 0; y < image.height(); ++y)
            rows.push_back(y);
    }
    QByteArray codes;
    quint32 bits = 0;
    int held = 0;
    const auto code = [&](int value) {
        bits |= quint32(value) << held;
        for (held += 9; held >= 8; held -= 8) {
            codes += char(bits & 0xFF);
            bits >>= 8;
        }
    };
    int sinceClear = 0;
    code(256);
    for (int y : rows)
        for (int x = 0; x < image.width(); ++x) {
            if (sinceClear == 254) {
                code(256);
                sinceClear = 0;
            }
            code(image.pixelIndex(x, y));
            ++sinceClear;
        }
    code(257);
    if (held > 0)
        codes += char(bits & 0xFF);
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        gif += char(block.size());
        gif += block;
    }
    gif += char(0);    // the end of the image's data
    gif += char(0x3B); // the trailer
    return gif;
}

} // namespace qztest
