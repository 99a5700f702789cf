#pragma once
// The command bar ("tbMain") at the top of a window: flat tool buttons named and captioned as
// given, a gap where a name is null, and a stretch after the last button. The window connects
// the buttons by their names.
#include <QHash>
#include <QSize>
#include <QString>
#include <QToolButton>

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

// Connects every button of bar to the window's handler of the button's name; a button without
// one (Exit) closes the window.
template <typename Window>
void connectCommands(QWidget* bar, Window* window, const QHash<QString, void (Window::*)()>& handlers)
{
    for (QToolButton* button : bar->findChildren<QToolButton*>()) {
        if (const auto handler = handlers.value(button->objectName()))
            QObject::connect(button, &QToolButton::clicked, window, [window, handler] { (window->*handler)(); });
        else
            QObject::connect(button, &QToolButton::clicked, window, &QWidget::close);
    }
}

} // namespace qz::records
