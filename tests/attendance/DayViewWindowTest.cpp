// The day view opened from the result view, driven by its controls: what it shows of an
// analysed day, the shift change, leave and overtime confirmation by the clicked row with the
// patch and annual holiday debits and the leave punches, the mail notice's link, and the day's
// own changes and the quick punch entry, whose queued days re-analyse to what a full analysis
// gives, and the corrected day seen again in the result view after its Update.
#include "AttendanceWindowFixture.h"

#include "EngineDatabase.h"
#include "HelpPages.h"

#include "engine/AttendanceAnalyzer.h"
#include "qz/Binders.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QJsonArray>
#include <QJsonObject>
#include <QDesktopServices>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <QWheelEvent>
#include <QWindow>

#include <functional>

using namespace attendancetest;
using qztest::clickRow;
using qztest::gridColumnAt;
using qztest::text;
using qz::attendance::AnalysisRequest;
using qz::attendance::AttendanceAnalyzer;

// Takes the links handed to the desktop for "mailto" instead of a mail program.
class MailRecorder : public QObject {
    Q_OBJECT
public:
    // Links in the order they arrive. The fixture, and this list with it, is made anew for each
    // test, so a count of 1 means the one click of that test.
    QList<QUrl> urls;
public slots:
    // Qt calls this slot by the name that SetUp passes as a string. A rename here must be repeated
    // there, because the compiler does not check the two against each other.
    void open(const QUrl& url) { urls << url; }
};

namespace {

// The date is also written out below, as the column Day5, as year 2024 and month 3, and as
// '2024-03-05' in the inserted records. Moving it means changing all of those with it.
const QDate kDay(2024, 3, 5);

QString golden(const char* name)
{
    return QStringLiteral(QZ_TEST_SOURCE_DIR) + "/tests/attendance/golden/" + name + "/input.sql";
}

// Each test starts from the golden day already analysed, with no window open. The helpers then
// work through the real windows: openDay reaches the day view through the result view,
// openQuickPunch goes one window further, and pressUpdate runs the queue that the changes filled.
class DayViewTest : public AttendanceWindowTest {
protected:
    // Only H1 and H2 get a card here. Tests that enter punches for H5 add card 1005 themselves,
    // and H3 stays without one as the case of a holder who cannot get a new punch. The analysis
    // runs last, so that the result view has a row for each holder.
    void SetUp() override
    {
        AttendanceWindowTest::SetUp();
        runScriptFile(golden("day_statuses"));
        exec("INSERT INTO CardData (CardNo, HolderNo) VALUES (1001, 'H1'), (1002, 'H2')");
        analyse();
        // The handler is registered for the whole process and points at a member of this fixture,
        // so TearDown has to take it back before the fixture is destroyed.
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &mail, "open");
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
        // A test that stopped at a failed assertion leaves its windows open. They are closed here
        // by their name prefix, so that they do not reach into the next test.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widget->objectName().startsWith(QLatin1String("frm")))
                widget->close();
        // No event loop runs between the steps of a test, so deletions posted with deleteLater are
        // delivered by hand. Here that has to happen before the base class takes down what the
        // windows may still use.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AttendanceWindowTest::TearDown();
    }

    // A full analysis of the one day, not of the queue. The ASSERT leaves only this helper when it
    // fails; the calling test goes on.
    void analyse()
    {
        AnalysisRequest request;
        request.from = request.to = kDay;
        ASSERT_TRUE(AttendanceAnalyzer(db).analyse(request).ok);
    }

    // The holder's day view (in day) and the quick punch window its button opens, answered Yes.
    QWidget* openQuickPunch(const QString& holder, QWidget*& day)
    {
        // The day view is handed back through the reference, since the caller needs it afterwards
        // to read its grids and to close it after the quick window.
        day = openDay(holder);
        EXPECT_NE(day, nullptr);
        if (!day)
            return nullptr;
        // The answer has to be waiting before the click, because the question is asked and
        // answered while the click is being handled.
        script->answer("Yes");
        click(day, "btnIO");
        return window("frmTimeAttendanceEasyIO");
    }

    // The result view on the day's month, the day cell of a holder double-clicked.
    QWidget* openDay(const QString& holder, const QDate& day = kDay)
    {
        // An open result view is used again, so a second call in the same test keeps its month and
        // its loaded rows. The month is set from kDay and not from the argument, so a day passed
        // in must lie in March 2024; it only picks the column.
        if (!window("frmTimeAttendanceView")) {
            EXPECT_EQ(run("ShowTimeAttendanceViewR"), 1);
            QWidget* view = window("frmTimeAttendanceView");
            if (!view)
                return nullptr;
            setDate(view, "picSelectDate", kDay);
        }
        QWidget* view = window("frmTimeAttendanceView");
        auto* grid = view->findChild<QTableView*>("dgAttend");
        auto* model = qobject_cast<QSqlQueryModel*>(grid->model());
        // The column is looked up by its field name, Day5 for the 5th, so the fields before the
        // days may change without breaking the click.
        const int column = model->record().indexOf(QStringLiteral("Day%1").arg(day.day()));
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->record(row).value("HolderNo").toString().trimmed() == holder) {
                const QModelIndex index = model->index(row, column);
                // visualRect gives a point outside the viewport for a row that is scrolled away,
                // and a click there would miss the cell.
                grid->scrollTo(index);
                const QPoint at = grid->visualRect(index).center();
                // An item view takes a double-click only on the cell it saw pressed before, so a
                // plain click at the same point goes first, as from a real mouse.
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
                return window("frmTimeAttendanceDayShow");
            }
        // A missing holder is reported here with its number; callers then stop at their own check
        // for a null window.
        ADD_FAILURE() << "no result row of " << holder.toStdString();
        return nullptr;
    }

    // The result view's Update, and Analysis in the window it opens: the queue is re-analysed.
    void pressUpdate()
    {
        // Update opens a second window whose Analysis button does the work, and both clicks may
        // end with windows waiting to be deleted. A view pointer taken before this call should not
        // be used after it: look the window up again, as the test that reads the grid afterwards
        // does.
        QWidget* view = window("frmTimeAttendanceView");
        ASSERT_NE(view, nullptr);
        click(view, "btnUpdateModify");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QWidget* update = window("frmTimeAttendanceAnalyzeUpdate");
        ASSERT_NE(update, nullptr);
        click(update, "btnAnalysis");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The whole stored string of the 5th, whatever day a view shows. Its first two characters are
    // the code of the day and two more follow for each section status, so tests compare left(2)
    // for the day and mid(2) for the sections.
    QString dayCode(const QString& holder)
    {
        return value(QStringLiteral("SELECT Day5 FROM AttendResult WHERE HolderNo = '%1' AND YearNo = 2024 AND MonthNo = 3")
                         .arg(holder));
    }

    MailRecorder mail;
};

// Closes a window by its title bar's close box: the close event the window manager sends goes to
// the window's own native window, not to the widget.
void closeByTitleBar(QWidget* form)
{
    ASSERT_NE(form, nullptr);
    // The native window exists only once the widget has been shown. Without this check a quick
    // window that never opened would crash the test instead of failing it.
    QWindow* native = form->windowHandle();
    ASSERT_NE(native, nullptr) << "the window is not shown";
    QCloseEvent close;
    QCoreApplication::sendEvent(native, &close);
    // A form that refuses to close ignores the event, which leaves it not accepted.
    EXPECT_TRUE(close.isAccepted());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A label that is not found gives a text no form shows, so the comparison fails with a readable
// message where a null pointer would crash.
QString label(QWidget* form, const char* name)
{
    auto* l = form->findChild<QLabel*>(QLatin1String(name));
    return l ? l->text() : QStringLiteral("<missing>");
}

} // namespace

TEST_F(DayViewTest, TheDayShowsItsShiftStatusesPunchesAndCode)
{
    // Door events after the analysis: an invalid card shown by its number, a disabled card by its
    // name, as the punch data view names it.
    exec("INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus, ManualCard) "
         "VALUES ('H2', '2024-03-05', '09:10:00', 1, 1, 22, 0), ('H2', '2024-03-05', '09:20:00', 1, 1, 21, 0)");
    // The two door events came in after the analysis, so the day's result still rests on the 08:30
    // punch, half an hour after the start of shift D1, while the punch list is read from the table
    // and shows all three.
    QWidget* day = openDay("H2");
    ASSERT_NE(day, nullptr);
    // The holders of the golden data are named after their case, so this "Late" is the name of H2,
    // while the two labels below show the status the analysis found.
    EXPECT_EQ(label(day, "labHolderName"), "Late");
    EXPECT_EQ(label(day, "labResultName"), "Late");
    EXPECT_EQ(label(day, "pnlResult1"), "Late");
    EXPECT_EQ(label(day, "pnlResult3"), "");
    EXPECT_EQ(day->findChild<QComboBox*>("cmbShift")->currentText(), "D1");
    EXPECT_EQ(label(day, "labShiftName"), "Morning");
    EXPECT_EQ(label(day, "labStartTime1"), "08:00");
    EXPECT_EQ(label(day, "labEndTime1"), "12:00");
    // D1 has one section only. The times of a section that is not there leave just the colon
    // between hour and minute.
    EXPECT_EQ(label(day, "labStartTime2"), ":");
    EXPECT_EQ(gridColumn(day, "dgIOData", "IOTime"), QStringList({"08:30:00", "09:10:00", "09:20:00"}));
    auto* punches = day->findChild<QTableView*>("dgIOData");
    // The model holds the bare status number and the delegate of the fourth column turns it into
    // words, so the test asks the delegate for the text a user sees.
    auto* status = qobject_cast<QStyledItemDelegate*>(punches->itemDelegateForColumn(3));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->displayText(punches->model()->index(0, 3).data(), QLocale()), "Start Work");
    EXPECT_EQ(status->displayText(punches->model()->index(1, 3).data(), QLocale()), "22");
    EXPECT_EQ(status->displayText(punches->model()->index(2, 3).data(), QLocale()), "Disabled Card");
    EXPECT_FALSE(day->findChild<QLabel*>("pnlDateShow")->isVisible());
    EXPECT_TRUE(day->windowTitle().contains(kDay.toString(Qt::ISODate))) << day->windowTitle().toStdString();

    // Another double-click while the day is open only brings it to the front: the window keeps
    // the holder-day it was opened for.
    EXPECT_EQ(openDay("H5"), day);
    EXPECT_EQ(label(day, "labHolderName"), "Late");
    closeWindow(day);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM ReAnalyseData"), QStringList{"0"}) << "nothing was changed";

    // A holder whose only punch is on a door that does not count shows the date instead.
    day = openDay("H5");
    ASSERT_NE(day, nullptr);
    // The list is empty although H5 has a punch at 10:00 in the table, and the date panel takes
    // its place.
    EXPECT_TRUE(gridColumn(day, "dgIOData", "IOTime").isEmpty());
    EXPECT_TRUE(day->findChild<QLabel*>("pnlDateShow")->isVisible());
    closeWindow(day);
}

