#pragma once
// Places of tiled MDI windows: the Window menu's "Tile Horizontally" stacks the windows from
// top to bottom in bands as wide as the area, "Tile Vertically" sets them side by side in
// columns as high as the area. The area never grows: windows that cannot shrink to their place
// overlap their neighbours instead.
#include <QRect>

#include <vector>

namespace qzmain {

// The places of `count` windows over `area`, in order (first band at the top, first column at
// the left); the bands or columns share the area's pixels, the first ones taking the remainder.
std::vector<QRect> tileRects(const QRect& area, int count, Qt::Orientation orientation);

} // namespace qzmain
