// The TORMIX build of the access-data import as the main program runs it: the source file
// chosen in the settings window, tested and saved encoded, then the departments, holders and
// cards of a source file laid out like TORMIX.mdb.
#include "FolderListing.h"
#include "ImportWindowFixture.h"

#include <QPushButton>

using namespace qztest;

namespace {

// Drives the TORMIX windows by their controls, from choosing a source to the rows in the main
// database. The steps form one test because they build on each other: the settings window stores
// the path and password, and the import window later finds its source without being given one. The
// script below becomes an SQLite file in the program folder. It has no holder table, so holders
// have to come from the Staff and Holder columns of Card.
const char* const kTormix = R"(
CREATE TABLE ControllerUnit (ControllerID INTEGER, ControllerName TEXT, ControllerSERIAL TEXT);
CREATE TABLE Department (DepartmentNo TEXT, DepartmentName TEXT);
CREATE TABLE Card (CardNo INTEGER, CardID TEXT, Staff TEXT, Holder TEXT, DepartmentNo TEXT);
CREATE TABLE InOut (IODate TEXT, IOTime TEXT, InOutTypeNo INTEGER, ControllerID INTEGER, CardNo INTEGER);
INSERT INTO ControllerUnit VALUES (40, 'Front', 'SN40');
INSERT INTO Department VALUES ('D1', 'Sales');
INSERT INTO Card VALUES (500, '777', 'S1', 'Ann', 'D1');
INSERT INTO Card VALUES (501, '778', 'S2', '', 'D1');
)";

class TormixWindowTest : public ImportWindowFixture {
protected:
    TormixWindowTest() : ImportWindowFixture(QStringLiteral("AccessImportTORMIX.so")) {}
};

TEST_F(TormixWindowTest, ChosenSourceIsTestedSavedEncodedAndItsCardsComeOver)
{
    const QString source = folder->path() + "TORMIX.db";
    const QString other = folder->path() + "Other.db";
    writeSourceFile(source, kTormix);
    writeSourceFile(other, "CREATE TABLE Unrelated (Value INTEGER);");

    // A file without the product's tables fails the test; Save stays hidden.
    QWidget* form = open("AccessImportParameter", "frmImportParameter");
    ASSERT_NE(form, nullptr);
    // The button belongs to form, so the pointer is good only until closeWindow(form).
    auto* save = form->findChild<QPushButton*>("btnSaveAccess");
    // The answer is prepared before the click that opens the file dialog.
    qztest::answerFileDialog(other);
    click(form, "btnOpenAccess");
    EXPECT_EQ(text(form, "edAccessPath"), other);
    click(form, "btnTestAccess");
    expectTestRefused(form);

    qztest::answerFileDialog(source);
    click(form, "btnOpenAccess");
    setText(form, "edAccessPassword", "tormix pass");
    click(form, "btnTestAccess");
    EXPECT_EQ(lastMessage(), "DatabaseConnectOk");
    // The successful test brings Save into view; the assertion stops here if it did not, since the
    // following steps need the saved settings.
    ASSERT_FALSE(save->isHidden());
    click(form, "btnSaveAccess");
    EXPECT_EQ(lastMessage(), "Ok!!");
    closeWindow(form);
    expectStoredEncoded("TORMIXDatabase", {"tormix pass", "TORMIX.db"});

    // A newly opened window has to take its fields from the stored settings, which shows that the
    // encoded values decode to what was typed.
    form = open("AccessImportParameter", "frmImportParameter");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(text(form, "edAccessPath"), source);
    EXPECT_EQ(text(form, "edAccessPassword"), "tormix pass");
    closeWindow(form);

    QWidget* data = open("AccessImportData", "frmImportData");
    ASSERT_NE(data, nullptr);
    click(data, "btnImport");
    // Card has two rows, but 501 has an empty Holder. It yields neither holder nor card and
    // appears in no count, not even as skipped. Row 500 gives holder S1 and one card.
    EXPECT_EQ(status(data), "Departments: 1 added, 0 rewritten, 0 kept, 0 skipped. Holders: 1 added, 0 rewritten, 0 kept, "
                            "0 skipped. Cards: 1 added, 0 rewritten, 0 kept, 0 skipped.");
    EXPECT_EQ(rows("SELECT HolderNo, HolderName, DepartmentNo FROM HolderData"), QStringList({"S1|Ann|D1"}));
    // The source's 777 is stored filled with zeros to sixteen characters.
    EXPECT_EQ(rows("SELECT CardNo, CardID, HolderNo FROM CardData"), QStringList({"500|0000000000000777|S1"}));
    closeWindow(data);
}

} // namespace
