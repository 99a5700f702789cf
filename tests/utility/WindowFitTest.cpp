// Fitting a window's rectangle into the available screen area.
#include "WindowFit.h"

#include <gtest/gtest.h>

using qz::utility::fitInside;

namespace {

TEST(WindowFitTest, RectangleIsMovedAndShrunkIntoTheArea)
{
    // The area ends at x 1000 and y 730. The window at 900, 650 sized 400 by 300 therefore moves
    // to 1000 - 400 = 600 and 730 - 300 = 430. Size is cut only where it exceeds the area, as in
    // "wider only".
    const QRect area(0, 30, 1000, 700);
    const struct {
        const char* title;
        QRect window;
        QRect expected;
    } cases[] = {
        {"inside stays", {100, 100, 400, 300}, {100, 100, 400, 300}},
        {"off to the right and below", {900, 650, 400, 300}, {600, 430, 400, 300}},
        {"above and left of the area", {-50, 0, 400, 300}, {0, 30, 400, 300}},
        {"larger than the area", {-200, -200, 3000, 2000}, area},
        {"wider only", {500, 100, 1200, 300}, {0, 100, 1000, 300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(fitInside(c.window, area), c.expected);
    }
}

} // namespace
