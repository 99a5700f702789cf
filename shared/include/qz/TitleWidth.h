#pragma once
// Dialogs at least as wide as their titles, so that the window manager does not cut the title
// between its icon and its buttons.
class QWidget;

namespace qz {

// The width a top-level window needs to show its title in full.
int titleWidth(const QWidget* window);

// Widens a dialog (a message box too) to titleWidth. Called once its title is set.
void fitWidthToTitle(QWidget* dialog);

} // namespace qz
