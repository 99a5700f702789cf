// Leave and overtime records on the template database: the confirmations with their balances,
// punches and queue rows, each in one transaction; saving, moving and deleting records; the
// balance check of an entry; the holder lookup and the repairs when a window opens.
#include "ParameterDatabase.h"

#include "qz/leave/Confirmation.h"
#include "qz/leave/LeaveRecords.h"
#include "qz/leave/RecordCopy.h"
#include "qz/leave/RecordSummary.h"
#include "qz/Binders.h"
#include "qz/leave/ShiftDay.h"

#include "WorkTimeComputation.h"

#include "TestMariaDb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <barrier>
#include <set>
#include <thread>

using namespace qz::leave;

namespace {

// The tests count their days from here, so 2026-03-02 shows as "2026|3|2" in a queue row and as
// column Day2 of an arrangement row. kDay.addDays(n) is column Day(2 + n) while it stays in March:
// kDay.addDays(1) reads Day3. A change of this date needs the literals and the arrangement columns
// in the tests changed with it.
const QDate kDay(2026, 3, 2);

// Each test gets a database with two holders that differ on purpose: H1 in D1 has card 1001, H2 in
// D2 has no card. Neither has an AttendRule row until a test calls addRule, so a test that
// confirms BX or SH leave must add the rule first. The tested functions and the SQL that checks
// them run on the same connection.
class LeaveStore : public testing::Test {
protected:
    // The order matters: the tables are dropped before m_data.open, because the opening creates
    // them again from the template. A failed ASSERT here returns from SetUp, and GoogleTest then
    // does not run the test body.
    void SetUp() override
    {
#ifdef QZ_TEST_MARIADB
        // GTEST_SKIP returns from this function alone. A derived fixture's SetUp goes on after
        // calling this one and has to ask IsSkipped() itself, as RecordCopyTest does.
        if (!qztest::testMariaDbConfigured())
            GTEST_SKIP() << "no MariaDB server for this run";
        // The tables of these tests are made anew from the template by the start-up's sync.
        {
            // The handle lives in a block of its own, so it is destroyed before removeDatabase is
            // called below. Qt warns that the connection is still in use if a QSqlDatabase copy
            // outlives it.
            QSqlDatabase server = qztest::addTestMariaDb(QStringLiteral("leave_store_drop"));
            ASSERT_TRUE(server.open());
            // IF EXISTS lets the first run on an empty server pass. Dropping a table also drops
            // its triggers on MariaDB, so the FailQueue trigger one test puts on ReAnalyseData
            // does not reach the next test.
            for (const char* table : {"LeaveData", "OverTimeData", "ReAnalyseData", "IOData", "CardData", "ArrangeData",
                                      "ShiftType", "DoorUnit"})
                QSqlQuery(server).exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(table)));
            server.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("leave_store_drop"));
#endif
        // The error text is filled by open and printed with the failed assertion, which otherwise
        // would only say that false was returned.
        QString error;
        ASSERT_TRUE(m_data.open(&error)) << error.toStdString();
        ASSERT_TRUE(m_data.addDepartment(QStringLiteral("D1"), QStringLiteral("Works")));
        ASSERT_TRUE(m_data.addDepartment(QStringLiteral("D2"), QStringLiteral("Office")));
        ASSERT_TRUE(m_data.addHolder(QStringLiteral("H1"), QStringLiteral("Ann"), QStringLiteral("D1")));
        ASSERT_TRUE(m_data.addHolder(QStringLiteral("H2"), QStringLiteral("Bob"), QStringLiteral("D2")));
        // H2 is left without a card, which HolderWithoutCardGetsNoPunch relies on. The number 1001
        // is the last field of the rows that punches() returns for H1.
        ASSERT_TRUE(m_data.exec(QStringLiteral("INSERT INTO CardData (CardNo, HolderNo) VALUES (1001, 'H1')")));
    }

    // Returned by reference from m_data, so what a test writes by plain SQL and what the leave
    // functions write meet in one connection.
    QSqlDatabase& db() { return m_data.db(); }

    // Saves a new record through saveLeave, the path an entry takes, so the record's day is queued
    // as well; a test that checks what a confirmation queues calls clearQueue() after its addLeave
    // calls. The total is stored as given and need not fit the times: 480 minutes with 08:00 to
    // 12:00 is accepted. Returns the DataNo by which the record is confirmed, moved or deleted.
    qint64 addLeave(const QString& type, int total, const QDate& day = kDay, const QString& holder = QStringLiteral("H1"),
                    bool punch = false, const QString& from = QStringLiteral("08:00"),
                    const QString& to = QStringLiteral("12:00"))
    {
        // Device 3 and door 7 go into every record, but they count only with createPunch: a leave
        // saved without it shows 0 for both in leaveRows(). The punch a confirmation writes
        // carries them, which tells it from the punches the tests insert at device 1 and door 1.
        LeaveRecord record;
        record.holderNo = holder;
        record.date = day;
        record.attendNo = type;
        record.fromTime = from;
        record.toTime = to;
        record.totalTime = total;
        record.createPunch = punch;
        record.deviceNo = QStringLiteral("3");
        record.doorNo = QStringLiteral("7");
        // std::nullopt in place of a DataNo makes saveLeave add a record; with a DataNo it changes
        // that one.
        const WriteResult result = saveLeave(db(), record, std::nullopt);
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and
        // cannot stand in a function that returns one. The test goes on with the returned number
        // after a failure.
        EXPECT_EQ(result.outcome, WriteOutcome::Written) << result.error.toStdString();
        return result.dataNo;
    }

    // The leave summary's lines of the days from kDay on: department/holder and each type's
    // minutes x count.
    QStringList summarise(ReportScope scope, const QStringList& restriction, const QString& department,
                          const QString& holder)
    {
        // The members are given by position: kind, first day, last day, scope, departments the
        // user is restricted to, chosen department, chosen holder. The range ends at kDay + 5, so
        // a record of kDay - 1 lies outside it.
        SummaryRequest request{RecordKind::Leave, kDay, kDay.addDays(5), scope, restriction, department, holder};
        QString error;
        const std::optional<SummaryResult> result = summariseRecords(db(), request, &error);
        EXPECT_TRUE(result.has_value()) << error.toStdString();
        QStringList lines;
        // Without a result the loop runs over an empty vector, so the caller gets no lines and
        // fails on its comparison instead of reading an empty optional.
        for (const SummaryLine& line : result ? result->lines : std::vector<SummaryLine>()) {
            QString text = line.departmentNo + QLatin1Char('/') + line.holderNo;
            // A cell's key is the index of its type in result->types, and the code printed is
            // looked up there. Three SL leaves of 20 minutes print as "SL:60x3": the sum of the
            // minutes, then the number of records.
            for (const auto& [position, cell] : line.cells)
                text += QStringLiteral(" %1:%2x%3").arg(result->types[size_t(position)].code).arg(cell.minutes).arg(cell.count);
            lines << text;
        }
        return lines;
    }

    // The record runs 18:00 to 19:00, 60 minutes at ratio 1.5, for which 90 is the matching
    // patchTime. The caller gives patchTime itself and it is stored unchecked against that
    // product, which lets the range test save 1,408,981,000 minutes. As with addLeave, saving
    // queues the day.
    qint64 addOverTime(bool becomePatch, double patchTime, const QString& holder = QStringLiteral("H1"))
    {
        OverTimeRecord record;
        record.holderNo = holder;
        record.date = kDay;
        record.attendNo = QStringLiteral("AJ");
        record.fromTime = QStringLiteral("18:00");
        record.toTime = QStringLiteral("19:00");
        record.totalTime = 60;
        record.becomePatch = becomePatch;
        record.patchRatio = 1.5;
        record.patchTime = patchTime;
        const WriteResult result = saveOverTime(db(), record, std::nullopt);
        EXPECT_EQ(result.outcome, WriteOutcome::Written) << result.error.toStdString();
        return result.dataNo;
    }

    // Reads one balance as text: BX leave and overtime credits change BatchHoliday, SH leave
    // changes SpecialHoliday. A column name cannot be bound as a parameter, so it is put into the
    // statement, while the holder number is bound.
    QString balance(const char* column, const QString& holder = QStringLiteral("H1"))
    {
        return m_data.value(QStringLiteral("SELECT %1 FROM AttendRule WHERE HolderNo = ?").arg(QLatin1String(column)),
                            {holder});
    }
    // Returns "1" for a confirmed record and "0" for an unconfirmed one; the table is LeaveData or
    // OverTimeData.
    QString confirmOf(const char* table, qint64 dataNo)
    {
        return m_data.value(QStringLiteral("SELECT Confirm FROM %1 WHERE DataNo = ?").arg(QLatin1String(table)), {dataNo});
    }
    // One line a punch, the fields joined by "|" in the order of the SELECT:
    // "08:00:00|1|11|3|7|1001" is the time, ManualCard 1, IOStatus 11, device 3, door 7 and card
    // 1001. Ordering by DataNo puts the newest punch last, which the use of last() depends on.
    QStringList punches() { return m_data.rows(QStringLiteral("SELECT IOTime, ManualCard, IOStatus, DeviceNo, DoorNo, CardNo FROM IOData ORDER BY DataNo")); }
    // The days waiting for analysis, in the order they were queued; the expected lists in the
    // tests follow that order. A day queued already gets no second row.
    QStringList queue() { return m_data.rows(QStringLiteral("SELECT HolderNo, YearNo, MonthNo, DayNo FROM ReAnalyseData ORDER BY DataNo")); }
    // Needed after saving and before a confirmation whose queue rows are checked, since the entry
    // has queued the same day and the confirmation would find that row. The ASSERT returns from
    // this helper, not from the test that calls it.
    void clearQueue() { ASSERT_TRUE(m_data.exec(QStringLiteral("DELETE FROM ReAnalyseData"))); }

    // GoogleTest builds a new fixture object for each test, so each has its own ParameterDatabase,
    // opened in SetUp.
    parameterstest::ParameterDatabase m_data{QStringLiteral("leave_store")};
};

} // namespace

// The lower edge of the debit: a balance of 480 covers a leave of 480, and 0 is a valid balance
// afterwards. One minute less is refused, as the next test shows.
TEST_F(LeaveStore, PatchLeaveDebitsExactlyTheBalance)
{
    // After the holder, addRule takes the special holiday and then the patch holiday, both in
    // minutes: here SpecialHoliday 0 and BatchHoliday 480.
    ASSERT_TRUE(m_data.addRule(QStringLiteral("H1"), 0, 480));
    const qint64 leave = addLeave(QStringLiteral("BX"), 480);
    clearQueue();
    const ConfirmResult result = setLeaveConfirmed(db(), leave, true);
    EXPECT_EQ(result.outcome, ConfirmOutcome::Changed);
    // balanceChange carries the sign of the change to the balance: minus for a debit, plus when
    // minutes are given back or credited.
    EXPECT_EQ(result.balanceChange, -480);
    EXPECT_EQ(balance("BatchHoliday"), QStringLiteral("0"));
    EXPECT_EQ(queue(), QStringList{QStringLiteral("H1|2026|3|2")});
}

