#pragma once
// Keeps windows inside the space where they can be seen.
#include <QRect>

class QWidget;

namespace qz::utility {

// The rectangle moved and, when larger than area, shrunk so that it lies inside area.
QRect fitInside(const QRect& rect, const QRect& area);

// Fits a window (its frame) into the available area of its screen; a form shown inside an MDI
// area is fitted into that area instead.
void fitWindow(QWidget* form);

} // namespace qz::utility
