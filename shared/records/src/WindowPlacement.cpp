#include "qz/records/WindowPlacement.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace qz::records {

void presentWindow(QWidget* window)
{
    if (!window)
        return;
    auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    if (!sub && !window->isVisible()) {
        auto* main = qobject_cast<QMainWindow*>(QApplication::activeWindow());
        if (auto* area = main ? qobject_cast<QMdiArea*>(main->centralWidget()) : nullptr) {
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
