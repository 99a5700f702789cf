#pragma once
// The design space of the work-flow pictures: positions in the menu ini are given in 750 x 700
// units that map onto the picture's current size, and the "code,left,top,width,height" values
// of the MainMap/SubMap/MainLabel/SubLabel keys that carry them.
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace qzmain {

constexpr int kDesignWidth = 750;
constexpr int kDesignHeight = 700;
// The picture lies 2 pixels inside its bevelled panel; the same 2 is added to every coordinate.
constexpr int kPictureInset = 2;

struct DesignRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const DesignRect&, const DesignRect&) = default;
};

// Scale factors from design units to picture pixels, in single precision.
struct DesignScale {
    float sx = 1.0f;
    float sy = 1.0f;
};

DesignScale designScale(QSize picture);

// Where a control with these design values lies on the picture's panel: every value is scaled,
// its fraction dropped, and the inset added.
QRect placeInPicture(const DesignRect& design, DesignScale scale);

// One picture value of the menu ini.
struct PictureValue {
    QString code;
    DesignRect rect;
};

// Splits "code,left,top,width,height". Empty when the value is shorter than 4 characters, a
// comma is missing or a number is not a whole number: such a key ends its level.
std::optional<PictureValue> parsePictureValue(const QString& value);

// Key of the n-th button ("Map") or label ("Label") of a group: "MainMap-01-05" for a main
// group (sub 0), "SubMap-01-02-05" for a sub group.
QString pictureKey(const QString& kind, int main, int sub, int n);

} // namespace qzmain
