// The routes the shipped help pages send a reader along, against what the main program shows. Every
// program, group, menu, window and button that a page names in bold or italics, and every section
// heading, is found where the page says:
// - a heading names a program, a group, a menu item or a window;
// - a section headed by programs (or a list item led by them) describes their windows and the
//   windows their buttons open: what it names is shown there, in the program list or the menus,
//   or in the windows of another program the same paragraph names;
// - a button of the start box or the quick-flow box runs a program that the paragraph names.
// What a page emphasises that is no route is listed with the page.
#include "HelpPages.h"
#include "ProgramTable.h"
#include "TfrmQZMainKTR.h"
#include "WholeProgram.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

namespace {

using qztest::emphasisedPhrases;
using qztest::shownTexts;
using qztest::showsName;

// What a page emphasises or heads a section with that is no route: leads that name an action or
// a part of a window, examples, names of attend types, and references to the README and to the
// page's own sections.
const std::map<QString, QStringList> kNoRoutes = {
    {"MainKTR",
     {"Kelmar Time Attendance: Help Topics", "Simulated controllers", "Starting the system", "The first start",
      "Later starts", "The main window", "Menu bar", "Work-flow window", "Status bar", "The work-flow window",
      "Click a group", "Double-click a program", "Double-click the picture", "The System menu",
      "Ending the system", "Favorites and Last Run", "The Window menu", "Automatic import of door events",
      "Settings in QZMain.ini"}},
    {"Basic", {"Engineer", "Clerk", "Full time", "Contractor"}},
    {"BasicCommon", {"Add a holiday", "Change a holiday", "Delete a holiday"}},
    {"BasicData", {"Working in a record window"}},
    {"TimeAttendanceAnalysisData", {"Double-click a day", "Simulated controllers"}},
    {"TimeAttendanceLeaveData",
     {"Copy and Patch", "Patch Holiday", "Annual Holiday", "Forgotten Punch", "Business Trip", "Day Off"}},
    {"TimeAttendanceShiftArrange", {"Set a day", "Clear a day", "Day off as leave"}},
    {"TimeAttendanceWorkingTime", {"arranged", "worked"}},
};

QAbstractButton* buttonShowing(QWidget* window, const QString& text)
{
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (button->isVisible() && QString(button->text()).remove(u'&').trimmed() == text)
            return button;
    return nullptr;
}

void clickButton(QWidget* window, const QString& text)
{
    QAbstractButton* button = buttonShowing(window, text);
    ASSERT_NE(button, nullptr) << text.toStdString();
    // Near the left edge: a check box takes a click on its box or its caption only.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(std::min(8, button->width() / 2), button->height() / 2));
}

// What opens, from a program's window, the windows its help section describes with it.
using Opener = std::function<void(QWidget* window)>;

Opener clicking(const QString& button)
{
    return [button](QWidget* window) { clickButton(window, button); };
}

// A new leave of a type that writes a punch opens the choice of its device and door.
void chooseBusinessTrip(QWidget* leaveInput)
{
    clickButton(leaveInput, "Add");
    auto* types = leaveInput->findChild<QComboBox*>("cmbType");
    ASSERT_NE(types, nullptr);
    types->setFocus();
    QTest::keyClicks(types, "WP");
    ASSERT_TRUE(types->currentText().startsWith("WP :")) << types->currentText().toStdString();
}

// A double-click on an analysed day of the result view opens the day view.
void openDayView(QWidget* view)
{
    view->findChild<QDateEdit*>("picSelectDate")->setDate({2024, 3, 5});
    auto* grid = view->findChild<QTableView*>("dgAttend");
    auto* model = qobject_cast<QSqlQueryModel*>(grid->model());
    ASSERT_NE(model, nullptr);
    ASSERT_GE(model->rowCount(), 1);
    const QRect cell = grid->visualRect(model->index(0, model->record().indexOf("Day5")));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

const std::map<QString, std::vector<Opener>> kOpeners = {
    {"Shift Types", {clicking("Advance")}},
    {"Attendance Rules", {clicking("Rule Copy"), clicking("Special Edit"), clicking("PatchZero"), clicking("Sender")}},
    {"Attendance Statistics", {clicking("TypeSetup")}},
    {"Attendance Results", {openDayView}},
    {"Leave Input", {clicking("Leave Copy"), clicking("Patch Leave"), chooseBusinessTrip}},
    {"Overtime Input", {clicking("OverTime Copy"), clicking("Patch OverTime")}},
};

// What the windows of the main program show, by the program that opened them and by their titles.
class ShownRoutes {
public:
    explicit ShownRoutes(qzmain::TfrmQZMainKTR& main) : m_main(main)
    {
        m_watch.setInterval(10);
        QObject::connect(&m_watch, &QTimer::timeout, [this] { takeModal(); });
    }

    // Takes what the windows that open while action runs show, for the program of that caption;
    // a modal window is taken as it comes up, then driven by its driver or closed with Escape.
    void take(const QString& program, const std::function<void()>& action)
    {
        m_program = program;
        const QList<QMdiSubWindow*> before = m_main.mdiArea()->subWindowList();
        m_watch.start();
        action();
        QCoreApplication::processEvents();
        m_watch.stop();
        for (QMdiSubWindow* sub : m_main.mdiArea()->subWindowList())
            if (!before.contains(sub) && sub->widget() && sub->isVisible())
                add(sub->widget());
    }

    void add(QWidget* window)
    {
        const QStringList texts = shownTexts(window);
        m_byProgram[m_program] += texts;
        byTitle[texts.value(0)] += texts;
        all += texts;
    }

    QStringList windowsOf(const QStringList& programs) const
    {
        QStringList texts;
        for (const QString& program : programs)
            if (const auto found = m_byProgram.find(program); found != m_byProgram.end())
                texts += found->second;
        return texts;
    }

    // Drives the modal window of that object name once it is up and taken.
    std::map<QString, std::function<void(QDialog*)>> drivers;
    std::map<QString, QStringList> byTitle;
    QStringList all;

private:
    void takeModal()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || m_taken.contains(dialog))
            return;
        m_taken << dialog;
        add(dialog);
        const auto driver = drivers.find(dialog->objectName());
        if (driver == drivers.end()) {
            dialog->reject();
            return;
        }
        // The windows the driver opens are taken by a watch of their own: this one waits until
        // the driver returns.
        QTimer nested;
        nested.setInterval(10);
        QObject::connect(&nested, &QTimer::timeout, [this] { takeModal(); });
        nested.start();
        driver->second(dialog);
    }