TEST_F(DayViewTest, AShiftChangeMarksTheDayWritesTheArrangementAndQueuesTheDayAndTheNextOnClose)
{
    QWidget* day = openDay("H1");
    ASSERT_NE(day, nullptr);
    const QString before = dayCode("H1");
    // The No comes first, on an untouched day, so that the box staying disabled and the code
    // staying the same can be put down to the answer.
    script->answer("No");
    click(day, "btnShift");
    EXPECT_FALSE(day->findChild<QComboBox*>("cmbShift")->isEnabled());
    EXPECT_EQ(dayCode("H1"), before) << "No changes nothing";

    script->answer("Yes");
    click(day, "btnShift");
    // The first message belongs to opening the day view; each of the two clicks on the button then
    // asked its own question.
    EXPECT_EQ(shownMessages(), QStringList({"AfterEditMustAnalyze", "ChangeShift", "ChangeShift"}));
    EXPECT_EQ(dayCode("H1"), before) << "nothing is changed yet";
    ASSERT_TRUE(day->findChild<QComboBox*>("cmbShift")->isEnabled());
    // Item 0 is the blank entry, which takes the shift away from the day. The Yes alone changed
    // nothing; choosing an item is what writes.
    chooseItem(day, "cmbShift", 0);
    // Only the first two characters are replaced by the mark for a day changed by hand. The
    // statuses stay until the re-analysis works them out from the new arrangement.
    EXPECT_EQ(dayCode("H1"), "RM" + before.mid(2)) << "the section statuses stay";
    EXPECT_EQ(value("SELECT Day5 FROM ArrangeData WHERE HolderNo = 'H1' AND MonthNo = 3 AND Day5 IS NOT NULL"), "");
    EXPECT_EQ(label(day, "labShiftName"), "");
    EXPECT_EQ(label(day, "labStartTime1"), ":");
    // A shift change is written at once but queued only when the day view closes, unlike a
    // confirmation, which queues its day with the click.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM ReAnalyseData"), QStringList{"0"});
    click(day, "btnCloseNew");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window("frmTimeAttendanceDayShow"), nullptr);
    // The day after is queued with it because a shift may run past midnight: a change on the 5th
    // can decide to which of the two days a punch of the 6th morning belongs.
    EXPECT_EQ(rows("SELECT HolderNo, YearNo, MonthNo, DayNo FROM ReAnalyseData ORDER BY DayNo"),
              QStringList({"H1|2024|3|5", "H1|2024|3|6"}));
    // H1 is the first row of the result view, so the first value of the column is its day.
    EXPECT_EQ(gridColumn(window("frmTimeAttendanceView"), "dgAttend", "Day5").first().left(2), "RM")
        << "Close shows the result view again as stored";
}

// A shift change the database refuses says why below the window's text, and the day keeps its
// code.
TEST_F(DayViewTest, AShiftChangeTheDatabaseRefusesSaysWhy)
{
    // One trigger for each way the arrangement can be written, so the refusal comes whether the
    // change updates the holder's row or inserts one.
    for (const char* event : {"INSERT", "UPDATE"})
        exec(QStringLiteral("CREATE TRIGGER Frozen%1 BEFORE %1 ON ArrangeData BEGIN SELECT RAISE(ABORT, "
                            "'the plan is frozen'); END")
                 .arg(QLatin1String(event)));
    QWidget* day = openDay("H1");
    ASSERT_NE(day, nullptr);
    const QString before = dayCode("H1");
    script->answer("Yes");
    click(day, "btnShift");
    ASSERT_TRUE(day->findChild<QComboBox*>("cmbShift")->isEnabled());
    chooseItem(day, "cmbShift", 0);
    // The text starts with the usual save error and the database's own reason; more may follow it,
    // so only the beginning is compared.
    EXPECT_TRUE(lastMessage().startsWith(refusal("SaveError", "the plan is frozen"))) << lastMessage().toStdString();
    EXPECT_EQ(dayCode("H1"), before);
    closeWindow(day);
    // The day view queues on closing only what was saved, so a refused change must leave the queue
    // empty even after the close.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM ReAnalyseData"), QStringList{"0"});
}

TEST_F(DayViewTest, APatchOrAnnualHolidayLeaveIsConfirmedOnlyWhenItsOwnBalanceCoversIt)
{
    // Each type draws on its own balance: the other balance covering the leave does not help,
    // and it is never touched.
    struct Case {
        // Both balances are given in minutes: annual goes into SpecialHoliday, which the type SH
        // draws on, and patch into BatchHoliday, which BX draws on. The After fields hold what
        // must be left of each once the cell was clicked.
        const char* type;
        int annual;
        int patch;
        const char* confirmed;
        const char* annualAfter;
        const char* patchAfter;
        QStringList messages;
        const char* queued;
    };
    // The leave takes 480 minutes. A balance of exactly 480 covers it and ends at 0, while 479 is
    // one minute short and stays whole, even with 1000 on the other balance.
    const Case cases[] = {
        {"BX", 0, 480, "1", "0", "0", {}, "1"},
        {"BX", 1000, 479, "0", "1000", "479", {"PatchHolidayNotEnough"}, "0"},
        {"SH", 480, 0, "1", "0", "0", {}, "1"},
        {"SH", 479, 1000, "0", "479", "1000", {"Special Holiday Is Not Enough!!"}, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.annual) + "/" + std::to_string(c.patch));
        // The cases share one database, so the leave, the queue and the balances of the case
        // before are cleared, or its confirmed record would be counted again.
        exec("DELETE FROM LeaveData");
        exec("DELETE FROM ReAnalyseData");
        exec("DELETE FROM AttendRule");
        exec("INSERT INTO AttendRule (HolderNo, SpecialHoliday, BatchHoliday) VALUES ('H5', ?, ?)",
             {c.annual, c.patch});
        // It asks for a punch too: a balance leave writes none, confirmed or refused.
        exec("INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, FromTime, ToTime, TotalTime, CreatIOData, DeviceNo, DoorNo) "
             "VALUES ('H5', '2024-03-05', ?, '08:00', '16:00', 480, 1, 1, 1)",
             {QString::fromLatin1(c.type)});
        QWidget* day = openDay("H5");
        ASSERT_NE(day, nullptr);
        // Code and message count are taken after the window has opened, so that the reminder shown
        // on opening is left out of what the click is charged with.
        const QString codeBefore = dayCode("H5");
        const qsizetype shownBefore = shownMessages().size();
        ASSERT_EQ(gridColumn(day, "dgLeaveData", "Confirm"), QStringList{"0"});
        clickCell(day, "dgLeaveData", 0, "Confirm");
        EXPECT_EQ(gridColumn(day, "dgLeaveData", "Confirm"), QStringList{c.confirmed});
        EXPECT_EQ(value("SELECT Confirm FROM LeaveData"), c.confirmed);
        EXPECT_EQ(rows("SELECT SpecialHoliday, BatchHoliday FROM AttendRule WHERE HolderNo = 'H5'"),
                  QStringList{QStringLiteral("%1|%2").arg(c.annualAfter, c.patchAfter)});
        // This is read before the day view closes, and again after it, so a row queued only by the
        // close would be noticed here.
        EXPECT_EQ(value("SELECT COUNT(*) FROM ReAnalyseData"), c.queued) << "the confirmation queues the day at once";
        EXPECT_EQ(shownMessages().mid(shownBefore), c.messages);
        EXPECT_EQ(value("SELECT COUNT(*) FROM IOData WHERE HolderNo = 'H5'"), "1") << "the device punch alone";
        EXPECT_EQ(dayCode("H5"), codeBefore) << "a confirmation does not mark the day changed by hand";
        closeWindow(day);
        EXPECT_EQ(value("SELECT COUNT(*) FROM ReAnalyseData"), c.queued) << "a refusal leaves nothing to analyse";
    }
}

TEST_F(DayViewTest, AConfirmationActsOnTheClickedRowAndLeavesOneLeavePunch)
{
    // SL is inserted first but starts at 13:00, FP second with 08:00. The grid orders them by
    // time, so row 0 is FP and row 1 is SL, and a click that took the first stored record would
    // confirm the wrong one.
    exec("INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, FromTime, ToTime, TotalTime, CreatIOData, DeviceNo, DoorNo) "
         "VALUES ('H2', '2024-03-05', 'SL', '13:00', '14:00', 60, 0, 1, 1), "
         "('H2', '2024-03-05', 'FP', '08:00', '08:00', 0, 1, 1, 1)");
    QWidget* day = openDay("H2");
    ASSERT_NE(day, nullptr);
    ASSERT_EQ(gridColumn(day, "dgLeaveData", "AttendNo"), QStringList({"FP", "SL"}));
    // The second row's record is confirmed, not the first of the day.
    clickCell(day, "dgLeaveData", 1, "Confirm");
    EXPECT_EQ(rows("SELECT AttendNo, Confirm FROM LeaveData ORDER BY AttendNo"), QStringList({"FP|0", "SL|1"}));
    // Confirm, unconfirm, confirm the forgotten punch: one manual punch at its time.
    for (int click = 0; click < 3; ++click)
        clickCell(day, "dgLeaveData", 0, "Confirm");
    EXPECT_EQ(rows("SELECT AttendNo, Confirm FROM LeaveData ORDER BY AttendNo"), QStringList({"FP|1", "SL|1"}));
    // The written punch is marked as manual and carries card 1002 of H2 from SetUp, while the
    // device punch of the golden data has no card number.
    EXPECT_EQ(rows("SELECT IOTime, IOStatus, ManualCard, CardNo FROM IOData WHERE HolderNo = 'H2' ORDER BY IOTime"),
              QStringList({"08:00:00|11|1|1002", "08:30:00|11|0|NULL"}));
    EXPECT_EQ(gridColumn(day, "dgIOData", "IOTime"), QStringList({"08:00:00", "08:30:00"}));
    // Four confirmations of the same day leave one row in the queue, and the next day is not
    // queued, since no shift was changed.
    EXPECT_EQ(rows("SELECT HolderNo, DayNo FROM ReAnalyseData"), QStringList{"H2|5"});
    closeWindow(day);
}

