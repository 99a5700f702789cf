#pragma once
#include <QRect>

class QWidget;

namespace qz::records {

// Shows a window of the suite: the first time as a sub window of the main window's MDI area,
// centred in it at a size that shows its content (its own size, or more where its layout needs
// more, shrunk to the area); without a main window as a top-level window centred on its screen.
// A window already shown is brought to the front where it is.
void presentWindow(QWidget* window);

// Places a dialog that a window opens, before it is shown: centred in the main window's MDI
// area like the windows, at a size that shows its content, shrunk so that its frame stays inside
// the area and never covers the menu bar; without a main window centred on its screen.
void placeDialog(QWidget* dialog);

// A rectangle of the given size centred in area; shrunk where it does not fit.
QRect centredIn(const QSize& size, const QRect& area);

} // namespace qz::records
