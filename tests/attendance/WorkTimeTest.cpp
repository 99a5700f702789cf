// The working time: the day rule over the sections of a shift, and WorkTimeData computed from a
// small site for a year, a date range and a scope.
#include "SupervisorMonths.h"
#include "WorkTimeComputation.h"
#include "WorkTimeReport.h"
#include "WorkTimeRules.h"

#include "EngineDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace qz::worktime;

// GoogleTest finds PrintTo through the namespace of its argument's type, so it stands in Qt's
// namespace, which is the global one unless Qt was built with its own. A failed comparison then
// shows the text in quotes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// Minutes since midnight: "07:50" gives 7 * 60 + 50 = 470. A time on the next morning is written
// as clock(...) + 1440.
int clock(const char* text)
{
    const QString t = QString::fromLatin1(text);
    return t.section(u':', 0, 0).toInt() * 60 + t.section(u':', 1, 1).toInt();
}

WorkShift shift(bool flexible, std::initializer_list<std::pair<const char*, const char*>> sections)
{
    // Sections are numbered from 1 to 6, so index 0 stays unused and the list may hold six at
    // most. Places without a section hold the blank time "  :  ", the same text the ShiftType rows
    // of these tests use.
    std::array<QString, 7> starts, ends;
    for (int k = 1; k <= 6; ++k)
        starts[size_t(k)] = ends[size_t(k)] = QStringLiteral("  :  ");
    int k = 1;
    for (const auto& [start, end] : sections) {
        starts[size_t(k)] = QString::fromLatin1(start);
        ends[size_t(k)] = QString::fromLatin1(end);
        ++k;
    }
    return WorkShift::fromTexts(flexible, 0, starts, ends);
}

} // namespace

TEST(WorkTimeDayRule, CountsTheSpanInsideTheShiftWithoutTheGaps)
{
    const WorkShift fixed = shift(false, {{"08:00", "12:00"}, {"13:00", "17:30"}});
    const WorkShift flexible = shift(true, {{"08:00", "12:00"}, {"13:00", "17:30"}});
    // The break from 12:00 to 13:45 is 105 minutes, longer than the 61 minutes from 11:59 to
    // 13:00. Just the 60 minutes of it that lie between the punches may be taken off, which leaves
    // 1.
    const WorkShift lateGap = shift(true, {{"08:00", "12:00"}, {"13:45", "17:30"}});
    const WorkShift noSections = shift(false, {});
    const WorkShift night = shift(false, {{"22:00", "06:00"}});
    // The second section starts 30 minutes before the first one ends. The expected 540 is the span
    // from 08:00 to 17:00: the shared half hour is neither counted twice, which would give 240 +
    // 330 = 570, nor taken off as a break.
    const WorkShift overlapping = shift(false, {{"08:00", "12:00"}, {"11:30", "17:00"}});
    // Nights whose break lies at midnight: the section after it starts on the next day.
    const WorkShift midnightBreak = shift(false, {{"20:00", "23:55"}, {"00:05", "04:00"}});
    // The flexible shift counts from the punches themselves: 19:55 to 04:05 is 490 minutes, less
    // the 10 of the break, 480. The fixed night is held to 20:00 and 04:00, so it gives 235 + 235
    // = 470.
    const WorkShift flexibleMidnightBreak = shift(true, {{"20:00", "23:55"}, {"00:05", "04:00"}});
    const WorkShift threeSections = shift(false, {{"20:00", "22:00"}, {"22:30", "23:50"}, {"00:20", "04:00"}});
    // A null shift and a shift without sections are different cases: the first is a day without
    // arrangement, where the span between the punches counts, 09:00 to 15:30 = 390, and the second
    // counts nothing.
    const struct {
        const char* name;
        const WorkShift* shift;
        int first, last, minutes;
    } cases[] = {
        {"early first punch moves to the start, the last is held to the end", &fixed, clock("07:50"), clock("17:45"), 510},
        {"late last punch ends at the shift's end", &fixed, clock("08:10"), clock("18:20"), 500},
        {"late first punch caps the last minute", &fixed, clock("09:05"), clock("17:40"), 445},
        {"a first punch in the break counts from its end", &fixed, clock("12:30"), clock("17:30"), 270},
        {"afternoon only", &fixed, clock("14:00"), clock("17:30"), 210},
        {"one punch before the shift", &fixed, clock("07:55"), clock("07:55"), 0},
        {"one punch inside the shift", &fixed, clock("10:00"), clock("10:00"), 0},
        {"flexible day less its gap", &flexible, clock("08:00"), clock("17:00"), 480},
        {"unarranged day counts its span", nullptr, clock("09:00"), clock("15:30"), 390},
        {"a leave mark or unknown shift counts nothing", &noSections, clock("09:00"), clock("15:30"), 0},
        {"a day mostly in the break counts its minute before it", &lateGap, clock("11:59"), clock("13:00"), 1},
        {"night shift to its end next morning", &night, clock("22:00"), clock("06:00") + 1440, 480},
        {"night shift left early", &night, clock("21:50"), clock("05:00") + 1440, 420},
        {"overlapping sections have no gap", &overlapping, clock("08:00"), clock("17:00"), 540},
        {"a night less its break at midnight", &midnightBreak, clock("19:55"), clock("04:00") + 1440, 470},
        {"a night left at its break", &midnightBreak, clock("19:55"), clock("23:55"), 235},
        {"a flexible night less its break", &flexibleMidnightBreak, clock("19:55"), clock("04:05") + 1440, 480},
        {"three sections less both breaks", &threeSections, clock("19:50"), clock("04:00") + 1440, 420},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dayMinutes(c.shift, c.first, c.last), c.minutes) << c.name;
}

