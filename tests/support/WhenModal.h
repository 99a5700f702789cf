#pragma once
// Runs drive on the next modal window once it is up: a click that opens a dialog runs its
// handler, and the dialog's own event loop, before the test's next line.
#include <QApplication>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace qztest {

inline void whenModal(const std::function<void(QWidget*)>& drive)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, drive] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            drive(modal);
        }
    });
    timer->start();
}

} // namespace qztest