// Both balances are too small, the patch holiday by one minute (479 for 480) and the special
// holiday by 380 (100 for 480). A refusal comes before anything lasting is written: neither
// balance moves, neither record is marked and no day is queued.
TEST_F(LeaveStore, RefusedDebitChangesNothing)
{
    ASSERT_TRUE(m_data.addRule(QStringLiteral("H1"), 100, 479));
    const qint64 patch = addLeave(QStringLiteral("BX"), 480);
    const qint64 special = addLeave(QStringLiteral("SH"), 480, kDay.addDays(1));
    clearQueue();
    EXPECT_EQ(setLeaveConfirmed(db(), patch, true).outcome, ConfirmOutcome::BalanceRefused);
    const ConfirmResult refused = setLeaveConfirmed(db(), special, true);
    EXPECT_EQ(refused.outcome, ConfirmOutcome::BalanceRefused);
    // The refused type travels with the result, so a caller confirming several records can say
    // which balance fell short.
    EXPECT_EQ(refused.attendNo, QStringLiteral("SH"));
    EXPECT_EQ(balance("BatchHoliday"), QStringLiteral("479"));
    EXPECT_EQ(balance("SpecialHoliday"), QStringLiteral("100"));
    EXPECT_EQ(confirmOf("LeaveData", patch), QStringLiteral("0"));
    EXPECT_EQ(confirmOf("LeaveData", special), QStringLiteral("0"));
    EXPECT_TRUE(queue().isEmpty());
}

// Each confirmation reads the balance the one before it left: 500 - 240 = 260, 260 - 240 = 20, and
// 20 does not cover the third 240. The first two stay confirmed, so a refusal in a series does not
// undo its predecessors.
TEST_F(LeaveStore, ConfirmingOneByOneDrawsOnTheSameBalance)
{
    ASSERT_TRUE(m_data.addRule(QStringLiteral("H1"), 0, 500));
    std::vector<qint64> leaves;
    for (int day = 0; day < 3; ++day)
        leaves.push_back(addLeave(QStringLiteral("BX"), 240, kDay.addDays(day)));
    clearQueue();
    std::vector<ConfirmOutcome> outcomes;
    for (const qint64 leave : leaves)
        outcomes.push_back(setLeaveConfirmed(db(), leave, true).outcome);
    EXPECT_EQ(outcomes, (std::vector<ConfirmOutcome>{ConfirmOutcome::Changed, ConfirmOutcome::Changed,
                                                     ConfirmOutcome::BalanceRefused}));
    EXPECT_EQ(balance("BatchHoliday"), QStringLiteral("20"));
    EXPECT_EQ(confirmOf("LeaveData", leaves[2]), QStringLiteral("0"));
    // The refused leave lies on 4 March, which is why that day is not among the queued ones.
    EXPECT_EQ(queue(), (QStringList{QStringLiteral("H1|2026|3|2"), QStringLiteral("H1|2026|3|3")}));
}

// The type decides which end of the leave becomes the punch: FP uses FromTime (08:00), WP uses
// ToTime (17:30). Confirming, taking back and confirming again ends with one punch, not two.
TEST_F(LeaveStore, ForgottenPunchLeaveWritesOneManualPunch)
{
    const qint64 leave = addLeave(QStringLiteral("FP"), 240, kDay, QStringLiteral("H1"), true);
    EXPECT_EQ(setLeaveConfirmed(db(), leave, true).punch, PunchEffect::Added);
    // The stored time has seconds although the leave's "08:00" has none. Device 3 and door 7 come
    // from the leave, card 1001 from the holder's CardData row.
    EXPECT_EQ(punches(), QStringList{QStringLiteral("08:00:00|1|11|3|7|1001")});
    EXPECT_EQ(setLeaveConfirmed(db(), leave, false).punch, PunchEffect::Removed);
    EXPECT_TRUE(punches().isEmpty());
    EXPECT_EQ(setLeaveConfirmed(db(), leave, true).punch, PunchEffect::Added);
    EXPECT_EQ(punches().size(), 1);

    // A second leave on the same day with its punch at another time adds a punch of its own, while
    // the 08:00 punch of the first leave stays in the table.
    const qint64 trip = addLeave(QStringLiteral("WP"), 270, kDay, QStringLiteral("H1"), true, QStringLiteral("13:00"),
                                 QStringLiteral("17:30"));
    EXPECT_EQ(setLeaveConfirmed(db(), trip, true).punch, PunchEffect::Added);
    EXPECT_EQ(punches().last(), QStringLiteral("17:30:00|1|11|3|7|1001"));
}

// A punch the holder has at the leave's time already, by hand or from a device and stored with or
// without seconds, is the leave's punch: no second one is written, and taking the confirmation
// back leaves it. A punch at another second of that minute is another punch.
TEST_F(LeaveStore, ForgottenPunchLeaveWritesNoPunchWhereTheHolderHasOneAtThatTime)
{
    // Each case stores one punch beforehand: time is the text as it stands in IOTime, manual goes
    // into ManualCard, and confirmed is what the confirmation should report. Kept means the
    // existing punch serves the leave, Added that a second row was written.
    const struct {
        const char* time;
        int manual;
        PunchEffect confirmed;
    } cases[] = {
        {"08:00:00", 0, PunchEffect::Kept},
        {"08:00", 0, PunchEffect::Kept},
        {"08:00", 1, PunchEffect::Kept},
        {"08:00:30", 0, PunchEffect::Added},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.time) + (c.manual ? " by hand" : " from a device"));
        // Clears the punch of the case before, which would otherwise be found at 08:00 and turn
        // the Added case into Kept. The earlier leaves remain but are unconfirmed by then.
        ASSERT_TRUE(m_data.exec(QStringLiteral("DELETE FROM IOData")));
        // IOStatus 21 differs from the 11 a confirmation writes, so the cases also show that the
        // match goes by holder and time, not by status, device or door.
        ASSERT_TRUE(m_data.exec(QStringLiteral("INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, "
                                               "IOStatus, ManualCard) VALUES ('H1', 1001, ?, ?, 1, 1, 21, ?)"),
                                {kDay, QString::fromLatin1(c.time), c.manual}));
        const QStringList before = punches();
        const qint64 leave = addLeave(QStringLiteral("FP"), 240, kDay, QStringLiteral("H1"), true);
        EXPECT_EQ(setLeaveConfirmed(db(), leave, true).punch, c.confirmed);
        // Two rows where the leave wrote its own punch beside the one at 08:00:30, one row where
        // it adopted the existing one.
        EXPECT_EQ(punches().size(), c.confirmed == PunchEffect::Added ? 2 : 1);
        setLeaveConfirmed(db(), leave, false);
        // Compares whole rows and not their number: removing the holder's own punch and leaving
        // the one written for the leave would give the same count.
        EXPECT_EQ(punches(), before);
    }
}

// Kept at the confirmation means the leave owns no punch, so taking it back has nothing to remove
// and reports None. The match by time must not be repeated at that moment, or the clerk's manual
// punch at 08:00 would go with the leave.
TEST_F(LeaveStore, TakingBackRemovesOnlyThePunchItsConfirmationWrote)
{
    // A clerk entered the 08:00 punch by hand before the leave was confirmed: it stays.
    ASSERT_TRUE(m_data.exec(QStringLiteral("INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, "
                                           "IOStatus, ManualCard) VALUES ('H1', 1001, ?, '08:00:00', 1, 1, 11, 1)"),
                            {kDay}));
    const qint64 leave = addLeave(QStringLiteral("FP"), 240, kDay, QStringLiteral("H1"), true);
    EXPECT_EQ(setLeaveConfirmed(db(), leave, true).punch, PunchEffect::Kept);
    EXPECT_EQ(setLeaveConfirmed(db(), leave, false).punch, PunchEffect::None);
    // Device 1 and door 1 prove that the surviving row is the clerk's; a punch written for the
    // leave would show 3 and 7.
    EXPECT_EQ(punches(), QStringList{QStringLiteral("08:00:00|1|11|1|1|1001")});
}

// Traced for both orders. If the leave that found the punch goes first, it reports None and the
// writer's withdrawal then removes the row. If the writer goes first, the punch is needed by the
// other leave and reported as Kept; the removal passes to that other leave, whose withdrawal
// reports Removed. In both orders no punch is left at the end.
TEST_F(LeaveStore, TwoLeavesSharingOnePunchKeepItUntilTheLastIsTakenBack)
{
    // Two FP leaves at 08:00: the first confirmation writes the punch, the second finds it.
    // Whichever is taken back first, the punch stays while the other is still confirmed.
    for (const bool writerFirst : {false, true}) {
        SCOPED_TRACE(writerFirst ? "the writer taken back first" : "the other taken back first");
        // The second round starts without punches, so its first confirmation is again the one that
        // writes.
        ASSERT_TRUE(m_data.exec(QStringLiteral("DELETE FROM IOData")));
        const qint64 writer = addLeave(QStringLiteral("FP"), 240, kDay, QStringLiteral("H1"), true);
        const qint64 other = addLeave(QStringLiteral("FP"), 240, kDay, QStringLiteral("H1"), true);
        EXPECT_EQ(setLeaveConfirmed(db(), writer, true).punch, PunchEffect::Added);
        EXPECT_EQ(setLeaveConfirmed(db(), other, true).punch, PunchEffect::Kept);
        const qint64 first = writerFirst ? writer : other;
        const qint64 last = writerFirst ? other : writer;
        // The two results that remove nothing mean different things: Kept is a punch of this leave
        // that another confirmed leave still uses, None is a leave with no punch of its own.
        EXPECT_EQ(setLeaveConfirmed(db(), first, false).punch, writerFirst ? PunchEffect::Kept : PunchEffect::None);
        EXPECT_EQ(punches(), QStringList{QStringLiteral("08:00:00|1|11|3|7|1001")});
        EXPECT_EQ(setLeaveConfirmed(db(), last, false).punch, PunchEffect::Removed);
        EXPECT_TRUE(punches().isEmpty());
    }
}

// Without a stored punch number the withdrawal falls back on the time: the manual punch at 08:00
// is taken to be the leave's. TakingBackRemovesOnlyThePunchItsConfirmationWrote is the
// counterpart, where the confirmation did record how it ended and the same kind of row stays.
TEST_F(LeaveStore, LeaveConfirmedBeforeItsPunchWasKeptRemovesThePunchAtItsTime)
{
    // Confirmed by an earlier version, which kept no punch number: taking it back removes the
    // manual punch at its time, as it did then.
    const qint64 leave = addLeave(QStringLiteral("FP"), 240, kDay, QStringLiteral("H1"), true);
    // The mark is set by SQL and not by setLeaveConfirmed, so the record is confirmed with nothing
    // noted about a punch, the state this test needs.
    ASSERT_TRUE(m_data.exec(QStringLiteral("UPDATE LeaveData SET Confirm = 1 WHERE DataNo = ?"), {leave}));
    ASSERT_TRUE(m_data.exec(QStringLiteral("INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, "
                                           "IOStatus, ManualCard) VALUES ('H1', 1001, ?, '08:00:00', 3, 7, 11, 1)"),
                            {kDay}));
    // The inserted punch has the values a confirmation would have written (device 3, door 7,
    // status 11, ManualCard 1), and the fallback finds it at the leave's start.
    EXPECT_EQ(setLeaveConfirmed(db(), leave, false).punch, PunchEffect::Removed);
    EXPECT_TRUE(punches().isEmpty());
}

