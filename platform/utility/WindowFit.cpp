/*
 * Limits a rectangle to an area, by size first and position second, and applies the result to a
 * window's frame. The area is a screen for a top-level window and the parent's rectangle
 * otherwise.
 */
#include "WindowFit.h"

#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace qz::utility {

QRect fitInside(const QRect& rect, const QRect& area)
{
    const int width = std::min(rect.width(), area.width());
    const int height = std::min(rect.height(), area.height());
    // Shrinking first keeps the upper bound of the clamp from falling below the lower one. With
    // area left 0 and width 1000, a rect at 900 and 300 wide moves to 700.
    const int left = std::clamp(rect.left(), area.left(), area.left() + area.width() - width);
    const int top = std::clamp(rect.top(), area.top(), area.top() + area.height() - height);
    return {left, top, width, height};
}

void fitWindow(QWidget* form)
{
    if (!form)
        return;
    QWidget* target = form;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget()))
        target = sub;

    QRect area;
    if (target->isWindow()) {
        // screenAt gives null when the frame's centre lies on no screen.
        QScreen* screen = QGuiApplication::screenAt(target->frameGeometry().center());
        if (!screen)
            screen = target->screen() ? target->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return;
        area = screen->availableGeometry();
    } else if (target->parentWidget()) {
        area = target->parentWidget()->rect();
    } else {
        return;
    }

    // The frame must fit; the client area shrinks by what the frame needs around it.
    const QRect frame = target->frameGeometry();
    const QRect fitted = fitInside(frame, area);
    // A frame of 820 by 640 in an area of 800 by 600 takes 20 and 40 off the client size.
    if (fitted.size() != frame.size())
        target->resize(target->size() - (frame.size() - fitted.size()));
    if (fitted.topLeft() != frame.topLeft())
        target->move(fitted.topLeft());
}

} // namespace qz::utility
