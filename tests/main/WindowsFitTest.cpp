// Every program of the shipped menu, the start box, the quick-flow box and the day view opened in
// a main window of its default size, smaller than most screens: each window lies inside the
// workspace, gets at least the size its layout needs, and every caption of its buttons reads
// whole.
#include "MainShell.h"
#include "ProgramTable.h"
#include "TfrmQZMainKTR.h"
#include "WholeProgram.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

using qztest::waitFor;

// The main window's size when it is not maximised.
const QSize kDefaultMainSize(1050, 688);

// Tells whether the widget is part of the content of a scroll area, which may rightly extend past
// the visible part because the user can scroll to it. The walk starts at the parent, so the
// viewport itself and the scroll bars do not count as scrolled content and are still checked.
bool insideScrolledView(const QWidget* widget, const QWidget* window)
{
    for (const QWidget* w = widget->parentWidget(); w && w != window; w = w->parentWidget())
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget()); area && area->viewport() == w)
            return true;
    return false;
}

// What is cut off or squeezed in a shown window, one line each.
QStringList faultsOf(QWidget* window)
{
    QStringList faults;
    const QString name = window->objectName();
    // The hint is invalid for a plain widget without a layout, and then there is no least size to
    // compare with.
    const QSize least = window->minimumSizeHint();
    if (least.isValid() && (window->width() < least.width() || window->height() < least.height()))
        faults << QStringLiteral("%1 is %2x%3, its layout needs %4x%5")
                      .arg(name)
                      .arg(window->width())
                      .arg(window->height())
                      .arg(least.width())
                      .arg(least.height());
    for (QWidget* child : window->findChildren<QWidget*>()) {
        // Asks for visibility relative to the window, so hidden children, such as those on a tab
        // page that is not in front, are left out. Children that are windows of their own are not
        // bound to this window's area.
        if (!child->isVisibleTo(window) || child->isWindow() || insideScrolledView(child, window))
            continue;
        const QRect place(child->mapTo(window, QPoint(0, 0)), child->size());
        // Allows one pixel of overhang on each side: in a window 400 wide, a child may cover the
        // columns from -1 to 400.
        if (!window->rect().adjusted(-1, -1, 1, 1).contains(place))
            faults << QStringLiteral("%1: %2 (%3) reaches beyond the window")
                          .arg(name, child->objectName(), QLatin1String(child->metaObject()->className()));
        auto* button = qobject_cast<QAbstractButton*>(child);
        if (!button || button->text().isEmpty() || button->inherits("qzmain::TMapProgram"))
            continue;
        // A check box or radio button needs room for its indicator too, so its size hint is used.
        // For other buttons the hint would also demand the style's padding, so only the text plus
        // 4 pixels counts: a 60-pixel caption needs 64, and a width of 63 is reported. The
        // ampersand marking a shortcut is taken out before measuring.
        const bool boxed = qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button);
        const int needed = boxed ? button->sizeHint().width()
                                 : button->fontMetrics().horizontalAdvance(QString(button->text()).remove(u'&')) + 4;
        if (button->width() < needed)
            faults << QStringLiteral("%1: the caption \"%2\" is cut (%3 of %4 pixels)")
                          .arg(name, button->text())
                          .arg(button->width())
                          .arg(needed);
    }
    return faults;
}

class WindowsFitTest : public qztest::WholeProgramTest {
protected:
    void SetUp() override
    {
        // The base must run first, since it puts the database that seed opens into the folder. The
        // year, month and Day5 of the last row match the date and the column the test picks later.
        WholeProgramTest::SetUp();
        // One holder with an analysed day, for the day view.
        seed("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D1', 'Works');\n"
             "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1', 'Ann', 'D1', 1);\n"
             "INSERT INTO AttendResult (HolderNo, YearNo, MonthNo, Day5) VALUES ('H1', 2024, 3, 'VV');\n");
    }
};

