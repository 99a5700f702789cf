#include "qz/records/WindowPlacement.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMargins>
#include <QMdiSubWindow>
#include <QScreen>

#include <algorithm>

namespace qz::records {

namespace {

// The MDI area of the main program's window: the active window's, else that of the visible main
// window among the top-level windows (the active window is not always known, e.g. offscreen).
QMdiArea* mainMdiArea()
{
    auto areaOf = [](QWidget* widget) {
        auto* main = qobject_cast<QMainWindow*>(widget);
        return main ? qobject_cast<QMdiArea*>(main->centralWidget()) : nullptr;
    };
    if (QMdiArea* area = areaOf(QApplication::activeWindow()))
        return area;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            if (QMdiArea* area = areaOf(widget))
                return area;
    return nullptr;
}

// The size that shows the window's content: the size it was given, or more where its layout
// asks for more.
QSize contentSize(const QWidget* window)
{
    QSize size = window->size();
    for (const QSize& hint : {window->sizeHint(), window->minimumSizeHint()})
        if (hint.isValid())
            size = size.expandedTo(hint);
    return size;
}

void placeInArea(QMdiArea* area, QMdiSubWindow* sub, QWidget* window, const QSize& content)
{
    // What the sub window's frame and title add around the content.
    const QSize hint = window->sizeHint();
    const QSize frame = sub->sizeHint() - (hint.isValid() ? hint : QSize(0, 0));
    sub->setGeometry(centredIn(content + frame, area->viewport()->rect()));
}

void placeOnScreen(QWidget* window, const QSize& content)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    window->setGeometry(centredIn(content, screen->availableGeometry()));
}

// What the window manager's frame adds around a top-level window's content, as the main
// window shows it (nothing before the main window has a frame).
QMargins frameMargins(const QWidget* main)
{
    const QRect frame = main->frameGeometry();
    const QRect inner = main->geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

} // namespace

QRect centredIn(const QSize& size, const QRect& area)
{
    const int width = std::min(size.width(), area.width());
    const int height = std::min(size.height(), area.height());
    return {area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2, width, height};
}

void placeDialog(QWidget* dialog)
{
    if (!dialog)
        return;
    const QSize content = contentSize(dialog);
    QMdiArea* area = mainMdiArea();
    if (!area) {
        placeOnScreen(dialog, content);
        return;
    }
    const QWidget* viewport = area->viewport();
    const QRect areaOnScreen(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
    dialog->setGeometry(centredIn(content, areaOnScreen - frameMargins(area->window())));
}

void presentWindow(QWidget* window)
{
    if (!window)
        return;
    auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    if (!sub && !window->isVisible()) {
        const QSize content = contentSize(window);
        if (QMdiArea* area = mainMdiArea()) {
            sub = area->addSubWindow(window);
            sub->setAttribute(Qt::WA_DeleteOnClose);
            QObject::connect(window, &QObject::destroyed, sub, &QWidget::close);
            placeInArea(area, sub, window, content);
        } else if (window->isWindow()) {
            placeOnScreen(window, content);
        }
    }
    if (sub) {
        sub->show();
        sub->raise();
        if (auto* area = sub->mdiArea())
            area->setActiveSubWindow(sub);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace qz::records
