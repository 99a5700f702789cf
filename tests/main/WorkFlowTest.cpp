// The work-flow window: group pictures with their buttons and labels from the menu ini, the idle
// picture, double-clicks on the tree, the view combo, resizes and the window-state sound.
#include "FakeShell.h"
#include "ProgramFolder.h"
#include "TfrmWorkFlow.h"

#include "qz/IniFile.h"
#include "qz/Jpeg.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace qzmain;
using shelltest::FakeLibraries;
using shelltest::FakeShell;
using shelltest::g_libraryCalls;

namespace {

using Keys = std::map<QString, QString>;

// Menu groups and programs: one main group with a sub group of two programs, and a second
// main group. Table indexes: 0 BasicM, 1 BasicDataM, 2 holder, 3 department, 4 SystemM.
const Keys kMenu = {
    {"Main-01", "1,BasicM,GroupBasic.jpg"},
    {"Sub-01-01", "1,BasicDataM,GroupBasicData.jpg"},
    {"Program-01-01-01", "1,BasicDataHolderI,QZHolder.dll,ShowHolderForm"},
    {"Program-01-01-02", "1,BasicDataDepartmentI,QZHolder.dll,ShowDepartmentForm"},
    {"Main-02", "1,SystemM,GroupSystem.jpg"},
};
constexpr int kHolderIndex = 2;

// The picture's size in pixels is what the window shows it at, not the file's size; the files
// only differ in size so that a test can tell which one is on show.
const QSize kGroupFileSize(60, 56);
const QSize kIdleFileSize(30, 28);

// The window laid out so that its picture measures exactly picture.
QSize windowSizeFor(QSize picture)
{
    // The width carries a fixed 280 beside the picture, while the height has only the two insets.
    // A 750 by 700 picture therefore needs a window 1030 plus both insets wide and 700 plus both
    // insets high.
    return QSize(280 + picture.width() + 2 * kPictureInset, picture.height() + 2 * kPictureInset);
}

// Fixture that owns a program folder on disk, a fake shell on top of it and the window under test.
// SetUp writes the pictures, open() writes the menu ini, loads the table and shows the window, and
// the click helpers then drive the tree the way a user would. Expectations read the state back
// from the window, the shell and the recorded library calls.
class WorkFlowTest : public ::testing::Test {
protected:
    // Runs before the test body, so the pictures are already on disk when open() creates the
    // window. A test that needs a missing picture removes the file afterwards.
    void SetUp() override
    {
        for (const char* name : {"GroupBasic.jpg", "GroupBasicData.jpg", "GroupSystem.jpg"})
            writePicture(name, kGroupFileSize);
        writePicture("AboutKTREnglish.jpg", kIdleFileSize);
    }

    void writePicture(const QString& name, QSize size) const
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        folder.writeFile("Image/" + name, qz::encodeJpeg(image, 70));
    }

    // Loads the table, creates the window with its picture controls at the picture size given,
    // and writes the picture keys into the menu ini.
    TfrmWorkFlow& open(const Keys& pictureKeys, QSize picture = QSize(1500, 1400))
    {
        // The insert below keeps an entry that is already there, so pictureKeys can add to kMenu
        // but cannot replace one of its keys. A new key such as Main-03 extends the menu itself.
        Keys all = kMenu;
        all.insert(pictureKeys.begin(), pictureKeys.end());
        QByteArray ini = "[Program]\n";
        for (const auto& [key, value] : all)
            ini += (key + "=" + value + "\n").toUtf8();
        folder.writeFile("QZMenuKTR.ini", ini);
        // The first callback answers an absent key with an empty string, and the second hands
        // every code back unchanged, so no language file is needed to load the table.
        shell.table.load([&](const QString& key) { return all.count(key) ? all.at(key) : QString(); },
                         [](const QString& code) { return code; });

        // The fixture owns the window and the caller gets a reference into it. A second open() in
        // one test would destroy the first window and leave the earlier reference dangling.
        window = std::make_unique<TfrmWorkFlow>(shell);
        window->CreatePictureControls();
        shelltest::buildTree(window->tvProgram(), shell.table);
        window->resize(windowSizeFor(picture));
        window->show();
        return *window;
    }