namespace {

// A small site on a database of its own for each test, since GoogleTest builds a new fixture
// object per test. Tests add arrangements and punches, run the computation and compare the
// WorkTimeData rows, as text from rows(), with lines built by row().
class WorkTime : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(database.open());
        // H1 and H2 get rows in WorkTimeData and H3, whose PunchCard is 0, gets none. Punches at
        // door 2 do not count. The number of the night shift contains a quote, so the computation
        // has to handle a shift number that would break SQL text if put in as it is.
        run("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01','Works'), ('D02','Office');\n"
            "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1','Ann','D01',1), "
            "('H2','Bob','D02',1), ('H3','Cy','D01',0);\n"
            "INSERT INTO DoorUnit (DoorNo, AttendanceSelect) VALUES (1, 1), (2, 0);\n"
            "INSERT INTO ShiftType (ShiftNo, TotalTime, FlexibleShift, StartTime1, EndTime1, StartTime2, EndTime2, "
            "StartTime3, EndTime3) VALUES ('D1', 510, 0, '08:00', '12:00', '13:00', '17:30', '  :  ', '  :  '), "
            "('N''1', 480, 0, '22:00', '06:00', '  :  ', '  :  ', '  :  ', '  :  ');");
    }
    // The assertion ends just this helper: after a failed script the test is marked as failed but
    // goes on with its next line.
    void run(const char* script)
    {
        QString error;
        ASSERT_TRUE(qztest::runScript(database.db(), QString::fromUtf8(script), &error)) << qPrintable(error);
    }
    // One ArrangeData row with the cell on every day of the month.
    void arrange(const char* holder, int year, int month, const char* cell)
    {
        QString sql = QStringLiteral("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo");
        QString values = QStringLiteral(") VALUES ('%1', %2, %3").arg(QString::fromLatin1(holder)).arg(year).arg(month);
        const int days = QDate(year, month, 1).daysInMonth();
        for (int d = 1; d <= days; ++d) {
            sql += QStringLiteral(", Day%1").arg(d);
            values += QStringLiteral(", '%1'").arg(QString::fromLatin1(cell).replace(u'\'', QStringLiteral("''")));
        }
        run(qPrintable(sql + values + QStringLiteral(");")));
    }
    void punch(const char* holder, const char* date, const char* time, int door = 1)
    {
        QSqlQuery q(database.db());
        q.prepare(QStringLiteral("INSERT INTO IOData (HolderNo, IODate, IOTime, DoorNo) VALUES (?, ?, ?, ?)"));
        q.addBindValue(QString::fromLatin1(holder));
        q.addBindValue(QDate::fromString(QString::fromLatin1(date), Qt::ISODate));
        q.addBindValue(QString::fromLatin1(time));
        q.addBindValue(door);
        ASSERT_TRUE(q.exec());
    }
    WorkTimeOutcome compute(const WorkTimePeriod& period, const WorkTimeScope& scope = {})
    {
        WorkTimeComputation computation(database.db());
        const WorkTimeOutcome outcome = computation.run(period, scope);
        EXPECT_TRUE(outcome.ok) << qPrintable(outcome.error);
        return outcome;
    }
    // HolderNo|YearNo|ArrangeTime1..12|ActualTime1..12|SumArrangeTime|SumActualTime
    QStringList rows()
    {
        QString columns = QStringLiteral("HolderNo, YearNo");
        for (int m = 1; m <= 12; ++m)
            columns += QStringLiteral(", ArrangeTime%1").arg(m);
        for (int m = 1; m <= 12; ++m)
            columns += QStringLiteral(", ActualTime%1").arg(m);
        return qztest::queryRows(database.db(), QStringLiteral("SELECT ") + columns
                                     + QStringLiteral(", SumArrangeTime, SumActualTime FROM WorkTimeData "
                                                      "ORDER BY HolderNo, YearNo"));
    }
    // The maps name the months that are not 0. They are taken by value because operator[] adds a
    // missing month with 0. The sums are worked out here from the months, so a comparison also
    // checks the stored sums against them.
    static QString row(const char* holder, int year, std::map<int, int> arranged, std::map<int, int> actual)
    {
        QStringList values = {QString::fromLatin1(holder), QString::number(year)};
        int sumArranged = 0, sumActual = 0;
        for (int m = 1; m <= 12; ++m) {
            values << QString::number(arranged[m]);
            sumArranged += arranged[m];
        }
        for (int m = 1; m <= 12; ++m) {
            values << QString::number(actual[m]);
            sumActual += actual[m];
        }
        return (values << QString::number(sumArranged) << QString::number(sumActual)).join(u'|');
    }

    qztest::EngineDatabase database;
};

} // namespace

