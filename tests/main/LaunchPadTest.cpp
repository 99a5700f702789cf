// The start box and the quick-flow box: each button runs the program of its code, a missing or
// failing program gets the "NoProgram" box, the check box writes the pad's start setting, and
// the quick-flow box closes itself when that setting is "0".
#include "FakeShell.h"
#include "MessageScript.h"
#include "ProgramFolder.h"
#include "TfrmKTRQuickFlow.h"
#include "ProgramTable.h"
#include "TfrmStartBox.h"

#include "qz/IniFile.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace qzmain;
using shelltest::FakeLibraries;
using shelltest::FakeShell;
using shelltest::g_libraryCalls;

namespace {

using PadFactory = std::function<LaunchPad*(ShellContext&)>;

// Both factories return the base class, so one parameterised suite can drive either pad. The pad
// gets no parent here, so whoever calls the factory must delete it or hand it to an owner.
LaunchPad* startBox(ShellContext& shell)
{
    return new TfrmStartBox(shell);
}
LaunchPad* quickFlow(ShellContext& shell)
{
    return new TfrmKTRQuickFlow(shell);
}

// Button object name -> program code, for every button of a pad.
using Codes = std::map<QString, QString>;

// The row count matters as well as the rows: it is compared with the number of tool buttons found
// in the pad, so a button added to the form without a row here fails the suite.
const Codes kStartBoxCodes = {
    {"btnHolder", "BasicDataHolderI"},
    {"btnImportGAVREL", "AccessImportGAVRELReadB"},
    {"btnImportTORMIX", "AccessImportTORMIXReadB"},
    {"btnManualData", "TimeAttendanceIOI"},
    {"btnShiftArrange", "TimeAttendanceShiftArrangeI"},
    {"btnAnalyze", "TimeAttendanceAnalyzeB"},
    {"btnAbsence", "TimeAttendanceAbsenceViewR"},
    {"btnWorkingTime", "TimeAttendanceWorkingTimeR"},
};

// Keys must match the object names letter for letter, odd spellings included, because the test
// looks them up with at(), which throws on an unknown name.
const Codes kQuickFlowCodes = {
    {"btnAccessImportGAVRELParameterI", "AccessImportGAVRELParameterI"},
    {"btnAccessImportGAVRELDevice", "AccessImportGAVRELDeviceI"},
    {"btnAccessImportGAVRELData", "AccessImportGAVRELDataI"},
    {"btnAccessImportGAVREL", "AccessImportGAVRELReadB"},
    {"btnHolder", "BasicDataHolderI"},
    {"btnTimeAttendanceRules", "TimeAttendanceRulesI"},
    {"btnShiftTypeSetting", "TimeAttendanceShiftSetupI"},
    {"btnShiftArrange", "TimeAttendanceShiftArrangeI"},
    {"btnOverTimeInput", "TimeAttendanceOvertimeI"},
    {"btnLeaveInput", "TimeAttendanceLeaveI"},
    {"btnOverTimeConfirm", "TimeAttendanceOverTimeConfirmB"},
    {"btnLeaveConfirm", "TimeAttendanceLeaveConfirmB"},
    {"btnAnalyze", "TimeAttendanceAnalyzeB"},
    {"btnTimeAttendanceView", "TimeAttendanceViewR"},
    {"btnTimeAttendanceIODataView", "TimeAttendanceIODataViewR"},
    {"btnWorkingTime", "TimeAttendanceWorkingTimeR"},
    {"btnTimeAttendanceFlexibleWorkingTime", "TimeAttendanceFlexibleWorkingTimeR"},
    {"btnTimeAttendanceSpeciaPatch", "TimeAttendanceSpeciaPatchR"},
};

// A table of one group and the holder program at index 2.
void loadHolderMenu(ProgramTable& table)
{
    // The entries load as main, sub, program, counted from 0, which puts the holder program at 2.
    // Another entry ahead of it would shift the index the tests expect.
    const std::map<QString, QString> keys = {{"Main-01", "1,BasicM,"},
                                             {"Sub-01-01", "1,BasicDataM,"},
                                             {"Program-01-01-01", "1,BasicDataHolderI,QZHolder.dll,Show"}};
    // An absent key is answered with an empty string, checked by count() first because at() would
    // throw. The second callback hands each code back unchanged, so no language file is needed.
    table.load([&](const QString& key) { return keys.count(key) ? keys.at(key) : QString(); },
               [](const QString& code) { return code; });
}

struct Pad {
    const char* name;
    PadFactory make;
    // Key in the [System] section of QZMain.ini. It can differ from the pad's name: the quick-flow
    // box uses QuickStartBox.
    const char* settingKey;
    Codes codes;
    bool closesOnZero;
    // Found by GoogleTest through the argument's type; without it a failing parameter would be
    // printed as raw bytes.
    friend void PrintTo(const Pad& p, std::ostream* os) { *os << p.name; }
};

// Copies the code table, so it has to stay below it: constants in one source file are initialised
// from top to bottom.
const Pad kStartBox{"StartBox", startBox, "StartBox", kStartBoxCodes, false};
const Pad kQuickFlow{"QuickFlow", quickFlow, "QuickStartBox", kQuickFlowCodes, true};

class LaunchPadTest : public ::testing::TestWithParam<Pad> {
protected:
    void SetUp() override { loadHolderMenu(shell.table); }