// A forgotten punch entered as an FP or WP leave lies where the leave lies on the shift of its
// day: the end of a 22:00 to 06:00 night of 31 December, 05:59 or 06:00, is 1 January's
// morning (queued too), so December's working time counts the night, and a punch-out of the
// night before at 06:00 on 31 December does not stand in for it. A punch-in at 22:00 and a day
// shift's punch stay on the leave's day. Taking the confirmation back removes that punch and no
// other.
TEST_F(LeaveStore, ALeavePunchLiesWhereTheLeaveLiesOnTheShiftOfItsDay)
{
    // The night shift starts and ends on different dates, with effective times from 21:00 to 08:10
    // around it, so punches at 21:55 and 06:00 fall inside. The day shift lies within one date.
    // TotalTime is in minutes: 480 for eight hours, 540 for nine.
    ASSERT_TRUE(m_data.exec(QStringLiteral(
        "INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1, "
        "StartCheck1, EndCheck1, TotalTime) VALUES ('N', 'Night', '22:00', '06:00', '21:00', '08:10', 1, 1, 480), "
        "('D', 'Day', '08:00', '17:00', '07:00', '18:00', 1, 1, 540)")));
    // Both doors the test's punches name get a row: door 1 at device 1 for the holder's own
    // punches, door 7 at device 3 for the leave's. The working time below is computed from punches
    // at both.
    ASSERT_TRUE(m_data.exec(QStringLiteral("INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel, AttendanceSelect) "
                                           "VALUES (1, 1, 1, 1), (7, 3, 1, 1)")));
    // The last day of the year is used so that the night's end changes the day, the month and the
    // year together; a date built by raising the day number alone would fail here.
    const QDate eve(2024, 12, 31);
    const QDate newYear(2025, 1, 1);
    const struct {
        const char* name;
        const char* shift; // of 31 December; the night of the 30th ends at 06:00 on the 31st
        const char* type;
        const char* from;
        const char* to;
        QDate punchedOn; // the holder's own punch of the 31st's shift
        const char* punchedAt;
        QDate leavePunchOn;
        const char* leavePunchAt;
        // The night of the 30th gives 480 in each case: in at 21:55, counted from 22:00, out at
        // 06:00. The 31st adds 22:00 to 05:59 = 479, 22:00 to 06:00 = 480 twice, or 08:00 to 17:00
        // = 540 for the day shift. In each case one of the two punches of that shift is the
        // leave's, so a punch on the wrong date changes the sum.
        int december; // minutes worked: 480 of the night of the 30th and the 31st's
    } cases[] = {
        {"the night's end at 05:59", "N", "FP", "05:59", "06:00", eve, "21:55:00", newYear, "05:59:00", 480 + 479},
        {"the night's end at 06:00", "N", "WP", "22:00", "06:00", eve, "21:55:00", newYear, "06:00:00", 480 + 480},
        {"the night's start at 22:00", "N", "FP", "22:00", "06:00", newYear, "06:00:00", eve, "22:00:00", 480 + 480},
        {"a day shift", "D", "FP", "08:00", "12:00", eve, "17:00:00", eve, "08:00:00", 480 + 540},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // WorkTimeData is cleared too, so the value read after the computation is this case's and
        // not a result left by the case before.
        for (const char* table : {"IOData", "ArrangeData", "LeaveData", "ReAnalyseData", "WorkTimeData"})
            ASSERT_TRUE(m_data.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table))));
        ASSERT_TRUE(m_data.exec(QStringLiteral("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day30, Day31) "
                                               "VALUES ('H1', 2024, 12, 'N', ?)"),
                                {QString::fromLatin1(c.shift)}));
        // Writes a punch with ManualCard 0. The leave's punch has ManualCard 1, and the query
        // after the confirmation picks it out by that. The lambda returns the success of the
        // statement for the ASSERT around it.
        const auto devicePunch = [&](const QDate& day, const QString& time) {
            return m_data.exec(QStringLiteral("INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, "
                                              "IOStatus, ManualCard) VALUES ('H1', 1001, ?, ?, 1, 1, 11, 0)"),
                               {day, time});
        };
        ASSERT_TRUE(devicePunch(QDate(2024, 12, 30), QStringLiteral("21:55:00")));
        // This punch ends the night of the 30th. It has the same clock time as the end of the next
        // night, so in the 22:00 to 06:00 case a search by time on the leave's own date would take
        // it for the leave's punch and report Kept.
        ASSERT_TRUE(devicePunch(eve, QStringLiteral("06:00:00")));
        ASSERT_TRUE(devicePunch(c.punchedOn, QString::fromLatin1(c.punchedAt)));
        // Taken before the leave is saved and compared after the withdrawal, which must leave
        // these three rows and no others.
        const QStringList devicePunches = m_data.rows(QStringLiteral("SELECT IODate, IOTime FROM IOData ORDER BY DataNo"));

        // The leave is dated 31 December in all four cases, including those whose times lie on the
        // morning of 1 January. Its total of 60 minutes plays no part in the expected working
        // time, which comes from the punches.
        const qint64 leave = addLeave(QString::fromLatin1(c.type), 60, eve, QStringLiteral("H1"), true,
                                      QString::fromLatin1(c.from), QString::fromLatin1(c.to));
        EXPECT_EQ(setLeaveConfirmed(db(), leave, true).punch, PunchEffect::Added);
        const QString leavePunch = c.leavePunchOn.toString(Qt::ISODate) + u'|' + QLatin1String(c.leavePunchAt);
        EXPECT_EQ(m_data.rows(QStringLiteral("SELECT IODate, IOTime FROM IOData WHERE ManualCard = 1")),
                  QStringList{leavePunch});
        // The queue is not cleared here: saving the leave queued 31 December and the confirmation
        // adds no second row for it. When the punch lies on 1 January, that day follows as a row
        // of its own, because its punches changed too.
        QStringList queued{QStringLiteral("H1|2024|12|31")};
        if (c.leavePunchOn != eve)
            queued << QStringLiteral("H1|2025|1|1");
        EXPECT_EQ(queue(), queued);
        // The range ends on 31 December, yet the punch of 1 January counts, since a night belongs
        // to the day its shift starts on.
        const qz::worktime::WorkTimeOutcome worked =
            qz::worktime::WorkTimeComputation(db()).run({QDate(2024, 12, 1), eve}, {});
        ASSERT_TRUE(worked.ok) << worked.error.toStdString();
        // ActualTime12 is the column of December; the row is found by holder and year.
        EXPECT_EQ(m_data.value(QStringLiteral("SELECT ActualTime12 FROM WorkTimeData WHERE HolderNo = 'H1' AND YearNo = 2024")),
                  QString::number(c.december));

        EXPECT_EQ(setLeaveConfirmed(db(), leave, false).punch, PunchEffect::Removed);
        // Comparing date and time of the rows in insertion order shows that the withdrawal, too,
        // looked for the punch on the right date and did not take the 06:00 punch of the 31st.
        EXPECT_EQ(m_data.rows(QStringLiteral("SELECT IODate, IOTime FROM IOData ORDER BY DataNo")), devicePunches);
    }
}

// The balance goes 600, 360, 600, 360. The repeated confirmation reports Unchanged and debits
// nothing; a second debit would leave 120, and the 240 given back would then bring the balance to
// 360 instead of 600.
TEST_F(LeaveStore, ConfirmUnconfirmConfirmKeepsBalanceAndOnePunch)
{
    ASSERT_TRUE(m_data.addRule(QStringLiteral("H1"), 0, 600));
    const qint64 leave = addLeave(QStringLiteral("BX"), 240);
    EXPECT_EQ(setLeaveConfirmed(db(), leave, true).outcome, ConfirmOutcome::Changed);
    EXPECT_EQ(setLeaveConfirmed(db(), leave, true).outcome, ConfirmOutcome::Unchanged);
    EXPECT_EQ(setLeaveConfirmed(db(), leave, false).balanceChange, 240);
    EXPECT_EQ(balance("BatchHoliday"), QStringLiteral("600"));
    EXPECT_EQ(setLeaveConfirmed(db(), leave, true).outcome, ConfirmOutcome::Changed);
    EXPECT_EQ(balance("BatchHoliday"), QStringLiteral("360"));
}

// A missing card does not stop the confirmation. The record is marked, no punch is written, and
// NoCard tells the caller so, which makes it a notice and not a refusal.
TEST_F(LeaveStore, HolderWithoutCardGetsNoPunch)
{
    const qint64 leave = addLeave(QStringLiteral("FP"), 240, kDay, QStringLiteral("H2"), true);
    const ConfirmResult result = setLeaveConfirmed(db(), leave, true);
    EXPECT_EQ(result.outcome, ConfirmOutcome::Changed);
    EXPECT_EQ(result.punch, PunchEffect::NoCard);
    EXPECT_TRUE(punches().isEmpty());
    EXPECT_EQ(confirmOf("LeaveData", leave), QStringLiteral("1"));
}