TEST_F(WorkTime, DateModeFillsTheRangeMonthsAndZeroesTheOthers)
{
    for (int month = 2; month <= 6; ++month)
        arrange("H1", 2024, month, "D1");
    // A row left by an earlier computation: its 999 in January and December lie outside the range
    // and have to be gone afterwards, and the sum has to be made anew.
    run("INSERT INTO WorkTimeData (HolderNo, YearNo, ArrangeTime1, ActualTime12, SumArrangeTime) "
        "VALUES ('H1', 2024, 999, 999, 999);");
    punch("H1", "2024-02-20", "08:00:00");
    punch("H1", "2024-02-20", "17:30:00");
    punch("H1", "2024-03-09", "08:00:00"); // the day before the range
    punch("H1", "2024-03-09", "17:30:00");
    punch("H1", "2024-03-10", "07:50:00");
    punch("H1", "2024-03-10", "12:05:00", 2); // a door that does not count
    punch("H1", "2024-03-10", "17:45:00");
    punch("H1", "2024-04-15", "8:10:00"); // an hour of one digit is read as such
    punch("H1", "2024-04-15", "18:20:00");
    punch("H1", "2024-05-20", "09:05:00");
    punch("H1", "2024-05-20", "17:40:00");
    punch("H1", "2024-05-21", "08:00:00");
    punch("H1", "2024-05-21", "17:30:00");

    // Arranged days are counted inside the range: 10 to 31 March is 22, April 30, and 1 to 20 May
    // is 20, each with the shift's TotalTime of 510. H2 has neither arrangement nor punches and
    // still gets a row of zeros.
    compute({QDate(2024, 3, 10), QDate(2024, 5, 20)});
    EXPECT_EQ(rows(), QStringList({row("H1", 2024, {{3, 22 * 510}, {4, 30 * 510}, {5, 20 * 510}},
                                       {{3, 510}, {4, 500}, {5, 445}}),
                                   row("H2", 2024, {}, {})}));
}