    qzmain::TfrmQZMainKTR& m_main;
    QTimer m_watch;
    QString m_program;
    std::map<QString, QStringList> m_byProgram;
    QList<QPointer<QDialog>> m_taken;
};

void closeProgramWindows(qzmain::TfrmQZMainKTR& main)
{
    for (QMdiSubWindow* sub : main.mdiArea()->subWindowList())
        if (sub->widget() && sub->widget()->objectName() != QLatin1String("frmWorkFlow"))
            sub->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The program window shown last in the main window, else nullptr.
QWidget* programWindow(qzmain::TfrmQZMainKTR& main)
{
    QWidget* window = nullptr;
    for (QMdiSubWindow* sub : main.mdiArea()->subWindowList())
        if (sub->widget() && sub->isVisible() && sub->widget()->objectName() != QLatin1String("frmWorkFlow"))
            window = sub->widget();
    return window;
}

// The caption of the program that the button of a launch pad (opened by its System menu item)
// runs, as the Last Run menu names it afterwards; empty when the pad has no such button.
QString programOfPadButton(qzmain::TfrmQZMainKTR& main, const char* menuItem, const QString& button)
{
    closeProgramWindows(main);
    main.findChild<QAction*>(QLatin1String(menuItem))->trigger();
    QCoreApplication::processEvents();
    QWidget* pad = programWindow(main);
    QAbstractButton* run = pad ? buttonShowing(pad, button) : nullptr;
    if (!run)
        return {};
    QTest::mouseClick(run, Qt::LeftButton);
    QCoreApplication::processEvents();
    const QList<QAction*> lastRun = main.findChild<QMenu*>(QStringLiteral("mnuLastRun"))->actions();
    closeProgramWindows(main);
    return lastRun.isEmpty() ? QString() : lastRun.first()->text();
}

// The programs of the menu, each with the group it is listed under.
class ProgramList {
public:
    explicit ProgramList(const qzmain::ProgramTable& table)
    {
        QString group;
        for (const qzmain::ProgramEntry& entry : table.entries()) {
            if (entry.isGroup())
                group = entry.caption;
            else
                m_groups[entry.caption] = group;
        }
    }

    const std::map<QString, QString>& groups() const { return m_groups; }

    // The programs a name names: a program's caption, on a page of a product's group also without
    // the product ("Import Door Events" for "Import Door Events (PELVA)"), or programs joined by
    // "and" ("Leave Input and Overtime Input"). Empty when it names none.
    QStringList named(const QString& name, const QString& pageGroup) const
    {
        if (const QString program = one(name, pageGroup); !program.isEmpty())
            return {program};
        QStringList programs;
        for (const QString& part : name.split(QStringLiteral(" and "))) {
            const QString program = one(part.trimmed(), pageGroup);
            if (program.isEmpty())
                return {};
            programs << program;
        }
        return programs;
    }

private:
    QString one(const QString& name, const QString& pageGroup) const
    {
        if (m_groups.count(name))
            return name;
        for (const auto& [caption, group] : m_groups)
            if (group == pageGroup && caption.startsWith(name + QStringLiteral(" (")))
                return caption;
        return {};
    }

    std::map<QString, QString> m_groups;
};

class HelpRoutesTest : public qztest::WholeProgramTest {
protected:
    void SetUp() override
    {
        WholeProgramTest::SetUp();
        // Two holders whose punches fit another shift than the arranged one (the analysis then
        // proposes the change), a card, rules, a leave and an overtime of today.
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        seed(qztest::readTextFile(QStringLiteral(QZ_TEST_SOURCE_DIR "/tests/attendance/golden/auto_change_shift/input.sql"))
             + "\nINSERT INTO CardData (CardNo, HolderNo) VALUES (1001, 'H1');"
               "\nINSERT INTO AttendRule (HolderNo) VALUES ('H1'), ('H2');"
               "\nINSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, FromTime, ToTime, TotalTime) VALUES "
               "('H1', '" + today + "', 'SL', '08:00', '12:00', 240);"
               "\nINSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, TotalTime) "
               "VALUES ('H1', '" + today + "', 'AJ', '18:00', '19:00', 60);");
    }
};

TEST_F(HelpRoutesTest, EveryRouteOfEveryPageIsFoundWhereThePageSays)
{
    const std::unique_ptr<qzmain::TfrmQZMainKTR> started = startMain();
    ASSERT_TRUE(started->isStarted());
    qzmain::TfrmQZMainKTR& main = *started;

    const ProgramList programs(main.programTable());
    ShownRoutes shown(main);
    QWidget* workFlow = qztest::shownChild(main, "frmWorkFlow");
    ASSERT_NE(workFlow, nullptr);
    QStringList listAndMenus = shownTexts(workFlow) + shownTexts(main.menuBar()) + shownTexts(main.statusBar());
    for (QMenu* menu : main.findChildren<QMenu*>())
        listAndMenus += shownTexts(menu);
    shown.all += listAndMenus;

    // The settings of the automatic import, from the status bar.
    shown.take("Auto Import", [&] { clickButton(main.statusBar(), "Auto Import"); });

    // The analysis with its door choice, then a run whose proposed shift changes are reviewed;
    // the result view opens after it.
    shown.drivers["dlgDoorSet"] = [](QDialog* doors) { clickButton(doors, "Exit"); };
    shown.drivers["frmProcess"] = [](QDialog*) {}; // a run's progress closes by itself
    shown.drivers["frmTimeAttendanceAnalyze"] = [](QDialog* analysis) {
        clickButton(analysis, "Door Set");
        analysis->findChild<QDateEdit*>("picFrom")->setDate({2024, 3, 5});
        analysis->findChild<QDateEdit*>("picTo")->setDate({2024, 3, 5});
        clickButton(analysis, "Manual Change Shift");
        analysis->findChild<QAbstractButton*>("btnAnalysis")->click();
    };
    for (const auto& [caption, group] : programs.groups()) {
        const int index = main.programTable().findByCaption(caption);
        shown.take(caption, [&] { main.RunProgram(index); });
        const auto openers = kOpeners.find(caption);
        for (const Opener& open : openers == kOpeners.end() ? std::vector<Opener>() : openers->second) {
            // The program's window afresh, then what opens the window it describes.
            closeProgramWindows(main);
            main.RunProgram(index);
            QWidget* window = programWindow(main);
            ASSERT_NE(window, nullptr) << caption.toStdString();
            shown.take(caption, [&] { open(window); });
        }
        closeProgramWindows(main);
    }

    static const QRegularExpression padButtons(
        QStringLiteral("((?:\\*[^*]+\\*(?:,| and| or)? )+)in the (start box|quick-flow box)"));
    static const QRegularExpression italics(QStringLiteral("\\*([^*]+)\\*"));
    for (const QString& page : qztest::helpPageNames()) {
        if (page == "SetupKTR")
            continue; // the setup tool's guide, checked with the setup tool
        const auto noRoute = kNoRoutes.find(page);
        const QStringList noRoutes = noRoute == kNoRoutes.end() ? QStringList() : noRoute->second;
        const QList<qztest::HelpSection> sections = qztest::helpSections(page);
        const QString pageGroup = sections.value(0).heading;
        for (const qztest::HelpSection& section : sections) {
            SCOPED_TRACE((page + ": " + section.heading).toStdString());
            const QStringList headed = programs.named(section.heading, pageGroup);
            const bool window = shown.byTitle.count(section.heading) > 0;
            EXPECT_TRUE(!headed.isEmpty() || window || showsName(listAndMenus, section.heading)
                        || noRoutes.contains(section.heading))
                << "the heading names no program, group, menu or window";
            // What the section's names are looked for in.
            const QStringList sectionShows = !headed.isEmpty() ? listAndMenus + shown.windowsOf(headed)
                                             : window          ? listAndMenus + shown.byTitle[section.heading]
                                                               : shown.all;
            for (const QString& block : qztest::textBlocks(section.text)) {
                const QStringList phrases = emphasisedPhrases(block);
                QStringList blockShows = sectionShows;
                // A list item led by programs ("- **Day Report** and **Month Report:** ...").
                if (const qsizetype leadEnd = block.indexOf(":**"); block.startsWith("- **") && leadEnd > 0) {
                    QStringList led;
                    for (const QString& phrase : emphasisedPhrases(block.left(leadEnd + 3)))
                        led += programs.named(phrase, pageGroup);
                    if (!led.isEmpty())
                        blockShows = listAndMenus + shown.windowsOf(led);
                }
                QStringList padNamed;
                for (auto match = padButtons.globalMatch(block); match.hasNext();) {
                    const QRegularExpressionMatch m = match.next();
                    const char* pad = m.captured(2) == "start box" ? "mnuStartBox" : "mnuQuickBox";
                    for (auto name = italics.globalMatch(m.captured(1)); name.hasNext();) {
                        const QString button = name.next().captured(1).simplified();
                        padNamed << button;
                        const QString ran = programOfPadButton(main, pad, button);
                        EXPECT_FALSE(ran.isEmpty()) << "the " << m.captured(2).toStdString() << " has no button \""
                                                    << button.toStdString() << "\"";
                        EXPECT_TRUE(phrases.contains(ran) || phrases.contains(ran.section(QStringLiteral(" ("), 0, 0)))
                            << "\"" << button.toStdString() << "\" in the " << m.captured(2).toStdString() << " runs \""
                            << ran.toStdString() << "\", which the text does not name there";
                    }
                }
                for (const QString& phrase : phrases)
                    blockShows += shown.windowsOf(programs.named(phrase, pageGroup));
                for (const QString& phrase : phrases) {
                    if (noRoutes.contains(phrase) || padNamed.contains(phrase)
                        || !programs.named(phrase, pageGroup).isEmpty())
                        continue;
                    // A path through the menus, "System > Exit", is shown step by step.
                    for (const QString& step : phrase.split(QStringLiteral(" > ")))
                        EXPECT_TRUE(showsName(blockShows, step)) << "\"" << step.toStdString() << "\" is not shown there";
                }
            }
        }
    }
    qztest::closeProgramsAndExit(main, script);
}

} // namespace
