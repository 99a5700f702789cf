#pragma once
// The status bar ("sbMain") at the foot of a record window: a centred panel ("sbMode") that
// names the window's mode and, where the window has one, an information panel ("sbInfo")
// filling the rest, whose text wraps and whose lines the bar grows to show.
class QBoxLayout;
class QLabel;
class QWidget;

namespace qz::records {

struct ModeBar {
    QLabel* mode = nullptr;
    QLabel* info = nullptr; // nullptr when the bar was made without it
};

// Adds the bar as the last row of layout.
ModeBar addModeBar(QWidget* window, QBoxLayout* layout, bool withInfo);

} // namespace qz::records