TEST_F(DayViewTest, TheMailNoticeLinkCarriesNamesMarksAndBodyIntact)
{
    // The ampersand would end a query value, the hash mark in the remark would start the fragment,
    // and the accented letters need encoding. Each of them has to come back unchanged once the
    // link is decoded.
    exec("UPDATE HolderData SET HolderName = 'Zoë Müller & Co', Email = 'zoe@example.com' WHERE HolderNo = 'H2'");
    exec("INSERT INTO AttendRule (HolderNo, MailList) VALUES ('H2', 'boss@example.com[Boss];hr@example.com[HR]')");
    QWidget* day = openDay("H2");
    ASSERT_NE(day, nullptr);
    auto* mark = day->findChild<QComboBox*>("cmbMailMark");
    ASSERT_NE(mark, nullptr);
    QTest::keyClicks(mark->lineEdit(), "Late again? see #4 & reply");
    click(day, "btnMailNotice");
    ASSERT_EQ(mail.urls.size(), 1);
    const QUrl url = mail.urls.first();
    EXPECT_EQ(url.scheme(), "mailto");
    EXPECT_EQ(url.path(), "zoe@example.com");
    EXPECT_FALSE(url.hasFragment()) << "a # stays inside the subject";
    const QUrlQuery query(url);
    // The names in square brackets are dropped from the mail list, and the semicolons between its
    // entries become commas.
    EXPECT_EQ(query.queryItemValue("cc", QUrl::FullyDecoded), "boss@example.com,hr@example.com");
    const QString date = QLocale().toString(kDay, QLocale::ShortFormat);
    // The parts follow each other with blanks: the title, holder number, name, date, the day's
    // status and the typed remark. "Late Late" is therefore the status followed by the first word
    // of the remark.
    EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded),
              "Time Attendance System Notice H2 Zoë Müller & Co " + date + " Late Late again? see #4 & reply");
    // The remark comes first, then the arranged shift with its times, then the punches of the day,
    // each with its date.
    EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded),
              QStringList({"Late again? see #4 & reply", "", "Shift Data", "D1 : Morning", "08:00~12:00", "",
                           "H2 Zoë Müller & Co Punch Card Record", date + " 08:30:00"})
                  .join('\n'));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM ReAnalyseData"), QStringList{"0"}) << "a notice writes nothing";
    closeWindow(day);
}

TEST_F(DayViewTest, TheMailNoticeUsesTheSenderSettingsOfTheParameters)
{
    // The settings are in the folder before the day view opens. ID and Host are joined to the
    // sender's address, Subject replaces the title at the start of the subject, and the sender
    // closes the body.
    folder->writeFile("QZTimeAttendanceParameter.ini",
                      "[AutoSendMail]\nID=hr\nHost=example.com\nSenderName=HR Desk\nSubject=Attendance\n");
    QWidget* day = openDay("H5");
    ASSERT_NE(day, nullptr);
    click(day, "btnMailNotice");
    ASSERT_EQ(mail.urls.size(), 1);
    const QUrlQuery query(mail.urls.first());
    EXPECT_FALSE(query.hasQueryItem("cc"));
    EXPECT_TRUE(query.queryItemValue("subject", QUrl::FullyDecoded).startsWith("Attendance H5 Absent 2024/3/5 "));
    // No remark was typed, so the body starts with two empty lines. For this absent day no shift
    // lines are listed, and "No Record" with the dated status stands where the punches would be.
    EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded),
              QStringList({"", "", "H5 Absent Punch Card Record", "No Record", "2024/3/5 Absent", "",
                           "HR Desk <hr@example.com>"})
                  .join('\n'));
    closeWindow(day);
}

TEST_F(DayViewTest, QuickPunchSavesAndDeletesQueueTheDayThatReanalysesAsAFullAnalysis)
{
    // The quick punch window needs a card of the holder before it lets a punch be added, and H5
    // has none after SetUp.
    exec("INSERT INTO CardData (CardNo, HolderNo) VALUES (1005, 'H5')");
    // A device punch and a hand-entered punch of a holder no longer listed.
    exec("INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus, ManualCard) VALUES "
         "('ZZ', '2024-03-05', '09:00:00', 1, 1, 11, 0), ('ZZ', '2024-03-05', '09:01:00', 1, 1, 11, 1)");
    QWidget* day = openDay("H5");
    ASSERT_NE(day, nullptr);
    ASSERT_EQ(dayCode("H5").left(2), "XX");
    script->answer("Yes");
    click(day, "btnIO");
    EXPECT_EQ(dayCode("H5").left(2), "XX") << "no punch is saved yet";
    QWidget* quick = window("frmTimeAttendanceEasyIO");
    ASSERT_NE(quick, nullptr);
    // Opening the window clears away the hand-entered punch of ZZ, who is not among the holders,
    // and keeps the device punch of the same holder.
    EXPECT_EQ(rows("SELECT HolderNo, IOTime, ManualCard FROM IOData WHERE HolderNo = 'ZZ'"),
              QStringList{"ZZ|09:00:00|0"}) << "only hand-entered punches of unknown holders go";
    EXPECT_EQ(text(quick, "edtHolderNo"), "H5");
    // The window lists only hand-entered punches, so it starts empty although H5 has a device
    // punch at 10:00.
    EXPECT_TRUE(gridColumn(quick, "dgReIOData", "IOTime").isEmpty());

    // The punches the holder forgot to make on a counting door.
    const auto addPunch = [&](const QString& time, const QString& status) {
        // Add fills in the holder's card by itself, so just the time and the status are entered
        // before the save.
        click(quick, "btnAdd");
        EXPECT_EQ(text(quick, "edtCardNo"), "1005");
        qztest::setText(quick, "edtIOTime", time);
        quick->findChild<QComboBox*>("cmbIOStatus")->setEditText(status);
        click(quick, "btnOk");
    };
    addPunch("07:55:00", "11=Start Work");
    EXPECT_EQ(dayCode("H5").left(2), "RM") << "the saved punch marks the day";
    addPunch("12:05:00", "12=End Work");
    EXPECT_EQ(gridColumn(quick, "dgReIOData", "IOTime"), QStringList({"07:55:00", "12:05:00"}));
    // Two saved punches give one queue row, and it is there while both windows are still open.
    EXPECT_EQ(rows("SELECT HolderNo, DayNo FROM ReAnalyseData"), QStringList{"H5|5"});

    // Runs the queue, keeps what it made of the day, then analyses the day in full and compares.
    // The results of the queue have to be read first, because the full analysis writes over the
    // same rows.
    const auto reanalysedEqualsFull = [this] {
        ASSERT_TRUE(AttendanceAnalyzer(db).runQueue().ok);
        EXPECT_EQ(rows("SELECT COUNT(*) FROM ReAnalyseData"), QStringList{"0"});
        const QString reanalysed = dayCode("H5");
        const QStringList absent = rows("SELECT AttendNo, TotalTime FROM AbsentData WHERE HolderNo = 'H5'");
        analyse();
        EXPECT_EQ(dayCode("H5"), reanalysed);
        EXPECT_EQ(rows("SELECT AttendNo, TotalTime FROM AbsentData WHERE HolderNo = 'H5'"), absent);
    };
    reanalysedEqualsFull();
    // 07:55 is before the start at 08:00 and 12:05 after the end at 12:00, so the once absent day
    // is now valid.
    EXPECT_EQ(dayCode("H5").left(2), "VV");

    // Deleting the punch in queues the day again, and the day is open once more.
    clickRow(quick, "dgReIOData", "H5");
    script->answer("Yes");
    click(quick, "btnDelete");
    EXPECT_EQ(gridColumn(quick, "dgReIOData", "IOTime"), QStringList{"12:05:00"});
    EXPECT_EQ(rows("SELECT HolderNo, DayNo FROM ReAnalyseData"), QStringList{"H5|5"});
    // The punch out alone is left, so the day must no longer come out as valid, and queue and full
    // analysis must still agree on it.
    reanalysedEqualsFull();
    EXPECT_NE(dayCode("H5").left(2), "VV");

    click(quick, "btnExit");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window("frmTimeAttendanceEasyIO"), nullptr);
    EXPECT_EQ(gridColumn(day, "dgIOData", "IOTime"), QStringList{"12:05:00"}) << "Exit reads the day's punches again";
    // The whole list of the test: the reminder on opening the day, the question of the punch
    // button, the question before the delete and the one reminder on Exit.
    EXPECT_EQ(shownMessages(),
              QStringList({"AfterEditMustAnalyze", "AddIORecord", "DeleteRecord", "AddEditIOData"}));
    closeWindow(day);
    // The queue was emptied by the second re-analysis, so this row was written by the Exit or by
    // the close after it.
    EXPECT_EQ(rows("SELECT HolderNo, DayNo FROM ReAnalyseData"), QStringList{"H5|5"}) << "the day view was told";
    EXPECT_EQ(shownMessages().count("AddEditIOData"), 1) << "the reminder is not repeated";
}

TEST_F(DayViewTest, AQuickPunchEditWritesOnlyWhatItChangedAndAsksWhenAnotherUserChangedTheSame)
{
    exec("INSERT INTO CardData (CardNo, HolderNo) VALUES (1005, 'H5')");
    exec("INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus, ManualCard, Reason) "
         "VALUES ('H5', 1005, '2024-03-05', '08:00:00', 1, 1, 11, 1, 'Forgot the card')");
    QWidget* day = nullptr;
    QWidget* quick = openQuickPunch("H5", day);
    ASSERT_NE(quick, nullptr);
    // Both fields are read together, since the test is about which of the two users' values each
    // one ends up with.
    const auto stored = [this] { return rows("SELECT IOTime, Reason FROM IOData WHERE HolderNo = 'H5' AND ManualCard = 1"); };

    // Another user changes the reason while this entry changes the time: both stay.
    click(quick, "btnEdit");
    qztest::setText(quick, "edtIOTime", "08:05:00");
    exec("UPDATE IOData SET Reason = 'Bus late' WHERE ManualCard = 1");
    click(quick, "btnOk");
    EXPECT_EQ(stored(), QStringList{"08:05:00|Bus late"});
    EXPECT_EQ(quick->findChild<QComboBox*>("cmbReason")->currentText(), "Bus late");
    EXPECT_EQ(quick->findChild<QStatusBar*>()->currentMessage(), "View Mode") << "the save ends the entry";

    // Both change the time: the save asks, writes nothing, and Yes shows the stored punch.
    click(quick, "btnEdit");
    qztest::setText(quick, "edtIOTime", "08:06:00");
    exec("UPDATE IOData SET IOTime = '08:10:00' WHERE ManualCard = 1");
    script->answer("Yes");
    click(quick, "btnOk");
    EXPECT_EQ(stored(), QStringList{"08:10:00|Bus late"});
    EXPECT_EQ(text(quick, "edtIOTime"), "08:10:00");
    EXPECT_EQ(shownMessages().last(), "RecordChanged");
    // The quick window was opened from the day view, so it is closed before it.
    closeWindow(quick);
    closeWindow(day);
}

