/*
 * Cuts the area into consecutive bands or columns, computing each edge from the whole length so
 * that rounding never accumulates.
 */
#include "MdiTiling.h"

namespace qzmain {

std::vector<QRect> tileRects(const QRect& area, int count, Qt::Orientation orientation)
{
    std::vector<QRect> places;
    if (count <= 0 || area.isEmpty())
        return places;
    const bool bands = orientation == Qt::Horizontal;
    const int length = bands ? area.height() : area.width();
    const int start = bands ? area.top() : area.left();
    for (int i = 0; i < count; ++i) {
        // Integer division spreads the remainder, so the places meet without gaps or overlap.
        const int from = start + (length * i + count - 1) / count;
        // Rounded up like the start, this edge equals the next place's start: length 10 for 3
        // windows cuts at 0, 4, 7 and 10, giving 4, 3 and 3.
        const int to = start + (length * (i + 1) + count - 1) / count;
        if (bands)
            places.emplace_back(area.left(), from, area.width(), to - from);
        else
            places.emplace_back(from, area.top(), to - from, area.height());
    }
    return places;
}

} // namespace qzmain