// The trigger breaks the write to the queue, one step of the confirmation's transaction. With the
// BX leave the balance must come back to 600, with the FP leave the punch must be gone, and both
// records stay unconfirmed, so no step may be committed by itself.
TEST_F(LeaveStore, DatabaseFailureLeavesEverythingAsItWas)
{
    ASSERT_TRUE(m_data.addRule(QStringLiteral("H1"), 0, 600));
    const qint64 leave = addLeave(QStringLiteral("BX"), 240, kDay, QStringLiteral("H1"), true);
    const qint64 punchLeave = addLeave(QStringLiteral("FP"), 240, kDay.addDays(1), QStringLiteral("H1"), true);
    // Without this the trigger would not fire: saving queued both days already, a day that is
    // queued gets no second row, and the confirmations would succeed.
    clearQueue();
#ifdef QZ_TEST_MARIADB
    // The two servers raise an error from a trigger in different ways: MariaDB by SIGNAL, SQLite
    // by RAISE(ABORT). Either one makes the insert fail.
    ASSERT_TRUE(m_data.exec(QStringLiteral("CREATE TRIGGER FailQueue BEFORE INSERT ON ReAnalyseData FOR EACH ROW "
                                           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected'")));
#else
    ASSERT_TRUE(m_data.exec(QStringLiteral("CREATE TRIGGER FailQueue BEFORE INSERT ON ReAnalyseData "
                                           "BEGIN SELECT RAISE(ABORT, 'injected'); END")));
#endif
    EXPECT_EQ(setLeaveConfirmed(db(), leave, true).outcome, ConfirmOutcome::Failed);
    EXPECT_EQ(setLeaveConfirmed(db(), punchLeave, true).outcome, ConfirmOutcome::Failed);
    EXPECT_EQ(balance("BatchHoliday"), QStringLiteral("600"));
    EXPECT_EQ(confirmOf("LeaveData", leave), QStringLiteral("0"));
    EXPECT_EQ(confirmOf("LeaveData", punchLeave), QStringLiteral("0"));
    EXPECT_TRUE(punches().isEmpty());
}

namespace {

// What each of two stations got, confirming the same records at the same moment.
struct StationRun {
    // Filled by one station's thread alone and read by the test after join, so it needs no lock.
    // The outcomes stand in the order of the records.
    std::vector<ConfirmOutcome> outcomes;
    QString error;
};

// One station: a connection of its own to the fixture's database, then the records in turn,
// each started together with the other station.
void confirmAsStation(const QString& connection, [[maybe_unused]] const QString& sqliteFile, const std::vector<qint64>& records,
                      std::barrier<>& together, StationRun* run)
{
    {
#ifdef QZ_TEST_MARIADB
        // The connection is opened inside the thread that uses it, under its own name, because a
        // Qt connection may be used only from the thread that created it.
        QSqlDatabase db = qztest::addTestMariaDb(connection);
#else
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        // The same file the fixture has open, so the two stations and the fixture share the data
        // while each has a connection of its own.
        db.setDatabaseName(sqliteFile);
        // SQLite lets one connection write at a time. With the timeout the second station waits up
        // to ten seconds for the lock instead of failing at once with a busy error.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
#endif
        // No return here: a station that could not open still has to take part in the barrier
        // below.
        if (!db.open())
            run->error = db.lastError().text();
        for (size_t i = 0; i < records.size(); ++i) {
            // Both stations must arrive once for each record. One that left the loop early would
            // leave the other waiting for good, so after an error a station keeps arriving and
            // skips the work.
            together.arrive_and_wait();
            if (!run->error.isEmpty())
                continue;
            // Leave and overtime records alternate: even positions are leave.
            const ConfirmResult result =
                i % 2 == 0 ? setLeaveConfirmed(db, records[i], true) : setOverTimeConfirmed(db, records[i], true);
            run->outcomes.push_back(result.outcome);
            // The first failure is kept as text and stops further confirmations by this station.
            // The test reports it before it compares the outcomes.
            if (result.outcome == ConfirmOutcome::Failed)
                run->error = result.error;
        }
        db.close();
    }
    // Called after the inner block has ended and the handle is gone, for the same reason as in
    // SetUp.
    QSqlDatabase::removeDatabase(connection);
}

} // namespace

TEST_F(LeaveStore, TwoStationsConfirmingOneRecordAtOnceChangeTheBalanceOnce)
{
    // Leave and overtime alternate: BX leaves of 60 minutes debit the patch holiday, every fourth
    // leave is an FP leave that writes a punch instead, and each overtime credits 30 minutes.
    constexpr int kTries = 40;
    // 40 x 60 = 2400 minutes cover all debits in whatever order the confirmations land, so no BX
    // leave is refused for its balance.
    ASSERT_TRUE(m_data.addRule(QStringLiteral("H1"), 0, kTries * 60));
    // Without the rule's switch an overtime would credit nothing and the test would watch the
    // debits alone.
    ASSERT_TRUE(m_data.exec(QStringLiteral("UPDATE AttendRule SET BecomePatch = 1")));
    std::vector<qint64> records;
    int punchLeaves = 0;
    int patchMinutes = 0;
    // Each turn takes a new day and adds a leave and then an overtime, which puts leave at the
    // even positions that confirmAsStation expects. Of 40 leaves 10 are FP and 30 are BX, so the
    // net change is 40 x 30 - 30 x 60 = -600.
    for (int i = 0; i < kTries; ++i) {
        const QDate day = kDay.addDays(i);
        if (i % 4 == 0) {
            records.push_back(addLeave(QStringLiteral("FP"), 240, day, QStringLiteral("H1"), true));
            ++punchLeaves;
        } else {
            records.push_back(addLeave(QStringLiteral("BX"), 60, day));
            patchMinutes -= 60;
        }
        records.push_back(addOverTime(true, 30));
        patchMinutes += 30;
    }
    // The entries queued their days already, so a second confirmation would find its queue row.

    std::barrier<> together(2);
    StationRun one;
    StationRun two;
    // std::thread copies its arguments, so the barrier, which cannot be copied, goes in by
    // std::ref and the records by std::cref. Both outlive the threads because the test joins them
    // before it ends. The records are read and not changed while the threads run.
    std::thread first(confirmAsStation, QStringLiteral("station_one"), m_data.file(), std::cref(records),
                      std::ref(together), &one);
    std::thread second(confirmAsStation, QStringLiteral("station_two"), m_data.file(), std::cref(records),
                       std::ref(together), &two);
    // Both joins come before the first look at the results: the outcomes are plain vectors that
    // the threads may still be filling until then.
    first.join();
    second.join();
    ASSERT_TRUE(one.error.isEmpty()) << one.error.toStdString();
    ASSERT_TRUE(two.error.isEmpty()) << two.error.toStdString();
    ASSERT_EQ(one.outcomes.size(), records.size());
    ASSERT_EQ(two.outcomes.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        // One station confirms, the other finds the record confirmed already.
        const std::set<ConfirmOutcome> both{one.outcomes[i], two.outcomes[i]};
        // A set is compared because either station may win a record. Two stations that both
        // changed it would leave a set with the single member Changed.
        EXPECT_EQ(both, (std::set<ConfirmOutcome>{ConfirmOutcome::Changed, ConfirmOutcome::Unchanged})) << "record " << i;
    }
    // 2400 - 600 = 1800. A record counted twice would move this by 60 or by 30.
    EXPECT_EQ(balance("BatchHoliday"), QString::number(kTries * 60 + patchMinutes));
    // 40 overtimes credit 30 minutes each, 1200 together. CreditedTime is checked apart from the
    // balance, because a later withdrawal takes its minutes from there.
    EXPECT_EQ(m_data.value(QStringLiteral("SELECT SUM(CreditedTime) FROM OverTimeData")), QString::number(kTries * 30));
    // Ten FP leaves on ten different days give ten punches; a leave confirmed by both stations
    // must not write two.
    EXPECT_EQ(punches().size(), punchLeaves);
    // One row for each of the 40 days, though each day has two records confirmed by two stations.
    EXPECT_EQ(queue().size(), kTries);
}

// The minutes credited are kept with the record as CreditedTime, and a withdrawal takes back that
// number instead of working it out again from the rule. So 30 + 90 = 120, and the way back leads
// to 30 although the rule's switch is off by then.
TEST_F(LeaveStore, OverTimeWithdrawsWhatItCredited)
{
    ASSERT_TRUE(m_data.addRule(QStringLiteral("H1"), 0, 30));
    ASSERT_TRUE(m_data.exec(QStringLiteral("UPDATE AttendRule SET BecomePatch = 1")));
    const qint64 credited = addOverTime(true, 90);
    EXPECT_EQ(setOverTimeConfirmed(db(), credited, true).balanceChange, 90);
    EXPECT_EQ(balance("BatchHoliday"), QStringLiteral("120"));
    // The rule's switch changes meanwhile: the withdrawal still takes what was credited.
    ASSERT_TRUE(m_data.exec(QStringLiteral("UPDATE AttendRule SET BecomePatch = 0")));
    EXPECT_EQ(setOverTimeConfirmed(db(), credited, false).balanceChange, -90);
    EXPECT_EQ(balance("BatchHoliday"), QStringLiteral("30"));

    // A record that does not become patch holiday credits nothing, and its withdrawal nothing.
    ASSERT_TRUE(m_data.exec(QStringLiteral("UPDATE AttendRule SET BecomePatch = 1")));
    // For a credit the rule's BecomePatch and the record's own flag both have to be set; here the
    // rule has it and the record does not.
    const qint64 plain = addOverTime(false, 0);
    // PatchTime is raised to 90 by SQL so that the flag is what decides: going by the minutes
    // alone would credit them and give 120.
    ASSERT_TRUE(m_data.exec(QStringLiteral("UPDATE OverTimeData SET PatchTime = 90 WHERE DataNo = ?"), {plain}));
    EXPECT_EQ(setOverTimeConfirmed(db(), plain, true).outcome, ConfirmOutcome::Changed);
    EXPECT_EQ(balance("BatchHoliday"), QStringLiteral("30"));
    EXPECT_EQ(setOverTimeConfirmed(db(), plain, false).outcome, ConfirmOutcome::Changed);
    EXPECT_EQ(balance("BatchHoliday"), QStringLiteral("30"));
}

// The balance goes 30 + 90 = 120 and is then set to 20, as if the credit had been spent. Taking
// back 90 would lead to -70, so it is refused and the overtime stays confirmed.
TEST_F(LeaveStore, OverTimeCreditUsedUpRefusesTheWithdrawal)
{
    ASSERT_TRUE(m_data.addRule(QStringLiteral("H1"), 0, 30));
    ASSERT_TRUE(m_data.exec(QStringLiteral("UPDATE AttendRule SET BecomePatch = 1")));
    const qint64 overtime = addOverTime(true, 90);
    ASSERT_EQ(setOverTimeConfirmed(db(), overtime, true).outcome, ConfirmOutcome::Changed);
    ASSERT_TRUE(m_data.exec(QStringLiteral("UPDATE AttendRule SET BatchHoliday = 20")));
    EXPECT_EQ(setOverTimeConfirmed(db(), overtime, false).outcome, ConfirmOutcome::BalanceRefused);
    EXPECT_EQ(balance("BatchHoliday"), QStringLiteral("20"));
    EXPECT_EQ(confirmOf("OverTimeData", overtime), QStringLiteral("1"));
}

// Every confirmation and every taking back leaves the balance it changes within a balance's
// range, a million hours either side of 0, or it is refused as a whole with the holder named:
// the record keeps its confirmation, the balance and the credited minutes stay, no day is queued.
// A balance stored beyond the range from older data is not changed further.
TEST_F(LeaveStore, EveryConfirmationHoldsTheBalanceToItsRangeOrIsRefusedAsAWhole)
{
    // 1,000,000 hours x 60 = 60,000,000 minutes. The top itself is still allowed: kTop - 60 + 60
    // is accepted, kTop - 59 + 60 is one too many.
    constexpr qint64 kTop = 60000000; // a million hours in minutes
    const struct {
        const char* name;
        bool overTime;
        const char* type;   // of a leave
        bool takeBack;      // the record is confirmed, then the balance is set and it is taken back
        qint64 balance;     // minutes before the change
        double minutes;     // the leave's TotalTime or the overtime's PatchTime
        ConfirmOutcome outcome;
        qint64 after;
    } cases[] = {
        {"OvertimeCreditReachingTheTop", true, "", false, kTop - 60, 60, ConfirmOutcome::Changed, kTop},
        {"OvertimeCreditBeyondTheTop", true, "", false, kTop - 59, 60, ConfirmOutcome::BalanceOutOfRange, kTop - 59},
        // Unit 32767 and ratios of 1000 once saved an overtime of 1,408,981,000 patch minutes.
        {"OvertimeOfUnit32767AndRatios1000", true, "", false, 0, 1408981000, ConfirmOutcome::BalanceOutOfRange, 0},
        {"OvertimeTakenBackFromABalanceBeyondTheRange", true, "", true, 100000000, 60,
         ConfirmOutcome::BalanceOutOfRange, 100000000},
        {"LeaveTakenBackToTheTop", false, "SH", true, kTop - 480, 480, ConfirmOutcome::Changed, kTop},
        {"LeaveTakenBackBeyondTheTop", false, "SH", true, kTop - 100, 480, ConfirmOutcome::BalanceOutOfRange, kTop - 100},
        {"LeaveDebitOfABalanceBeyondTheRange", false, "BX", false, 100000000, 480, ConfirmOutcome::BalanceOutOfRange,
         100000000},
    };
    // The refusals in numbers: an SH leave taken back gives kTop - 100 + 480 = kTop + 380. A
    // balance of 100,000,000 is refused even where the change lowers it, since 99,999,940 after
    // the overtime's withdrawal and 99,999,520 after the debit are still beyond the top.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // AttendRule is cleared as well, so the addRule that follows gives one rule row for each
        // case, and the UPDATE without a WHERE below reaches H1's rule alone.
        for (const char* table : {"LeaveData", "OverTimeData", "AttendRule", "ReAnalyseData"})
            ASSERT_TRUE(m_data.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table))));
        ASSERT_TRUE(m_data.addRule(QStringLiteral("H1"), 0, 0));
        // The column a case changes and later checks. For an overtime the type is empty and
        // BatchHoliday is taken, the balance that overtime credits.
        const char* column = QByteArray(c.type) == "SH" ? "SpecialHoliday" : "BatchHoliday";
        // BecomePatch is set together with the balance, so that an overtime is credited at all; it
        // has no effect on the leave cases.
        const QString setBalance = QStringLiteral("UPDATE AttendRule SET %1 = ?, BecomePatch = 1").arg(QLatin1String(column));
        const char* table = c.overTime ? "OverTimeData" : "LeaveData";
        const qint64 record = c.overTime ? addOverTime(true, c.minutes) : addLeave(QLatin1String(c.type), int(c.minutes));
        // A record to be taken back must first be confirmed under a balance that allows it.
        // Setting the balance to the record's own minutes does that: an SH leave goes 480 - 480 =
        // 0, an overtime 60 + 60 = 120. The balance of the case is set afterwards.
        if (c.takeBack) {
            ASSERT_TRUE(m_data.exec(setBalance, {qint64(c.minutes)}));
            const ConfirmResult first = c.overTime ? setOverTimeConfirmed(db(), record, true)
                                                   : setLeaveConfirmed(db(), record, true);
            ASSERT_EQ(first.outcome, ConfirmOutcome::Changed) << first.error.toStdString();
            clearQueue();
        }
        ASSERT_TRUE(m_data.exec(setBalance, {c.balance}));
        // Repeated here for the cases without takeBack, whose day was queued when the record was
        // saved.
        clearQueue();
        // Read before the tested change: 60 for the overtime that is confirmed already. A refused
        // withdrawal must not reset it, or a later one would take back the wrong number of
        // minutes.
        const QString credited = c.overTime ? m_data.value("SELECT CreditedTime FROM OverTimeData") : QString();

        const ConfirmResult result = c.overTime ? setOverTimeConfirmed(db(), record, !c.takeBack)
                                                : setLeaveConfirmed(db(), record, !c.takeBack);
        EXPECT_EQ(result.outcome, c.outcome) << result.error.toStdString();
        // The holder is named on success and on refusal alike.
        EXPECT_EQ(result.holderNo, QStringLiteral("H1"));
        EXPECT_EQ(balance(column), QString::number(c.after));
        const bool changed = c.outcome == ConfirmOutcome::Changed;
        // "1" results from a confirmation that went through or a withdrawal that was refused, "0"
        // from the two other combinations; comparing changed with takeBack covers all four.
        EXPECT_EQ(confirmOf(table, record), QLatin1String(changed != c.takeBack ? "1" : "0"));
        if (!changed) {
            EXPECT_TRUE(queue().isEmpty());
            if (c.overTime) {
                EXPECT_EQ(m_data.value("SELECT CreditedTime FROM OverTimeData"), credited);
            }
        }
    }
}

