// The report design box: templates of Report/, their catalogue texts and the Edit right.
#include "ProgramFolder.h"
#include "TfrmReportDesign.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace qzmain;

namespace {

// Without a language library the catalogue is read from Language/QZReport.ini.
TEST(ReportDesign, ShowsTheCatalogueTextsOfTheChosenTemplate)
{
    qztest::ProgramFolder folder;
    folder.writeFile("Report/HolderData.frf", "{}");
    folder.writeFile("Report/Arrange.frf", "{}");
    folder.writeFile("Report/notes.txt", "");
    folder.writeFile("Language/QZReport.ini", "[HolderData.frf]\nTitle=Holders\nSQL=SELECT * FROM HolderData\n");

    TfrmReportDesign box(folder.path(), 0x04);
    box.show();
    ASSERT_EQ(box.lstReport()->count(), 2);
    EXPECT_EQ(box.lstReport()->currentItem()->text(), "Arrange.frf");
    EXPECT_TRUE(box.edTitle()->text().isEmpty()) << "a template without a section has empty texts";
    EXPECT_TRUE(box.btnDesign()->isEnabled());

    box.lstReport()->setCurrentRow(1);
    EXPECT_EQ(box.edTitle()->text(), "Holders");
    EXPECT_EQ(box.edSQL()->toPlainText(), "SELECT * FROM HolderData");
}

TEST(ReportDesign, DesignNeedsTheEditRightAndAnEmptyFolderSelectsNothing)
{
    qztest::ProgramFolder folder;
    TfrmReportDesign box(folder.path(), 0x01 | 0x02 | 0x40);
    box.show();
    EXPECT_FALSE(box.btnDesign()->isEnabled());
    EXPECT_EQ(box.lstReport()->count(), 0);
    EXPECT_TRUE(box.edSQL()->toPlainText().isEmpty());
    box.btnDesignClick(); // no designer bound and nothing chosen: nothing happens
}

} // namespace