// The quick punch's reason box takes what its column holds (255 characters).
TEST_F(DayViewTest, AQuickPunchReasonLongerThanItsColumnIsCut)
{
    exec("INSERT INTO CardData (CardNo, HolderNo) VALUES (1005, 'H5')");
    QWidget* day = nullptr;
    QWidget* quick = openQuickPunch("H5", day);
    ASSERT_NE(quick, nullptr);
    // The phrase has 36 characters, ten of them make 360, and the first 300 are typed. The stored
    // reason must be the first 255, counted in characters: the letter that takes two bytes in
    // UTF-8 must not shorten it.
    const QString typed = QStringLiteral("Forgot the card at the gate, Straße ").repeated(10).left(300);
    click(quick, "btnAdd");
    qztest::setText(quick, "edtIOTime", "07:58:00");
    quick->findChild<QComboBox*>("cmbIOStatus")->setEditText("11=Start Work");
    qztest::typeOverAll(quick, "cmbReason", typed);
    click(quick, "btnOk");
    EXPECT_EQ(rows("SELECT Reason FROM IOData WHERE HolderNo = 'H5' AND ManualCard = 1"), QStringList{typed.left(255)});
    closeWindow(quick);
    closeWindow(day);
}

TEST_F(DayViewTest, ADayCorrectedByHandShowsItsNewCodeAfterTheUpdate)
{
    exec("INSERT INTO CardData (CardNo, HolderNo) VALUES (1005, 'H5')");
    QWidget* day = nullptr;
    QWidget* quick = openQuickPunch("H5", day);
    ASSERT_NE(quick, nullptr);
    // Two minutes before the start and two minutes after the end of the shift, so the day can turn
    // valid once it is analysed again.
    for (const auto& [time, status] : {std::pair{"07:58:00", "11=Start Work"}, std::pair{"12:02:00", "12=End Work"}}) {
        click(quick, "btnAdd");
        qztest::setText(quick, "edtIOTime", time);
        quick->findChild<QComboBox*>("cmbIOStatus")->setEditText(status);
        click(quick, "btnOk");
    }
    click(quick, "btnOutput");
    ASSERT_TRUE(reportWritten("ReIODataBrowse"));
    // The report lists the two punches entered here and not the device punch at 10:00, just as the
    // window's own grid does.
    EXPECT_EQ(reportRows("ReIODataBrowse").size(), 2) << "the report lists the holder-day's punches";
    click(quick, "btnExit");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(gridColumn(day, "dgIOData", "IOTime"), QStringList({"07:58:00", "12:02:00"}));
    click(day, "btnCloseNew");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QWidget* view = window("frmTimeAttendanceView");
    ASSERT_NE(view, nullptr);
    // The holders are listed in the order of their numbers, so index 4 is the fifth row, H5, as
    // the check after the update confirms.
    EXPECT_EQ(gridColumn(view, "dgAttend", "Day5").at(4).left(2), "RM") << "the view shows the day changed by hand";

    ASSERT_NO_FATAL_FAILURE(pressUpdate());
    // The pointer from before the update is not used again; the view is looked up anew, because
    // the update may have replaced the window.
    view = window("frmTimeAttendanceView");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM ReAnalyseData"), QStringList{"0"});
    EXPECT_EQ(gridColumn(view, "dgAttend", "HolderNo").at(4), "H5");
    EXPECT_EQ(gridColumn(view, "dgAttend", "Day5").at(4).left(2), "VV") << "punched in and out on time";
}

TEST_F(DayViewTest, WithoutTheCorrectionRightTheActionsAndConfirmationsAreClosed)
{
    exec("INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, FromTime, ToTime, TotalTime) "
         "VALUES ('H5', '2024-03-05', 'SL', '08:00', '12:00', 240)");
    // The user logs in before any window is opened, so the buttons are set for this user's rights
    // from the start.
    logInUser("clerk", {{"TimeAttendanceViewR", 0x3F}});
    QWidget* day = openDay("H5");
    ASSERT_NE(day, nullptr);
    for (const char* action : {"btnShift", "btnIO", "btnLeave", "btnOverTime", "btnMailNotice"})
        EXPECT_FALSE(enabled(day, action)) << action;
    EXPECT_TRUE(enabled(day, "btnCloseNew"));
    // The Confirm cell is no button that could be greyed, so the click is really made and the
    // stored value shows that nothing came of it.
    clickCell(day, "dgLeaveData", 0, "Confirm");
    EXPECT_EQ(value("SELECT Confirm FROM LeaveData"), "0");
    closeWindow(day);
}

TEST_F(DayViewTest, ADayOffShowsItsArrangementAndTheDayOffName)
{
    // The arrangement is changed after the analysis and not analysed again. The day view still
    // shows the day off, since it reads the arrangement and not the result for the shift.
    exec("UPDATE ArrangeData SET Day5 = '**' WHERE HolderNo = 'H5'");
    QWidget* day = openDay("H5");
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(day->findChild<QComboBox*>("cmbShift")->currentText(), "**");
    EXPECT_EQ(label(day, "labShiftName"), "Day Off");
    EXPECT_EQ(label(day, "labStartTime1"), ":");
    closeWindow(day);
}

TEST_F(DayViewTest, AnOvertimeConfirmationCreditsAndWithdrawsItsPatchTimeAndQueuesTheDay)
{
    // Patch time is credited when both the holder's rule and the overtime record allow it, so
    // BecomePatch is set in both places. The next test turns off the one in the rule.
    exec("INSERT INTO AttendRule (HolderNo, BatchHoliday, BecomePatch) VALUES ('H1', 30, 1)");
    exec("INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, TotalTime, BecomePatch, PatchTime) "
         "VALUES ('H1', '2024-03-05', 'AJ', '18:00', '19:30', 90, 1, 90)");
    QWidget* day = openDay("H1");
    ASSERT_NE(day, nullptr);
    // The 90 minutes are stored as such and shown in hours, 1.5.
    ASSERT_EQ(gridColumn(day, "dgOverTimeData", "TotalOverTime"), QStringList{"1.5"});
    clickCell(day, "dgOverTimeData", 0, "Confirm");
    EXPECT_EQ(rows("SELECT Confirm FROM OverTimeData"), QStringList{"1"});
    // 30 + 90 = 120 minutes after the confirmation. The second click takes the same 90 away again
    // and ends at the 30 of the start.
    EXPECT_EQ(value("SELECT BatchHoliday FROM AttendRule"), "120");
    EXPECT_EQ(rows("SELECT HolderNo, DayNo FROM ReAnalyseData"), QStringList{"H1|5"});
    clickCell(day, "dgOverTimeData", 0, "Confirm");
    EXPECT_EQ(rows("SELECT Confirm FROM OverTimeData"), QStringList{"0"});
    EXPECT_EQ(value("SELECT BatchHoliday FROM AttendRule"), "30");
    closeWindow(day);
}

// An overtime ticked "Become Patch" of a holder whose rule does not turn overtime into patch
// holiday is confirmed with the box that says nothing was credited, as in the confirmation window.
TEST_F(DayViewTest, ConfirmingAPatchOvertimeAgainstTheRuleSaysNothingWasCredited)
{
    exec("INSERT INTO AttendRule (HolderNo, BatchHoliday, BecomePatch) VALUES ('H1', 30, 0)");
    exec("INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, TotalTime, BecomePatch, PatchTime) "
         "VALUES ('H1', '2024-03-05', 'AJ', '18:00', '19:30', 90, 1, 90)");
    QWidget* day = openDay("H1");
    ASSERT_NE(day, nullptr);
    const qsizetype shownBefore = shownMessages().size();
    clickCell(day, "dgOverTimeData", 0, "Confirm");
    EXPECT_EQ(shownMessages().mid(shownBefore), QStringList{"PatchNotCredited"});
    EXPECT_EQ(script->shown().back().flags, 64);
    // The overtime is confirmed all the same; only the credit is left out, and the record keeps 0
    // as the time credited although its patch time is 90.
    EXPECT_EQ(rows("SELECT Confirm, CreditedTime FROM OverTimeData"), QStringList{"1|0"});
    EXPECT_EQ(value("SELECT BatchHoliday FROM AttendRule"), "30");
    closeWindow(day);
}

TEST_F(DayViewTest, TheQuickPunchGridMovesByTheWheelSortsByItsTitlesAndNamesTheClickedStatus)
{
    exec("INSERT INTO CardData (CardNo, HolderNo) VALUES (1005, 'H5')");
    QWidget* day = nullptr;
    QWidget* quick = openQuickPunch("H5", day);
    ASSERT_NE(quick, nullptr);
    // Entered out of order, so the list has to sort by time: 11:30 with status 13 comes between
    // the two others. The hint checks below rely on this time and status being in the same row.
    for (const auto& [time, status] : {std::pair{"07:55:00", "11"}, {"12:05:00", "12"}, {"11:30:00", "13"}}) {
        click(quick, "btnAdd");
        qztest::setText(quick, "edtIOTime", QString::fromLatin1(time));
        quick->findChild<QComboBox*>("cmbIOStatus")->setEditText(QString::fromLatin1(status));
        click(quick, "btnOk");
    }
    auto* grid = quick->findChild<QTableView*>("dgReIOData");
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(gridColumn(quick, "dgReIOData", "IOTime"), QStringList({"07:55:00", "11:30:00", "12:05:00"}));
    ASSERT_EQ(text(quick, "edtIOTime"), "07:55:00");

    // One row per wheel turn: toward the user down the list, away from the user up; the ends hold.
    const auto turn = [grid](int delta) {
        const QPoint at = grid->viewport()->rect().center();
        QWheelEvent wheel(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(grid->viewport(), &wheel);
    };
    turn(-120);
    EXPECT_EQ(text(quick, "edtIOTime"), "11:30:00");
    // The first of these two turns reaches the last row; the second finds no further row and has
    // to leave it current.
    turn(-120);
    turn(-120);
    EXPECT_EQ(text(quick, "edtIOTime"), "12:05:00");
    EXPECT_EQ(grid->currentIndex().row(), 2);
    turn(120);
    EXPECT_EQ(text(quick, "edtIOTime"), "11:30:00");

    // A title sorts by its column, descending first; the current punch stays current.
    const int timeColumn = qobject_cast<QSqlQueryModel*>(grid->model())->record().indexOf("IOTime");
    // The middle of the title is clicked, because a press near its edge would start to resize the
    // column.
    const auto clickTitle = [grid](int column) {
        QHeaderView* header = grid->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                                 header->height() / 2));
    };
    clickTitle(timeColumn);
    EXPECT_EQ(gridColumn(quick, "dgReIOData", "IOTime"), QStringList({"12:05:00", "11:30:00", "07:55:00"}));
    // The punch at 11:30 was current before the sort and must still be shown. A list that simply
    // jumped to its first row after sorting would now show 12:05.
    EXPECT_EQ(text(quick, "edtIOTime"), "11:30:00");
    EXPECT_EQ(grid->currentIndex().row(), 1);
    clickTitle(timeColumn);
    EXPECT_EQ(gridColumn(quick, "dgReIOData", "IOTime"), QStringList({"07:55:00", "11:30:00", "12:05:00"}));

    // The hint names the status that a clicked cell's text begins with, none for other texts.
    auto* statuses = quick->findChild<QComboBox*>("cmbIOStatus");
    // The entries have the form "11=Start Work", and the part after the equals sign is the name.
    // Reading it from the box keeps the test free of the wording.
    const QString startWork = statuses->itemText(0).section('=', 1);
    const QString leaveOnDuty = statuses->itemText(2).section('=', 1);
    ASSERT_FALSE(startWork.isEmpty());
    ASSERT_FALSE(leaveOnDuty.isEmpty());
    clickCell(quick, "dgReIOData", 1, "IOTime");
    EXPECT_EQ(grid->toolTip(), startWork) << "11:30:00 begins with the code of Start Work";
    // 07:55:00 begins with 07, which is not the code of any status, so the hint of the click
    // before has to be cleared.
    clickCell(quick, "dgReIOData", 0, "IOTime");
    EXPECT_EQ(grid->toolTip(), QString());
    // The same row as two clicks before, but its status column: the text now begins with 13, so
    // the hint must come from the clicked cell and not from the row.
    clickCell(quick, "dgReIOData", 1, "IOStatus");
    EXPECT_EQ(grid->toolTip(), leaveOnDuty);
    clickCell(quick, "dgReIOData", 1, "HolderNo");
    EXPECT_EQ(grid->toolTip(), QString()) << "the holder's columns give no hint";
    closeWindow(quick);
    closeWindow(day);
}

