// The leave and overtime summaries and lists, driven through their controls; the report data is
// read back from the report engine's headless output.
#include "LeaveFixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>

using namespace leavetest;

namespace {

// Field positions of a summary row: department name and number, holder number and name, then
// one cell per type column.
constexpr int kHolderColumn = 2;
// A row index k from here on becomes column number k - kFirstCell + 1 in the expected texts, so
// row[4] reads as "1=" and row[9] as "6=".
constexpr int kFirstCell = 4;

// Each test stores records, opens a window, sets its controls, clicks btnView and then compares
// the JSON output that report() reads. The window and the output are linked only by the template's
// base name, so a test must click btnView before it reads anything back.
class ReportWindowTest : public LeaveTest {
protected:
    // The stored times stay 18:00 to 19:00 whatever the total is; the summaries are checked
    // against total, in minutes. Records count as confirmed unless the caller passes 0.
    void addOverTime(const QString& holder, const QString& type, const QDate& date, const QVariant& total,
                     int confirm = 1)
    {
        exec("INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, TotalTime, Confirm) "
             "VALUES (?, ?, ?, '18:00', '19:00', ?, ?)",
             {holder, date, type, total, confirm});
    }

    // Opens a window through its entry name and clicks the button of the current month, btn5 in
    // May for example, so that the period is the whole of that month. Tests that need other dates
    // must set them after this call. Returns null if the window is not found.
    QWidget* open(const char* entry, const char* objectName)
    {
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and so
        // cannot stand in a function that returns a pointer. Callers therefore check the result
        // with ASSERT_NE themselves.
        EXPECT_EQ(run(entry), 1);
        QWidget* form = window(objectName);
        EXPECT_NE(form, nullptr);
        if (form)
            click(form, QStringLiteral("btn%1").arg(QDate::currentDate().month()).toLatin1().constData());
        return form;
    }

    // Picks the item at a position of a drop-down list, as a pick from its list does.
    static void choose(QWidget* form, const char* name, int index)
    {
        // A failing ASSERT leaves only this helper; the calling test carries on after it.
        auto* combo = form->findChild<QComboBox*>(QLatin1String(name));
        ASSERT_NE(combo, nullptr);
        ASSERT_LT(index, combo->count());
        combo->setCurrentIndex(index);
        // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so it is
        // emitted by hand. It also goes out when the index is the one already shown, as it would
        // for a user picking the same item again.
        emit combo->activated(index);
    }

    // The item a drop-down list shows.
    static QString shownItem(QWidget* form, const char* name)
    {
        auto* combo = form->findChild<QComboBox*>(QLatin1String(name));
        // A missing box gives an empty text, so a comparison with an expected item fails instead
        // of reading through a null pointer.
        return combo ? combo->currentText() : QString();
    }