    // Goes to the file rather than to the pad, so a test sees what was really written.
    QString setting() const
    {
        return qz::IniFile::read(folder.path() + "QZMain.ini", "System", GetParam().settingKey);
    }

    // The order of these members counts: the shell is built from the folder's path, and
    // destruction runs in reverse, so the folder outlives the shell.
    FakeLibraries libraries;
    qztest::ProgramFolder folder;
    FakeShell shell{folder.path()};
};

TEST_P(LaunchPadTest, EveryButtonAsksForItsOwnProgramCode)
{
    std::unique_ptr<LaunchPad> pad(GetParam().make(shell));
    const QList<QToolButton*> buttons = pad->findChildren<QToolButton*>();
    ASSERT_EQ(size_t(buttons.size()), GetParam().codes.size());
    for (QToolButton* button : buttons) {
        // Cleared for each button, so that the comparison below proves exactly one search per
        // click. Whether the program is found does not matter here; the table holds only the
        // holder program.
        shell.searchedCodes.clear();
        button->click();
        EXPECT_EQ(shell.searchedCodes, QStringList{GetParam().codes.at(button->objectName())})
            << button->objectName().toStdString();
    }
}

TEST_P(LaunchPadTest, FoundProgramRunsWithoutAnyMessage)
{
    std::unique_ptr<LaunchPad> pad(GetParam().make(shell));
    pad->programButtonClick("BasicDataHolderI");
    EXPECT_EQ(shell.runIndexes, std::vector<int>{2});
    // Comparing the whole list also proves that neither the question sound nor the box followed.
    EXPECT_EQ(g_libraryCalls, QStringList{"PlaySoundOk"});
}

TEST_P(LaunchPadTest, MissingOrFailingProgramPlaysTheQuestionAndShowsNoProgram)
{
    std::unique_ptr<LaunchPad> pad(GetParam().make(shell));
    const QString objectName = pad->objectName();
    const QStringList expected = {"PlaySoundOk", "PlaySoundQuestion",
                                  "SelectFormLanguage(" + objectName + ",QZMainKTR)",
                                  "ShowMessageBox(NoProgram,SystemMessage,16)"};

    // First case: the code is not in the table, so nothing is run.
    pad->programButtonClick("AccessImportGAVRELReadB");
    EXPECT_TRUE(shell.runIndexes.empty());
    EXPECT_EQ(g_libraryCalls, expected);

    // The call list is global and keeps growing, so it is emptied before the second case. There
    // the program is found and started at index 2, but the run reports failure, and the same four
    // calls must follow.
    g_libraryCalls.clear();
    shell.runSucceeds = false;
    pad->programButtonClick("BasicDataHolderI");
    EXPECT_EQ(shell.runIndexes, std::vector<int>{2});
    EXPECT_EQ(g_libraryCalls, expected);
}

TEST_P(LaunchPadTest, NotRunBoxShowsAndWritesTheStartSetting)
{
    // The quick-flow box would close itself on "0", so it starts from "1".
    const bool startsTicked = !GetParam().closesOnZero;
    qz::IniFile::write(folder.path() + "QZMain.ini", "System", GetParam().settingKey, startsTicked ? "0" : "1");
    LaunchPad* pad = GetParam().make(shell);
    // Turns null if the pad is deleted on the way, so the delete at the end can neither free it
    // twice nor leak it.
    QPointer<LaunchPad> alive(pad);
    pad->show();
    EXPECT_EQ(pad->chkNotRun()->isChecked(), startsTicked);

    // A tick stands for "0". The start box begins ticked and goes "0", "1", "0"; the quick-flow
    // box begins unticked and goes "1", "0", "1".
    pad->chkNotRun()->click();
    EXPECT_EQ(setting(), startsTicked ? "1" : "0");
    pad->chkNotRun()->click();
    EXPECT_EQ(setting(), startsTicked ? "0" : "1");
    delete alive.data();
}

INSTANTIATE_TEST_SUITE_P(Pads, LaunchPadTest, ::testing::Values(kStartBox, kQuickFlow),
                         [](const auto& info) { return std::string(info.param.name); });

class QuickFlowTest : public ::testing::Test {
protected:
    // Opens the box in an MDI area, as the main window does, with QuickStartBox set to value.
    void open(const char* value)
    {
        // Written before the box is constructed, so the box finds the value whenever it reads it.
        qz::IniFile::write(folder.path() + "QZMain.ini", "System", "QuickStartBox", value);
        area.show();
        box = new TfrmKTRQuickFlow(shell);
        frame = area.addSubWindow(box);
        frame->show();
        // Two passes are needed: the first delivers ordinary posted events, but outside a running
        // event loop it leaves deferred deletions queued, so the second asks for those by type.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    FakeLibraries libraries;
    qztest::ProgramFolder folder;
    FakeShell shell{folder.path()};
    // Declared after the shell and so destroyed before it: the area owns the box it was given, and
    // a box still open is deleted while the shell it refers to exists.
    QMdiArea area;
    QPointer<TfrmKTRQuickFlow> box;
    QPointer<QMdiSubWindow> frame;
};

TEST_F(QuickFlowTest, ClosesItselfWhenTheSettingIsZero)
{
    open("0");
    EXPECT_TRUE(box.isNull());
    EXPECT_TRUE(frame.isNull());
}

TEST_F(QuickFlowTest, StaysOpenOtherwiseUntilItsFrameCloses)
{
    open("1");
    ASSERT_FALSE(box.isNull());
    EXPECT_TRUE(box->isOpen());
    EXPECT_TRUE(box->isVisible());

    frame->close();
    // Closing takes effect in two stages: the box counts as closed at once, but the object stays
    // until the deferred deletion is delivered, which removes box and frame together.
    ASSERT_FALSE(box.isNull());
    EXPECT_FALSE(box->isOpen());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
    EXPECT_TRUE(frame.isNull());
}

// With the platform libraries the box is the language library's, with the shipped English text.
TEST(LaunchPadWithLibraries, ShowsTheNoProgramBoxOfTheLanguageLibrary)
{
    qztest::ProgramFolder folder;
    shelltest::RealLibraries libraries(folder);
    ASSERT_TRUE(libraries.loaded());
    qztest::MessageScript script;
    FakeShell shell(folder.path());
    TfrmStartBox box(shell);
    box.show();

    // No menu is loaded in this test, so the click ends in the message box.
    box.findChild<QToolButton*>("btnImportGAVREL")->click();
    const auto shown = script.shown();
    // Stops the test here if no box was shown, since shown[0] would then read past the end.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, "NoProgram");
    EXPECT_EQ(shown[0].messageText, "This program is not available.");
    EXPECT_EQ(shown[0].captionText, "System Message");
    EXPECT_EQ(shown[0].flags, 16);
}

} // namespace

namespace {

// Every button of both pads reaches a program of the shipped menu.
TEST(LaunchPadCodes, EveryButtonNamesAProgramOfTheShippedMenu)
{
    const qz::IniFile menu(qztest::appDir() + "QZMenuKTR.ini");
    ProgramTable table;
    table.load([&](const QString& key) { return menu.value("Program", key); }, [](const QString& code) { return code; });
    for (const Codes* codes : {&kStartBoxCodes, &kQuickFlowCodes}) {
        for (const auto& [button, code] : *codes) {
            // A negative index means the code was not found. EXPECT rather than ASSERT lets one
            // run list every button without a program.
            EXPECT_GE(table.findByCode(code), 0) << button.toStdString() << " -> " << code.toStdString();
        }
    }
}

} // namespace