TEST_F(WorkTime, YearModeCountsEachMonthAndADayWithoutArrangementIsUnarranged)
{
    arrange("H1", 2024, 1, "D1");
    // Neither an empty cell nor a leave mark is an arranged day, so January keeps 29 of its 31
    // days: 29 * 510. The two differ for the punches: 09:00 to 15:30 counts 390 minutes under the
    // empty cell and 0 under the mark.
    run("UPDATE ArrangeData SET Day6 = '', Day7 = '**' WHERE HolderNo = 'H1';");
    arrange("H1", 2024, 3, "N'1");
    for (const char* time : {"08:00", "17:30"})
        punch("H1", "2024-01-05", time);
    for (const char* time : {"09:00", "15:30"}) {
        punch("H1", "2024-01-06", time); // empty cell: the whole span
        punch("H1", "2024-01-07", time); // leave mark: nothing
        punch("H1", "2024-02-05", time); // no arrangement row for February: the whole span
    }
    // The night of the 31st belongs to March with 22:00 to 06:00 = 480 minutes, even though its
    // last punch is dated April. April gets the 30 minutes between 06:30 and 07:00.
    punch("H1", "2024-03-31", "22:00"); // a night shift into April's first morning
    punch("H1", "2024-04-01", "06:00");
    punch("H1", "2024-04-01", "06:30"); // after the night's end: April's own unarranged day
    punch("H1", "2024-04-01", "07:00");
    punch("H2", "2024-07-01", "25:00:00"); // no time of day: left out and counted
    punch("H2", "2024-07-01", "x");

    const WorkTimeOutcome outcome = compute(WorkTimePeriod::wholeYear(2024));
    EXPECT_EQ(outcome.skippedTimes, 2);
    EXPECT_EQ(outcome.holders, 2);
    EXPECT_EQ(rows(), QStringList({row("H1", 2024, {{1, 29 * 510}, {3, 31 * 480}},
                                       {{1, 510 + 390}, {2, 390}, {3, 480}, {4, 30}}),
                                   row("H2", 2024, {}, {})}));
}

TEST_F(WorkTime, ANightCountsTheNextMorningsPunchesUpToItsEffectiveEnd)
{
    // The night's punches are read up to 08:10 of the next morning, unless the next day's own
    // shift has opened (07:50 for the day shift).
    run("INSERT INTO ShiftType (ShiftNo, TotalTime, FlexibleShift, StartTime1, EndTime1, EffectiveStartTime1, "
        "EffectiveEndTime1) VALUES ('N2', 480, 0, '22:00', '06:00', '21:00', '08:10'), "
        "('D2', 510, 0, '08:00', '17:30', '07:50', '17:40');");
    for (int month = 3; month <= 6; ++month)
        arrange("H1", 2024, month, "N2");
    // One day shift among June's nights gives 29 * 480 + 510 arranged minutes. The 510 is D2's
    // TotalTime, while its section from 08:00 to 17:30 allows 570 worked ones.
    run("UPDATE ArrangeData SET Day2 = 'D2' WHERE MonthNo = 6;");
    // Each month tries one ending of a night begun at 22:00: 06:08 gives 488 minutes, 08:10 gives
    // 610, and 08:11 leaves both days with a lone punch and 0. In June 06:05 still ends the night,
    // 485, and 07:55 opens the day shift, which counts 570 from 08:00 to 17:30.
    const char* punches[][2] = {
        {"2024-03-01", "22:00"}, {"2024-03-02", "06:08"},                          // minutes after the end
        {"2024-04-01", "22:00"}, {"2024-04-02", "08:10"},                          // at the effective end
        {"2024-05-01", "22:00"}, {"2024-05-02", "08:11"},                          // after it: the next day's
        {"2024-06-01", "22:00"}, {"2024-06-02", "06:05"}, {"2024-06-02", "07:55"}, // the day shift has opened
        {"2024-06-02", "17:30"},
    };
    for (const auto& [date, time] : punches)
        punch("H1", date, time);

    compute(WorkTimePeriod::wholeYear(2024));
    EXPECT_EQ(rows().first(), row("H1", 2024, {{3, 31 * 480}, {4, 30 * 480}, {5, 31 * 480}, {6, 29 * 480 + 510}},
                                  {{3, 488}, {4, 610}, {5, 0}, {6, 485 + 570}}));
}

