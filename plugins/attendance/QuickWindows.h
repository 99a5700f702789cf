#pragma once
// The quick leave and quick overtime windows that the day view opens for the holder-day it
// shows. The day view hands over its own copy of the holder and the day; the window calls back
// after every save or confirmed delete, and when it has closed, however it was closed.
#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <functional>

class QWidget;

namespace qz::attendance {

struct QuickDay {
    QString holderNo;
    QString holderName;
    QDate day;
    QString fromTime; // quick leave only: "hh:mm", or empty
    QString toTime;   // quick leave only: "hh:mm", or empty
};

struct QuickHooks {
    std::function<void()> changed;      // a row was saved or a delete confirmed
    std::function<void()> closed;  // the window closed: its Exit button, the title bar or the keyboard
};

// Each creates a new window owned by the application, shows it and returns it.
QWidget* openQuickLeave(QSqlDatabase db, const QuickDay& day, QuickHooks hooks);
QWidget* openQuickOverTime(QSqlDatabase db, const QuickDay& day, QuickHooks hooks);

} // namespace qz::attendance
