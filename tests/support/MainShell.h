#pragma once
// Driving the main program's window in tests that run plug-in programs from the shipped menu:
// waiting for its start, finding the windows it shows and leaving it through its Exit.
#include "MessageScript.h"
#include "TfrmQZMainKTR.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

#include <functional>

namespace qztest {

// Lets events run until the condition holds, for at most 20 seconds; whether it holds.
inline bool waitFor(const std::function<bool()>& condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// The window of that object name shown inside the main window, or nullptr.
inline QWidget* shownChild(qzmain::TfrmQZMainKTR& main, const char* objectName)
{
    for (QMdiSubWindow* sub : main.mdiArea()->subWindowList())
        if (sub->widget() && sub->widget()->objectName() == QLatin1String(objectName) && sub->isVisible())
            return sub->widget();
    return nullptr;
}

// Closes the attendance windows still open, then leaves through System > Exit as a user does:
// answers the logout question and waits until the exit timer has taken the main window away.
inline void closeProgramsAndExit(qzmain::TfrmQZMainKTR& main, MessageScript& script)
{
    for (QMdiSubWindow* sub : main.mdiArea()->subWindowList())
        if (sub->widget() && sub->widget()->objectName().startsWith("frmTimeAttendance"))
            sub->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(main.AnyProgramFormOpen());
    auto* exit = main.findChild<QAction*>(QStringLiteral("mnuExit"));
    ASSERT_NE(exit, nullptr);
    script.answer("Yes");
    exit->trigger();
    EXPECT_TRUE(waitFor([&] { return !main.isVisible(); }));
}

} // namespace qztest