// A balance stored beyond 32 bits (older data, SQLite) is read whole: the entry's check sees it
// as it is, not wrapped to a negative number.
TEST_F(LeaveStore, ABalanceBeyond32BitsIsReadWhole)
{
#ifdef QZ_TEST_MARIADB
    GTEST_SKIP() << "the server's whole-number column holds 32 bits";
#endif
    ASSERT_TRUE(m_data.addRule(QStringLiteral("H1"), 0, 0));
    ASSERT_TRUE(m_data.exec(QStringLiteral("UPDATE AttendRule SET BatchHoliday = 2817962000")));
    // The entry's check asks whether the balance covers the minutes and does not apply the range.
    // So it passes here, while the confirmation below refuses the same leave as out of range.
    const std::optional<BalanceCheck> check = checkLeaveBalance(db(), "H1", "BX", 480, std::nullopt);
    ASSERT_TRUE(check);
    EXPECT_EQ(check->balance, 2817962000LL);
    EXPECT_TRUE(check->passed);
    const qint64 leave = addLeave(QStringLiteral("BX"), 480);
    EXPECT_EQ(setLeaveConfirmed(db(), leave, true).outcome, ConfirmOutcome::BalanceOutOfRange);
    EXPECT_EQ(balance("BatchHoliday"), QStringLiteral("2817962000"));
}

// A holder number stored with a blank after it by older data ("H5 ") names the holder typed
// "h5" in every table a leave and its confirmation read: the day's shift and punches, the
// balance, the card and the rule whose balance the confirmation debits.
TEST_F(LeaveStore, AHolderNumberStoredWithABlankAfterItIsFoundInEveryTableOfItsLeave)
{
    // The rows are written by SQL because saveLeave trims the holder number and would store "H5".
    // The two leaves share one day: the BX leave tests the balance, the FP leave the card and the
    // punch.
    for (const char* sql :
         {"INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H5 ', 'Eve', 'D1', 1)",
          "INSERT INTO AttendRule (HolderNo, BatchHoliday) VALUES ('H5 ', 480)",
          "INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1) VALUES ('S1', 'Day', '08:00', '17:00')",
          "INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day2) VALUES ('H5 ', 2026, 3, 'S1')",
          "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, AttendanceSelect) VALUES (1, 'Gate', 1, 1)",
          "INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo) "
          "VALUES ('H5 ', 5005, '2026-03-02', '13:00:00', 1, 1)",
          "INSERT INTO CardData (CardNo, HolderNo) VALUES (5005, 'H5 ')",
          "INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, FromTime, ToTime, TotalTime, CreatIOData) "
          "VALUES ('H5 ', '2026-03-02', 'BX', '08:00', '12:00', 240, 0), "
          "('H5 ', '2026-03-02', 'FP', '08:00', '08:30', 0, 1)"})
        ASSERT_TRUE(m_data.exec(QLatin1String(sql)));
    const std::optional<ShiftDay> shift = loadShiftDay(db(), QStringLiteral("h5"), kDay);
    ASSERT_TRUE(shift);
    EXPECT_TRUE(shift->arranged);
    const std::optional<std::vector<DayPunch>> punches = loadDayPunches(db(), QStringLiteral("h5"), kDay);
    ASSERT_TRUE(punches);
    // The one punch is at 13:00, away from the 08:00 of the FP leave, so it does not stand in for
    // the punch the confirmation has to write.
    EXPECT_EQ(punches->size(), 1u);
    const std::optional<BalanceCheck> check = checkLeaveBalance(db(), "h5", "BX", 480, std::nullopt);
    ASSERT_TRUE(check);
    EXPECT_EQ(check->balance, 480);
    // The 480 asked for plus the 240 of the unconfirmed BX leave already stored. The FP leave adds
    // nothing, being of another type.
    EXPECT_EQ(check->needed, 720);

    const ConfirmResult debit =
        setLeaveConfirmed(db(), m_data.value("SELECT DataNo FROM LeaveData WHERE AttendNo = 'BX'").toLongLong(), true);
    EXPECT_EQ(debit.outcome, ConfirmOutcome::Changed) << debit.error.toStdString();
    // The rule stored under "H5 " (three characters) is the one debited.
    EXPECT_EQ(m_data.rows("SELECT LENGTH(HolderNo), BatchHoliday FROM AttendRule WHERE BatchHoliday <> 0"),
              QStringList{QStringLiteral("3|240")});
    const ConfirmResult punch =
        setLeaveConfirmed(db(), m_data.value("SELECT DataNo FROM LeaveData WHERE AttendNo = 'FP'").toLongLong(), true);
    EXPECT_EQ(punch.outcome, ConfirmOutcome::Changed) << punch.error.toStdString();
    EXPECT_EQ(punch.punch, PunchEffect::Added);
    // The card, too, is found under the stored spelling; otherwise the result would have been
    // NoCard and no punch.
    EXPECT_EQ(m_data.value("SELECT CardNo FROM IOData WHERE IOTime = '08:00:00'"), QStringLiteral("5005"));
}

// A new leave passes if it and the holder's other unconfirmed leave of the same type fit the
// balance together. With 600 minutes, 480 + 180 = 660 fails and 480 + 120 = 600 passes, so using
// up the whole balance is allowed.
TEST_F(LeaveStore, BalanceCheckCountsOtherUnconfirmedLeaveOfTheType)
{
    ASSERT_TRUE(m_data.addRule(QStringLiteral("H1"), 600, 0));
    const qint64 pending = addLeave(QStringLiteral("SH"), 180, kDay.addDays(1));
    EXPECT_FALSE(checkLeaveBalance(db(), "H1", "SH", 480, std::nullopt)->passed);
    ASSERT_TRUE(m_data.exec(QStringLiteral("UPDATE LeaveData SET TotalTime = 120 WHERE DataNo = ?"), {pending}));
    const std::optional<BalanceCheck> check = checkLeaveBalance(db(), "H1", "SH", 480, std::nullopt);
    EXPECT_TRUE(check->passed);
    EXPECT_EQ(check->needed, 600);
    // Editing the pending row itself leaves its old minutes out; a row of another type being
    // edited subtracts nothing from the SH minutes.
    EXPECT_TRUE(checkLeaveBalance(db(), "H1", "SH", 600, pending)->passed);
    const qint64 other = addLeave(QStringLiteral("SL"), 480, kDay.addDays(2));
    // The edited row is an SL leave, so the SH minutes stay complete: 500 + 120 = 620 is more than
    // 600.
    EXPECT_FALSE(checkLeaveBalance(db(), "H1", "SH", 500, other)->passed);
    // H2 has no rule and so nothing to draw on for SH. SL has no balance behind it, and the next
    // check passes without a rule.
    EXPECT_FALSE(checkLeaveBalance(db(), "H2", "SH", 30, std::nullopt)->passed);
    EXPECT_TRUE(checkLeaveBalance(db(), "H2", "SL", 30, std::nullopt)->passed);
}

// Both the day a record leaves and the day it moves to have to be analysed again: 2 March loses
// the leave and 7 March gains it. The old day must be read from the stored row before the update
// overwrites it.
TEST_F(LeaveStore, MovedRecordQueuesBothDays)
{
    const qint64 leave = addLeave(QStringLiteral("SL"), 240);
    clearQueue();
    LeaveRecord moved;
    // The blanks around the number test the trimming: the stored HolderNo and the queue rows read
    // "H1".
    moved.holderNo = QStringLiteral(" H1 ");
    moved.date = kDay.addDays(5);
    moved.attendNo = QStringLiteral("SL");
    moved.fromTime = QStringLiteral("08:00");
    moved.toTime = QStringLiteral("12:00");
    moved.totalTime = 240;
    EXPECT_EQ(saveLeave(db(), moved, leave).outcome, WriteOutcome::Written);
    EXPECT_EQ(queue(), (QStringList{QStringLiteral("H1|2026|3|2"), QStringLiteral("H1|2026|3|7")}));
    EXPECT_EQ(m_data.value(QStringLiteral("SELECT HolderNo FROM LeaveData")), QStringLiteral("H1"));
    // Saving the same day again keeps one queue row.
    EXPECT_EQ(saveLeave(db(), moved, leave).outcome, WriteOutcome::Written);
    EXPECT_EQ(queue().size(), 2);

    // Once confirmed, a record can be neither changed nor deleted. saveLeave answers Confirmed and
    // deleteRecords leaves the row and counts it in confirmedKept; the confirmation has to be
    // taken back first, since it may have moved a balance or written a punch.
    ASSERT_TRUE(m_data.exec(QStringLiteral("UPDATE LeaveData SET Confirm = 1")));
    EXPECT_EQ(saveLeave(db(), moved, leave).outcome, WriteOutcome::Confirmed);
    EXPECT_EQ(deleteRecords(db(), RecordKind::Leave, {leave}).confirmedKept, 1);
}

