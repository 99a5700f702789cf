/*
 * Turns the text of one picture value into a design rectangle, and that rectangle into panel
 * pixels. pictureKey builds the key, parsePictureValue reads its value, and placeInPicture applies
 * the factors designScale takes from the picture's size.
 */
#include "DesignSpace.h"

#include <QStringList>

#include <cmath>

namespace qzmain {

DesignScale designScale(QSize picture)
{
    return {float(picture.width()) / float(kDesignWidth), float(picture.height()) / float(kDesignHeight)};
}

QRect placeInPicture(const DesignRect& design, DesignScale scale)
{
    // The inset comes after the truncation: 101 at factor 0.5 gives 50.5, then 50, then 52. Widths
    // and heights get it too, so a width of 0 becomes 2.
    const auto scaled = [](int value, float factor) { return int(std::trunc(float(value) * factor)) + kPictureInset; };
    return QRect(scaled(design.left, scale.sx), scaled(design.top, scale.sy), scaled(design.width, scale.sx),
                 scaled(design.height, scale.sy));
}

std::optional<PictureValue> parsePictureValue(const QString& value)
{
    if (value.size() < 4)
        return std::nullopt;
    // The code and the first three numbers each end at a comma; the height is the rest.
    QString rest = value;
    QStringList parts;
    for (int i = 0; i < 4; ++i) {
        const int comma = rest.indexOf(u',');
        if (comma < 0)
            return std::nullopt;
        parts << rest.left(comma);
        rest = rest.mid(comma + 1);
    }
    // A fifth comma stays inside this last part, so toInt refuses it and the whole value is
    // rejected.
    parts << rest;

    int numbers[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts[i + 1].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    return PictureValue{parts[0].trimmed(), DesignRect{numbers[0], numbers[1], numbers[2], numbers[3]}};
}

QString pictureKey(const QString& kind, int main, int sub, int n)
{
    if (sub == 0)
        return QString::asprintf("Main%s-%02d-%02d", qPrintable(kind), main, n);
    return QString::asprintf("Sub%s-%02d-%02d-%02d", qPrintable(kind), main, sub, n);
}

} // namespace qzmain