    // The texts of a drop-down list in their order, which is also the order of the positions that
    // choose() takes. A box without entries and a name that is not found both give an empty list.
    static QStringList items(QWidget* form, const char* name)
    {
        QStringList texts;
        auto* combo = form->findChild<QComboBox*>(QLatin1String(name));
        for (int i = 0; combo && i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    }

    // The whole headless output of a report: fields, rows, variables.
    static QJsonObject report(const QString& templateBase)
    {
        // The environment variable QZ_REPORT_OUTPUT names the directory of the output, with one
        // JSON file per template, such as SumAbsent.json. If the file cannot be opened the result
        // is an empty object, whose fields, rows and variables all read as empty.
        QFile file(QDir(QString::fromLocal8Bit(qgetenv("QZ_REPORT_OUTPUT"))).filePath(templateBase + ".json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // The summary rows as holder number and the filled cells ("k=text").
    QStringList summaryCells(const QString& templateBase) const
    {
        // A row whose second type cell holds "1h/3x" becomes "H1 2=1h/3x". Empty cells are skipped
        // but the holder is kept, so a holder with no filled cell shows as just "H1".
        QStringList lines;
        for (const QJsonValue& value : reportRows(templateBase)) {
            const QJsonArray row = value.toArray();
            QString line = row[kHolderColumn].toString();
            for (int k = kFirstCell; k < row.size(); ++k)
                if (!row[k].toString().isEmpty())
                    line += QStringLiteral(" %1=%2").arg(k - kFirstCell + 1).arg(row[k].toString());
            lines << line;
        }
        return lines;
    }

    // Turns the rows of a list report into "holder@day of month" in report order: a row of H1
    // dated the 2nd becomes "H1@2". The columns are looked up by name, so the order of the fields
    // in the output does not matter. An output without rows gives an empty list, and the positions
    // found are then not used.
    QStringList listedHolders(const QString& templateBase, const QString& dateField) const
    {
        const QJsonObject output = report(templateBase);
        const QJsonArray fields = output.value("fields").toArray();
        int holder = -1, date = -1;
        for (int i = 0; i < fields.size(); ++i) {
            // A field may be written as an object with a name or as a plain string; both forms are
            // accepted.
            const QString name = fields[i].isObject() ? fields[i].toObject().value("name").toString() : fields[i].toString();
            // The first field called HolderNo is kept if the name occurs more than once, whereas
            // the date below takes the last match.
            if (name.compare("HolderNo", Qt::CaseInsensitive) == 0 && holder < 0)
                holder = i;
            if (name.compare(dateField, Qt::CaseInsensitive) == 0)
                date = i;
        }
        QStringList listed;
        // Holder numbers are trimmed because they may come padded, and only the first ten
        // characters of the date are parsed, which drops a time of day that may follow the ISO
        // date.
        for (const QJsonValue& value : output.value("rows").toArray())
            listed << value.toArray()[holder].toString().trimmed() + "@"
                    + QString::number(QDate::fromString(value.toArray()[date].toString().left(10), Qt::ISODate).day());
        return listed;
    }
};

} // namespace

TEST_F(ReportWindowTest, LeaveSummarySumsTheMinutesOfEveryRecordBeforeTurningThemIntoHours)
{
    // Three records of 20 minutes make one hour, not three times 0.3; the unconfirmed one counts.
    addLeave("H1", "SH", 2, 20);
    addLeave("H1", "SH", 3, 20);
    addLeave("H1", "SH", 4, 20);
    // Runs before the WP and SL records are added, so it touches only the SH records: days 2 and 4
    // become confirmed and day 3 does not. The expected 3x shows that all three are counted.
    exec("UPDATE LeaveData SET Confirm = 1 WHERE LeaveDate <> ?", {day(3)});
    addLeave("H1", "WP", 5, 450);
    addLeave("H2", "SL", 6, 30);
    // Left out: a holder not on service, a type hidden from statistics, a day outside the period.
    exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H3', 'Cy', 'D1', 0)");
    addLeave("H3", "SH", 2, 60);
    // Hiding BX also moves the columns behind it. SL is column 5 here, but column 6 in the tests
    // that leave BX visible, while SH stays column 2.
    exec("UPDATE AttendType SET Visible = 0 WHERE AttendNo = 'BX'");
    addLeave("H1", "BX", 2, 60);
    // The day before the first of the month lies just outside the period. If it were counted, the
    // SH cell of H1 would read 11h/4x, from 660 minutes.
    exec("INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, TotalTime) VALUES ('H1', ?, 'SH', 600)",
         {day(1).addDays(-1)});

    QWidget* form = open("ShowTimeAttendanceLeaveStatisticalRU", "frmSumAbsentR");
    ASSERT_NE(form, nullptr);
    click(form, "btnView");
    EXPECT_EQ(shownMessages(), QStringList());
    // Visible leave types in index order: AH, SH, FP, WP, SL.
    EXPECT_EQ(summaryCells("SumAbsent"), QStringList({"H1 2=1h/3x 4=7.5h/1x", "H2 5=0.5h/1x"}));
    // Five types are visible, so lab1 to lab5 carry names and the labels from lab6 up to lab29,
    // the last column, must be blank.
    const QJsonObject variables = report("SumAbsent").value("variables").toObject();
    EXPECT_EQ(variables.value("lab2").toString(), "Annual Holiday");
    EXPECT_EQ(variables.value("lab5").toString(), "Sick Leave");
    EXPECT_EQ(variables.value("lab6").toString(), "");
    EXPECT_EQ(variables.value("lab29").toString(), "");
    EXPECT_EQ(report("SumAbsent").value("template").toString(), "SumAbsent.frf");
}

TEST_F(ReportWindowTest, TheSummaryPrintsOnlyTheTypeColumnsInUse)
{
    // Of the visible leave types only SH and SL have records in the period.
    addLeave("H1", "SH", 2, 60);
    addLeave("H2", "SL", 3, 90);
    QWidget* form = open("ShowTimeAttendanceLeaveStatisticalRU", "frmSumAbsentR");
    ASSERT_NE(form, nullptr);
    click(form, "btnView");
    // The data keeps a column per visible type; the page prints the two in use, titles over cells.
    EXPECT_EQ(summaryCells("SumAbsent"), QStringList({"H1 2=1h/1x", "H2 6=1.5h/1x"}));
    // The first page is an array of the printed texts, and their order stands for the layout in
    // the checks below.
    const QJsonArray page = report("SumAbsent").value("pages").toArray().at(0).toArray();
    QStringList printed;
    for (const QJsonValue& text : page)
        printed << text.toString();
    // Tells whether second is printed somewhere after the first occurrence of first. Whole texts
    // are compared, so "Ann" does not match "Annual Holiday". An absent second gives -1, which is
    // never greater than the position of first, and the check fails.
    const auto after = [&](const QString& first, const QString& second) {
        return printed.indexOf(second, printed.indexOf(first) + 1) > printed.indexOf(first);
    };
    EXPECT_TRUE(after("Holder Name", "Annual Holiday") && after("Annual Holiday", "Sick Leave"))
        << printed.join('|').toStdString();
    EXPECT_TRUE(after("Ann", "1h/1x") && after("Bob", "1.5h/1x")) << printed.join('|').toStdString();
    const QJsonObject variables = report("SumAbsent").value("variables").toObject();
    // Goes through all 29 labels except the two in use. Blank ones are skipped because an empty
    // text does occur on the page.
    for (int k = 1; k <= 29; ++k) {
        const QString name = variables.value(QStringLiteral("lab%1").arg(k)).toString();
        if (k != 2 && k != 6 && !name.isEmpty()) {
            EXPECT_FALSE(printed.contains(name)) << name.toStdString();
        }
    }
    // The variable keeps the name of an unused column although the page leaves it out, so the loop
    // above does compare real names.
    EXPECT_EQ(variables.value("lab1").toString(), "Day Off");
    // Blank: each holder's cell of the other type and the note of types left out, no more.
    EXPECT_EQ(printed.count(QString()), 3) << printed.join('|').toStdString();
}

// The two records differ in confirmation and in the form of their hours: 60 minutes print as "1",
// 90 minutes as "1.50". The subtotal adds both, 150 minutes, as 2.50.
TEST_F(ReportWindowTest, TheLeaveListPrintsConfirmedAsAWordAndLabelsItsSubtotals)
{
    addLeave("H1", "SL", 2, 60);
    addLeave("H1", "SL", 3, 90);
    exec("UPDATE LeaveData SET Confirm = 1 WHERE LeaveDate = ?", {day(2)});
    QWidget* form = open("ShowTimeAttendanceLeaveRU", "frmAbsentBrowseR");
    ASSERT_NE(form, nullptr);
    click(form, "btnView");
    ASSERT_TRUE(reportWritten("AbsentBrowse"));
    QStringList printed;
    for (const QJsonValue& text : report("AbsentBrowse").value("pages").toArray().at(0).toArray())
        printed << text.toString();
    // A printed record is seven texts in a row, starting with its ISO date. The period text holds
    // two dates and so is not taken for a record. A day that is not printed gives an empty list,
    // which fails the comparison.
    const auto row = [&](int d) {
        const int at = printed.indexOf(day(d).toString(Qt::ISODate));
        return at < 0 ? QStringList() : printed.mid(at, 7);
    };
    EXPECT_EQ(row(2), QStringList({day(2).toString(Qt::ISODate), "SL Sick Leave", "08:00", "12:00", "1", "Confirmed", ""}));
    EXPECT_EQ(row(3), QStringList({day(3).toString(Qt::ISODate), "SL Sick Leave", "08:00", "12:00", "1.50", "", ""}));
    EXPECT_TRUE(printed.contains("Subtotal H1   Records: 2   Hours: 2.50")) << printed.join('|').toStdString();
    // The period in the date boxes' format.
    const QDate last = day(1).addMonths(1).addDays(-1);
    // One month on from the 1st and one day back gives the last day of the month, whatever its
    // length.
    EXPECT_EQ(report("AbsentBrowse").value("variables").toObject().value("yymmdd").toString(),
              day(1).toString(Qt::ISODate) + " ~ " + last.toString(Qt::ISODate));
}

// Overtime hours are written without a leading zero, unlike those of the leave summary: 30 minutes
// give ".5h" and 0 minutes give "h" with no digit at all. The three AJ records of H1 add up to 60
// minutes, 1h/3x, with the unconfirmed one among them.
TEST_F(ReportWindowTest, OvertimeSummaryWritesHoursWithUpToTwoDecimals)
{
    addOverTime("H1", "AJ", day(2), 20);
    addOverTime("H1", "AJ", day(3), 20, 0);
    addOverTime("H1", "AJ", day(4), 20);
    addOverTime("H1", "JJ", day(2), 30);
    addOverTime("H2", "AJ", day(2), 0);
    QWidget* form = open("ShowTimeAttendanceOverTimeStatisticalRU", "frmSumOverTimeR");
    ASSERT_NE(form, nullptr);
    click(form, "btnView");
    EXPECT_EQ(summaryCells("SumOverTime"), QStringList({"H1 1=1h/3x 2=.5h/1x", "H2 1=h/1x"}));
}

// The user has department D1 alone, so H2, who is in Office, must be missing from both the
// department box and the summary, although H2 has the same leave as H1.
TEST_F(ReportWindowTest, AHolderOutsideTheUsersDepartmentsIsLeftOutOfTheSummary)
{
    logInUser(QStringLiteral("works"), {{QStringLiteral("TimeAttendanceLeaveStatisticalR"), 0x40}});
    exec("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('works', 'D1')");
    addLeave("H1", "SL", 2, 60);
    addLeave("H2", "SL", 2, 60);
    QWidget* form = open("ShowTimeAttendanceLeaveStatisticalRU", "frmSumAbsentR");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(items(form, "edDepartment"), QStringList({"Works"}));
    click(form, "btnView");
    EXPECT_EQ(summaryCells("SumAbsent"), QStringList({"H1 6=1h/1x"}));
}

TEST_F(ReportWindowTest, DepartmentsOfTheSameNameStayApart)
{
    // D3 shares its name with D1, so the two can be told apart only by position in the box: 0 is
    // D1 and 2 is D3.
    exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName, Description, UnderNo) VALUES ('D3', 'Works', '', '')");
    exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H3', 'Cy', 'D3', 1)");
    addLeave("H1", "SL", 2, 60);
    addLeave("H3", "SL", 2, 120);
    QWidget* form = open("ShowTimeAttendanceLeaveStatisticalRU", "frmSumAbsentR");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(items(form, "edDepartment"), QStringList({"Works", "Office", "Works"}));
    click(form, "rbDepartment");
    choose(form, "edDepartment", 2);
    click(form, "btnView");
    // The amounts differ on purpose: 120 minutes for H3 and 60 for H1, so 2h or 1h shows which of
    // the two departments was summed.
    EXPECT_EQ(summaryCells("SumAbsent"), QStringList({"H3 6=2h/1x"}));
    choose(form, "edDepartment", 0);
    click(form, "btnView");
    EXPECT_EQ(summaryCells("SumAbsent"), QStringList({"H1 6=1h/1x"}));
}

TEST_F(ReportWindowTest, TypesBeyondTheReportsColumnsAreNamedInAMessage)
{
    // 24 more visible leave types after the six of the template: 30 in all.
    for (int i = 1; i <= 24; ++i)
        exec("INSERT INTO AttendType (AttendNo, AttendName, AttendIndex, AttendGroup, Visible) VALUES (?, ?, ?, 3, 1)",
             {QStringLiteral("Q%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Extra %1").arg(i), 100 + i});
    // Q24 has the highest AttendIndex, 124, and so is the thirtieth type, one more than the 29
    // columns.
    addLeave("H1", "Q24", 2, 60);
    addLeave("H2", "SL", 2, 60);
    QWidget* form = open("ShowTimeAttendanceLeaveStatisticalRU", "frmSumAbsentR");
    ASSERT_NE(form, nullptr);
    click(form, "btnView");
    EXPECT_EQ(shownMessages(), QStringList({"SummaryTypesLeftOut"}));
    EXPECT_EQ(script->shown()[0].flags, 48);
    // The report still comes, with the first 29 types, and names the one left out below them;
    // H1's only type is the one left out.
    EXPECT_EQ(summaryCells("SumAbsent"), QStringList({"H1", "H2 6=1h/1x"}));
    const QJsonObject variables = report("SumAbsent").value("variables").toObject();
    // Six types of the template and 23 extra ones fill the 29 columns, which makes Extra 23 the
    // last label.
    EXPECT_EQ(variables.value("lab29").toString(), "Extra 23");
    EXPECT_EQ(variables.value("lableftout").toString(), "Types left out of this report: Q24 Extra 24");
    // Serialising all pages into one text lets the search find the note wherever it is printed.
    const QString pages = QJsonDocument(report("SumAbsent").value("pages").toArray()).toJson();
    EXPECT_TRUE(pages.contains("Q24 Extra 24")) << pages.toStdString();
}

TEST_F(ReportWindowTest, AViewRefusesAnEndBeforeTheStartAndReportsAnEmptyChoice)
{
    addLeave("H1", "SL", 2, 60);
    QWidget* form = open("ShowTimeAttendanceLeaveStatisticalRU", "frmSumAbsentR");
    ASSERT_NE(form, nullptr);
    auto* from = form->findChild<QDateEdit*>("picSDate");
    auto* to = form->findChild<QDateEdit*>("picEDate");
    // The end box still holds the last day of the month here, so the period becomes invalid only
    // with the next line.
    from->setDate(day(10));
    to->setDate(day(3));
    click(form, "btnView");
    EXPECT_EQ(shownMessages(), QStringList({"InvalidDate"}));
    // The refused View also moves the end date up to the start date, which leaves a valid period
    // of one day.
    EXPECT_EQ(to->date(), day(10));
    EXPECT_FALSE(reportWritten("SumAbsent"));
    EXPECT_EQ(takeSounds().filter("Error").size(), 1);

    // Office's only holder has no leave.
    click(form, QStringLiteral("btn%1").arg(QDate::currentDate().month()).toLatin1().constData());
    // No radio button is clicked, yet the View must find nothing although H1 has leave: the picks
    // in the boxes are enough to narrow the scope. Position 1 is Office, and position 0 of the
    // holder box is H2.
    choose(form, "edDepartment", 1);
    choose(form, "cmbHolder", 0);
    click(form, "btnView");
    // Shown messages add up over the test, so the first one is still in the list.
    EXPECT_EQ(shownMessages(), QStringList({"InvalidDate", "NoData"}));
    EXPECT_FALSE(reportWritten("SumAbsent"));
}

TEST_F(ReportWindowTest, TheSummaryDataFileLivesFromAViewThatFindsRecordsUntilTheNextViewOrClose)
{
    addLeave("H1", "SL", 2, 60);
    QWidget* form = open("ShowTimeAttendanceLeaveStatisticalRU", "frmSumAbsentR");
    ASSERT_NE(form, nullptr);
    click(form, "btnView");
    const QString dataFile = report("SumAbsent").value("dataFile").toString();
    ASSERT_FALSE(dataFile.isEmpty());
    // Only the file name is taken from the output; the directory is the Report folder under the
    // test's own folder.
    const QString path = folder->path() + "Report/" + QFileInfo(dataFile).fileName();
    EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    // A View that finds nothing leaves no earlier data behind either.
    choose(form, "edDepartment", 1);
    choose(form, "cmbHolder", 0);
    click(form, "btnView");
    EXPECT_EQ(shownMessages(), QStringList({"NoData"}));
    EXPECT_FALSE(QFile::exists(path));
    // The picks above narrowed the scope to Office, so it has to be widened again before H1's
    // record is found. The new data file then appears under the same path as the first one.
    click(form, "rbAll");
    click(form, "btnView");
    EXPECT_TRUE(QFile::exists(path));
    closeWindow(form);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(checkFormStatus(), 0);
}

// The leave summary and the overtime summary, for the cases both must handle alike.
struct SummaryKind {
    // The name given to run() to open the window.
    const char* entry;
    const char* form;
    // Base name of the JSON output, also used as the name of the test instance.
    const char* reportTemplate;
    const char* table;
    const char* dateColumn;
    const char* type;      // a visible type of the kind
    // Counted from 1, as summaryCells() numbers the cells.
    int column;            // its cell
    // Goes before "h" in the cell: "0" gives "0h/1x", an empty text gives "h/1x".
    const char* noHours;   // the hours of a cell of 0 minutes
};

// GoogleTest finds this function by argument lookup and uses it to show the parameter; without it
// a failure would print the bytes of the struct.
void PrintTo(const SummaryKind& k, std::ostream* os)
{
    *os << k.reportTemplate;
}

// Adds the parameter to the window helpers, so each TEST_P below runs once for leave and once for
// overtime. The helpers build the SQL and the expected cells from the current SummaryKind.
class SummaryKindTest : public ReportWindowTest, public ::testing::WithParamInterface<SummaryKind> {
protected:
    // Table and column names cannot be bound as SQL values, so they are put into the text, while
    // the data itself is bound. An invalid QVariant as total stores NULL. Confirm and the times
    // are not given.
    void add(const QString& holder, int d, const QVariant& total)
    {
        const SummaryKind& k = GetParam();
        exec(QStringLiteral("INSERT INTO %1 (HolderNo, %2, AttendNo, TotalTime) VALUES (?, ?, ?, ?)")
                 .arg(QLatin1String(k.table), QLatin1String(k.dateColumn)),
             {holder, day(d), QLatin1String(k.type), total});
    }

    // Builds the text that summaryCells() gives for a holder with one filled cell, such as "H1
    // 6=1h/1x" for leave or "H1 1=1h/1x" for overtime.
    QString cell(const QString& holder, const QString& text) const
    {
        return QStringLiteral("%1 %2=%3").arg(holder).arg(GetParam().column).arg(text);
    }

    // Clicks View and reads the result at once, so one window can be viewed several times with
    // other choices in between.
    QStringList view(QWidget* form)
    {
        click(form, "btnView");
        return summaryCells(GetParam().reportTemplate);
    }
};

TEST_P(SummaryKindTest, ASumWithoutAnyTimeCountsAsNoHours)
{
    // A database whose records table allows records without a time.
    const SummaryKind& k = GetParam();
    // The table has to be replaced before records are added, as dropping it discards whatever it
    // holds.
    exec(QStringLiteral("DROP TABLE %1").arg(QLatin1String(k.table)));
    exec(QStringLiteral("CREATE TABLE %1 (DataNo INTEGER PRIMARY KEY AUTOINCREMENT, HolderNo VARCHAR(20), %2 DATE, "
                        "AttendNo VARCHAR(10), FromTime VARCHAR(5), ToTime VARCHAR(5), TotalTime INTEGER, "
                        "Confirm SMALLINT)")
             .arg(QLatin1String(k.table), QLatin1String(k.dateColumn)));
    // In SQL a sum over nothing but NULL is itself NULL, which is the case of H1: no hours, but
    // one record. For H2 the NULL is passed over in the sum, 90 minutes or 1.5h, yet still
    // counted, hence 2x.
    add("H1", 2, QVariant());
    add("H2", 2, 90);
    add("H2", 3, QVariant());
    QWidget* form = open(k.entry, k.form);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(view(form), QStringList({cell("H1", QString(k.noHours) + "h/1x"), cell("H2", "1.5h/2x")}));
    EXPECT_EQ(shownMessages(), QStringList());
}

// Both neighbouring days hold records, so a period reaching too far shows in the sum: with day 2
// included, H1 would have 150 minutes, 2.5h/2x, instead of 1.5h/1x.
TEST_P(SummaryKindTest, AOneDayPeriodSumsThatDaysRecords)
{
    add("H1", 2, 60);
    add("H1", 3, 90);
    add("H1", 4, 120);
    add("H2", 3, 120);
    add("H2", 4, 60);
    QWidget* form = open(GetParam().entry, GetParam().form);
    ASSERT_NE(form, nullptr);
    // Set after open(), whose month button has already filled both date boxes.
    form->findChild<QDateEdit*>("picSDate")->setDate(day(3));
    form->findChild<QDateEdit*>("picEDate")->setDate(day(3));
    EXPECT_EQ(view(form), QStringList({cell("H1", "1.5h/1x"), cell("H2", "2h/1x")}));
    EXPECT_EQ(shownMessages(), QStringList());
}

TEST_P(SummaryKindTest, ByHolderSumsTheHolderShownInTheHolderBox)
{
    exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H4', 'Di', 'D2', 1)");
    // One, two and three hours, so that each sum points to exactly one holder.
    add("H1", 2, 60);
    add("H2", 2, 120);
    add("H4", 2, 180);
    QWidget* form = open(GetParam().entry, GetParam().form);
    ASSERT_NE(form, nullptr);
    click(form, "rbHolder");
    // Without a pick the box shows the first holder of the department shown.
    EXPECT_EQ(shownItem(form, "cmbHolder"), "H1=Ann");
    EXPECT_EQ(view(form), QStringList({cell("H1", "1h/1x")}));
    choose(form, "edDepartment", 1);
    EXPECT_EQ(view(form), QStringList({cell("H2", "2h/1x")}));
    // Office lists H2 and then H4, so position 1 is H4.
    choose(form, "cmbHolder", 1);
    EXPECT_EQ(view(form), QStringList({cell("H4", "3h/1x")}));
    // A department change shows that department's first holder in place of the earlier pick.
    choose(form, "edDepartment", 0);
    EXPECT_EQ(shownItem(form, "cmbHolder"), "H1=Ann");
    EXPECT_EQ(view(form), QStringList({cell("H1", "1h/1x")}));
    EXPECT_EQ(shownMessages(), QStringList());
}

// The template name serves as the test name suffix; GoogleTest wants such names unique and without
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SummaryKindTest,
    ::testing::Values(SummaryKind{"ShowTimeAttendanceLeaveStatisticalRU", "frmSumAbsentR", "SumAbsent", "LeaveData",
                                  "LeaveDate", "SL", 6, "0"},
                      SummaryKind{"ShowTimeAttendanceOverTimeStatisticalRU", "frmSumOverTimeR", "SumOverTime",
                                  "OverTimeData", "OverTimeDate", "AJ", 1, ""}),
    [](const ::testing::TestParamInfo<SummaryKind>& info) { return std::string(info.param.reportTemplate); });

TEST_F(ReportWindowTest, ViewNeedsThePrintRight)
{
    // Both users' rights let the window open; the mask 0x02 leaves btnView disabled and 0x40
    // enables it. The rights have names of their own, spelt "Overtime" where the entry has
    // "OverTime".
    logInUser(QStringLiteral("reader"), {{QStringLiteral("TimeAttendanceLeaveR"), 0x02},
                                         {QStringLiteral("TimeAttendanceOvertimeStatisticalR"), 0x40}});
    ASSERT_EQ(run("ShowTimeAttendanceLeaveRU"), 1);
    ASSERT_NE(window("frmAbsentBrowseR"), nullptr);
    EXPECT_FALSE(enabled(window("frmAbsentBrowseR"), "btnView"));
    ASSERT_EQ(run("ShowTimeAttendanceOverTimeStatisticalRU"), 1);
    ASSERT_NE(window("frmSumOverTimeR"), nullptr);
    EXPECT_TRUE(enabled(window("frmSumOverTimeR"), "btnView"));
    EXPECT_EQ(checkFormStatus(), 1);
}

// What sets one list window apart from the other: how it is opened, how it is found, where its
// output goes and which field holds the date.
struct BrowseList {
    const char* entry;
    const char* form;
    const char* reportTemplate;
    const char* dateField;
};

// Defined at namespace scope because the cases below keep pointers to these two for the whole run.
const BrowseList kLeaveList{"ShowTimeAttendanceLeaveRU", "frmAbsentBrowseR", "AbsentBrowse", "LeaveDate"};
const BrowseList kOverTimeList{"ShowTimeAttendanceOverTimeRU", "frmOverTimeBrowseR", "OverTimeBrowse", "OverTimeDate"};

// Departments in the list: 0 Works (D1), 1 Office (D2), 2 Works (D3).
struct BrowseCase {
    const BrowseList* list;
    const char* scope;    // the radio button
    int department;       // position in edDepartment
    int holder;           // position in cmbHolder, -1: none picked
    const char* listed;   // holder@day of month, in report order
    // This and the next field have defaults, so most cases leave them out. The values are given by
    // position, so a case that sets oneDay must also write -1 here.
    int earlierPick = -1; // a department whose first holder is picked before the department is chosen
    int oneDay = 0;       // a period of this day alone; 0: the whole month
};

void PrintTo(const BrowseCase& c, std::ostream* os)
{
    *os << c.list->reportTemplate << ' ' << c.scope << " department " << c.department << " holder " << c.holder
        << " after a pick in " << c.earlierPick << " day " << c.oneDay;
}

// Runs the same data and steps for both list windows; only the BrowseCase decides what is chosen
// and what must be listed.
class BrowseScopeTest : public ReportWindowTest, public ::testing::WithParamInterface<BrowseCase> {};

TEST_P(BrowseScopeTest, ListsTheRecordsOfTheChosenScope)
{
    const BrowseCase& c = GetParam();
    exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName, Description, UnderNo) VALUES ('D3', 'Works', '', '')");
    exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H4', 'Di', 'D2', 1)");
    // H5 has PunchCard 0 and appears in no expected list, although it gets the same records as the
    // others.
    exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H5', 'Ed', 'D2', 0)");
    exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H6', 'Fay', 'D3', 1)");
    for (const char* holder : {"H1", "H2", "H4", "H5", "H6"}) {
        addLeave(holder, "SL", 3, 60);
        // Unconfirmed here, but confirmed for H1 on day 2 below. The overtime cases expect both,
        // so the list does not filter by confirmation.
        addOverTime(holder, "AJ", day(3), 60, 0);
    }
    addLeave("H1", "SL", 2, 60);
    addOverTime("H1", "AJ", day(2), 60, 1);
    // With no AttendType row for ZZ these records are not listed: H1@4 is in none of the expected
    // texts.
    addLeave("H1", "ZZ", 4, 60); // no such type
    addOverTime("H1", "ZZ", day(4), 60);
    QWidget* form = open(c.list->entry, c.list->form);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(items(form, "edDepartment"), QStringList({"Works", "Office", "Works"}));
    if (c.oneDay > 0) {
        form->findChild<QDateEdit*>("picSDate")->setDate(day(c.oneDay));
        form->findChild<QDateEdit*>("picEDate")->setDate(day(c.oneDay));
    }
    click(form, c.scope);
    // Leaves a holder picked in one department before the real choice is made. With earlierPick 0
    // and department 2, H1 is picked first, then the box changes to H6, and the list must be
    // "H6@3" and not H1's records.
    if (c.earlierPick >= 0) {
        choose(form, "edDepartment", c.earlierPick);
        choose(form, "cmbHolder", 0);
    }
    // Also done in the rbAll cases, where choosing department 0 must not narrow the list to that
    // department.
    choose(form, "edDepartment", c.department);
    if (c.holder >= 0)
        choose(form, "cmbHolder", c.holder);
    click(form, "btnView");
    ASSERT_TRUE(reportWritten(c.list->reportTemplate));
    EXPECT_EQ(listedHolders(c.list->reportTemplate, c.list->dateField).join(' '), QString(c.listed));
    // The period is written as a range even when it covers one day.
    EXPECT_EQ(report(c.list->reportTemplate).value("variables").toObject().value("yymmdd").toString().contains(" ~ "),
              true);
}

INSTANTIATE_TEST_SUITE_P(
    Scopes, BrowseScopeTest,
    ::testing::Values(BrowseCase{&kLeaveList, "rbAll", 0, -1, "H1@2 H1@3 H2@3 H4@3 H6@3"},
                      BrowseCase{&kLeaveList, "rbDepartment", 1, -1, "H2@3 H4@3"},
                      // Two departments named Works: each lists its own holders.
                      BrowseCase{&kLeaveList, "rbDepartment", 0, -1, "H1@2 H1@3"},
                      BrowseCase{&kLeaveList, "rbDepartment", 2, -1, "H6@3"},
                      BrowseCase{&kLeaveList, "rbHolder", 1, 1, "H4@3"},
                      // Without a pick: the first holder the box shows.
                      BrowseCase{&kLeaveList, "rbHolder", 1, -1, "H2@3"},
                      // A holder picked in one department, then another department chosen: the
                      // holder the box shows now.
                      BrowseCase{&kLeaveList, "rbHolder", 2, -1, "H6@3", 0},
                      // One day: its records, not those of the day after (leave) or before (overtime).
                      BrowseCase{&kLeaveList, "rbAll", 0, -1, "H1@2", -1, 2},
                      BrowseCase{&kOverTimeList, "rbAll", 0, -1, "H1@2 H1@3 H2@3 H4@3 H6@3"},
                      BrowseCase{&kOverTimeList, "rbDepartment", 0, -1, "H1@2 H1@3"},
                      BrowseCase{&kOverTimeList, "rbDepartment", 2, -1, "H6@3"},
                      BrowseCase{&kOverTimeList, "rbHolder", 1, 0, "H2@3"},
                      BrowseCase{&kOverTimeList, "rbHolder", 0, -1, "H1@2 H1@3", 1},
                      BrowseCase{&kOverTimeList, "rbHolder", 1, -1, "H2@3", 2},
                      BrowseCase{&kOverTimeList, "rbAll", 0, -1, "H1@3 H2@3 H4@3 H6@3", -1, 3}),
    [](const ::testing::TestParamInfo<BrowseCase>& info) {
        // Several cases share a template and a scope, so the index is added to keep the names
        // unique, as in AbsentBrowse_rbHolder_6.
        return std::string(info.param.list->reportTemplate) + "_" + info.param.scope + "_"
            + std::to_string(info.index);
    });

// No scope is clicked, so the list runs with the choice the window opens with. H2 has a record on
// the same day and is missing only because D2 is not among the user's departments.
TEST_F(ReportWindowTest, TheListForAllDepartmentsKeepsToTheUsersDepartments)
{
    logInUser(QStringLiteral("works"), {{QStringLiteral("TimeAttendanceOvertimeR"), 0x40}});
    exec("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('works', 'D1')");
    addOverTime("H1", "AJ", day(2), 60);
    addOverTime("H2", "AJ", day(2), 60);
    QWidget* form = open("ShowTimeAttendanceOverTimeRU", "frmOverTimeBrowseR");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(items(form, "edDepartment"), QStringList({"Works"}));
    click(form, "btnView");
    EXPECT_EQ(listedHolders("OverTimeBrowse", "OverTimeDate"), QStringList({"H1@2"}));
}

// A department taken from the user while a report window is open (its UserRightDept row deleted
// elsewhere) is reported no more, chosen by itself or with a holder of it, in the list and in the
// summary alike.
TEST_F(ReportWindowTest, ADepartmentTakenFromTheUserMeanwhileIsReportedNoMore)
{
    logInUser(QStringLiteral("works"), {{QStringLiteral("TimeAttendanceLeaveR"), 0x40},
                                        {QStringLiteral("TimeAttendanceLeaveStatisticalR"), 0x40}});
    exec("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('works', 'D1'), ('works', 'D2')");
    addLeave("H1", "SL", 2, 60);
    addLeave("H2", "SL", 2, 60);
    // Both windows are open together, so the one deletion below reaches each of them with its
    // choice already made.
    QWidget* list = open("ShowTimeAttendanceLeaveRU", "frmAbsentBrowseR");
    QWidget* summary = open("ShowTimeAttendanceLeaveStatisticalRU", "frmSumAbsentR");
    ASSERT_NE(list, nullptr);
    ASSERT_NE(summary, nullptr);
    for (QWidget* form : {list, summary}) {
        ASSERT_EQ(items(form, "edDepartment"), QStringList({"Works", "Office"}));
        click(form, "rbDepartment");
        choose(form, "edDepartment", 1);
    }
    // Comes after Office was chosen in both windows: the boxes still show it, so the rights have
    // to be applied again when View is clicked.
    exec("DELETE FROM UserRightDept WHERE UserID = 'works' AND DepartmentNo = 'D2'");

    click(list, "btnView");
    EXPECT_EQ(listedHolders("AbsentBrowse", "LeaveDate"), QStringList());
    click(list, "rbHolder");
    // Moving to another department and back makes the window fill the holder box anew, now without
    // the right to D2.
    choose(list, "edDepartment", 0);
    choose(list, "edDepartment", 1);
    EXPECT_EQ(items(list, "cmbHolder"), QStringList()) << "the department offers nobody";
    click(list, "rbAll");
    click(list, "btnView");
    EXPECT_EQ(listedHolders("AbsentBrowse", "LeaveDate"), QStringList({"H1@2"}));

    // The summary is still set to Office from the loop above. It answers with a message and no
    // report, whereas the list is checked only for having no rows.
    click(summary, "btnView");
    EXPECT_EQ(lastMessage(), "NoData");
    EXPECT_FALSE(reportWritten("SumAbsent"));
}

// Department rights that cannot be read keep the list to no department, never to every one.
TEST_F(ReportWindowTest, UnreadableDepartmentRightsListNoHolder)
{
    logInUser(QStringLiteral("works"), {{QStringLiteral("TimeAttendanceOvertimeR"), 0x40}});
    addOverTime("H1", "AJ", day(2), 60);
    // Dropped after the login and before the window opens. H1 has a record in the period, so the
    // empty list comes from the rights and not from a lack of data.
    exec("DROP TABLE UserRightDept");
    QWidget* form = open("ShowTimeAttendanceOverTimeRU", "frmOverTimeBrowseR");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(items(form, "edDepartment"), QStringList());
    click(form, "btnView");
    EXPECT_EQ(listedHolders("OverTimeBrowse", "OverTimeDate"), QStringList());
}
