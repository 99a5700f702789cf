#include "qz/records/ReadOnlyLook.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QWidget>

namespace qz::records {

namespace {
const QColor kSkyBlue(0xA6, 0xCA, 0xF0);
} // namespace

void paintEditable(QWidget* control, bool editable)
{
    if (editable) {
        control->setPalette(QPalette()); // the inherited palette again
        return;
    }
    // Edits draw their background with Base, combo boxes and the buttons of date pickers with
    // Button, labels that fill their background with Window; a disabled control takes its
    // colours from the Disabled group, which is otherwise grey text.
    QPalette palette = QApplication::palette(control);
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Button, QPalette::Window})
            palette.setColor(group, role, kSkyBlue);
        for (const QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
            palette.setColor(group, role, text);
    }
    control->setPalette(palette);
}

} // namespace qz::records