    // Clicks the node that shows table entry index.
    void clickEntry(int index) const
    {
        // tvProgramClick takes no argument, so the node has to be made the current one before the
        // handler is called.
        QTreeWidgetItem* node = nodeOf(index);
        window->tvProgram()->setCurrentItem(node);
        window->tvProgramClick();
    }
    // Translates a table index into a tree node through the entry's treeIndex. The index must lie
    // within the table; an entry that has no node in the tree gives nullptr.
    QTreeWidgetItem* nodeOf(int index) const
    {
        const int treeIndex = shell.table.entries()[size_t(index)].treeIndex;
        for (QTreeWidgetItemIterator it(window->tvProgram()); *it; ++it)
            if (treeAbsoluteIndex(*it) == treeIndex)
                return *it;
        return nullptr;
    }

    // Lists the codes in slot order. isHidden is asked instead of isVisible because it reports the
    // button's own state and does not depend on whether its parent windows are on screen.
    QStringList visibleButtonCodes() const
    {
        QStringList codes;
        for (const TMapProgram* button : window->mapButtons())
            if (!button->isHidden())
                codes << button->code();
        return codes;
    }
    int visibleLabels() const
    {
        int count = 0;
        for (const TLabelProgram* label : window->mapLabels())
            count += label->isHidden() ? 0 : 1;
        return count;
    }

    // The declaration order matters: shell is built from folder.path(), and window refers to
    // shell. Members are destroyed in reverse, so the window goes first, while the shell, the
    // folder and the libraries still exist.
    FakeLibraries libraries;
    qztest::ProgramFolder folder;
    FakeShell shell{folder.path()};
    std::unique_ptr<TfrmWorkFlow> window;
};

TEST_F(WorkFlowTest, GroupPictureShowsAtMost29ButtonsAndLabelsPlacedInTheDesignSpace)
{
    Keys keys;
    // Thirty keys without a gap, one more than can be shown, so the count of 29 below comes from
    // the limit and not from a missing key. The %02d gives the suffixes 01 to 30.
    for (int n = 1; n <= 30; ++n) {
        keys[QString::asprintf("MainMap-01-%02d", n)] = "BasicDataHolderI,100,50,120,40";
        keys[QString::asprintf("MainLabel-01-%02d", n)] = "BasicM,10,20,300,50";
    }
    TfrmWorkFlow& w = open(keys);
    // The rectangles checked further down depend on this size, so the test stops here if the
    // layout gave the picture another one.
    ASSERT_EQ(w.imgWorkFlow()->size(), QSize(1500, 1400));

    clickEntry(0);

    EXPECT_EQ(w.shownGroup(), 0);
    EXPECT_EQ(w.imgWorkFlow()->image().size(), kGroupFileSize);
    EXPECT_EQ(w.buttonCount(), 29);
    EXPECT_EQ(visibleButtonCodes().size(), 29);
    // Index 29 is the thirtieth button: the control exists, but its key is left unused and it
    // stays hidden.
    EXPECT_TRUE(w.mapButtons()[29]->isHidden());
    EXPECT_EQ(w.labelCount(), 29);
    EXPECT_EQ(visibleLabels(), 29);

    const TMapProgram* button = w.mapButtons()[0];
    // The key says 100,50,120,40. At this picture size each number is doubled and 2 is added: 100
    // becomes 202, 50 becomes 102, 120 becomes 242 and 40 becomes 82. The resize test uses a
    // picture half as large and expects the plain numbers plus 2.
    EXPECT_EQ(button->geometry(), QRect(202, 102, 242, 82));
    EXPECT_EQ(button->text(), "Caption of BasicDataHolderI");
    EXPECT_EQ(button->programIndex(), kHolderIndex);
    EXPECT_EQ(w.mapLabels()[0]->text(), "Caption of BasicM");

    w.mapButtons()[3]->click();
    ASSERT_EQ(shell.clickedButtons.size(), 1u);
    EXPECT_EQ(shell.clickedButtons[0], w.mapButtons()[3]);
}