TEST_F(DayViewTest, TheDeleteKeyInTheQuickPunchGridDeletesTheCurrentPunchAfterTheQuestion)
{
    exec("INSERT INTO CardData (CardNo, HolderNo) VALUES (1005, 'H5')");
    QWidget* day = nullptr;
    QWidget* quick = openQuickPunch("H5", day);
    ASSERT_NE(quick, nullptr);
    for (const char* time : {"07:55:00", "12:05:00"}) {
        click(quick, "btnAdd");
        qztest::setText(quick, "edtIOTime", QString::fromLatin1(time));
        quick->findChild<QComboBox*>("cmbIOStatus")->setEditText(QStringLiteral("11"));
        click(quick, "btnOk");
    }
    auto* grid = quick->findChild<QTableView*>("dgReIOData");
    ASSERT_NE(grid, nullptr);
    // After the saves the current row need not be the last one. Moving there makes it certain
    // which punch the Delete key is meant for.
    click(quick, "btnLast");
    ASSERT_EQ(text(quick, "edtIOTime"), "12:05:00");
    const int before = int(shownMessages().size());
    script->answer("No");
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(shownMessages().mid(before), QStringList{"DeleteRecord"});
    // The count covers the device punch as well, which the window does not list but which must not
    // be touched.
    EXPECT_EQ(value("SELECT COUNT(*) FROM IOData WHERE HolderNo = 'H5'"), "3") << "the device punch of 10:00 and two added";
    script->answer("Yes");
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(shownMessages().mid(before), QStringList({"DeleteRecord", "DeleteRecord"}));
    // The current row of the list, 12:05, is gone, while the other entry and the device punch of
    // 10:00 are left.
    EXPECT_EQ(rows("SELECT IOTime FROM IOData WHERE HolderNo = 'H5' ORDER BY IOTime"),
              QStringList({"07:55:00", "10:00:00"}));
    closeWindow(quick);
    closeWindow(day);
}

// The quick punch window acts only on the punch its fields show: in view mode the fields follow
// the list's row however it moves; after Edit, a click on another row leaves the fields on the
// edited punch and greys Delete.
TEST_F(DayViewTest, TheQuickPunchDeletesOnlyThePunchItsFieldsShow)
{
    exec("INSERT INTO CardData (CardNo, HolderNo) VALUES (1005, 'H5')");
    // The punches are stored directly and before the window opens, so the list shows them without
    // the window having been in its entry mode.
    exec("INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus, ManualCard) VALUES "
         "('H5', 1005, '2024-03-05', '07:55:00', 1, 1, 11, 1), ('H5', 1005, '2024-03-05', '12:05:00', 1, 1, 12, 1), "
         "('H5', 1005, '2024-03-05', '17:35:00', 1, 1, 12, 1)");
    QWidget* day = nullptr;
    QWidget* quick = openQuickPunch("H5", day);
    ASSERT_NE(quick, nullptr);
    auto* grid = quick->findChild<QTableView*>("dgReIOData");
    auto* pages = quick->findChild<QTabWidget*>("pcMain");
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(gridColumn(quick, "dgReIOData", "IOTime"), QStringList({"07:55:00", "12:05:00", "17:35:00"}));
    const auto punches = [this] {
        return rows("SELECT IOTime FROM IOData WHERE HolderNo = 'H5' AND ManualCard = 1 ORDER BY IOTime");
    };
    const int before = int(shownMessages().size());

    clickCell(quick, "dgReIOData", 0, "IOTime");
    click(quick, "btnEdit");
    ASSERT_EQ(text(quick, "edtIOTime"), "07:55:00");
    // The list is on the first page, so that page is chosen again before another row is clicked
    // while the edit is still open.
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(0).center());
    clickCell(quick, "dgReIOData", 2, "IOTime");
    EXPECT_EQ(text(quick, "edtIOTime"), "07:55:00");
    EXPECT_FALSE(enabled(quick, "btnDelete"));
    // A Yes is laid ready in case the question comes after all. The greyed button must ask
    // nothing, so with a wrong state the punch would really be deleted and the check below would
    // see it.
    script->answer("Yes");
    qztest::mouseClick(quick, "btnDelete");
    EXPECT_EQ(shownMessages().mid(before), QStringList());
    EXPECT_EQ(punches(), QStringList({"07:55:00", "12:05:00", "17:35:00"}));
    // The Yes was not used up. If it stayed, it would answer the next question of the test,
    // whatever that was.
    script->dropAnswers();

    // Cancel returns to view mode without a question, as the clicks changed nothing; the keyboard
    // moves the fields with the row.
    click(quick, "btnCancel");
    clickCell(quick, "dgReIOData", 0, "IOTime");
    ASSERT_EQ(text(quick, "edtIOTime"), "07:55:00");
    // From here the row is moved by the keyboard and not by a click, which has to load the fields
    // as well; Delete then takes 12:05, the punch shown, and not 07:55, which was clicked.
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(text(quick, "edtIOTime"), "12:05:00");
    EXPECT_TRUE(enabled(quick, "btnDelete"));
    script->answer("Yes");
    QTest::keyClick(grid, Qt::Key_Delete);
    // The count starts before the edit, so this one question also shows that Cancel asked nothing.
    EXPECT_EQ(shownMessages().mid(before), QStringList({"DeleteRecord"}));
    EXPECT_EQ(punches(), QStringList({"07:55:00", "17:35:00"}));
    closeWindow(quick);
    closeWindow(day);
}

TEST_F(DayViewTest, AHolderWithoutACardGetsNoNewQuickPunch)
{
    QWidget* day = nullptr;
    QWidget* quick = openQuickPunch("H3", day);
    ASSERT_NE(quick, nullptr);
    // The message comes when the window opens, not first on a click on Add, which is greyed from
    // the start.
    EXPECT_EQ(lastMessage(), "NotFindCardAddValid");
    EXPECT_FALSE(enabled(quick, "btnAdd"));
    closeWindow(quick);
    closeWindow(day);
}

// The day is marked changed by hand ("RM") only once a change of it is saved: answering Yes to a
// Modify question and leaving without a change, or being refused, leaves the day as the analysis
// left it, unqueued, and reminds of nothing.
TEST_F(DayViewTest, ADayIsMarkedChangedByHandOnlyOnceAChangeIsSaved)
{
    const struct {
        const char* holder;
        const char* button;
        const char* window; // the quick window the Yes opens; nullptr: the shift box
    } cases[] = {
        {"H3", "btnIO", "frmTimeAttendanceEasyIO"}, // no card, so no punch can be added
        {"H1", "btnIO", "frmTimeAttendanceEasyIO"},
        {"H1", "btnLeave", "frmTimeAttendanceEasyLeave"},
        {"H1", "btnOverTime", "frmTimeAttendanceEasyOverTime"},
        {"H1", "btnShift", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.holder) + " " + c.button);
        const QString before = dayCode(c.holder);
        QWidget* day = openDay(c.holder);
        ASSERT_NE(day, nullptr);
        // Taken after the day view has opened, so that its own reminder is not counted among the
        // messages of the case.
        const int shown = int(shownMessages().size());
        script->answer("Yes");
        click(day, c.button);
        if (c.window) {
            QWidget* quick = window(c.window);
            ASSERT_NE(quick, nullptr);
            // The window is left by Exit without Add, Edit or Delete, so it has nothing to tell
            // the day view.
            click(quick, "btnExit");
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } else {
            click(day, c.button); // the shift box back to its read-only look, unchanged
        }
        EXPECT_EQ(dayCode(c.holder), before);
        click(day, "btnCloseNew");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The code is compared once more after the close, because the day view does its queueing
        // there and could mark the day at that point.
        EXPECT_EQ(dayCode(c.holder), before);
        EXPECT_EQ(rows("SELECT COUNT(*) FROM ReAnalyseData"), QStringList{"0"});
        const QStringList messages = shownMessages().mid(shown);
        EXPECT_FALSE(messages.contains("AddEditIOData")) << messages.join(", ").toStdString();
    }

    // A punch saved in the quick window marks the day.
    QWidget* day = nullptr;
    // H1 has card 1001 from SetUp, so unlike H3 in the first case a punch can be added.
    QWidget* quick = openQuickPunch("H1", day);
    ASSERT_NE(quick, nullptr);
    click(quick, "btnAdd");
    // Just the six digits are typed; the field itself supplies the colons of 09:00:00.
    qztest::typeOverAll(quick, "edtIOTime", "090000");
    click(quick, "btnOk");
    EXPECT_EQ(dayCode("H1").left(2), "RM");
    closeWindow(quick);
    closeWindow(day);
}

