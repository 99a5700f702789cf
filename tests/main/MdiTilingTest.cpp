// Tiling places: bands from top to bottom or columns from left to right that share the area's
// pixels without gaps, and the launch pads' start setting.
#include "LaunchPad.h"
#include "MdiTiling.h"
#include "PictureControls.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

using namespace qzmain;

namespace {

// Pixels that don't divide evenly go to the front: a height of 100 over 3 bands gives 34, 33 and
// 33, so the bands start at 0, 34 and 67. Qt::Horizontal stacks bands, Qt::Vertical sets columns
// side by side.
TEST(MdiTiling, BandsAndColumnsShareTheAreaWithoutGaps)
{
    struct Case {
        QRect area;
        int count;
        Qt::Orientation orientation;
        std::vector<QRect> expected;
    };
    // The area's own offset must survive, as the case starting at (10, 20) shows. A count of zero
    // or a null area expects an empty list, not empty rectangles.
    const Case cases[] = {
        {QRect(0, 0, 300, 100), 3, Qt::Horizontal, {{0, 0, 300, 34}, {0, 34, 300, 33}, {0, 67, 300, 33}}},
        {QRect(0, 0, 100, 50), 3, Qt::Vertical, {{0, 0, 34, 50}, {34, 0, 33, 50}, {67, 0, 33, 50}}},
        {QRect(10, 20, 90, 40), 1, Qt::Vertical, {{10, 20, 90, 40}}},
        {QRect(0, 0, 90, 40), 2, Qt::Horizontal, {{0, 0, 90, 20}, {0, 20, 90, 20}}},
        {QRect(0, 0, 90, 40), 0, Qt::Horizontal, {}},
        {QRect(), 2, Qt::Horizontal, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(tileRects(c.area, c.count, c.orientation), c.expected);
    }
}

TEST(LaunchPadSetting, OnlyTheNumberZeroKeepsAPadClosed)
{
    // Text that holds no number, such as "" or "yes", counts as shown, so a missing or garbled
    // setting never hides a pad.
    for (const char* shows : {"1", "2", "-1", " 7 ", "", "yes"})
        EXPECT_TRUE(LaunchPad::settingShowsPad(shows)) << shows;
    // The value is compared as a number, not as text: "00" and a zero padded with blanks close the
    // pad too.
    for (const char* closed : {"0", "00", " 0 "})
        EXPECT_FALSE(LaunchPad::settingShowsPad(closed)) << closed;
}

// A work-flow button's caption wraps at word boundaries and shrinks only as far as it must.
TEST(PictureButtons, CaptionsWrapAndShrinkToFitTheirButton)
{
    QFont font;
    font.setBold(true);
    font.setPointSize(10);
    const QString caption = QStringLiteral("Holder Import and Export");
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;

    // Half the one-line width plus 10 pixels is too narrow for one line but leaves slack for an
    // uneven break between words.
    const QSize narrow(QFontMetrics(font).horizontalAdvance(caption) / 2 + 10, 60);
    const QFont wrapped = fitWrappedText(font, caption, narrow);
    EXPECT_EQ(wrapped.pointSizeF(), 10.0) << "two lines fit without shrinking";
    // With word wrap, the measured rectangle may grow beyond the one passed in, so comparing both
    // sizes shows whether the text really fits.
    const QRect needed = QFontMetrics(wrapped).boundingRect(QRect(QPoint(0, 0), narrow), flags, caption);
    EXPECT_LE(needed.width(), narrow.width());
    EXPECT_LE(needed.height(), narrow.height());

    // One and a half line heights can't hold the two lines this width forces, so only a smaller
    // font fits.
    const QSize low(narrow.width(), QFontMetrics(font).height() * 3 / 2);
    const QFont shrunk = fitWrappedText(font, caption, low);
    EXPECT_LT(shrunk.pointSizeF(), 10.0);
    EXPECT_LE(QFontMetrics(shrunk).boundingRect(QRect(QPoint(0, 0), low), flags, caption).height(), low.height());

    // Shrinking stops at 6 points even though the caption still overflows an 8 by 4 button.
    EXPECT_EQ(fitWrappedText(font, caption, QSize(8, 4)).pointSizeF(), 6.0) << "no room at all: the floor";
}

} // namespace