// Evenings worked without a shift from 16:00 to 04:00, then a stray tap at 11:00: the 13th alone
// counts nothing, as the month counts it, only where the evening of the 11th is read (its pass
// out at 04:00 on the 12th is no pass in there). The holder's punches carry his key in lower
// case with a blank after it; ten holders of a day shift need no day before the 12th read.
TEST_F(WorkTime, APeriodReadsTheDaysBeforeItThatItsHoldersWorkWithoutAShiftReach)
{
    run("UPDATE HolderData SET PunchCard = 0 WHERE HolderNo <> 'H1';");
    for (int h = 4; h <= 13; ++h) {
        run(qPrintable(QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) "
                                      "VALUES ('H%1', 'Day %1', 'D01', 1);").arg(h)));
        arrange(qPrintable(QStringLiteral("H%1").arg(h)), 2024, 3, "D1");
        for (const char* date : {"2024-03-11", "2024-03-12", "2024-03-13"})
            for (const char* time : {"07:55", "17:35"})
                punch(qPrintable(QStringLiteral("H%1").arg(h)), date, time);
    }
    // H1 has no arrangement row. The evenings of the 11th and the 12th last 720 minutes each, and
    // the tap on the 13th has no partner. Were the 13th read alone, its 04:00 and 11:00 would look
    // like a day of 420 minutes.
    const char* punches[][2] = {
        {"2024-03-11", "16:00"}, {"2024-03-12", "04:00"}, {"2024-03-12", "16:00"}, {"2024-03-13", "04:00"},
        {"2024-03-13", "11:00"},
    };
    for (const auto& [date, time] : punches)
        punch("h1 ", date, time);
    for (const WorkTimePeriod& period : {WorkTimePeriod{QDate(2024, 3, 1), QDate(2024, 3, 31)},
                                         WorkTimePeriod{QDate(2024, 3, 13), QDate(2024, 3, 13)},
                                         WorkTimePeriod{QDate(2024, 3, 12), QDate(2024, 3, 12)}}) {
        SCOPED_TRACE(period.from.toString(Qt::ISODate).toStdString());
        run("DELETE FROM WorkTimeData;");
        compute(period);
        // The whole month counts both evenings, 1440; the 12th alone counts its own evening, 720,
        // whose end is dated the 13th; the 13th alone counts 0.
        const int worked = period.from.day() == 1 ? 1440 : period.from.day() == 12 ? 720 : 0;
        // The first row is H1's, because "H1" sorts before "H10" to "H13" and "H4" to "H9".
        EXPECT_EQ(rows().first(), row("H1", 2024, {}, {{3, worked}}));
    }
}

// A night 22:00-06:00 whose thresholds were left blank ("  :  ", which its windows read as 00:00)
// still lies from 22:00 to 06:00 for the day of each punch: worked two nights in a row (22:00,
// 06:00, 22:00, 06:00) it counts 960 minutes, and a night of 31 March punched 21:55, 00:00 and
// 05:00 before a night of 1 April punched alike counts 420 minutes, as that one does.
TEST_F(WorkTime, ANightWhoseThresholdsAreBlankKeepsItsMorning)
{
    arrange("H1", 2024, 3, "N'1");
    arrange("H1", 2024, 4, "N'1");
    const char* punches[][2] = {
        {"2024-03-01", "22:00"}, {"2024-03-02", "06:00"}, {"2024-03-02", "22:00"}, {"2024-03-03", "06:00"},
        {"2024-03-31", "21:55"}, {"2024-04-01", "00:00"}, {"2024-04-01", "05:00"},
        {"2024-04-01", "21:55"}, {"2024-04-02", "00:00"}, {"2024-04-02", "05:00"},
    };
    for (const auto& [date, time] : punches)
        punch("H1", date, time);

    // March gets 2 * 480 + 420 = 1380 minutes. The early arrival at 21:55 adds nothing, as the
    // count starts at 22:00 and runs to 05:00.
    compute(WorkTimePeriod::wholeYear(2024));
    EXPECT_EQ(rows().first(), row("H1", 2024, {{3, 31 * 480}, {4, 30 * 480}}, {{3, 960 + 420}, {4, 420}}));
}

TEST_F(WorkTime, TheScopeLimitsTheRowsComputedAndEveryRowGetsItsYearSum)
{
    arrange("H1", 2024, 3, "D1");
    arrange("H2", 2024, 3, "D1");
    for (const char* holder : {"H1", "H2"}) {
        punch(holder, "2024-03-04", "08:00");
        punch(holder, "2024-03-04", "17:30");
    }
    // H2's sum does not fit its months, and H9 has no row in HolderData. Both lie outside the
    // department computed first.
    run("INSERT INTO WorkTimeData (HolderNo, YearNo, ActualTime1, ActualTime3, SumActualTime) "
        "VALUES ('H2', 2024, 100, 7, 0), ('H9', 2024, 1, 1, 1);");

    WorkTimeScope department;
    department.kind = WorkTimeScope::Department;
    department.departmentNo = QStringLiteral(" d01");
    compute(WorkTimePeriod::wholeYear(2024), department);
    // H2 and H9 keep their months but get new sums, 100 + 7 = 107 and 1 + 1 = 2, although the
    // scope left them out.
    QStringList expected = {row("H1", 2024, {{3, 31 * 510}}, {{3, 510}}), row("H2", 2024, {}, {{1, 100}, {3, 7}}),
                            row("H9", 2024, {}, {{1, 1}, {3, 1}})};
    EXPECT_EQ(rows(), expected);

    ASSERT_TRUE(purgeOrphanWorkTimeRows(database.db()));
    WorkTimeScope holder;
    holder.kind = WorkTimeScope::Holder;
    holder.holderNo = QStringLiteral("h2 ");
    // The six days from 15 to 20 March widen to the whole month, so 31 days are arranged. H2's 100
    // in January goes to 0, since a computed row has its months outside the period cleared.
    compute(WorkTimePeriod::wholeMonths(QDate(2024, 3, 15), QDate(2024, 3, 20)), holder);
    EXPECT_EQ(rows(), QStringList({row("H1", 2024, {{3, 31 * 510}}, {{3, 510}}),
                                   row("H2", 2024, {{3, 31 * 510}}, {{3, 510}})}));
}

