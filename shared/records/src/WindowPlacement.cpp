#include "qz/records/WindowPlacement.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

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

} // namespace

void presentWindow(QWidget* window)
{
    if (!window)
        return;
    auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    if (!sub && !window->isVisible()) {
        if (QMdiArea* area = mainMdiArea()) {
            sub = area->addSubWindow(window);
            sub->setAttribute(Qt::WA_DeleteOnClose);
            QObject::connect(window, &QObject::destroyed, sub, &QWidget::close);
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
