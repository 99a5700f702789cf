// The punch data view through ShowTimeAttendanceIODataViewR, driven by its controls: the seven
// filters and the three reductions over one fixture (a window ending at 23:59 keeps the punches
// of that minute), the status template choice, no data, an empty filter value and a time
// window out of range.
#include "AttendanceWindowFixture.h"
#include "ProgressBox.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QLocale>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRadioButton>
#include <QTest>

using namespace attendancetest;
using qztest::setText;

namespace {

// Also the two days reportLines tells apart: a row dated 2026-03-02 becomes "d1", and a row of any
// other day becomes "d2".
const QDate kDay1(2026, 3, 2);
const QDate kDay2(2026, 3, 3);

// Each test starts from the rows SetUp writes, opens the view with open(), works its controls with
// check() and choose(), and reads back what the run wrote through reportLines() or printedTexts().
class PunchDataViewTest : public AttendanceWindowTest {
protected:
    void SetUp() override
    {
        AttendanceWindowTest::SetUp();
        // A fatal assertion inside a helper only returns from that helper. The wrapper ends SetUp
        // as well when seeding fails, so no punch is added on a half-made fixture.
        ASSERT_NO_FATAL_FAILURE(seedOfficeAndPlant(
            {"INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1', 'Ann', 'D1', 1)",
             "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H2', 'Bob', 'D2', 1)",
             "INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate')",
             "INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (2, 'Side')",
             "INSERT INTO DefineString (StringID, StringName, StringKey) VALUES ('L1', 'Late bus', 1)"}));
        // H1 on day 1: three punches and an access event, the last punch in the minute 23:59.
        punch("H1", 1, kDay1, "08:00:00", 11, 1);
        punch("H1", 1, kDay1, "09:00:00", 22, 1);
        punch("H1", 1, kDay1, "12:00:00", 13, 2);
        // The reason has the same text as the DefineString row above, which the Reason case picks
        // in its combo box. The 30 seconds matter: a window end taken as 23:59:00 would lose this
        // punch.
        punch("H1", 1, kDay1, "23:59:30", 12, 1, "Late bus");
        punch("H2", 2, kDay1, "07:30:00", 11, 2);
        punch("H2", 2, kDay1, "17:00:00", 12, 2);
        punch("H1", 1, kDay2, "08:05:00", 11, 1);
        // Outside the range, and a punch whose holder row is missing: never listed.
        punch("H1", 1, kDay1.addDays(-1), "08:00:00", 11, 1);
        punch("H9", 9, kDay1, "08:00:00", 11, 1);
    }

    // Adds one IOData row at door 1 that is not hand-made. A failed insert is a fatal failure but
    // returns only from here, so the caller carries on to its next line.
    void punch(const char* holder, int card, const QDate& day, const char* time, int status, int device,
               const char* reason = "")
    {
        // The bound values follow the column list, so device goes before status although the
        // parameters come the other way round.
        ASSERT_TRUE(exec("INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus, ManualCard, "
                         "Reason) VALUES (?, ?, ?, ?, ?, 1, ?, 0, ?)",
                         {QString::fromLatin1(holder), card, day, QString::fromLatin1(time), device, status,
                          QString::fromLatin1(reason)}));
    }

    // Returns nullptr after a recorded failure. The checks are EXPECT because ASSERT cannot be
    // used in a function that returns a value, so each test must assert on the form before using
    // it.
    QWidget* open()
    {
        EXPECT_EQ(run("ShowTimeAttendanceIODataViewR"), 1);
        QWidget* form = window("frmAttendanceIODataView");
        EXPECT_NE(form, nullptr);
        return form;
    }

    // Brings a check box to the wanted state and proves that it got there. The click lands 6
    // pixels from the left edge, at the indicator, because the middle of a wide box may lie
    // outside the area that reacts.
    static void check(QWidget* form, const char* name, bool on)
    {
        auto* box = form->findChild<QCheckBox*>(QLatin1String(name));
        ASSERT_NE(box, nullptr) << name;
        // A click toggles, so a box already in the wanted state must be left alone. This matters
        // where ticking one box may have changed another.
        if (box->isChecked() != on)
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        ASSERT_EQ(box->isChecked(), on) << name;
    }