// Holder and department numbers that differ in an accent or in the case of a letter outside
// ASCII are different keys: each holder gets its own row from its own punches, and the report
// finds each holder and department by its own key.
TEST_F(WorkTime, HoldersWhoseNumbersDifferOutsideAsciiCaseAreComputedAndReportedApart)
{
    // Without arrangement each holder counts the span between his own punches, 60 and 150 minutes.
    // Taken as one holder, the four punches would span 08:00 to 12:30, 270 minutes.
    run("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('DÉ','Works'), ('Dé','Office');\n"
        "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('É1','Émile','DÉ',1), "
        "('é1','Élodie','Dé',1);\n"
        "INSERT INTO IOData (HolderNo, IODate, IOTime, DoorNo) VALUES ('É1','2024-03-04','08:00',1), "
        "('É1','2024-03-04','09:00',1), ('é1','2024-03-04','10:00',1), ('é1','2024-03-04','12:30',1);");
    compute(WorkTimePeriod::wholeMonths(QDate(2024, 3, 1), QDate(2024, 3, 31)));
    EXPECT_EQ(qztest::queryRows(database.db(), "SELECT HolderNo, ActualTime3 FROM WorkTimeData ORDER BY HolderNo"),
              QStringList({"H1|0", "H2|0", "É1|60", "é1|150"}));

    struct Case { WorkTimeScope::Kind kind; const char* key; QStringList rows; };
    const Case cases[] = {
        {WorkTimeScope::Department, "DÉ", {"DÉ|É1|60"}},
        {WorkTimeScope::Department, "Dé", {"Dé|é1|150"}},
        {WorkTimeScope::Holder, "É1", {"DÉ|É1|60"}},
        {WorkTimeScope::Holder, " é1", {"Dé|é1|150"}},
    };
    for (const Case& c : cases) {
        WorkTimeScope scope;
        scope.kind = c.kind;
        (c.kind == WorkTimeScope::Holder ? scope.holderNo : scope.departmentNo) = QString::fromUtf8(c.key);
        QString error;
        const auto report = readWorkTimeRows(database.db(), 2024, 2024, scope, &error);
        ASSERT_TRUE(report) << qPrintable(error);
        QStringList rows;
        for (int r = 0; r < report->rowCount(); ++r)
            rows << QStringList({report->value(r, "DepartmentNo"), report->value(r, "HolderNo"),
                                 report->value(r, "ActualTime3")}).join(u'|');
        EXPECT_EQ(rows, c.rows) << c.key;
    }
}

TEST_F(WorkTime, ARangeAcrossTheYearEndIsComputedYearByYearWithAnyNumberOfShifts)
{
    // S001 to S120, where the number is also the TotalTime, so the arranged minutes show which
    // shift was found: S120 gives 120 a day.
    QString shifts = QStringLiteral("INSERT INTO ShiftType (ShiftNo, TotalTime, FlexibleShift, StartTime1, EndTime1) VALUES ");
    for (int i = 1; i <= 120; ++i)
        shifts += QStringLiteral("%1('S%2', %3, 1, '08:00', '16:00')").arg(i == 1 ? "" : ", ").arg(i, 3, 10, QChar(u'0')).arg(i);
    run(qPrintable(shifts + u';'));
    arrange("H1", 2023, 12, "s120");
    arrange("H1", 2024, 1, "D1");
    punch("H1", "2023-12-28", "08:00");
    punch("H1", "2023-12-28", "16:30");
    punch("H1", "2024-01-03", "08:00");
    punch("H1", "2024-01-03", "17:30");

    // The range is split at the year end: 20 to 31 December gives 12 * 120 in the 2023 row and 1
    // to 10 January 10 * 510 in the 2024 row. In December 08:00 to 16:30 counts 510, past the
    // shift's 16:00, because S120 is flexible.
    compute({QDate(2023, 12, 20), QDate(2024, 1, 10)});
    EXPECT_EQ(rows(), QStringList({row("H1", 2023, {{12, 12 * 120}}, {{12, 510}}),
                                   row("H1", 2024, {{1, 10 * 510}}, {{1, 510}}), row("H2", 2023, {}, {}),
                                   row("H2", 2024, {}, {})}));
}