// One set of picture keys for the first main group, with the buttons and the number of labels that
// must be on show after its node is clicked.
struct KeyCase {
    const char* name;
    Keys keys;
    QStringList buttonCodes; // shown, in slot order
    int labels;
    // GoogleTest finds this overload by argument-dependent lookup and prints the case name in
    // place of a dump of the object's bytes.
    friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class WorkFlowKeys : public WorkFlowTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(WorkFlowKeys, ALevelEndsAtItsFirstUnusableKey)
{
    TfrmWorkFlow& w = open(GetParam().keys);
    clickEntry(0);
    EXPECT_EQ(visibleButtonCodes(), GetParam().buttonCodes);
    EXPECT_EQ(w.buttonCount(), GetParam().buttonCodes.size());
    EXPECT_EQ(visibleLabels(), GetParam().labels);
    // The shown buttons have to fill the slots from 0 on without holes, which the list of visible
    // codes alone would not prove.
    for (int i = 0; i < w.buttonCount(); ++i)
        EXPECT_EQ(w.mapButtons()[size_t(i)]->code(), GetParam().buttonCodes[i]) << "slot " << i;
}

// None of these four codes is in the menu table, yet the cases expect all four labels: unlike a
// button, a label does not need a table entry.
const Keys kFourLabels = {{"MainLabel-01-01", "A,1,1,1,1"}, {"MainLabel-01-02", "B,1,1,1,1"},
                          {"MainLabel-01-03", "C,1,1,1,1"}, {"MainLabel-01-04", "D,1,1,1,1"}};

// Merges two key sets. The first is taken by value, so kFourLabels stays as it is for the next
// case; on a duplicate key the first set would win.
Keys with(Keys keys, const Keys& more)
{
    keys.insert(more.begin(), more.end());
    return keys;
}

// In the first case MainMap-01-03 is absent, so key 04 is not reached and two buttons remain,
// while the labels are counted on their own up to 4. In the second, an unknown code is skipped
// without ending the level, and the next button takes slot 0. In the third, label 02 has an x for
// a number and button 02 has three numbers instead of four; either ends its level although key 03
// is well formed.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorkFlowKeys,
    ::testing::Values(
        KeyCase{"GapStopsTheButtonsButNotTheLabels",
                with(kFourLabels, {{"MainMap-01-01", "BasicDataHolderI,1,1,1,1"},
                                   {"MainMap-01-02", "BasicDataDepartmentI,1,1,1,1"},
                                   {"MainMap-01-04", "BasicDataHolderI,1,1,1,1"}}),
                {"BasicDataHolderI", "BasicDataDepartmentI"}, 4},
        KeyCase{"CodeMissingFromTheTableReusesTheSlot",
                with(kFourLabels, {{"MainMap-01-01", "NoSuchProgramI,1,1,1,1"},
                                   {"MainMap-01-02", "BasicDataDepartmentI,1,1,1,1"}}),
                {"BasicDataDepartmentI"}, 4},
        KeyCase{"NonNumberEndsTheLevel",
                with({{"MainLabel-01-01", "A,1,1,1,1"}, {"MainLabel-01-02", "B,1,x,1,1"},
                      {"MainLabel-01-03", "C,1,1,1,1"}},
                     {{"MainMap-01-01", "BasicDataHolderI,1,1,1,1"}, {"MainMap-01-02", "BasicDataHolderI,1,1,1"},
                      {"MainMap-01-03", "BasicDataHolderI,1,1,1,1"}}),
                {"BasicDataHolderI"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorkFlowTest, ProgramNodeShowsItsGroupAndTheGroupNodeThenKeepsThePicture)
{
    // The sub group and the main group get different button codes, so the visible code tells which
    // of the two was loaded.
    TfrmWorkFlow& w = open({{"SubMap-01-01-01", "BasicDataHolderI,100,50,120,40"},
                            {"MainMap-01-01", "BasicDataDepartmentI,1,1,1,1"}});
    // A program has no picture of its own: clicking entry 2 shows entry 1, the sub group it
    // belongs to.
    clickEntry(kHolderIndex);
    EXPECT_EQ(w.shownGroup(), 1);
    EXPECT_EQ(visibleButtonCodes(), QStringList{"BasicDataHolderI"});

    // A reload of the same group would now find no picture and show nothing.
    ASSERT_TRUE(QFile::remove(folder.path() + "Image/GroupBasicData.jpg"));
    clickEntry(1);
    EXPECT_EQ(w.shownGroup(), 1);
    EXPECT_FALSE(w.imgWorkFlow()->image().isNull());
    EXPECT_EQ(visibleButtonCodes(), QStringList{"BasicDataHolderI"});

    // Another group does cause a load, so the picture was kept above because the group was the
    // same and not because clicks are ignored.
    clickEntry(0);
    EXPECT_EQ(w.shownGroup(), 0);
    EXPECT_EQ(visibleButtonCodes(), QStringList{"BasicDataDepartmentI"});
}

TEST_F(WorkFlowTest, MissingPictureShowsAnEmptyPanelAndTheIdlePictureReturnsOnDoubleClick)
{
    // Both groups have a usable button key. The empty button list after the second click is thus
    // due to the missing picture and not to missing keys.
    TfrmWorkFlow& w = open({{"MainMap-01-01", "BasicDataHolderI,1,1,1,1"},
                            {"SubMap-01-01-01", "BasicDataHolderI,1,1,1,1"}});
    clickEntry(0);
    ASSERT_EQ(w.buttonCount(), 1);

    ASSERT_TRUE(QFile::remove(folder.path() + "Image/GroupBasicData.jpg"));
    clickEntry(1);
    // The group counts as shown even though its picture could not be loaded, and the first group's
    // picture and button must not linger.
    EXPECT_EQ(w.shownGroup(), 1);
    EXPECT_TRUE(w.imgWorkFlow()->image().isNull());
    EXPECT_TRUE(visibleButtonCodes().isEmpty());

    // Emitting the signal instead of calling the handler also checks that the window connected the
    // two.
    emit w.imgWorkFlow()->doubleClicked();
    EXPECT_EQ(w.shownGroup(), -1);
    EXPECT_EQ(w.imgWorkFlow()->image().size(), kIdleFileSize);
    // Going back to the idle picture also moves every button to the origin, so no placement from
    // the last group is left over.
    for (const TMapProgram* button : w.mapButtons())
        EXPECT_EQ(button->pos(), QPoint(0, 0));
    EXPECT_TRUE(visibleButtonCodes().isEmpty());
}

TEST_F(WorkFlowTest, AGroupPictureOutsideTheImageFolderIsNotShown)
{
    // A real, decodable picture lies in the program folder, one level above Image. A null image
    // below therefore means the path was refused, not that the file was missing or broken.
    QImage outside(kGroupFileSize, QImage::Format_RGB32);
    outside.fill(Qt::red);
    folder.writeFile("Outside.jpg", qz::encodeJpeg(outside, 70));
    // One entry climbs out with a relative path and the other names the file absolutely. They
    // follow Main-02, which has table index 4, and so get indexes 5 and 6.
    TfrmWorkFlow& w = open({{"Main-03", "1,UpM,../Outside.jpg"},
                            {"Main-04", "1,AbsoluteM," + folder.path() + "Outside.jpg"}});
    for (int index : {5, 6}) {
        clickEntry(index);
        EXPECT_EQ(w.shownGroup(), index);
        EXPECT_TRUE(w.imgWorkFlow()->image().isNull()) << index;
    }
}

TEST_F(WorkFlowTest, ProgramNodeBeforeAnyGroupDoesNothing)
{
    TfrmWorkFlow& w = open({});
    // Inserting at the front moves every other entry up by one, so index 0 is now a program with
    // no group before it. The tree is built again to give it a node.
    shell.table.entries().insert(shell.table.entries().begin(), ProgramEntry{});
    ProgramEntry& orphan = shell.table.entries().front();
    orphan.kind = EntryKind::Library;
    orphan.code = orphan.caption = "OrphanI";
    shelltest::buildTree(w.tvProgram(), shell.table);
    // Puts the idle picture up first, so the expectations after the click show that nothing was
    // changed.
    w.imgWorkFlowDblClick();

    clickEntry(0);
    EXPECT_EQ(w.shownGroup(), -1);
    EXPECT_EQ(w.imgWorkFlow()->image().size(), kIdleFileSize);
}

// One double-click: the table entry hit, the answer the fake shell gives to a run, and the run
// captions and sounds expected from it.
struct DoubleClickCase {
    const char* name;
    int entry;
    bool runSucceeds;
    QStringList runCaptions;
    QStringList sounds;
    friend void PrintTo(const DoubleClickCase& c, std::ostream* os) { *os << c.name; }
};

class WorkFlowDoubleClick : public WorkFlowTest, public ::testing::WithParamInterface<DoubleClickCase> {};

TEST_P(WorkFlowDoubleClick, RunsOnlyProgramNodes)
{
    TfrmWorkFlow& w = open({});
    shell.runSucceeds = GetParam().runSucceeds;
    w.tvProgram()->setCurrentItem(nodeOf(GetParam().entry));
    // The signal is emitted without a preceding tvProgramClick, so the run does not depend on a
    // group picture being on show.
    emit w.tvProgram()->itemDoubleClicked(w.tvProgram()->currentItem(), 0);
    EXPECT_EQ(shell.runCaptions, GetParam().runCaptions);
    EXPECT_EQ(FakeLibraries::sounds(), GetParam().sounds);
}

// The group cases set runSucceeds to false on purpose: if a group were run after all, both a
// caption and the question sound would turn up. The last two cases differ in the shell's answer
// alone, which ties the sound to the failed run.
INSTANTIATE_TEST_SUITE_P(
    Levels, WorkFlowDoubleClick,
    ::testing::Values(DoubleClickCase{"MainGroup", 0, false, {}, {}},
                      DoubleClickCase{"SubGroup", 1, false, {}, {}},
                      DoubleClickCase{"ProgramRuns", kHolderIndex, true, {"BasicDataHolderI"}, {}},
                      DoubleClickCase{"ProgramFails", kHolderIndex, false, {"BasicDataHolderI"},
                                      {"PlaySoundQuestion"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorkFlowTest, ViewComboStoresTheModeAndRebuildsTheTree)
{
    TfrmWorkFlow& w = open({});
    w.cmbView()->addItems({"Full", "Easy"});
    for (const int mode : {1, 0}) {
        // setCurrentIndex does not emit activated, which Qt reserves for a choice by the user, so
        // the test emits it itself.
        w.cmbView()->setCurrentIndex(mode);
        emit w.cmbView()->activated(mode);
        EXPECT_EQ(shell.mode, mode);
        // The key is read back in exactly this spelling; the window's writer and its readers have
        // to agree on it.
        EXPECT_EQ(qz::IniFile::read(folder.path() + "QZMain.ini", "System", "PorgramViewMode"),
                  QString::number(mode));
    }
    EXPECT_EQ(shell.treeBuilds, 2);
    // The whole list is compared, so for each choice the sound comes before the language call and
    // no other library call may slip in.
    EXPECT_EQ(g_libraryCalls, QStringList({"PlaySoundOk", "SelectFormLanguage(frmWorkFlow,QZMainKTR)",
                                           "PlaySoundOk", "SelectFormLanguage(frmWorkFlow,QZMainKTR)"}));
}

TEST_F(WorkFlowTest, ResizePlacesTheControlsAgainAndStartsTheStateTimer)
{
    TfrmWorkFlow& w = open({{"MainMap-01-01", "BasicDataHolderI,100,50,120,40"},
                            {"MainLabel-01-01", "BasicM,100,50,120,40"}});
    clickEntry(0);
    // Opening and sizing the window may already have started the timer. Once it is stopped here,
    // only the second resize can account for it being active below.
    w.tmrState()->stop();

    w.resize(windowSizeFor(QSize(750, 700)));
    EXPECT_EQ(w.mapButtons()[0]->geometry(), QRect(102, 52, 122, 42));
    EXPECT_EQ(w.mapLabels()[0]->geometry(), QRect(102, 52, 122, 42));
    // Placing the controls again must not bring an unused slot into view.
    EXPECT_TRUE(w.mapButtons()[1]->isHidden());
    EXPECT_TRUE(w.tmrState()->isActive());
}

TEST_F(WorkFlowTest, TheProgramPanelWidensForItsLongestCaptionOnceTheWindowHasItsSize)
{
    // The main program fills the tree while the window is still small, then gives it its size.
    TfrmWorkFlow& w = open({});
    const QString caption = QStringLiteral("Import Departments, Holders and Cards (GAVREL)");
    QTreeWidgetItem* group = w.tvProgram()->topLevelItem(0);
    ASSERT_NE(group, nullptr);
    // The item is owned by its parent node, so the tree deletes it.
    new QTreeWidgetItem(group, {caption});
    group->setExpanded(true);
    // At 400 pixels the list is fitted while there is little room. fitProgramList is not called
    // again after the next resize, so the window has to do the widening by itself.
    w.resize(400, 500);
    w.fitProgramList();

    w.resize(1000, 650);
    const auto* panel = w.findChild<QWidget*>(QStringLiteral("pnProgram"));
    ASSERT_NE(panel, nullptr);
    // The caption sits on the second tree level, hence its text width plus two indentations. The
    // upper bound of 500 is half of the window's 1000.
    EXPECT_GE(panel->width(), QFontMetrics(w.tvProgram()->font()).horizontalAdvance(caption)
                                  + 2 * w.tvProgram()->indentation());
    EXPECT_LE(panel->width(), 500);
}

TEST_F(WorkFlowTest, StateTimerPlaysOneSoundPerChangeOfTheWindowState)
{
    open({});
    QMdiArea area;
    area.resize(1000, 800);
    area.show();
    // The window state belongs to the MDI frame around the window, so the steps below change the
    // frame and not the window itself.
    QMdiSubWindow* frame = area.addSubWindow(window.get());
    frame->showNormal();
    window->tmrStateTimer();
    EXPECT_TRUE(FakeLibraries::sounds().isEmpty()) << "the window starts in the normal state";

    // The sounds accumulate over the steps, so each list repeats the earlier ones. The first step
    // runs the timer twice and still expects one sound: a run that finds the state unchanged is
    // silent.
    const struct {
        void (QWidget::*change)();
        int timerRuns;
        QStringList sounds;
    } steps[] = {
        {&QWidget::showMaximized, 2, {"PlaySoundMaximize"}},
        {&QWidget::showMinimized, 1, {"PlaySoundMaximize", "PlaySoundMinimize"}},
        {&QWidget::showNormal, 1, {"PlaySoundMaximize", "PlaySoundMinimize", "PlaySoundOpen"}},
    };
    for (const auto& step : steps) {
        (frame->*step.change)();
        // The change of state itself must have started the timer; the test then calls its handler
        // directly instead of waiting.
        EXPECT_TRUE(window->tmrState()->isActive());
        for (int i = 0; i < step.timerRuns; ++i)
            window->tmrStateTimer();
        EXPECT_EQ(FakeLibraries::sounds(), step.sounds);
    }
    // addSubWindow made the frame the window's parent. Without this the area, destroyed at the end
    // of the body, would delete a window that the fixture's unique_ptr still owns.
    area.removeSubWindow(window.get());
}

TEST_F(WorkFlowTest, PictureFontsAreBoldInTheLanguageFontWithTheFirstLabelLarger)
{
    TfrmWorkFlow& w = open({});
    // No group has been clicked, so the fonts have to reach every button, hidden ones included.
    w.ApplyPictureFonts();
    for (const TMapProgram* button : w.mapButtons()) {
        EXPECT_TRUE(button->font().bold());
        EXPECT_EQ(button->font().family(), "DejaVu Serif");
        EXPECT_EQ(button->font().pointSize(), 11);
    }
    const TLabelProgram* first = w.mapLabels()[0];
    EXPECT_EQ(first->font().pointSize(), 15);
    EXPECT_EQ(first->palette().color(QPalette::WindowText), QColor(Qt::white));
    const TLabelProgram* other = w.mapLabels()[29];
    EXPECT_TRUE(other->font().bold());
    EXPECT_EQ(other->font().pointSize(), 11);
    EXPECT_EQ(other->palette().color(QPalette::WindowText), w.palette().color(QPalette::Active, QPalette::Highlight));
}

// The shipped pictures decode, and the idle picture is the one of the language in use.
TEST(WorkFlowWithLibraries, ShowsTheShippedIdlePictureOfTheLanguage)
{
    qztest::ProgramFolder folder;
    for (const char* name :
         {"Background.jpg", "GroupBasic.jpg", "GroupAttendance.jpg", "GroupSystem.jpg", "GroupAccessImport.jpg"})
        EXPECT_FALSE(qz::loadJpegFile(qztest::appDir() + "Image/" + name).isNull()) << name;

    // Declared before the shell and the window, so the libraries outlive both.
    shelltest::RealLibraries libraries(folder);
    ASSERT_TRUE(libraries.loaded());
    FakeShell shell(folder.path());
    TfrmWorkFlow window(shell);
    window.imgWorkFlowDblClick();
    EXPECT_EQ(window.imgWorkFlow()->image(), qz::loadJpegFile(folder.path() + "Image/AboutKTREnglish.jpg"));
    // A picture that fails to load gives a null image, and two null images compare equal; this
    // line rules that out for the comparison above.
    EXPECT_FALSE(window.imgWorkFlow()->image().isNull());
}

} // namespace
