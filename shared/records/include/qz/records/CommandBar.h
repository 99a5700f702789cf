#pragma once
// The command bar ("tbMain") at the top of a window: flat tool buttons named and captioned as
// given, a gap where a name is null, and a stretch after the last button. The window connects
// the buttons by their names.
#include <QSize>
#include <QString>

#include <span>

class QBoxLayout;
class QWidget;

namespace qz::records {

struct CommandButton {
    const char* name; // nullptr: a gap between groups of buttons
    QString caption;
};

// Adds the bar to layout, with parent as the owner of its widgets; returns the bar.
QWidget* addCommandBar(QWidget* parent, QBoxLayout* layout, std::span<const CommandButton> buttons,
                       QSize minimumButtonSize = QSize(38, 38));

} // namespace qz::records