TEST_F(WorkTime, ACancelOrAFailureLeavesTheTableAsItWas)
{
    arrange("H1", 2024, 3, "D1");
    punch("H1", "2024-03-04", "08:00");
    punch("H1", "2024-03-04", "17:30");
    run("INSERT INTO WorkTimeData (HolderNo, YearNo, ArrangeTime3, ActualTime3, SumActualTime) "
        "VALUES ('H1', 2024, 5, 6, 7);");
    const QStringList before = rows();

    // The callback hears of three steps and stops the run by returning false. Even a stop at the
    // third, when done equals total, has to leave the table unchanged.
    for (int cancelAt : {1, 2, 3}) {
        WorkTimeComputation computation(database.db());
        computation.setProgress([cancelAt](int done, int total) {
            EXPECT_EQ(total, 3);
            return done < cancelAt;
        });
        const WorkTimeOutcome outcome = computation.run(WorkTimePeriod::wholeYear(2024), {});
        EXPECT_FALSE(outcome.ok);
        EXPECT_TRUE(outcome.cancelled);
        EXPECT_EQ(rows(), before) << cancelAt;
    }

    // A statement the database refuses halfway leaves the table as it was and says why.
    run("CREATE TRIGGER WorkTimeRefused BEFORE UPDATE ON WorkTimeData WHEN NEW.HolderNo = 'H2' "
        "BEGIN SELECT RAISE(ABORT, 'refused here'); END;");
    // The trigger refuses updates of H2's row. RAISE(ABORT) undoes just the refused statement, so
    // the rest, including the row added for H2, has to be rolled back by the computation.
    const WorkTimeOutcome failed = WorkTimeComputation(database.db()).run(WorkTimePeriod::wholeYear(2024), {});
    EXPECT_FALSE(failed.ok);
    EXPECT_FALSE(failed.cancelled);
    EXPECT_TRUE(failed.error.contains("refused here")) << qPrintable(failed.error);
    EXPECT_EQ(rows(), before);
}

// While the computation reads and computes, another workstation writes at once: only the short
// writing of the results takes the database's write lock.
TEST_F(WorkTime, AnotherWorkstationWritesWhileTheComputationReads)
{
    arrange("H1", 2024, 3, "D1");
    punch("H1", "2024-03-04", "08:00");
    punch("H1", "2024-03-04", "17:30");
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("worktime_other"));
    other.setDatabaseName(database.fileName());
    // The short wait makes a write that meets the computation's lock fail soon instead of holding
    // up the test, which runs both connections in one thread.
    other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=200"));
    ASSERT_TRUE(other.open());
    bool written = false;
    QString otherError;
    WorkTimeComputation computation(database.db());
    computation.setProgress([&](int done, int) {
        if (done == 1) {
            QSqlQuery write(other);
            // BEGIN IMMEDIATE asks for the write lock at once rather than at the INSERT. The chain
            // stops at the first statement that fails, so lastError() below tells of that one.
            written = write.exec(QStringLiteral("BEGIN IMMEDIATE"))
                && write.exec(QStringLiteral("INSERT INTO IOData (HolderNo, IODate, IOTime, DoorNo) "
                                             "VALUES ('H2', '2024-03-05', '09:00', 1)"))
                && write.exec(QStringLiteral("COMMIT"));
            otherError = write.lastError().text();
        }
        return true;
    });
    const WorkTimeOutcome outcome = computation.run(WorkTimePeriod::wholeYear(2024), {});
    EXPECT_TRUE(outcome.ok) << qPrintable(outcome.error);
    EXPECT_TRUE(written) << qPrintable(otherError);
    EXPECT_EQ(rows().first(), row("H1", 2024, {{3, 31 * 510}}, {{3, 510}}));
    other.close();
    // Qt wants no QSqlDatabase object left for a connection when it is removed, so the handle is
    // emptied first.
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("worktime_other"));
}

