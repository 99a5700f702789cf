#pragma once
class QWidget;

namespace qz::records {

// Shows a plug-in window: as a sub window of the active main window when that is a
// QMainWindow whose central widget is a QMdiArea, else as a top-level window. A window that
// is already shown is brought to the front.
void presentWindow(QWidget* window);

} // namespace qz::records
