// The preview and the designer as windows: paging, the open-form test, editing and saving.
#include "FileSizeLimit.h"
#include "ReportEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace reportstest;

namespace {

// Finds a shown window by its object name. It returns null for a window that is closed, or that
// sits inside another window and so is no top-level widget; the main window test relies on the
// latter.
QWidget* topLevel(const QString& objectName)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == objectName && widget->isVisible())
            return widget;
    }
    return nullptr;
}

// Closes a window and carries out its pending deletion at once, so callers must not use the
// pointer afterwards.
void closeAndDelete(QWidget* window)
{
    window->close();
    // No event loop runs between the steps of a test, so a deletion posted on closing would stay
    // pending. The null receiver delivers such deletions for every object, not just this window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Two rows to a page.
const QByteArray kPagedTemplate = R"({
  "page": {"width": 100, "height": 100, "margins": 10},
  "bands": [{"type": "detail", "height": 35, "items": [{"type": "text", "width": 50, "height": 5, "text": "[Name]"}]}]
})";

class ReportWindowsTest : public ReportTest {};

TEST_F(ReportWindowsTest, PreviewPagesThroughTheReportAndCountsAsOpen)
{
    writeTemplate("Paged.frf", kPagedTemplate);
    ASSERT_EQ(utility().CheckFormStatus(), 0);
    utility().ShowReport("Paged.frf", "SELECT Name FROM Staff ORDER BY Id");

    QWidget* preview = topLevel("frmReportPreview");
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(utility().CheckFormStatus(), 1);
    auto* page = preview->findChild<QLabel*>("lblPage");
    auto* next = preview->findChild<QPushButton*>("btnNext");
    auto* prior = preview->findChild<QPushButton*>("btnPrior");
    ASSERT_TRUE(page && next && prior);
    // Of the 80 mm between the margins, two rows of 35 mm take 70 and a third would need 105. The
    // four rows of Staff therefore fill two pages.
    EXPECT_EQ(page->text(), "1 / 2");
    EXPECT_FALSE(prior->isEnabled());
    next->click();
    EXPECT_EQ(page->text(), "2 / 2");
    EXPECT_FALSE(next->isEnabled());
    EXPECT_TRUE(prior->isEnabled());

    closeAndDelete(preview);
    EXPECT_EQ(utility().CheckFormStatus(), 0);
    EXPECT_TRUE(messages.shown().empty());
}

// Save PDF proposes the report's own name (its file's when it has no title), in the folder the
// last save dialog of the program chose.
TEST_F(ReportWindowsTest, SavePdfProposesTheReportsNameInTheFolderSavedToLast)
{
    writeTemplate("Paged.frf", kPagedTemplate);
    utility().ShowReport("Paged.frf", "SELECT Name FROM Staff ORDER BY Id");
    QWidget* preview = topLevel("frmReportPreview");
    ASSERT_NE(preview, nullptr);
    QTemporaryDir exports;
    ASSERT_TRUE(exports.isValid());
    QStringList proposed;
    // Has to be called before the click that opens the dialog, because the click returns after the
    // dialog has closed. The zero timer fires in the dialog's own event loop. An empty file name
    // cancels the dialog.
    const auto answer = [&](const QString& file) {
        // The file name is captured by copy: the argument is a temporary that is gone by the time
        // the timer fires.
        QTimer::singleShot(0, [&, file] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // Joins the dialog's folder with the last part of the selected name, so
            // "/a/b/Paged.pdf" adds just "Paged.pdf". With nothing selected, value(0) gives an
            // empty text instead of failing.
            proposed << QDir(dialog->directory().absolutePath()).filePath(dialog->selectedFiles().value(0).section(u'/', -1));
            if (file.isEmpty())
                return dialog->reject();
            dialog->selectFile(file);
            // accept() is protected in QFileDialog, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
        });
    };
    answer(QDir(exports.path()).filePath("first.pdf"));
    preview->findChild<QPushButton*>("btnSavePdf")->click();
    EXPECT_TRUE(QFile::exists(QDir(exports.path()).filePath("first.pdf")));
    // The second dialog is opened for its proposal alone and then cancelled.
    answer(QString());
    preview->findChild<QPushButton*>("btnSavePdf")->click();
    // A failed assertion in the timer leaves that lambda, not the test, so the count is checked
    // before the entries are read.
    ASSERT_EQ(proposed.size(), 2);
    // Just the name is compared, as no folder has been chosen in this test yet. The second
    // proposal must then lie in the folder of first.pdf.
    EXPECT_TRUE(proposed.at(0).endsWith("/Paged.pdf")) << proposed.join(" ; ").toStdString();
    EXPECT_EQ(proposed.at(1), QDir(exports.path()).filePath("Paged.pdf"));
    closeAndDelete(preview);
}