// AutoMark 1 marks a record made by the analysis; a save by the clerk sets it to 0.
TEST_F(LeaveStore, AnAutomaticRecordSavedByTheClerkIsNoLongerReplacedByTheAnalysis)
{
    const qint64 leave = addLeave(QStringLiteral("SL"), 240);
    const qint64 overTime = addOverTime(false, 0);
    ASSERT_TRUE(m_data.exec(QStringLiteral("UPDATE LeaveData SET AutoMark = 1")));
    ASSERT_TRUE(m_data.exec(QStringLiteral("UPDATE OverTimeData SET AutoMark = 1")));

    // Times, type and minutes equal the stored record and only the reason is new, so the mark goes
    // with any save and does not depend on a changed time.
    LeaveRecord leaveEdit;
    leaveEdit.holderNo = QStringLiteral("H1");
    leaveEdit.date = kDay;
    leaveEdit.attendNo = QStringLiteral("SL");
    leaveEdit.fromTime = QStringLiteral("08:00");
    leaveEdit.toTime = QStringLiteral("12:00");
    leaveEdit.totalTime = 240;
    leaveEdit.reason = QStringLiteral("Doctor's note handed in");
    EXPECT_EQ(saveLeave(db(), leaveEdit, leave).outcome, WriteOutcome::Written);
    // Here the end and the minutes do change, from 19:00 and 60 to 19:30 and 90; the mark is
    // cleared in the same way.
    OverTimeRecord overTimeEdit;
    overTimeEdit.holderNo = QStringLiteral("H1");
    overTimeEdit.date = kDay;
    overTimeEdit.attendNo = QStringLiteral("AJ");
    overTimeEdit.fromTime = QStringLiteral("18:00");
    overTimeEdit.toTime = QStringLiteral("19:30");
    overTimeEdit.totalTime = 90;
    EXPECT_EQ(saveOverTime(db(), overTimeEdit, overTime).outcome, WriteOutcome::Written);

    EXPECT_EQ(m_data.value(QStringLiteral("SELECT AutoMark FROM LeaveData WHERE DataNo = ?"), {leave}), QStringLiteral("0"));
    EXPECT_EQ(m_data.value(QStringLiteral("SELECT AutoMark FROM OverTimeData WHERE DataNo = ?"), {overTime}),
              QStringLiteral("0"));
}

// Deleting an AH leave empties the day's arrangement if it holds the day-off mark "**". A day that
// has a shift keeps it: Day2 becomes empty and Day3 stays S1, whether an AH or an SL leave is
// deleted there.
TEST_F(LeaveStore, DeletedDayOffFreesOnlyTheDayOffMark)
{
    ASSERT_TRUE(m_data.exec(QStringLiteral("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day2, Day3) "
                                           "VALUES ('H1', 2026, 3, '**', 'S1')")));
    const qint64 dayOff = addLeave(QStringLiteral("AH"), 0);
    const qint64 onShift = addLeave(QStringLiteral("AH"), 0, kDay.addDays(1));
    const qint64 sick = addLeave(QStringLiteral("SL"), 240, kDay.addDays(1));
    clearQueue();
    const DeleteResult result = deleteRecords(db(), RecordKind::Leave, {dayOff, onShift, sick});
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.deleted.size(), 3u);
    EXPECT_EQ(m_data.value(QStringLiteral("SELECT Day2, Day3 FROM ArrangeData")), QStringLiteral("|S1"));
    // Three records on two days give two rows, because the second deletion on 3 March finds the
    // day queued.
    EXPECT_EQ(queue(), (QStringList{QStringLiteral("H1|2026|3|2"), QStringLiteral("H1|2026|3|3")}));
}

// The typed number is matched without its blanks and without regard to ASCII case, and the result
// carries the stored spelling "H1". Callers should go on with that one.
TEST_F(LeaveStore, HolderLookupTrimsAndKeepsToTheUsersDepartments)
{
    ASSERT_TRUE(m_data.addRule(QStringLiteral("H1"), 0, 0));
    ASSERT_TRUE(m_data.exec(QStringLiteral("UPDATE AttendRule SET BecomePatch = 1, PatchRatio = 1.5")));
    // An empty department list means no restriction. With {"D2"} the holder H1 of D1 counts as not
    // found, though the lookup itself succeeds.
    std::optional<HolderLookup> found = lookupHolder(db(), QStringLiteral("  h1 "), {});
    ASSERT_TRUE(found && found->found);
    EXPECT_EQ(found->holderNo, QStringLiteral("H1"));
    EXPECT_TRUE(found->becomePatch);
    EXPECT_DOUBLE_EQ(found->patchRatio, 1.5);
    EXPECT_FALSE(lookupHolder(db(), QStringLiteral("H1"), {QStringLiteral("D2")})->found);
    found = lookupHolder(db(), QStringLiteral("H2"), {QStringLiteral("D2")});
    EXPECT_TRUE(found->found);
    // A holder without a rule is still found. The values then are becomePatch false and ratio 1.0,
    // so a caller can multiply by the ratio without asking for hasRule first.
    EXPECT_FALSE(found->hasRule);
    EXPECT_FALSE(found->becomePatch);
    EXPECT_DOUBLE_EQ(found->patchRatio, 1.0);
}

// The repair works both ways: rules and leave records whose holder does not exist are removed, and
// holders on service without a rule get one. H3, added with PunchCard 0, is off service and gets
// none. The result lists the holders given a rule, not the removals.
TEST_F(LeaveStore, OpeningRepairsRulesAndOrphanRecords)
{
    ASSERT_TRUE(m_data.addRule(QStringLiteral("GONE"), 0, 0));
    ASSERT_TRUE(m_data.addHolder(QStringLiteral("H3"), QStringLiteral("Cy"), QStringLiteral("D1"), 0));
    addLeave(QStringLiteral("SL"), 60, kDay, QStringLiteral("GONE"));
    addLeave(QStringLiteral("SL"), 60);
    const std::optional<QStringList> added = repairRulesAndRecords(db(), RecordKind::Leave);
    ASSERT_TRUE(added);
    EXPECT_EQ(*added, (QStringList{QStringLiteral("H1"), QStringLiteral("H2")}));
    EXPECT_EQ(m_data.rows(QStringLiteral("SELECT HolderNo FROM AttendRule ORDER BY HolderNo")),
              (QStringList{QStringLiteral("H1"), QStringLiteral("H2")}));
    EXPECT_EQ(m_data.rows(QStringLiteral("SELECT HolderNo FROM LeaveData")), QStringList{QStringLiteral("H1")});
}

// A comparison that took "H7 " and "H7" for two holders would delete the rule and both records as
// orphans and then add an empty rule, losing the balances 300 and 120.
TEST_F(LeaveStore, OpeningKeepsTheRuleAndRecordsOfAHolderStoredWithABlankAndGivesNewHoldersTheDefaultRule)
{
    // A holder number stored with a trailing blank names the same holder as its trimmed rule and
    // records; a new holder's rule is arranged by the week rule (KeepArrange 1).
    ASSERT_TRUE(m_data.exec(QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) "
                                           "VALUES ('H7 ', 'Gil', 'D1', 1)")));
    ASSERT_TRUE(m_data.addRule(QStringLiteral("H7"), 300, 120));
    ASSERT_TRUE(m_data.addRule(QStringLiteral("H1"), 0, 0));
    addLeave(QStringLiteral("SL"), 60, kDay, QStringLiteral("H7"));
    addOverTime(false, 0, QStringLiteral("H7"));
    // The first run adds the missing rule of H2. The second, for overtime, finds the rules
    // complete and adds none, so opening the windows one after the other does not create
    // duplicates.
    for (const RecordKind kind : {RecordKind::Leave, RecordKind::OverTime}) {
        const std::optional<QStringList> added = repairRulesAndRecords(db(), kind);
        ASSERT_TRUE(added);
        EXPECT_EQ(*added, kind == RecordKind::Leave ? QStringList{QStringLiteral("H2")} : QStringList());
    }
    // The rows from addRule show KeepArrange 0 and keep it, while the rule the repair made for H2
    // shows 1; that column tells the two apart.
    EXPECT_EQ(m_data.rows(QStringLiteral("SELECT HolderNo, SpecialHoliday, BatchHoliday, KeepArrange FROM AttendRule "
                                         "ORDER BY HolderNo")),
              (QStringList{QStringLiteral("H1|0|0|0"), QStringLiteral("H2|0|0|1"), QStringLiteral("H7|300|120|0")}));
    EXPECT_EQ(m_data.value(QStringLiteral("SELECT COUNT(*) FROM LeaveData WHERE HolderNo = 'H7'")), QStringLiteral("1"));
    EXPECT_EQ(m_data.value(QStringLiteral("SELECT COUNT(*) FROM OverTimeData WHERE HolderNo = 'H7'")), QStringLiteral("1"));
    const std::optional<HolderLookup> found = lookupHolder(db(), QStringLiteral("h7"), {QStringLiteral("D1")});
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->found);
    EXPECT_TRUE(found->hasRule);
}

// S1 is read after S2 and has one section: nothing of the 13:00 to 17:00 section of S2 may carry
// over. A day marked "**" and a holder without an arrangement row both give a result with arranged
// false, not an empty optional, which stands for a failed read.
TEST_F(LeaveStore, ShiftDayReadsOnlyTheSectionsOfItsOwnShift)
{
    ASSERT_TRUE(m_data.exec(QStringLiteral("INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, StartTime2, "
                                           "EndTime2, StartCheck1, OtEarTime) VALUES ('S2', 'Split', '08:00', '12:00', "
                                           "'13:00', '17:00', 1, 30)")));
    ASSERT_TRUE(m_data.exec(QStringLiteral("INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1) "
                                           "VALUES ('S1', 'Short', '09:00', '11:00')")));
    ASSERT_TRUE(m_data.exec(QStringLiteral("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day2, Day3, Day4) "
                                           "VALUES ('H1', 2026, 3, 'S2', 'S1', '**')")));
    const std::optional<ShiftDay> split = loadShiftDay(db(), QStringLiteral("H1"), kDay);
    ASSERT_TRUE(split && split->arranged);
    EXPECT_EQ(split->sections.size(), 2u);
    EXPECT_TRUE(split->sections[0].startCheck);
    EXPECT_EQ(split->otEarTime, 30);
    const std::optional<ShiftDay> shortDay = loadShiftDay(db(), QStringLiteral("H1"), kDay.addDays(1));
    ASSERT_TRUE(shortDay && shortDay->arranged);
    ASSERT_EQ(shortDay->sections.size(), 1u);
    // Section times are minutes from midnight, so 11:00 is 660.
    EXPECT_EQ(shortDay->sections[0].time.end, 11 * 60);
    EXPECT_FALSE(loadShiftDay(db(), QStringLiteral("H1"), kDay.addDays(2))->arranged);
    EXPECT_FALSE(loadShiftDay(db(), QStringLiteral("H2"), kDay)->arranged);
}