TEST_F(DayViewTest, TheQuickLeaveAndOvertimeButtonsOpenTheirWindowsOnlyOnYes)
{
    QWidget* day = openDay("H1");
    ASSERT_NE(day, nullptr);
    const QString before = dayCode("H1");
    // No on the one button and Yes on the other. Neither may change the code, since even the
    // opened window has saved nothing yet.
    script->answer("No");
    click(day, "btnLeave");
    EXPECT_EQ(dayCode("H1"), before);
    EXPECT_EQ(window("frmTimeAttendanceEasyLeave"), nullptr);
    script->answer("Yes");
    click(day, "btnOverTime");
    EXPECT_EQ(dayCode("H1"), before) << "nothing is entered yet";
    // The reminder of the opening comes first, then one question for each button, the refused one
    // included.
    EXPECT_EQ(shownMessages(), QStringList({"AfterEditMustAnalyze", "AddLeave", "AddOverTime"}));
    // The quick overtime window opens on the day view's holder; its Exit leaves the day view open.
    QWidget* quick = window("frmTimeAttendanceEasyOverTime");
    ASSERT_NE(quick, nullptr);
    auto* holder = quick->findChild<QLineEdit*>(QStringLiteral("edtHolderNo"));
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->text().trimmed(), QStringLiteral("H1"));
    click(quick, "btnExit");
    QCoreApplication::processEvents();
    EXPECT_EQ(window("frmTimeAttendanceEasyOverTime"), nullptr);
    EXPECT_NE(window("frmTimeAttendanceDayShow"), nullptr);
    closeWindow(day);
}

// A leave saved in the quick leave window waits for its confirmation; the reminder on Exit names
// where to confirm it as the day view and the menu show it.
TEST_F(DayViewTest, TheReminderOfAnUnconfirmedLeaveNamesWhereToConfirmItAsShown)
{
    QWidget* day = openDay("H1");
    ASSERT_NE(day, nullptr);
    script->answer("Yes");
    click(day, "btnLeave");
    QWidget* quick = window("frmTimeAttendanceEasyLeave");
    ASSERT_NE(quick, nullptr);
    click(quick, "btnAdd");
    auto* types = quick->findChild<QComboBox*>(QStringLiteral("cmbType"));
    ASSERT_NE(types, nullptr);
    const int sick = types->findText(QStringLiteral("SL :"), Qt::MatchStartsWith);
    ASSERT_GE(sick, 0);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the signal is sent by hand to let the window react to the chosen type.
    types->setCurrentIndex(sick);
    emit types->activated(sick);
    qztest::setText(quick, "edtFromTime", "09:00");
    qztest::setText(quick, "edtToTime", "10:00");
    click(quick, "btnOk");
    // The leave is saved with Confirm 0. That is the state the reminder speaks of, so the text
    // below is only worth checking if this holds.
    ASSERT_EQ(rows("SELECT AttendNo, Confirm FROM LeaveData WHERE HolderNo = 'H1'"), QStringList({"SL|0"}));
    click(quick, "btnExit");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(shownMessages().back(), "AddEditLeaveWaitsConfirm");
    const QString reminder = script->shown().back().messageText;
    EXPECT_TRUE(reminder.endsWith("click its Confirmed cell under Leave Data in the day view, or confirm it in Leave "
                                  "Confirm."))
        << reminder.toStdString();
    // The names the reminder uses are looked up among the texts the day view really shows, and the
    // menu name in the program's captions. Renaming a title or a menu entry alone then fails here
    // instead of sending the user to a place that does not exist.
    const QStringList shown = qztest::shownTexts(day);
    EXPECT_TRUE(qztest::showsName(shown, "Leave Data"));
    EXPECT_TRUE(qztest::showsName(shown, "Confirmed"));
    EXPECT_EQ(qz::programCaption("TimeAttendanceLeaveConfirmB"), "Leave Confirm");
    closeWindow(day);
}

