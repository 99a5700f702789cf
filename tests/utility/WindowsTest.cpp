// The library's windows through the exports: progress boxes by handle, used the way the suite's
// windows use them, the open-form test and the fitting of windows onto the screen.
#include "UtilityEnvironment.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QSqlQueryModel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

using utilitytest::utility;

namespace {

class ProgressBoxTest : public utilitytest::UtilityTest {};
class OpenFormTest : public utilitytest::UtilityTest {};
class ComponentResizeTest : public utilitytest::UtilityTest {};

// The visible progress boxes of the library.
QList<QWidget*> progressBoxes()
{
    // Hidden boxes are left out, because a closed box can remain among the top-level widgets until
    // its deferred deletion is carried out.
    QList<QWidget*> boxes;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == "frmProcess" && window->isVisible())
            boxes << window;
    return boxes;
}

// Walks through the loop a calling window would use: ask whether the box was cancelled, step it if
// not, and close it at the end only if the user has not. The loop runs on after a cancel, so the
// old handle is also queried once its box has closed.
TEST_F(ProgressBoxTest, CallersPatternWithAndWithoutCancel)
{
    constexpr int kRecords = 10;
    const struct {
        const char* title;
        int cancelAtRecord; // -1: never
    } cases[] = {{"runs to the end", -1}, {"cancelled in the middle", 4}};

    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const int handle = utility().ShowProcessForm(0, kRecords, "Working");
        ASSERT_GT(handle, 0);
        ASSERT_EQ(progressBoxes().size(), 1);
        // Guarded pointers, because a box that closes may be destroyed while the test still holds
        // its children; they turn null then.
        QPointer<QProgressBar> bar = progressBoxes().front()->findChild<QProgressBar*>("pbProcess");
        QPointer<QPushButton> cancel = progressBoxes().front()->findChild<QPushButton*>("btnCancel");
        ASSERT_TRUE(bar && cancel);

        int worked = 0;
        // Stays -1 unless a cancel is noticed, so the check below can tell "never cancelled" from
        // "no form open", which is 0.
        int openAfterCancel = -1;
        for (int record = 0; record < kRecords; ++record) {
            ++worked;
            if (record == c.cancelAtRecord) // the user's click, delivered while the box updates
                QMetaObject::invokeMethod(cancel, "click", Qt::QueuedConnection);
            // With a cancel at record 4, the queued click waits until events are processed inside
            // a library call. A later pass then sees a non-zero answer and notes the form status
            // once.
            if (utility().CancelProcessForm(handle) == 0)
                utility().IncProcessFormPosition(handle, 1);
            else if (openAfterCancel < 0)
                openAfterCancel = utility().CheckFormStatus();
        }
        const bool cancelled = utility().CancelProcessForm(handle) != 0;
        // Ten steps of 1 must have filled the bar. After a cancel the bar may be gone, so it is
        // read only here.
        if (!cancelled) {
            EXPECT_EQ(bar->value(), kRecords);
            EXPECT_EQ(utility().CheckFormStatus(), 1);
            utility().CloseProcessForm(handle);
        }

        EXPECT_EQ(worked, kRecords);
        EXPECT_EQ(cancelled, c.cancelAtRecord >= 0);
        EXPECT_EQ(openAfterCancel, cancelled ? 0 : -1) << "a cancelled box closes at once";
        EXPECT_TRUE(progressBoxes().isEmpty());
        EXPECT_EQ(utility().CheckFormStatus(), 0);
        // No event loop runs between the cases, so pending deletions are carried out by hand and
        // no box of this case lasts into the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ProgressBoxTest, SeveralBoxesByHandleAndUnknownHandles)
{
    EXPECT_EQ(utility().CheckFormStatus(), 0);
    const int first = utility().ShowProcessForm(0, 5, "First");
    const int second = utility().ShowProcessFormNoCancel(1, 0, "Second");
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(progressBoxes().size(), 2);
    EXPECT_EQ(utility().CheckFormStatus(), 1);

    // The box without Cancel has no button and refuses to be closed by the user.
    QWidget* fixed = nullptr;
    // Handles are not tied to widgets here, so the box opened without Cancel is found by its
    // missing button.
    for (QWidget* box : progressBoxes())
        if (!box->findChild<QPushButton*>("btnCancel"))
            fixed = box;
    ASSERT_NE(fixed, nullptr);
    // close() returns false when the widget ignores the close event.
    EXPECT_FALSE(fixed->close());
    EXPECT_TRUE(fixed->isVisible());

    // Both handles are positive, so the sum plus 100 is larger than either and cannot match one of
    // them. The calls with it must leave both boxes alone.
    const int unknown = first + second + 100;
    utility().IncProcessFormPosition(unknown, 1);
    utility().SetProcessFormPosition(unknown, 3);
    utility().SetProcessFormMessage(unknown, "Nobody");
    utility().CloseProcessForm(unknown);
    EXPECT_EQ(utility().CancelProcessForm(unknown), 0);
    EXPECT_EQ(progressBoxes().size(), 2);

    utility().SetProcessFormMessage(first, "Halfway");
    utility().SetProcessFormPosition(first, 3);
    utility().CloseProcessForm(first);
    // A second close of the same handle must do nothing; the count of 1 below shows that the other
    // box survived it.
    utility().CloseProcessForm(first);
    EXPECT_EQ(progressBoxes().size(), 1);
    EXPECT_EQ(utility().CheckFormStatus(), 1);
    utility().CloseProcessForm(second);
    EXPECT_TRUE(progressBoxes().isEmpty());
    EXPECT_EQ(utility().CheckFormStatus(), 0);
}

TEST_F(OpenFormTest, SearchDialogCountsAsOpenWhileItRuns)
{
    QSqlQueryModel model;
    model.setQuery("SELECT * FROM People", utilitytest::database());
    int whileOpen = -1;
    // Has to exist before the next call, which blocks while the dialog runs. The callback reads
    // the status from inside the dialog, and ModalScript then rejects the dialog so that the call
    // returns.
    utilitytest::ModalScript script("frmSearchData", [&](QDialog&) { whileOpen = utility().CheckFormStatus(); });
    utility().ShowSearchDataForm(&model, "SELECT * FROM People");
    EXPECT_TRUE(script.ran());
    EXPECT_EQ(whileOpen, 1);
    EXPECT_EQ(utility().CheckFormStatus(), 0);
}

TEST_F(ComponentResizeTest, BringsAnOversizedWindowOntoTheScreen)
{
    QWidget window;
    // Starts left of the screen's edge and is meant to be larger than the screen, so it needs both
    // moving and shrinking.
    window.setGeometry(-300, 200, 5000, 4000);
    utility().ComponentResize(&window);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The frame geometry counts, since a title bar or border outside the screen would be a miss
    // too.
    EXPECT_TRUE(available.contains(window.frameGeometry()))
        << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
        << window.frameGeometry().width() << "x" << window.frameGeometry().height();
}

} // namespace
