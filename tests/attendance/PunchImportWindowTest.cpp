// The result view's hidden "Import IO Data" button: it opens the punch import window under the
// right of the record-collection program, and refuses without that right. The window's source
// dialog lists a folder without reading the files in it.
#include "AttendanceWindowFixture.h"
#include "FolderListing.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <QTemporaryDir>

namespace attendancetest {
namespace {


class PunchImportWindowTest : public AttendanceWindowTest {
protected:
    QWidget* openView()
    {
        EXPECT_EQ(run("ShowTimeAttendanceViewR"), 1);
        QWidget* view = window("frmTimeAttendanceView");
        EXPECT_NE(view, nullptr);
        return view;
    }
    // The button the view never shows, pressed as its accelerator or a script would press it.
    static void pressImport(QWidget* view)
    {
        auto* button = view->findChild<QPushButton*>(QStringLiteral("btnImportIO"));
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->isVisibleTo(view));
        button->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(PunchImportWindowTest, TheHiddenButtonOpensTheImportAndClosesTheView)
{
    QWidget* view = openView();
    ASSERT_NE(view, nullptr);
    pressImport(view);
    EXPECT_EQ(window("frmTimeAttendanceView"), nullptr);
    QWidget* import = window("frmTimeAttendanceIOImport");
    ASSERT_NE(import, nullptr);
    EXPECT_EQ(import->windowTitle(), QStringLiteral("TimeAttendance IO Import"));
    EXPECT_TRUE(enabled(import, "btnConvert"));
    EXPECT_EQ(checkFormStatus(), 1);
    click(import, "btnExit");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window("frmTimeAttendanceIOImport"), nullptr);
    EXPECT_EQ(checkFormStatus(), 0);
}

TEST_F(PunchImportWindowTest, TheSourceDialogListsTheTypedFolderWithoutReadingItsFiles)
{
    // A source whose name does not tell its type: reading it to tell the type would block the
    // window for good were it a file whose read never returns, as /proc/kmsg's.
    QTemporaryDir sources;
    QFile stalled(sources.filePath("Stalled.db"));
    ASSERT_TRUE(stalled.open(QIODevice::WriteOnly));
    stalled.write("SQLite format 3");
    stalled.close();
    qztest::FileOpenWatch watch(stalled.fileName());
    ASSERT_TRUE(watch.watching());
    QWidget* view = openView();
    ASSERT_NE(view, nullptr);
    pressImport(view);
    QWidget* import = window("frmTimeAttendanceIOImport");
    ASSERT_NE(import, nullptr);
    qztest::setText(import, "edtSourcePath", sources.path());
    qztest::cancelOnceListed("Stalled.db");
    click(import, "btnOpenSource");
    EXPECT_FALSE(watch.opened());
    EXPECT_EQ(qztest::text(import, "edtSourcePath"), sources.path());
    closeWindow(import);
}

TEST_F(PunchImportWindowTest, TheImportTakesTheRecordCollectionRight)
{
    const struct {
        int mask;
        const char* message; // shown by the button, or nullptr
        bool convert;
    } cases[] = {{0, "NoProgramRight", false}, {0x01, nullptr, false}, {0x10, nullptr, true}};
    int user = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        std::vector<std::pair<QString, int>> rights = {{QStringLiteral("TimeAttendanceViewR"), 0x7f}};
        if (c.mask)
            rights.emplace_back(QStringLiteral("TimeAttendanceRecordCollectionI"), c.mask);
        logInUser(QStringLiteral("clerk%1").arg(++user), rights);
        QWidget* view = openView();
        ASSERT_NE(view, nullptr);
        const int shown = shownMessages().size();
        pressImport(view);
        QWidget* import = window("frmTimeAttendanceIOImport");
        if (c.message) {
            EXPECT_EQ(lastMessage(), QLatin1String(c.message));
            EXPECT_EQ(import, nullptr);
            EXPECT_NE(window("frmTimeAttendanceView"), nullptr);
            closeWindow(window("frmTimeAttendanceView"));
            continue;
        }
        EXPECT_EQ(shownMessages().size(), shown);
        ASSERT_NE(import, nullptr);
        EXPECT_EQ(enabled(import, "btnConvert"), c.convert);
        closeWindow(import);
    }
}

} // namespace
} // namespace attendancetest