TEST_F(WorkTime, TheSupervisorMonthsSumTheShownTypesOfTheChosenDays)
{
    // For H1 from 15 March to 30 April, overtime is 60 + 30 minutes in March, 1.5 hours, and 100
    // in April, shown as 1.7. The 600 of 14 March lie before the range. Confirm makes no
    // difference, as the 30 minutes with 0 count too. Leave type WP is hidden by Visible 0, and
    // May's leave lies after the range.
    run("UPDATE AttendType SET Visible = 0 WHERE AttendNo = 'WP';\n"
        "UPDATE AttendType SET Visible = 3 WHERE AttendNo = 'SL';\n"
        "INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, TotalTime, Confirm) VALUES "
        "('H1', '2024-03-14', 'AJ', 600, 1), ('H1', '2024-03-15', 'AJ', 60, 1), ('h1 ', '2024-03-31', 'JJ', 30, 0), "
        "('H1', '2024-04-02', 'AJ', 100, 1), ('H2', '2024-04-02', 'AJ', 60, 1);\n"
        "INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, TotalTime, Confirm) VALUES "
        "('H1', '2024-03-15', 'SL', 480, 1), ('H1', '2024-03-20', 'SH', 60, 0), ('H1', '2024-03-21', 'SH', 30, 1), "
        "('H1', '2024-03-22', 'WP', 480, 1), ('H1', '2024-05-10', 'SH', 480, 1);");
    QString types = QStringLiteral("INSERT INTO AttendType (AttendNo, AttendName, AttendGroup, Visible) VALUES ");
    QString leave = QStringLiteral("INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, TotalTime) VALUES ");
    // Eleven types of leave on one day in April, 60 minutes each: the variables expected below
    // hold ten of them, and the eleventh appears nowhere.
    for (int i = 1; i <= 11; ++i) {
        types += QStringLiteral("%1('Q%2', 'Type %2', 3, 2)").arg(i == 1 ? "" : ", ").arg(i, 2, 10, QChar(u'0'));
        leave += QStringLiteral("%1('H1', '2024-04-05', 'Q%2', 60)").arg(i == 1 ? "" : ", ").arg(i, 2, 10, QChar(u'0'));
    }
    run(qPrintable(types + u';'));
    run(qPrintable(leave + u';'));

    QString error;
    const auto months = readSupervisorMonths(database.db(), QStringLiteral("H1"), QDate(2024, 3, 15), QDate(2024, 4, 30), &error);
    ASSERT_TRUE(months) << qPrintable(error);
    const auto variables = supervisorVariables(*months, 3, 4);
    QStringList set;
    // Months outside 3 to 4 and unused places come with empty values and are dropped, so the list
    // compared holds what is filled, in its given order.
    for (const auto& [name, value] : variables) {
        if (!value.isEmpty())
            set << name + u'=' + value;
    }
    EXPECT_EQ(variables.size(), 2 * 12 + 2 * 144u);
    EXPECT_EQ(set, QStringList({"OTTotal3=1.5", "OT3=OverTime", "OTTotal4=1.7", "OT4=OverTime", "LeaveTotal3_1=1.5",
                                "Leave3_1=Annual Holiday", "LeaveTotal3_2=8", "Leave3_2=Sick Leave",
                                "LeaveTotal4_1=1", "Leave4_1=Type 01", "LeaveTotal4_2=1", "Leave4_2=Type 02",
                                "LeaveTotal4_3=1", "Leave4_3=Type 03", "LeaveTotal4_4=1", "Leave4_4=Type 04",
                                "LeaveTotal4_5=1", "Leave4_5=Type 05", "LeaveTotal4_6=1", "Leave4_6=Type 06",
                                "LeaveTotal4_7=1", "Leave4_7=Type 07", "LeaveTotal4_8=1", "Leave4_8=Type 08",
                                "LeaveTotal4_9=1", "Leave4_9=Type 09", "LeaveTotal4_10=1", "Leave4_10=Type 10"}));
    // A month of the range without overtime reads 0 and names none.
    const auto quiet = supervisorVariables(*readSupervisorMonths(database.db(), QStringLiteral("H2"), QDate(2024, 3, 1),
                                                                 QDate(2024, 3, 31)),
                                           3, 3);
    // H2's one overtime entry is dated 2 April, outside this range. OTTotal3 at index 4 opens the
    // third pair, so months before the range keep their places.
    EXPECT_EQ(quiet[4], std::make_pair(QStringLiteral("OTTotal3"), QStringLiteral("0")));
    EXPECT_EQ(quiet[5], std::make_pair(QStringLiteral("OT3"), QString()));
}