TEST_F(ReportWindowsTest, DesignerEditsAndSavesTheTemplateAndReportsAFailedSave)
{
    writeTemplate("Paged.frf", kPagedTemplate);
    utility().DesignReport("Paged.frf", "SELECT Name FROM Staff");

    QWidget* designer = topLevel("frmReportDesigner");
    ASSERT_NE(designer, nullptr);
    EXPECT_EQ(utility().CheckFormStatus(), 1);
    auto* editor = designer->findChild<QPlainTextEdit*>("memTemplate");
    auto* status = designer->findChild<QLabel*>("lblStatus");
    auto* save = designer->findChild<QPushButton*>("btnSave");
    auto* refresh = designer->findChild<QPushButton*>("btnRefresh");
    ASSERT_TRUE(editor && status && save && refresh);
    EXPECT_EQ(editor->toPlainText().toUtf8(), kPagedTemplate);
    EXPECT_TRUE(status->text().contains("4 rows")) << status->text().toStdString();

    // A fault in the text is shown in the window, not in a box.
    editor->setPlainText("{ broken");
    refresh->click();
    EXPECT_TRUE(status->text().contains("line 1")) << status->text().toStdString();

    QByteArray edited = kPagedTemplate;
    // The pattern must match the template's spacing exactly. Otherwise nothing is replaced, and
    // the comparison below would pass on the file written at the start.
    edited.replace("\"height\": 35", "\"height\": 20");
    editor->setPlainText(QString::fromUtf8(edited));
    save->click();
    QFile file(programFolder() + "Report/Paged.frf");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), edited);
    // Closed because the same QFile is opened again after the failed save, and opening an open
    // file fails.
    file.close();
    EXPECT_TRUE(messages.shown().empty());

    // The Report folder is gone while the designer is open: the save fails and says so.
    QDir program(programFolder());
    ASSERT_TRUE(program.rename("Report", "Report.away"));
    save->click();
    // The folder is put back before the box is checked, since the next save needs it.
    ASSERT_TRUE(program.rename("Report.away", "Report"));
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].flags, 16);
    EXPECT_TRUE(messages.shown()[0].messageText.contains("Paged.frf"));

    // A disk that cannot hold the template: the saved one stays as it was, and the box says why.
    QByteArray longer = edited;
    // The 3000 dashes alone exceed the 2048 bytes allowed below, so the template cannot be written
    // whole.
    longer.replace("[Name]", "[Name] " + QByteArray(3000, '-'));
    editor->setPlainText(QString::fromUtf8(longer));
    {
        qztest::FileSizeLimit limit(2048);
        // Without a limit in force the save would succeed, and the checks after it would blame the
        // designer.
        ASSERT_TRUE(limit.active());
        save->click();
    }
    // Messages add up over the test: the first came from the missing folder, this is the second.
    ASSERT_EQ(messages.shown().size(), 2u);
    EXPECT_TRUE(messages.shown()[1].messageText.endsWith("Paged.frf\" cannot be saved: File too large"))
        << messages.shown()[1].messageText.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), edited);
    file.close();
    // The trailing star also matches longer names, so a partly written file left beside the
    // template would show up as a second entry.
    EXPECT_EQ(QDir(programFolder() + "Report").entryList({"Paged.frf*"}, QDir::Files), QStringList({"Paged.frf"}));

    closeAndDelete(designer);
    EXPECT_EQ(utility().CheckFormStatus(), 0);
}

