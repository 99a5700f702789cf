#pragma once
// The windows of the library, for the open-form test of the main program.
class QWidget;

namespace qz::utility {

// Counts the window while it is visible, until it is destroyed.
void trackForm(QWidget* window);
// True while a tracked window is visible.
bool anyFormOpen();

} // namespace qz::utility
