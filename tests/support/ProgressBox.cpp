/*
 * Watches for a visible "frmProcess" window while a blocking action runs. A zero-interval timer
 * does the looking, so it sees a box only when the action lets events through; an action that
 * never does yields false or an empty list.
 */
#include "ProgressBox.h"

#include <QApplication>
#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace qztest {

bool cancelProgressDuring(const std::function<void()>& action)
{
    bool cancelled = false;
    // Fires whenever the run lets events through, as the progress box does at every step.
    QTimer pressCancel;
    pressCancel.setInterval(0);
    QObject::connect(&pressCancel, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == "frmProcess" && widget->isVisible() && !cancelled)
                if (auto* cancel = widget->findChild<QPushButton*>("btnCancel")) {
                    // Set before the click, so neither the rest of this loop nor a later tick
                    // presses Cancel again.
                    cancelled = true;
                    cancel->click();
                }
    });
    pressCancel.start();
    action();
    pressCancel.stop();
    return cancelled;
}

bool progressShownDuring(const std::function<void()>& action)
{
    return !progressMessagesDuring(action).isEmpty();
}

QStringList progressMessagesDuring(const std::function<void()>& action)
{
    QStringList messages;
    QTimer look;
    look.setInterval(0);
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() != "frmProcess" || !widget->isVisible())
                continue;
            const auto* label = widget->findChild<QLabel*>("lblMessage");
            // A box without the label still adds an empty message, which lets progressShownDuring
            // count it as shown.
            const QString message = label ? label->text() : QString();
            // Messages "A", "B", "A" give "A", "B"; a text replaced between two ticks is missed.
            if (!messages.contains(message))
                messages << message;
        }
    });
    look.start();
    action();
    look.stop();
    return messages;
}

} // namespace qztest