    // Needs no look at the state first, unlike check(): clicking a radio button that is already
    // chosen leaves it chosen.
    static void choose(QWidget* form, const char* radio)
    {
        auto* button = form->findChild<QRadioButton*>(QLatin1String(radio));
        ASSERT_NE(button, nullptr) << radio;
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
        ASSERT_TRUE(button->isChecked()) << radio;
    }

    // The texts the engine placed on the report's pages.
    static QStringList printedTexts(const QString& templateBase)
    {
        // A file that cannot be opened gives an empty list and no failure, so a test that expects
        // a text to be absent must also expect another one to be present.
        QFile file(QString::fromLocal8Bit(qgetenv("QZ_REPORT_OUTPUT")) + u'/' + templateBase + QStringLiteral(".json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList texts;
        // "pages" is an array of pages, each an array of texts. They are joined into one list in
        // page order, and malformed JSON ends as an empty list.
        for (const QJsonValue& page : QJsonDocument::fromJson(file.readAll()).object().value("pages").toArray())
            for (const QJsonValue& text : page.toArray())
                texts << text.toString();
        return texts;
    }

    // Each report row as "<holder> <day> <time> <status>".
    QStringList reportLines(const QString& templateBase) const
    {
        QStringList lines;
        for (const QJsonValue& row : reportRows(templateBase)) {
            const QJsonArray values = row.toArray();
            // Column 0 holds date and time with four spaces between them. "2026-03-02    08:00:00"
            // splits into the day, which becomes d1, and "08:00:00"; with columns 1 and 4 the line
            // reads "H1 d1 08:00:00 Start Work".
            const QString stamp = values.at(0).toString();
            const QString day = stamp.section(QStringLiteral("    "), 0, 0) == kDay1.toString(Qt::ISODate)
                                    ? QStringLiteral("d1")
                                    : QStringLiteral("d2");
            lines << QStringLiteral("%1 %2 %3 %4").arg(values.at(1).toString(), day,
                                                       stamp.section(QStringLiteral("    "), 1), values.at(4).toString());
        }
        return lines;
    }
};

// Set through two check boxes: Every has both off, Earliest only chkEarliest on, EarliestAndLatest
// both chkEarliest and chkShowTwo on.
enum class Reduce { Every, Earliest, EarliestAndLatest };

// One row of the table. The name becomes part of the test's name, so it must be unique and made of
// letters and digits. A null input means that value is not used. timeTo is read whenever timeFrom
// is set, so both are given or neither. The order of expected counts: by day, then holder, then
// time.
struct ViewCase {
    const char* name;
    const char* radio;
    const char* input; // edit to type into, or combo box to choose from
    QString value;
    Reduce reduce;
    const char* timeFrom; // "HHMM", or nullptr for no time window
    const char* timeTo;
    QStringList expected;
};

class PunchDataViewTable : public PunchDataViewTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(PunchDataViewTable, ListsTheFilteredAndReducedPunches)
{
    const ViewCase& c = GetParam();
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    setDate(form, "dtStart", kDay1);
    setDate(form, "dtEnd", kDay2);
    choose(form, c.radio);
    if (c.input) {
        // The kind of control is found at run time: a line edit of that name is typed into,
        // anything else is treated as a combo box whose item text must equal the value exactly.
        if (form->findChild<QLineEdit*>(QLatin1String(c.input))) {
            setText(form, c.input, c.value);
        } else {
            const int index = int(comboItems(form, c.input).indexOf(c.value));
            ASSERT_GE(index, 0) << c.value.toStdString();
            chooseItem(form, c.input, index);
        }
    }
    if (c.timeFrom) {
        // Ticked before the fields are filled, because they are read-only while the box is off.
        // "0730" is then split into hour "07" and minute "30".
        check(form, "chkTime", true);
        const QString from = QString::fromLatin1(c.timeFrom);
        const QString to = QString::fromLatin1(c.timeTo);
        setText(form, "edtSHH", from.left(2));
        setText(form, "edtSMI", from.mid(2));
        setText(form, "edtEHH", to.left(2));
        setText(form, "edtEMI", to.mid(2));
    }
    // Ticking chkShowTwo switches the time window off, so a case cannot combine a window with
    // EarliestAndLatest. For the other reductions this call must find or leave the box off.
    check(form, "chkShowTwo", c.reduce == Reduce::EarliestAndLatest);
    check(form, "chkEarliest", c.reduce != Reduce::Every);
    // The status box selects the template, and the rows below are read from the one with status.
    check(form, "chkShowStatus", true);
    click(form, "btnView");
    EXPECT_TRUE(shownMessages().isEmpty()) << lastMessage().toStdString();
    EXPECT_EQ(reportLines("AttendanceIOData"), c.expected);
    EXPECT_TRUE(enabled(form, "btnView"));
    closeWindow(form);
}

// Unreduced, the range holds seven rows: four of H1 and two of H2 on day 1, one of H1 on day 2.
// Earliest keeps one for each holder and day, hence three. EarliestAndLatest keeps five, as the
// single punch of day 2 is listed once, not twice. Card "0001" must find card 1. The window 0730
// to 0800 includes both its edges, while 08:05 falls outside, so H1 has no row on day 2.
INSTANTIATE_TEST_SUITE_P(
    FiltersAndReductions, PunchDataViewTable,
    ::testing::Values(
        ViewCase{"AllEvery", "rbAll", nullptr, {}, Reduce::Every, nullptr, nullptr,
                 {"H1 d1 08:00:00 Start Work", "H1 d1 09:00:00 Invalid Card", "H1 d1 12:00:00 Leave on Duty",
                  "H1 d1 23:59:30 End Work", "H2 d1 07:30:00 Start Work", "H2 d1 17:00:00 End Work",
                  "H1 d2 08:05:00 Start Work"}},
        ViewCase{"AllEarliest", "rbAll", nullptr, {}, Reduce::Earliest, nullptr, nullptr,
                 {"H1 d1 08:00:00 Start Work", "H2 d1 07:30:00 Start Work", "H1 d2 08:05:00 Start Work"}},
        ViewCase{"AllEarliestAndLatest", "rbAll", nullptr, {}, Reduce::EarliestAndLatest, nullptr, nullptr,
                 {"H1 d1 08:00:00 Start Work", "H1 d1 23:59:30 End Work", "H2 d1 07:30:00 Start Work",
                  "H2 d1 17:00:00 End Work", "H1 d2 08:05:00 Start Work"}},
        ViewCase{"CardNumberWithLeadingZeros", "rbCardNo", "edCardNo", "0001", Reduce::Every, nullptr, nullptr,
                 {"H1 d1 08:00:00 Start Work", "H1 d1 09:00:00 Invalid Card", "H1 d1 12:00:00 Leave on Duty",
                  "H1 d1 23:59:30 End Work", "H1 d2 08:05:00 Start Work"}},
        ViewCase{"StaffLeavesOutAccessEvents", "rbStaff", "edStaff", "H1", Reduce::EarliestAndLatest, nullptr, nullptr,
                 {"H1 d1 08:00:00 Start Work", "H1 d1 23:59:30 End Work", "H1 d2 08:05:00 Start Work"}},
        ViewCase{"HolderName", "rbHolder", "edHolder", "Bob", Reduce::Every, nullptr, nullptr,
                 {"H2 d1 07:30:00 Start Work", "H2 d1 17:00:00 End Work"}},
        ViewCase{"Department", "rbDepartment", "edDepartment", "Plant", Reduce::Earliest, nullptr, nullptr,
                 {"H2 d1 07:30:00 Start Work"}},
        ViewCase{"Device", "rbDevice", "edDevice", "Side", Reduce::Every, nullptr, nullptr,
                 {"H1 d1 12:00:00 Leave on Duty", "H2 d1 07:30:00 Start Work", "H2 d1 17:00:00 End Work"}},
        ViewCase{"Reason", "rbReason", "cmbReason", "Late bus", Reduce::Every, nullptr, nullptr,
                 {"H1 d1 23:59:30 End Work"}},
        ViewCase{"WindowToTheLastMinuteOfTheDay", "rbAll", nullptr, {}, Reduce::Every, "1200", "2359",
                 {"H1 d1 12:00:00 Leave on Duty", "H1 d1 23:59:30 End Work", "H2 d1 17:00:00 End Work"}},
        ViewCase{"WindowKeepsItsEndMinute", "rbAll", nullptr, {}, Reduce::Earliest, "0730", "0800",
                 {"H1 d1 08:00:00 Start Work", "H2 d1 07:30:00 Start Work"}}),
    [](const ::testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.name); });

TEST_F(PunchDataViewTest, TheTimesLineUpWhateverTheDate)
{
    // A locale whose short date grows with the day and month ("3/2/26", "12/13/26").
    const LocaleScope usDates(QLocale(QLocale::English, QLocale::UnitedStates));
    // Two-digit month and day give the longest short date of this locale, against the shortest
    // kind on the days in March.
    punch("H2", 2, QDate(2026, 12, 13), "06:45:00", 11, 2);
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    setDate(form, "dtStart", kDay1);
    setDate(form, "dtEnd", QDate(2026, 12, 31));
    click(form, "btnView");
    QStringList printed;
    // Column 0 is compared whole, since reportLines would drop the date and the gap under test.
    // Only the first punch of each holder and day appears although no reduction was set: the
    // window opens with chkEarliest on.
    for (const QJsonValue& row : reportRows("AttendanceIODataNoStatus"))
        printed << row.toArray().at(0).toString();
    // Dates of one width in the date boxes' format: the times start at one place.
    EXPECT_EQ(printed, QStringList({"2026-03-02    08:00:00", "2026-03-02    07:30:00", "2026-03-03    08:05:00",
                                    "2026-12-13    06:45:00"}));
    closeWindow(form);
}

TEST_F(PunchDataViewTest, OnlyTheStatusTemplatePrintsTheStatus)
{
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    // Day 2 alone leaves one punch, so both templates are printed from a single row.
    setDate(form, "dtStart", kDay2);
    setDate(form, "dtEnd", kDay2);
    click(form, "btnView");
    EXPECT_FALSE(reportWritten("AttendanceIOData"));
    EXPECT_EQ(reportLines("AttendanceIODataNoStatus"), QStringList{"H1 d2 08:05:00 Start Work"});
    // The data holds the status; only the other template prints it.
    QStringList printed = printedTexts("AttendanceIODataNoStatus");
    // Shows that the page texts were really read; without it the absence of "Start Work" would
    // also hold for a missing file.
    EXPECT_TRUE(printed.contains("Ann")) << printed.join('|').toStdString();
    EXPECT_FALSE(printed.contains("Start Work"));
    check(form, "chkShowStatus", true);
    click(form, "btnView");
    printed = printedTexts("AttendanceIOData");
    EXPECT_TRUE(printed.contains("Start Work")) << printed.join('|').toStdString();
    EXPECT_TRUE(printed.contains("Office"));
    closeWindow(form);
}

// A month of many punches with their status: while the report's pages are laid out the progress
// box says so, and every punch is listed.
TEST_F(PunchDataViewTest, ALongReportShowsProgressWhileItsPagesAreLaidOut)
{
    // One transaction spares a commit for each of the 1240 inserts.
    ASSERT_TRUE(db.transaction());
    for (int day = 1; day <= 31; ++day) {
        // Forty punches a day, six minutes apart from 07:00 to 10:54, alternating between the
        // holders. For minute 23 the hour is 7 + 2 and the minutes 3 * 6, so H1 punches at 09:18
        // with status 11 + 5 = 16.
        for (int minute = 0; minute < 40; ++minute)
            punch(minute % 2 ? "H1" : "H2", minute % 2 ? 1 : 2, QDate(2026, 5, day),
                  QStringLiteral("%1:%2:00").arg(7 + minute / 10, 2, 10, QLatin1Char('0'))
                      .arg(minute % 10 * 6, 2, 10, QLatin1Char('0')).toLatin1().constData(),
                  11 + minute % 6, 1);
    }
    ASSERT_TRUE(db.commit());
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    setDate(form, "dtStart", QDate(2026, 5, 1));
    setDate(form, "dtEnd", QDate(2026, 5, 31));
    // Left on, the reduction would keep one punch for each holder and day, 62 rows in place of
    // 1240.
    check(form, "chkEarliest", false);
    check(form, "chkShowStatus", true);
    const QStringList boxes = qztest::progressMessagesDuring([&] { click(form, "btnView"); });
    EXPECT_TRUE(boxes.contains("Laying out the report pages...")) << boxes.join(" | ").toStdString();
    EXPECT_EQ(reportRows("AttendanceIOData").size(), 31 * 40);
    EXPECT_TRUE(enabled(form, "btnView"));
    closeWindow(form);
}

TEST_F(PunchDataViewTest, RefusalsShowNoReport)
{
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    // A start after the end: no data.
    setDate(form, "dtStart", kDay2);
    setDate(form, "dtEnd", kDay1);
    takeSounds();
    click(form, "btnView");
    EXPECT_EQ(lastMessage(), "ReportNoData");
    // An empty card number: the error sound only.
    setDate(form, "dtStart", kDay1);
    // The range is valid again, from day 1 to day 1, so what stops this run is the card number
    // left empty.
    choose(form, "rbCardNo");
    takeSounds();
    click(form, "btnView");
    // The list holds all messages since the start of the test: the one is still ReportNoData, and
    // the empty field added none.
    EXPECT_EQ(shownMessages().size(), 1);
    EXPECT_TRUE(takeSounds().contains("Error"));
    // An hour out of range in the time window.
    choose(form, "rbAll");
    check(form, "chkTime", true);
    // Only the end hour is overwritten; ticking the box has already filled in 23:59 as the end, so
    // the hour is the one value out of range.
    setText(form, "edtEHH", "25");
    click(form, "btnView");
    EXPECT_EQ(lastMessage(), "InvalidTimeWindow");
    EXPECT_TRUE(enabled(form, "btnView"));
    // Checked once at the end for all three refusals, and for both templates because the status
    // box was never touched.
    EXPECT_FALSE(reportWritten("AttendanceIOData"));
    EXPECT_FALSE(reportWritten("AttendanceIODataNoStatus"));
    closeWindow(form);
}

TEST_F(PunchDataViewTest, EarliestAndLatestSwitchesTheTimeWindowOff)
{
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    check(form, "chkTime", true);
    EXPECT_EQ(qztest::text(form, "edtEHH"), "23");
    EXPECT_EQ(qztest::text(form, "edtEMI"), "59");
    // The window is not merely ignored: its box is unticked, and the fields are emptied and
    // locked.
    check(form, "chkShowTwo", true);
    EXPECT_FALSE(form->findChild<QCheckBox*>("chkTime")->isChecked());
    EXPECT_TRUE(form->findChild<QLineEdit*>("edtSHH")->isReadOnly());
    EXPECT_EQ(qztest::text(form, "edtEHH"), "");
    // The month button 2 of a leap year.
    setDate(form, "dtStart", QDate(2028, 7, 9));
    // The button takes the year from the date box, not from today, and sets both ends of the
    // range: 2028-07-09 becomes 2028-02-01 to 2028-02-29.
    click(form, "btn2");
    EXPECT_EQ(form->findChild<QDateEdit*>("dtStart")->date(), QDate(2028, 2, 1));
    EXPECT_EQ(form->findChild<QDateEdit*>("dtEnd")->date(), QDate(2028, 2, 29));
    closeWindow(form);
}

} // namespace