namespace {

// A progress box of the utility library that the user cancels after `cancelAfter` steps.
int g_steps = 0;
// The library's hooks are plain function pointers and cannot carry state, so the counter and the
// limit are globals. A test sets both before its run: with both at 0, Cancel would be reported
// before the first step.
int g_cancelAfter = 0;
int fakeShowProcess(int, int, const char*) { return 7; }
void fakeClose(int) {}
void fakeInc(int, int) { ++g_steps; }
// Answers 1 from the moment the counted steps reach the limit and stays at 1, like a button that
// was pressed once.
int fakeCancel(int) { return g_steps >= g_cancelAfter ? 1 : 0; }

// Adds holders so that each department has more than one: H1 and H3 in D1; H2, H4 and H5 in D2,
// with H5 off service and so not a target.
class RecordCopyTest : public LeaveStore {
protected:
    void SetUp() override
    {
        LeaveStore::SetUp();
        // After a skip in the base class the database was not opened, and the inserts below would
        // fail.
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_data.addHolder(QStringLiteral("H3"), QStringLiteral("Cid"), QStringLiteral("D1")));
        ASSERT_TRUE(m_data.addHolder(QStringLiteral("H4"), QStringLiteral("Dan"), QStringLiteral("D2")));
        ASSERT_TRUE(m_data.addHolder(QStringLiteral("H5"), QStringLiteral("Eve"), QStringLiteral("D2"), 0));
    }
    // The hooks are global to the process; left in place, the fakes would serve the next test that
    // shows progress. TearDown also runs when an ASSERT ended the test early, which a reset at the
    // end of the test would not.
    void TearDown() override
    {
        qz::ShowProcessForm = nullptr;
        qz::CloseProcessForm = nullptr;
        qz::IncProcessFormPosition = nullptr;
        qz::CancelProcessForm = nullptr;
        LeaveStore::TearDown();
    }

    // Reads the record as it is stored at the time of the call, so a test makes its SQL changes to
    // the row first. If nothing is read, the expectation fails and an empty source is returned.
    CopySource source(RecordKind kind, qint64 dataNo)
    {
        const std::optional<SourceRead> read = readCopySource(db(), kind, dataNo);
        EXPECT_TRUE(read && read->found);
        return read ? read->source : CopySource{};
    }
    // Builds the run for the holders on service among those chosen. Progress is off unless asked
    // for, and then the four hooks have to be set.
    qz::pickers::TargetRun copyRun(const qz::pickers::TargetChoice& choice, bool progress = false)
    {
        qz::pickers::TargetRun run;
        run.targetSet = qz::pickers::onServiceTargets({}, choice);
        run.showProgress = progress;
        return run;
    }
    // Sorted by holder and start, independent of the order the rows were written in. The last
    // column is Confirm, and an SQL NULL shows as "NULL".
    QStringList leaveRows()
    {
        return m_data.rows(QStringLiteral("SELECT HolderNo, LeaveDate, AttendNo, FromTime, ToTime, Unit, CountRatio, TotalTime, "
                                          "Reason, CreatIOData, DeviceNo, DoorNo, Confirm FROM LeaveData ORDER BY HolderNo, FromTime"));
    }
};

} // namespace

// Whether a target is skipped depends on the start time alone, not on the type: H4's BJ at 08:00
// blocks the SJ copy, H2's BJ at 13:00 does not. A copy takes over the values of the source but is
// unconfirmed.
TEST_F(RecordCopyTest, CopyAddsTheRecordToHoldersWithoutOneAtThatStartAndLeavesTheOthers)
{
    const qint64 source = addLeave(QStringLiteral("SJ"), 240);
    // CreatIOData, device and door are set here because addLeave without a punch stores 0 for
    // them. With values that differ from the defaults, a column the copy forgets shows up in the
    // comparison.
    ASSERT_TRUE(m_data.exec(QStringLiteral("UPDATE LeaveData SET CountRatio = 1.5, Unit = 30, Reason = 'flu', CreatIOData = 1, DeviceNo = '3', DoorNo = '7' WHERE DataNo = ?"),
                            {source}));
    // H4 already has a confirmed record of another type at the same start: untouched. H2 has one
    // at another start: it gets a second record.
    addLeave(QStringLiteral("BJ"), 60, kDay, QStringLiteral("H4"));
    ASSERT_TRUE(m_data.exec(QStringLiteral("UPDATE LeaveData SET Confirm = 1 WHERE HolderNo = 'H4'")));
    addLeave(QStringLiteral("BJ"), 60, kDay, QStringLiteral("H2"), false, QStringLiteral("13:00"), QStringLiteral("14:00"));
    clearQueue();

    qz::pickers::TargetChoice choice;
    choice.chooseHolder(QStringLiteral("H1"), {}); // the source holder: skipped
    choice.chooseHolder(QStringLiteral("H4"), {});
    choice.chooseDepartment(QStringLiteral("D2"), {}); // H2, H4 again, H5 off service
    choice.chooseHolder(QStringLiteral("H3"), {});
    QStringList written;
    // The local variable named source hides the member function, hence this->source. The callback
    // runs for written copies alone, so the list it fills shows who was skipped.
    const auto result = qz::pickers::runOverTargets(
        db(), copyRun(choice), choice,
        copyWriter(db(), this->source(RecordKind::Leave, source), [&](const QString& holder, const QDate&) { written << holder; }));
    ASSERT_EQ(result.outcome, qz::pickers::RunOutcome::Done) << result.error.toStdString();
    // Of the chosen H1, H2, H3 and H4 two remain. H4 was chosen twice, by itself and through D2,
    // and H1 holds the source.
    EXPECT_EQ(result.written, 2);
    EXPECT_EQ(written, QStringList({"H2", "H3"}));
    const QString day = kDay.toString(Qt::ISODate);
    EXPECT_EQ(leaveRows(), QStringList({"H1|" + day + "|SJ|08:00|12:00|30|1.5|240|flu|1|3|7|0",
                                        "H2|" + day + "|SJ|08:00|12:00|30|1.5|240|flu|1|3|7|0",
                                        "H2|" + day + "|BJ|13:00|14:00|1|1|60|NULL|0|0|0|0",
                                        "H3|" + day + "|SJ|08:00|12:00|30|1.5|240|flu|1|3|7|0",
                                        "H4|" + day + "|BJ|08:00|12:00|1|1|60|NULL|0|0|0|1"}));
    // The copies' days are queued, one for each holder written; the holders skipped are not.
    EXPECT_EQ(queue(), QStringList({"H2|2026|3|2", "H3|2026|3|2"}));
}

// Ratio 1.1 differs from the default, and the patch minutes are the stored 90, not a new
// calculation from 60 minutes and the ratios. The copy has Confirm 0, so it has credited nothing
// yet.
TEST_F(RecordCopyTest, OverTimeCopyCarriesItsRatiosAndPatch)
{
    const qint64 source = addOverTime(true, 90);
    ASSERT_TRUE(m_data.exec(QStringLiteral("UPDATE OverTimeData SET CountRatio = 1.1 WHERE DataNo = ?"), {source}));
    qz::pickers::TargetChoice choice;
    choice.chooseHolder(QStringLiteral("H2"), {});
    const auto result = qz::pickers::runOverTargets(db(), copyRun(choice), choice,
                                                    copyWriter(db(), this->source(RecordKind::OverTime, source)));
    ASSERT_EQ(result.outcome, qz::pickers::RunOutcome::Done) << result.error.toStdString();
    EXPECT_EQ(m_data.rows(QStringLiteral("SELECT HolderNo, AttendNo, TotalTime, CountRatio, BecomePatch, PatchRatio, PatchTime, "
                                         "Confirm FROM OverTimeData WHERE HolderNo = 'H2'")),
              QStringList({"H2|AJ|60|1.1|1|1.5|90|0"}));
}

// The whole run is one transaction: a cancel or a refusal at a later holder also takes back rows
// and queue entries written for earlier ones. The targets come in the order H1, H2, H3, H4,
// whichever department was chosen first.
TEST_F(RecordCopyTest, CancelOrAFailureMidwayAddsNothing)
{
    const qint64 source = addLeave(QStringLiteral("SJ"), 240);
    clearQueue();
    const QStringList before = leaveRows();
    qz::pickers::TargetChoice choice;
    choice.chooseDepartment(QStringLiteral("D1"), {});
    choice.chooseDepartment(QStringLiteral("D2"), {});

    qz::ShowProcessForm = &fakeShowProcess;
    qz::CloseProcessForm = &fakeClose;
    qz::IncProcessFormPosition = &fakeInc;
    qz::CancelProcessForm = &fakeCancel;
    g_steps = 0;
    g_cancelAfter = 2; // H1 skipped, H2 written, then Cancel
    auto result = qz::pickers::runOverTargets(db(), copyRun(choice, true), choice,
                                              copyWriter(db(), this->source(RecordKind::Leave, source)));
    // Cancelled is told apart from Failed, though both leave the table as it was.
    EXPECT_EQ(result.outcome, qz::pickers::RunOutcome::Cancelled);
    EXPECT_EQ(leaveRows(), before);
    EXPECT_TRUE(queue().isEmpty());

    // A refusal at the third holder takes back the second as well, and names the failure.
    const qz::pickers::RowWriter copy = copyWriter(db(), this->source(RecordKind::Leave, source));
    // Wraps the real writer and refuses at H3, after H2 was written. The writer's contract shows
    // here: it puts its text into *error and returns Failed, and the run hands that text on as
    // result.error.
    result = qz::pickers::runOverTargets(db(), copyRun(choice), choice, [&](const QSqlRecord& row, QString* error) {
        if (qz::records::trimmedValue(row, QStringLiteral("HolderNo")) == QLatin1String("H3")) {
            *error = QStringLiteral("refused");
            return qz::pickers::RowResult::Failed;
        }
        return copy(row, error);
    });
    EXPECT_EQ(result.outcome, qz::pickers::RunOutcome::Failed);
    EXPECT_EQ(result.error, "refused");
    EXPECT_EQ(leaveRows(), before);
    EXPECT_TRUE(queue().isEmpty());

    // A record deleted meanwhile is reported as gone.
    const std::optional<SourceRead> gone = readCopySource(db(), RecordKind::Leave, 999999);
    // The optional says whether the read worked and found whether the record exists, so a deleted
    // record is not taken for a database error.
    ASSERT_TRUE(gone);
    EXPECT_FALSE(gone->found);
}