TEST_F(DayViewTest, TheDayViewsOwnChangesQueueTheDayThatReanalysesAsAFullAnalysis)
{
    // A second shift half an hour later than the first, a leave and an overtime not yet confirmed.
    exec("INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1, "
         "LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1) "
         "VALUES ('D2', 'Late morning', '08:30', '12:30', '07:30', '13:30', '08:35', '09:30', '12:25', '11:30', 1, 1)");
    exec("INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, FromTime, ToTime, TotalTime) "
         "VALUES ('H5', '2024-03-05', 'SL', '08:00', '12:00', 240)");
    exec("INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, TotalTime) "
         "VALUES ('H1', '2024-03-05', 'AJ', '12:00', '14:00', 120)");
    // The function makes the one change in the open day view; the steps before and after it, from
    // opening to the full analysis, are the same for the three kinds.
    struct Case {
        const char* holder;
        const char* change;
        std::function<void(QWidget*)> make;
    };
    const Case cases[] = {
        {"H2", "shift", [this](QWidget* day) {
             script->answer("Yes");
             click(day, "btnShift");
             // The list is checked before an index is used, so that 2 is known to be D2.
             ASSERT_EQ(comboItems(day, "cmbShift"), QStringList({"", "D1", "D2"}));
             chooseItem(day, "cmbShift", 2);
         }},
        {"H5", "leave", [](QWidget* day) { clickCell(day, "dgLeaveData", 0, "Confirm"); }},
        {"H1", "overtime", [](QWidget* day) { clickCell(day, "dgOverTimeData", 0, "Confirm"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        const QString holder = QString::fromLatin1(c.holder);
        // What the analysis leaves of the holder-day: its code string and its absence, leave and
        // overtime records.
        const auto outcome = [&] {
            // Sorted by the first four columns, so that two results can be compared as lists even
            // though a new analysis may write its rows in another order.
            const QString where = QStringLiteral(" WHERE HolderNo = '%1' ORDER BY 1, 2, 3, 4").arg(holder);
            return QStringList{dayCode(holder)}
                   + rows("SELECT ArrangeTime, IOTime, AttendNo, TotalTime, Reason FROM AbsentData" + where)
                   + rows("SELECT FromTime, ToTime, AttendNo, TotalTime, Confirm, Reason FROM LeaveData" + where)
                   + rows("SELECT FromTime, ToTime, AttendNo, TotalTime, Confirm, Reason FROM OverTimeData" + where);
        };
        const QStringList before = outcome();
        QWidget* day = openDay(holder);
        ASSERT_NE(day, nullptr);
        c.make(day);
        click(day, "btnCloseNew");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(window("frmTimeAttendanceDayShow"), nullptr);
        QStringList queued{holder + "|2024|3|5"};
        if (QLatin1String(c.change) == QLatin1String("shift"))
            queued << holder + "|2024|3|6"; // the next day of a changed shift too
        // A confirmation queues its own day alone; the change of shift queues the day after as
        // well.
        EXPECT_EQ(rows("SELECT HolderNo, YearNo, MonthNo, DayNo FROM ReAnalyseData ORDER BY DayNo"), queued);

        // The result view's Update re-analyses the queue.
        ASSERT_NO_FATAL_FAILURE(pressUpdate());
        EXPECT_EQ(rows("SELECT COUNT(*) FROM ReAnalyseData"), QStringList{"0"});
        const QStringList reanalysed = outcome();
        // Without this check a queue that did nothing would pass, as both analyses would then
        // agree on the old result.
        EXPECT_NE(reanalysed.first(), before.first()) << "the change counts in the re-analysis";
        // The re-analysis has to replace the mark for a day changed by hand with a code it worked
        // out itself.
        EXPECT_NE(reanalysed.first().left(2), "RM");

        analyse();
        EXPECT_EQ(outcome(), reanalysed) << "a full analysis of the day gives the same";
    }
}

// The holder worked the night of the 5th, arranged a day shift, and not the night of the 6th,
// arranged a night. The clerk sets the 5th to the night shift in the day view and presses Update:
// the 6th morning's punch ends the 5th's night, and the 6th is the absent night a full analysis
// of the new arrangement gives, not the day with a punch of its own it was.
TEST_F(DayViewTest, AShiftSetToANightInTheDayViewLeavesTheNextDayAsAFullAnalysisAfterTheUpdate)
{
    // The night runs from 22:00 to 06:00 and takes punches from 21:00 until 07:00, so a leaving at
    // 06:05 carries the date of the day after the shift.
    exec("INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1, "
         "LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1) VALUES ('N1', 'Night', "
         "'22:00', '06:00', '21:00', '07:00', '22:05', '23:00', '05:55', '05:00', 1, 1)");
    exec("UPDATE ArrangeData SET Day6 = 'N1' WHERE HolderNo = 'H5'");
    exec("INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES "
         "('H5', '2024-03-05', '21:55:00', 1, 1, 11), ('H5', '2024-03-06', '06:05:00', 1, 1, 12)");
    // Both days are analysed, because the punch at 06:05 on the 6th moves from one to the other.
    // The helper of the fixture would cover the 5th only.
    AnalysisRequest days;
    days.from = kDay;
    days.to = kDay.addDays(1);
    ASSERT_TRUE(AttendanceAnalyzer(db).analyse(days).ok);
    // dayCode reads the 5th, so the code of the following day needs a statement of its own.
    const QString nextDay = QStringLiteral("SELECT Day6 FROM AttendResult WHERE HolderNo = 'H5'");
    const QString nextDayAbsence = QStringLiteral(
        "SELECT ArrangeTime, AttendNo, TotalTime FROM AbsentData WHERE HolderNo = 'H5' AND ArrangeDate = '2024-03-06'"
        " ORDER BY ArrangeTime");
    // While the 5th is still a day shift, 06:05 counts for the night of the 6th. That day then
    // looks like one with a punch but without its proper arrival and leaving, which gives a
    // missing punch at 22:00 and at 06:00.
    ASSERT_EQ(value(nextDay).left(6), "NCNCNC");
    ASSERT_EQ(rows(nextDayAbsence), QStringList({"06:00|NC|0", "22:00|NC|0"}));

    QWidget* day = openDay("H5");
    ASSERT_NE(day, nullptr);
    script->answer("Yes");
    click(day, "btnShift");
    const QStringList shifts = comboItems(day, "cmbShift");
    ASSERT_TRUE(shifts.contains("N1")) << shifts.join(u',').toStdString();
    // The entry is found by its name, so the order of the shifts in the box does not matter here.
    chooseItem(day, "cmbShift", int(shifts.indexOf("N1")));
    click(day, "btnCloseNew");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(rows("SELECT HolderNo, DayNo FROM ReAnalyseData ORDER BY DayNo"), QStringList({"H5|5", "H5|6"}));

    ASSERT_NO_FATAL_FAILURE(pressUpdate());
    EXPECT_EQ(rows("SELECT COUNT(*) FROM ReAnalyseData"), QStringList{"0"});
    // The day and both its punches are valid: 21:55 is before the start at 22:00, and 06:05 is
    // after the end at 06:00.
    EXPECT_EQ(value("SELECT Day5 FROM AttendResult WHERE HolderNo = 'H5'").left(6), "VVVVVV");
    EXPECT_EQ(value(nextDay), "XX");
    // With 06:05 gone to the night before, no punch is left for the 6th. The two missing punches
    // become one absence over the whole night, 22:00 to 06:00, which is 480 minutes.
    EXPECT_EQ(rows(nextDayAbsence), QStringList{"0|XX|480"});

    ASSERT_TRUE(AttendanceAnalyzer(db).analyse(days).ok);
    EXPECT_EQ(value(nextDay), "XX") << "a full analysis gives the same";
    EXPECT_EQ(rows(nextDayAbsence), QStringList{"0|XX|480"});
}

TEST_F(DayViewTest, ConfirmingTheSecondOvertimeOfTheDayConfirmsThatOne)
{
    exec("INSERT INTO AttendRule (HolderNo, BatchHoliday, BecomePatch) VALUES ('H1', 0, 1)");
    // The two records share holder, date and type and differ in their start, so a confirmation
    // that looked for the first three alone would hit the first one or both.
    exec("INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, TotalTime, BecomePatch, PatchTime) "
         "VALUES ('H1', '2024-03-05', 'AJ', '12:00', '13:00', 60, 1, 60), "
         "('H1', '2024-03-05', 'AJ', '17:00', '19:00', 120, 1, 120)");
    const QString confirms = QStringLiteral("SELECT FromTime, Confirm FROM OverTimeData WHERE HolderNo = 'H1' "
                                            "AND FromTime IN ('12:00', '17:00') ORDER BY FromTime");
    QWidget* day = openDay("H1");
    ASSERT_NE(day, nullptr);
    ASSERT_EQ(gridColumn(day, "dgOverTimeData", "FromTime"), QStringList({"12:00", "17:00"}));

    clickCell(day, "dgOverTimeData", 1, "Confirm");
    EXPECT_EQ(rows(confirms), QStringList({"12:00|0", "17:00|1"}));
    EXPECT_EQ(gridColumn(day, "dgOverTimeData", "Confirm"), QStringList({"0", "1"}));
    // Only the 120 minutes of the clicked record are credited. The first one adds its 60 later to
    // make 180, and taking back the second leaves 60.
    EXPECT_EQ(value("SELECT BatchHoliday FROM AttendRule"), "120") << "the second overtime's patch time";
    EXPECT_EQ(rows("SELECT HolderNo, DayNo FROM ReAnalyseData"), QStringList{"H1|5"});

    // The first row is confirmed by its own click; the second one's click takes back its own.
    clickCell(day, "dgOverTimeData", 0, "Confirm");
    EXPECT_EQ(rows(confirms), QStringList({"12:00|1", "17:00|1"}));
    EXPECT_EQ(value("SELECT BatchHoliday FROM AttendRule"), "180");
    clickCell(day, "dgOverTimeData", 1, "Confirm");
    EXPECT_EQ(rows(confirms), QStringList({"12:00|1", "17:00|0"}));
    EXPECT_EQ(value("SELECT BatchHoliday FROM AttendRule"), "60");
    EXPECT_EQ(gridColumn(day, "dgOverTimeData", "Confirm"), QStringList({"1", "0"}));
    // Rule and records agree on the patch time here, so none of the three clicks may show a
    // message; the one listed came with the opening.
    EXPECT_EQ(shownMessages(), QStringList{"AfterEditMustAnalyze"}) << "no box";
    closeWindow(day);
}

#include "DayViewWindowTest.moc"

TEST_F(DayViewTest, TheArrangementPageShowsTheDoubleClickedHolderUntilTheNextLoad)
{
    QWidget* day = openDay("H2");
    ASSERT_NE(day, nullptr);
    QWidget* view = window("frmTimeAttendanceView");
    // The double-click narrows the arrangement page to the holder whose day was opened.
    EXPECT_EQ(gridColumn(view, "dgArrange", "HolderNo"), QStringList({"H2"}));
    EXPECT_EQ(gridColumn(view, "dgArrange", "Day5"), QStringList({"D1"}));
    closeWindow(day);
    // Refresh loads the view again and lifts that limit, so the five holders are back.
    click(view, "btnRefresh");
    EXPECT_EQ(gridColumn(view, "dgArrange", "HolderNo"), QStringList({"H1", "H2", "H3", "H4", "H5"}));
}

// A night left at 06:05 lists that leaving of the next morning, marked as of the next day; a pass
// after it, though before the night's effective end, is the next day's, as the analysis reads it.
TEST_F(DayViewTest, ANightShiftDayListsItsLeavingOfTheNextMorningMarkedAsNextDay)
{
    exec("INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1, "
         "LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1) VALUES ('N1', 'Night', "
         "'22:00', '06:00', '21:00', '07:00', '22:05', '23:00', '05:55', '05:00', 1, 1)");
    exec("UPDATE ArrangeData SET Day5 = 'N1' WHERE HolderNo = 'H5'");
    // The passes around the night test its borders: 23:00 on the evening before, 07:00:30 and
    // 07:01 after the leaving at 06:05, and one of another holder at 06:00. None of these four may
    // appear in the day of the 5th.
    exec("INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES "
         "('H5', '2024-03-04', '23:00:00', 1, 1, 11), ('H5', '2024-03-05', '21:55:00', 1, 1, 11), "
         "('H5', '2024-03-06', '06:05:00', 1, 1, 12), ('H5', '2024-03-06', '07:00:30', 1, 1, 12), "
         "('H5', '2024-03-06', '07:01:00', 1, 1, 11), ('H1', '2024-03-06', '06:00:00', 1, 1, 11)");
    QWidget* day = openDay("H5");
    ASSERT_NE(day, nullptr);
    // The leaving stands last although its clock time is the smaller one, so the list is ordered
    // by date and time together. No analysis has run since the new arrangement; the day view works
    // the list out itself.
    EXPECT_EQ(gridColumn(day, "dgIOData", "IOTime"), QStringList({"21:55:00", "06:05:00"}));
    auto* punches = day->findChild<QTableView*>("dgIOData");
    auto* dates = qobject_cast<QStyledItemDelegate*>(punches->itemDelegateForColumn(0));
    ASSERT_NE(dates, nullptr);
    QStringList shown;
    // The raw date is the same kind of value in both rows; the words "(next day)" are added by the
    // delegate of the first column, so they are read through it.
    for (int row = 0; row < punches->model()->rowCount(); ++row)
        shown << dates->displayText(punches->model()->index(row, 0).data(), QLocale());
    ASSERT_EQ(shown.size(), 2);
    EXPECT_FALSE(shown.at(0).contains("(next day)")) << shown.at(0).toStdString();
    EXPECT_TRUE(shown.at(1).endsWith("(next day)")) << shown.at(1).toStdString();
    // PunchDay names another day that a punch counts for. Both punches count for this day, the one
    // dated the 6th too, so it is empty twice.
    EXPECT_EQ(gridColumn(day, "dgIOData", "PunchDay"), QStringList({"", ""}));
    closeWindow(day);

    // The next day lists the leaving among the punches of its date, marked as the night's.
    day = openDay("H5", kDay.addDays(1));
    ASSERT_NE(day, nullptr);
    // The same 06:05 is listed a second time on the 6th, the date it was made, but marked there as
    // belonging to the day before.
    EXPECT_EQ(gridColumn(day, "dgIOData", "IOTime"), QStringList({"06:05:00", "07:00:30", "07:01:00"}));
    const QStringList marks = gridColumn(day, "dgIOData", "PunchDay");
    ASSERT_EQ(marks.size(), 3);
    EXPECT_TRUE(marks.at(0).endsWith("(day before)")) << marks.at(0).toStdString();
    EXPECT_EQ(marks.mid(1), QStringList({"", ""}));
    closeWindow(day);

    // A day shift keeps to its own day.
    day = openDay("H1");
    ASSERT_NE(day, nullptr);
    // The pass of H1 at 06:00 on the 6th is missing here, since a day shift does not reach past
    // midnight.
    EXPECT_EQ(gridColumn(day, "dgIOData", "IOTime"), QStringList({"07:50:00", "12:03:00"}));
    closeWindow(day);
}

// Each day lists the punches that the day rule of punches, which the analysis and the working
// time share, gives it, whatever their date; a punch of its date that counts for a neighbouring
// day is listed marked with that day and drawn apart, and the mail notice leaves it out. Work on
// a day without a shift from 16:00 to 00:30, then a day shift arrived at 06:58: 00:30 is the
// first day's. A night left at 07:01 and the day shift after it arrived at 07:03: 07:01 is the
// night's, 07:03 the day shift's.
TEST_F(DayViewTest, EachDayListsThePunchesTheDayRuleGivesItAndMarksThoseOfItsDateThatCountForANeighbour)
{
    QString error;
    // The shifts D7 and N23 come from this shared script, and the arrangements below name them, so
    // it runs first.
    ASSERT_TRUE(qztest::runScript(db, qztest::meetingShifts(), &error)) << error.toStdString();
    exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard, Email) VALUES "
         "('H7', 'Evening without a shift', 'D01', 1, 'h7@example.com'), ('H8', 'Night and day', 'D01', 1, 'h8@example.com')");
    // With OtNoArrange set, work on a day without a shift counts as overtime. That is what lets
    // the evening of H7, whose 5th has no shift, take the 00:30 punch of the next date.
    exec("INSERT INTO AttendRule (HolderNo, OtNoArrange) VALUES ('H7', 1), ('H8', 1)");
    exec("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day5, Day6) VALUES ('H7', 2024, 3, '', 'D7'), "
         "('H8', 2024, 3, 'N23', 'D7')");
    exec("INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES "
         "('H7', '2024-03-05', '16:00:00', 1, 1, 11), ('H7', '2024-03-06', '00:30:00', 1, 1, 12), "
         "('H7', '2024-03-06', '06:58:00', 1, 1, 11), ('H7', '2024-03-06', '16:00:00', 1, 1, 12), "
         "('H8', '2024-03-05', '22:55:00', 1, 1, 11), ('H8', '2024-03-06', '07:01:00', 1, 1, 12), "
         "('H8', '2024-03-06', '07:03:00', 1, 1, 11), ('H8', '2024-03-06', '11:01:00', 1, 1, 12), "
         "('H8', '2024-03-06', '11:58:00', 1, 1, 11), ('H8', '2024-03-06', '16:02:00', 1, 1, 12)");
    AnalysisRequest days;
    days.from = kDay;
    days.to = kDay.addDays(1);
    ASSERT_TRUE(AttendanceAnalyzer(db).analyse(days).ok);
    const QDate next = kDay.addDays(1);
    // Each holder is seen from both sides of midnight. The punch in question appears in both
    // lists, without a mark on the day it counts for and marked "before" on the day whose date it
    // carries.
    const struct {
        const char* holder;
        QDate day;
        QStringList listed;
        QStringList ownDays; // of each listed punch: "" the day's own, else the day it counts for
    } cases[] = {
        {"H7", kDay, {"16:00:00", "00:30:00"}, {"", ""}},
        {"H7", next, {"00:30:00", "06:58:00", "16:00:00"}, {"before", "", ""}},
        {"H8", kDay, {"22:55:00", "07:01:00"}, {"", ""}},
        {"H8", next, {"07:01:00", "07:03:00", "11:01:00", "11:58:00", "16:02:00"}, {"before", "", "", "", ""}},
    };
    // A punch line of the notice ends in a blank and a time with seconds. Shift lines such as
    // 08:00~12:00 have no seconds and so are not taken for punches.
    const QRegularExpression punchLine(QStringLiteral(" (\\d\\d:\\d\\d:\\d\\d)$"));
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 on %2").arg(QLatin1String(c.holder), c.day.toString(Qt::ISODate)).toStdString());
        QWidget* day = openDay(QString::fromLatin1(c.holder), c.day);
        ASSERT_NE(day, nullptr);
        EXPECT_EQ(gridColumn(day, "dgIOData", "IOTime"), c.listed);
        const QStringList marks = gridColumn(day, "dgIOData", "PunchDay");
        auto* grid = day->findChild<QTableView*>("dgIOData");
        // The grid shows the query through a proxy model, so the field names have to be asked of
        // the model behind it.
        auto* list = qobject_cast<QAbstractProxyModel*>(grid->model());
        ASSERT_NE(list, nullptr);
        const int markColumn = qobject_cast<QSqlQueryModel*>(list->sourceModel())->record().indexOf("PunchDay");
        EXPECT_EQ(marks.size(), c.ownDays.size());
        // The punches without a mark are gathered here on the way, to be compared with the lines
        // of the mail notice at the end.
        QStringList ownTimes;
        for (int row = 0; row < int(c.ownDays.size()); ++row) {
            const bool own = c.ownDays[row].isEmpty();
            if (own)
                ownTimes << c.listed[row];
            // The size was only checked with EXPECT, which does not stop the test, so a list that
            // came out short must not be read past its end.
            if (row >= marks.size())
                continue;
            if (own)
                EXPECT_EQ(marks[row], "") << "row " << row;
            else {
                EXPECT_TRUE(marks[row].endsWith("(day " + c.ownDays[row] + ")")) << marks[row].toStdString();
                // A mark wider than its column would be cut off with dots, so the column has to be
                // at least as wide as the text in the grid's font.
                EXPECT_GE(grid->columnWidth(markColumn), grid->fontMetrics().horizontalAdvance(marks[row]))
                    << "the mark is shown whole";
            }
            // A text colour is set for the rows of a neighbouring day and for no others; the own
            // punches keep the default and give no value for this role.
            EXPECT_EQ(grid->model()->index(row, 1).data(Qt::ForegroundRole).isValid(), !own) << "row " << row;
        }
        EXPECT_FALSE(day->findChild<QLabel*>("pnlDateShow")->isVisible()) << "the day has punches of its own";
        click(day, "btnMailNotice");
        ASSERT_EQ(mail.urls.size(), 1);
        QStringList mailed;
        // takeFirst empties the list again, so the check for exactly one link also holds in the
        // following cases.
        for (const QString& line : QUrlQuery(mail.urls.takeFirst()).queryItemValue("body", QUrl::FullyDecoded).split('\n'))
            if (const QRegularExpressionMatch m = punchLine.match(line); m.hasMatch())
                mailed << m.captured(1);
        EXPECT_EQ(mailed, ownTimes) << "the notice lists the day's own punches";
        closeWindow(day);
    }
}