TEST_F(ReportWindowsTest, DesignerOfANewTemplateStartsFromTheDataFields)
{
    utility().DesignReport("Fresh.frf", "SELECT Name, Dept FROM Staff");
    QWidget* designer = topLevel("frmReportDesigner");
    ASSERT_NE(designer, nullptr);
    auto* editor = designer->findChild<QPlainTextEdit*>("memTemplate");
    ASSERT_NE(editor, nullptr);
    // One placeholder of each kind: "[@Dept]" prints a caption, "[Name]" the value of a field.
    EXPECT_TRUE(editor->toPlainText().contains("[@Dept]"));
    EXPECT_TRUE(editor->toPlainText().contains("[Name]"));
    // Opening the designer on a new name writes nothing; the file appears with the first save.
    EXPECT_FALSE(QFile::exists(programFolder() + "Report/Fresh.frf"));
    designer->findChild<QPushButton*>("btnSave")->click();
    EXPECT_TRUE(QFile::exists(programFolder() + "Report/Fresh.frf"));
    closeAndDelete(designer);
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(ReportWindowsTest, PreviewAndDesignerOpenInsideTheMainWindow)
{
    writeTemplate("Paged.frf", kPagedTemplate);
    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    main.resize(1000, 700);
    main.show();

    utility().ShowReport("Paged.frf", "SELECT Name FROM Staff ORDER BY Id");
    utility().DesignReport("Paged.frf", "SELECT Name FROM Staff");
    for (const char* name : {"frmReportPreview", "frmReportDesigner"}) {
        // The same lookup finds these windows in the tests without a main window, where they stand
        // free.
        EXPECT_EQ(topLevel(name), nullptr) << name << " is no free window that the main window can hide";
        auto* window = main.findChild<QWidget*>(name);
        ASSERT_NE(window, nullptr) << name;
        // QMdiArea wraps each widget in a QMdiSubWindow, which becomes its parent.
        auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        ASSERT_NE(sub, nullptr) << name;
        EXPECT_EQ(sub->mdiArea(), area);
        EXPECT_TRUE(window->isVisible()) << name;
    }
    // The status stays 1 with two windows open: it tells that some are open, not how many.
    EXPECT_EQ(utility().CheckFormStatus(), 1);
    main.findChild<QWidget*>("frmReportDesigner")->findChild<QPushButton*>("btnClose")->click();
    // Also delivers a deletion left pending by the designer's Close button, so both frames are
    // gone when the area is checked.
    closeAndDelete(main.findChild<QWidget*>("frmReportPreview"));
    EXPECT_EQ(utility().CheckFormStatus(), 0);
    EXPECT_TRUE(area->subWindowList().isEmpty()) << "closing a window closes its frame";
}

// Escape pressed in the preview closes it with its frame.
TEST_F(ReportWindowsTest, EscapeClosesThePreview)
{
    writeTemplate("Paged.frf", kPagedTemplate);
    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    main.resize(1000, 700);
    main.show();
    main.activateWindow();
    // Qt reports no focus widget while none of its windows is active, so the keyboard checks have
    // to wait for this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));

    utility().ShowReport("Paged.frf", "SELECT Name FROM Staff ORDER BY Id");
    auto* preview = main.findChild<QWidget*>("frmReportPreview");
    ASSERT_NE(preview, nullptr);
    // Goes to the last page, where Next is disabled. Qt takes the focus from a button that is
    // disabled, so the check below makes sure it stays within the preview.
    preview->findChild<QPushButton*>("btnNext")->click();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus && (focus == preview || preview->isAncestorOf(focus))) << "the preview has the keyboard";

    // Sent to whichever widget holds the focus, as a real key press would be, so Escape has to
    // work from inside the preview too.
    QTest::keyClick(focus, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Looked up again by name, because the old pointer may no longer be used once the deletion has
    // been delivered.
    EXPECT_EQ(main.findChild<QWidget*>("frmReportPreview"), nullptr);
    EXPECT_TRUE(area->subWindowList().isEmpty()) << "closing the preview closes its frame";
    EXPECT_EQ(utility().CheckFormStatus(), 0);
    EXPECT_TRUE(messages.shown().empty());
}

} // namespace