// An arranged month decides by its cells: an empty cell is left out, the day-off mark is not. A
// month without an arrangement row leaves nothing out, which is why 1 and 2 April get their
// record.
TEST_F(RecordCopyTest, PatchSkipsEmptyArrangedDaysAndDaysWithARecordAtThatStart)
{
    // March 2026: days 3 and 4 arranged empty, day 5 the day-off mark, the rest shifts; April has
    // no arrangement row. The source's own day (2) and day 6, which has a record at that start,
    // are left; day 7 has one at another start and gets a second.
    ASSERT_TRUE(m_data.exec(QStringLiteral("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo) VALUES ('H1', 2026, 3)")));
    // The day columns are named Day1 to Day31, so the number goes into the statement's text, and
    // each column takes an UPDATE of its own.
    for (int d = 1; d <= 31; ++d)
        ASSERT_TRUE(m_data.exec(QStringLiteral("UPDATE ArrangeData SET Day%1 = ?").arg(d),
                                {d == 3 || d == 4 ? QString() : d == 5 ? QStringLiteral("**") : QStringLiteral("S1")}));
    const qint64 source = addLeave(QStringLiteral("SJ"), 20);
    ASSERT_TRUE(m_data.exec(QStringLiteral("UPDATE LeaveData SET CountRatio = 1.5 WHERE DataNo = ?"), {source}));
    // kDay + 4 is 6 March, at the source's start of 08:00. It is the one BJ leave the UPDATE below
    // confirms, because the one of 7 March is added after it.
    addLeave(QStringLiteral("BJ"), 60, kDay.addDays(4));
    ASSERT_TRUE(m_data.exec(QStringLiteral("UPDATE LeaveData SET Confirm = 1 WHERE AttendNo = 'BJ'")));
    addLeave(QStringLiteral("BJ"), 60, kDay.addDays(5), QStringLiteral("H1"), false, QStringLiteral("13:00"),
             QStringLiteral("14:00"));
    clearQueue();

    QStringList logged;
    // The range is turned round, 31 to 30 March, and is refused as BadRange. Were anything written
    // here, the counts further down would be too high.
    PatchResult result = patchOverRange(db(), this->source(RecordKind::Leave, source), {QDate(2026, 3, 31), QDate(2026, 3, 30)});
    EXPECT_EQ(result.outcome, PatchOutcome::BadRange);
    result = patchOverRange(db(), this->source(RecordKind::Leave, source), {QDate(2026, 3, 1), QDate(2026, 4, 2)},
                            [&](const QString& holder, const QDate& day) { logged << holder + day.toString(Qt::ISODate); });
    ASSERT_EQ(result.outcome, PatchOutcome::Done) << result.error.toStdString();
    QStringList days;
    // 31 days less 2, 3, 4 and 6 leave 27, and the two days of April make 29. Day 5 with the
    // day-off mark is among them.
    for (int d = 1; d <= 31; ++d)
        if (d != 2 && d != 3 && d != 4 && d != 6)
            days << QStringLiteral("2026-03-%1").arg(d, 2, 10, QLatin1Char('0'));
    days << "2026-04-01" << "2026-04-02";
    EXPECT_EQ(result.added, days.size());
    EXPECT_EQ(logged.size(), days.size());
    EXPECT_EQ(m_data.rows(QStringLiteral("SELECT LeaveDate FROM LeaveData WHERE AttendNo = 'SL' OR (AttendNo = 'SJ' AND DataNo <> ?) "
                                         "ORDER BY LeaveDate"),
                          {source}),
              days);
    // DISTINCT over the source and its patches gives one line if minutes, ratio and confirmation
    // agree in all of them.
    EXPECT_EQ(m_data.rows(QStringLiteral("SELECT DISTINCT TotalTime, CountRatio, Confirm FROM LeaveData WHERE AttendNo = 'SJ'")),
              QStringList{"20|1.5|0"});
    EXPECT_EQ(queue().size(), days.size());
    // A one-day range patches that day.
    result = patchOverRange(db(), this->source(RecordKind::Leave, source), {QDate(2026, 5, 9), QDate(2026, 5, 9)});
    EXPECT_EQ(result.added, 1);
}

// The third member of the range says whether the new overtimes become patch holiday. With false
// the ratio 1.5 is kept but PatchTime is 0; with true the source's 90 minutes are taken over.
TEST_F(RecordCopyTest, OverTimePatchWithoutBecomePatchWritesNoPatchMinutesAndAFailureKeepsNothing)
{
    const qint64 source = addOverTime(true, 90);
    // The range starts on the source's own day, which has a record at that start, so of its two
    // days 3 March alone is added.
    PatchResult result = patchOverRange(db(), this->source(RecordKind::OverTime, source), {kDay, kDay.addDays(1), false});
    ASSERT_EQ(result.outcome, PatchOutcome::Done) << result.error.toStdString();
    result = patchOverRange(db(), this->source(RecordKind::OverTime, source), {kDay.addDays(2), kDay.addDays(2), true});
    ASSERT_EQ(result.outcome, PatchOutcome::Done) << result.error.toStdString();
    EXPECT_EQ(m_data.rows(QStringLiteral("SELECT OverTimeDate, BecomePatch, PatchRatio, PatchTime FROM OverTimeData ORDER BY DataNo")),
              (QStringList{"2026-03-02|1|1.5|90", "2026-03-03|0|1.5|0", "2026-03-04|1|1.5|90"}));

#ifndef QZ_TEST_MARIADB
    // A refused write midway takes back every day of the run (the refusal is a SQLite trigger).
    const QStringList before = m_data.rows(QStringLiteral("SELECT DataNo FROM OverTimeData"));
    // The trigger refuses the third day of the range. The rows of 10 and 11 March are written by
    // then and have to disappear with the rollback.
    ASSERT_TRUE(m_data.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON OverTimeData WHEN NEW.OverTimeDate = '2026-03-12' "
                                           "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    result = patchOverRange(db(), this->source(RecordKind::OverTime, source), {QDate(2026, 3, 10), QDate(2026, 3, 14), true});
    EXPECT_EQ(result.outcome, PatchOutcome::Failed);
    EXPECT_TRUE(result.error.contains("refused")) << result.error.toStdString();
    EXPECT_EQ(m_data.rows(QStringLiteral("SELECT DataNo FROM OverTimeData")), before);
#endif
}

// A holder stored "H6 " by older data, its leave stored "H6" and its arrangement row "H6 ": the
// patch of the leave reads the holder's arrangement and adds rows under the number as the holder
// stores it, and a copy through the department finds the rows the holder has under either
// spelling. On SQLite as on a server.
TEST_F(RecordCopyTest, PatchAndCopyFindTheRowsOfANumberStoredWithABlankAfterIt)
{
    // The number is three characters long with its blank, and that length is what the checks below
    // go by.
    ASSERT_TRUE(m_data.addHolder(QStringLiteral("H6 "), QStringLiteral("Fay"), QStringLiteral("D2")));
    // March 2026: day 3 arranged empty.
    ASSERT_TRUE(m_data.exec(QStringLiteral("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day1, Day2, Day3, Day4) "
                                           "VALUES ('H6 ', 2026, 3, 'S1', 'S1', '', 'S1')")));
    // saveLeave trims the number, so this leave is stored as "H6" beside a holder stored as "H6 ",
    // the mix of spellings the test is about.
    const qint64 leave = addLeave(QStringLiteral("SJ"), 240, kDay, QStringLiteral("H6"));
    const PatchResult patch =
        patchOverRange(db(), this->source(RecordKind::Leave, leave), {QDate(2026, 3, 1), QDate(2026, 3, 4)});
    ASSERT_EQ(patch.outcome, PatchOutcome::Done) << patch.error.toStdString();
    // Of 1 to 4 March, day 2 has the source and day 3 is arranged empty, which leaves days 1 and
    // 4. Were the arrangement row "H6 " not found, day 3 would be added as well and the number
    // would be 3.
    EXPECT_EQ(patch.added, 2);
    // The rows helper shows both spellings as "H6", so LENGTH is selected to tell them apart: 3
    // for the patched rows, 2 for the leave saved at the start. H1 is left out because its leaves
    // are the sources of the copies below.
    const QString rows = QStringLiteral("SELECT HolderNo, LENGTH(HolderNo), LeaveDate FROM LeaveData WHERE HolderNo <> 'H1' "
                                        "ORDER BY LeaveDate, HolderNo");
    EXPECT_EQ(m_data.rows(rows), QStringList({"H6|3|2026-03-01", "H6|2|2026-03-02", "H6|3|2026-03-04"}));

    // H1's leave of the days 2 and 4 at the same start goes to H2 and H4 alone.
    qz::pickers::TargetChoice choice;
    choice.chooseDepartment(QStringLiteral("D2"), {});
    // On 2 March the holder has the row stored "H6", on 4 March the one stored "H6 ". Each day
    // tests one spelling, and H6 is skipped on both, so two copies are written a day.
    for (const QDate& day : {kDay, kDay.addDays(2)}) {
        const auto result = qz::pickers::runOverTargets(
            db(), copyRun(choice), choice, copyWriter(db(), this->source(RecordKind::Leave, addLeave(QStringLiteral("SJ"), 240, day))));
        ASSERT_EQ(result.outcome, qz::pickers::RunOutcome::Done) << result.error.toStdString();
        EXPECT_EQ(result.written, 2);
    }
    EXPECT_EQ(m_data.rows(rows), QStringList({"H6|3|2026-03-01", "H2|2|2026-03-02", "H4|2|2026-03-02", "H6|2|2026-03-02",
                                              "H2|2|2026-03-04", "H4|2|2026-03-04", "H6|3|2026-03-04"}));
}

// H1's three SL leaves sum to 60 over 3 records and the WP leave makes a cell of its own; the 600
// minutes of 1 March lie before the range. The user's restriction and the chosen scope each narrow
// the holders.
TEST_F(LeaveStore, SummarySumsTheMinutesPerHolderAndTypeWithinTheChosenHolders)
{
    for (int i = 0; i < 3; ++i)
        addLeave(QStringLiteral("SL"), 20);
    addLeave(QStringLiteral("WP"), 450);
    addLeave(QStringLiteral("SL"), 30, kDay.addDays(1), QStringLiteral("H2"));
    addLeave(QStringLiteral("SL"), 600, kDay.addDays(-1));
    EXPECT_EQ(summarise(ReportScope::AllDepartments, {}, {}, {}),
              QStringList({"D1/H1 WP:450x1 SL:60x3", "D2/H2 SL:30x1"}));
    EXPECT_EQ(summarise(ReportScope::AllDepartments, {QStringLiteral("D2")}, {}, {}), QStringList({"D2/H2 SL:30x1"}));
    EXPECT_EQ(summarise(ReportScope::Department, {}, QStringLiteral("D1"), {}), QStringList({"D1/H1 WP:450x1 SL:60x3"}));
    // The holder scope also goes by the department given with it: H2 belongs to D2, so asking for
    // H2 in D1 finds nobody, and the next line finds it in D2.
    EXPECT_EQ(summarise(ReportScope::Holder, {}, QStringLiteral("D1"), QStringLiteral("H2")), QStringList());
    EXPECT_EQ(summarise(ReportScope::Holder, {}, QStringLiteral("D2"), QStringLiteral("H2")), QStringList({"D2/H2 SL:30x1"}));
}

// Holder numbers that differ in the case of a letter outside ASCII are two holders, each
// listed with its own records; a record whose key differs in ASCII case only is its holder's.
TEST_F(LeaveStore, SummaryListsHoldersWhoseNumbersDifferOutsideAsciiCaseApart)
{
#ifdef QZ_TEST_MARIADB
    GTEST_SKIP() << "the server stores one holder of the two numbers";
#endif
    // The two numbers differ in the case of É alone. SQLite's own case folding covers ASCII
    // letters, so it stores them as two holders, and the summary must not merge them by folding
    // more than that.
    ASSERT_TRUE(m_data.addHolder(QStringLiteral("É1"), QStringLiteral("Émile"), QStringLiteral("D1")));
    ASSERT_TRUE(m_data.addHolder(QStringLiteral("é1"), QStringLiteral("Élodie"), QStringLiteral("D1")));
    addLeave(QStringLiteral("SL"), 20, kDay, QStringLiteral("É1"));
    addLeave(QStringLiteral("SL"), 30, kDay, QStringLiteral("é1"));
    // Holder and type are both given in small letters and still count for H1 and SL, the other
    // half of the rule: case is ignored within ASCII.
    addLeave(QStringLiteral("sl"), 40, kDay.addDays(1), QStringLiteral("h1"));
    EXPECT_EQ(summarise(ReportScope::Department, {}, QStringLiteral("D1"), {}),
              QStringList({"D1/H1 SL:40x1", "D1/É1 SL:20x1", "D1/é1 SL:30x1"}));
}