// Work on the day without a shift of holders whose rule makes such work overtime: the day view
// lists one record a stretch of work, none for the time between, and confirms each by its own
// click; the statistics count each confirmed record.
TEST_F(DayViewTest, EachStretchOfWorkOnADayWithoutAShiftIsListedConfirmedAndCounted)
{
    exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H7', 'Two stretches', 'D01', 1), "
         "('H8', 'Three stretches', 'D01', 1)");
    exec("INSERT INTO AttendRule (HolderNo, OtNoArrange) VALUES ('H7', 1), ('H8', 1)");
    exec("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day5) VALUES ('H7', 2024, 3, ''), ('H8', 2024, 3, '')");
    // H7's arrival and return tapped twice.
    exec("INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES "
         "('H7', '2024-03-05', '07:58:10', 1, 1, 11), ('H7', '2024-03-05', '07:59:30', 1, 1, 11), "
         "('H7', '2024-03-05', '12:00:05', 1, 1, 12), ('H7', '2024-03-05', '13:00:00', 1, 1, 11), "
         "('H7', '2024-03-05', '13:01:20', 1, 1, 11), ('H7', '2024-03-05', '16:00:40', 1, 1, 12), "
         "('H8', '2024-03-05', '09:00:00', 1, 1, 11), ('H8', '2024-03-05', '12:00:00', 1, 1, 12), "
         "('H8', '2024-03-05', '13:00:00', 1, 1, 11), ('H8', '2024-03-05', '15:00:00', 1, 1, 12), "
         "('H8', '2024-03-05', '15:30:00', 1, 1, 11), ('H8', '2024-03-05', '18:00:00', 1, 1, 12)");
    // The holders are new since SetUp, so the day is analysed again to create their overtime
    // records and their rows in the result view.
    analyse();
    const struct {
        const char* holder;
        QStringList from, to, hours;
    } cases[] = {
        {"H7", {"07:58", "13:00"}, {"12:00", "16:00"}, {"4.03", "3"}},
        {"H8", {"09:00", "13:00", "15:30"}, {"12:00", "15:00", "18:00"}, {"3", "2", "2.5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holder);
        QWidget* day = openDay(QString::fromLatin1(c.holder));
        ASSERT_NE(day, nullptr);
        ASSERT_EQ(gridColumn(day, "dgOverTimeData", "FromTime"), c.from);
        EXPECT_EQ(gridColumn(day, "dgOverTimeData", "ToTime"), c.to);
        EXPECT_EQ(gridColumn(day, "dgOverTimeData", "TotalOverTime"), c.hours);
        EXPECT_EQ(gridColumn(day, "dgOverTimeData", "AttendNo"), QStringList(int(c.from.size()), "JJ"));
        // The rows are confirmed one after the other and the record is looked up by its start, so
        // a click that confirmed a neighbouring stretch is noticed at once.
        for (int row = 0; row < int(c.from.size()); ++row) {
            clickCell(day, "dgOverTimeData", row, "Confirm");
            EXPECT_EQ(value(QStringLiteral("SELECT Confirm FROM OverTimeData WHERE HolderNo = '%1' AND FromTime = '%2'")
                                .arg(QLatin1String(c.holder), c.from[row])),
                      "1")
                << "the clicked row " << row << " is confirmed";
        }
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM OverTimeData WHERE HolderNo = '%1' AND Confirm = 1")
                            .arg(QLatin1String(c.holder))),
                  QString::number(c.from.size()));
        closeWindow(day);
    }

    EXPECT_EQ(run("ShowTimeAttendanceAttendStatisticalR"), 1);
    QWidget* statistics = window("frmAttendanceStatistical");
    ASSERT_NE(statistics, nullptr);
    setDate(statistics, "dtStart", kDay);
    setDate(statistics, "dtEnd", kDay);
    click(statistics, "btnScan");
    // The type has its own column in the statistics. It is found by its title, and the holders and
    // the counts are then read from the same rows by column number.
    const int column = int(gridTitles(statistics, "dgdAttendType").indexOf("Overtime Without Shift"));
    ASSERT_GE(column, 0) << gridTitles(statistics, "dgdAttendType").join(", ").toStdString();
    const QStringList holders = gridColumnAt(statistics, "dgdAttendType", 0);
    const QStringList counted = gridColumnAt(statistics, "dgdAttendType", column);
    // The cell shows minutes and number of records: 242 + 180 = 422 in 2 for H7, and 180 + 120 +
    // 150 = 450 in 3 for H8.
    EXPECT_EQ(counted.value(int(holders.indexOf("H7"))), "422 / 2");
    EXPECT_EQ(counted.value(int(holders.indexOf("H8"))), "450 / 3");
    closeWindow(statistics);
}

// However a quick window closes, the day view lists what it stored: each quick window closed by
// its title bar after a save, as the window manager closes it.
TEST_F(DayViewTest, AQuickWindowClosedByItsTitleBarLeavesWhatItStoredListedInTheDayView)
{
    // Each case names the button of the day view, the window it opens, what is typed there, and
    // the grid and field of the day view that must list the saved record afterwards.
    const struct {
        const char* button;
        const char* window;
        std::function<void(QWidget*)> enter;
        const char* grid;
        const char* field;
        QStringList listed;
    } cases[] = {
        {"btnLeave", "frmTimeAttendanceEasyLeave",
         [](QWidget* quick) {
             click(quick, "btnAdd");
             // indexOf with an expression asks for a match of the whole entry, so the trailing
             // part is needed to accept the name after the code.
             const int sick = int(comboItems(quick, "cmbType").indexOf(QRegularExpression("^SL :.*")));
             ASSERT_GE(sick, 0);
             chooseItem(quick, "cmbType", sick);
             qztest::setText(quick, "edtFromTime", "09:00");
             qztest::setText(quick, "edtToTime", "10:00");
         },
         "dgLeaveData", "AttendNo", {"SL"}},
        {"btnOverTime", "frmTimeAttendanceEasyOverTime",
         [](QWidget* quick) {
             click(quick, "btnAdd");
             const int overtime = int(comboItems(quick, "cmbType").indexOf(QRegularExpression("^AJ :.*")));
             ASSERT_GE(overtime, 0);
             chooseItem(quick, "cmbType", overtime);
             qztest::setText(quick, "edtFromTime", "13:00");
             qztest::setText(quick, "edtToTime", "14:00");
         },
         "dgOverTimeData", "FromTime", {"13:00"}},
        {"btnIO", "frmTimeAttendanceEasyIO",
         [](QWidget* quick) {
             click(quick, "btnAdd");
             qztest::typeOverAll(quick, "edtIOTime", "090000");
         },
         "dgIOData", "IOTime", {"07:50:00", "09:00:00", "12:03:00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        QWidget* day = openDay("H1");
        ASSERT_NE(day, nullptr);
        script->answer("Yes");
        click(day, c.button);
        QWidget* quick = window(c.window);
        ASSERT_NE(quick, nullptr);
        // The assertions inside the function end only that function, so a failure there is carried
        // over to this test before anything is saved.
        ASSERT_NO_FATAL_FAILURE(c.enter(quick));
        click(quick, "btnOk");
        // Exit is left out on purpose in this path: the day view has to read its lists again on
        // the close event alone, and it is still open when they are compared.
        closeByTitleBar(quick);
        EXPECT_EQ(window(c.window), nullptr);
        EXPECT_EQ(gridColumn(day, c.grid, c.field), c.listed);
        closeWindow(day);
    }
}