TEST_F(WindowsFitTest, EveryWindowReadsWholeInAMainWindowOfItsDefaultSize)
{
    const std::unique_ptr<qzmain::TfrmQZMainKTR> started = startMain();
    // startMain only records a failed start and still returns the window, so the test has to stop
    // here itself.
    ASSERT_TRUE(started->isStarted());
    qzmain::TfrmQZMainKTR& main = *started;
    main.showNormal();
    main.resize(kDefaultMainSize);
    QCoreApplication::processEvents();
    QMdiArea* area = main.mdiArea();
    // Taken once, after the resize has been processed. Sub-window geometry is relative to this
    // viewport, so the rectangle starts at 0,0.
    const QRect workspace(QPoint(0, 0), area->viewport()->size());

    QStringList faults;
    QStringList opened;
    // Gathers the findings of every window into faults and its name into opened. The two frame
    // checks apply only to windows in the workspace; a modal dialog has no sub-window around it
    // and skips them.
    const auto check = [&](QWidget* window) {
        opened << window->objectName();
        faults << faultsOf(window);
        if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
            if (!workspace.contains(sub->geometry()))
                faults << QStringLiteral("%1 lies beyond the workspace").arg(window->objectName());
            if (!sub->rect().contains(window->geometry()))
                faults << QStringLiteral("%1 is larger than its frame").arg(window->objectName());
        }
    };
    // A modal program's window is checked while it is up, then closed.
    QTimer modal;
    // While a program runs its dialog modally, the call that opened it does not return, but the
    // dialog's own event loop still delivers this timer. Rejecting the dialog there lets the test
    // go on.
    modal.setInterval(10);
    QObject::connect(&modal, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // A name already in opened is passed over, so a dialog still closing is not checked twice.
        // Each modal program therefore needs an object name of its own.
        if (!dialog || opened.contains(dialog->objectName()))
            return;
        check(dialog);
        dialog->reject();
    });
    modal.start();

    const auto closeAll = [&] {
        for (QMdiSubWindow* sub : area->subWindowList())
            if (sub->widget() && sub->widget()->objectName() != QLatin1String("frmWorkFlow"))
                sub->close();
        // processEvents does not carry out deferred deletions, so they are forced here. Windows
        // deleted on close are then gone before the next list of open windows is taken.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // Finds new windows by comparing with the list taken before the program ran; one that was open
    // already does not count.
    const auto checkNewWindows = [&](const QList<QMdiSubWindow*>& before) {
        for (QMdiSubWindow* sub : area->subWindowList())
            if (!before.contains(sub) && sub->widget() && sub->isVisible())
                check(sub->widget());
    };

    for (const char* pad : {"mnuStartBox", "mnuQuickBox"}) {
        const QList<QMdiSubWindow*> before = area->subWindowList();
        main.findChild<QAction*>(QLatin1String(pad))->trigger();
        QCoreApplication::processEvents();
        checkNewWindows(before);
        closeAll();
    }

    QStringList withoutWindow;
    QStringList codes;
    // The codes are copied out first, so the loop that runs the programs does not walk the table
    // while they work.
    for (const qzmain::ProgramEntry& entry : main.programTable().entries())
        if (entry.isProgram())
            codes << entry.code;
    for (const QString& code : codes) {
        const QList<QMdiSubWindow*> before = area->subWindowList();
        // Must be taken before the run, because a modal dialog is added to opened during
        // RunProgram and a workspace window only after it. An unchanged count means that neither
        // appeared.
        const int openedBefore = int(opened.size());
        main.RunProgram(main.FindProgramByCode(code));
        QCoreApplication::processEvents();
        checkNewWindows(before);
        if (opened.size() == openedBefore)
            withoutWindow << code;
        closeAll();
    }
    // From here on, dialogs are no longer rejected automatically.
    modal.stop();
    std::printf("windows opened: %s\nprograms without one: %s\n", qPrintable(opened.join(u' ')),
                qPrintable(withoutWindow.join(u' ')));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    // Emptied so that the last check reports only the day view.
    faults.clear();
    // Every program of the shipped menu opens a window; one that stops opening is named here.
    EXPECT_EQ(codes.size(), 50) << codes.join(u' ').toStdString();
    EXPECT_EQ(withoutWindow.join(u' ').toStdString(), "") << "windows opened: " << opened.join(u' ').toStdString();

    // The day view, from a day of the result view.
    main.RunProgram(main.FindProgramByCode("TimeAttendanceViewR"));
    QWidget* view = qztest::shownChild(main, "frmTimeAttendanceView");
    ASSERT_NE(view, nullptr);
    view->findChild<QDateEdit*>("picSelectDate")->setDate(QDate(2024, 3, 5));
    auto* grid = view->findChild<QTableView*>("dgAttend");
    auto* model = qobject_cast<QSqlQueryModel*>(grid->model());
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->rowCount(), 1);
    const QModelIndex day = model->index(0, model->record().indexOf("Day5"));
    // Brings the cell into view first; the clicks below are aimed at its rectangle inside the
    // viewport.
    grid->scrollTo(day);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(day).center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(day).center());
    QWidget* dayView = qztest::shownChild(main, "frmTimeAttendanceDayShow");
    ASSERT_NE(dayView, nullptr);
    check(dayView);
    closeAll();

    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    qztest::closeProgramsAndExit(main, script);
}

} // namespace
