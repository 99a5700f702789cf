// Days as the analysis reads them on the shifts a site really has: the General Shift the suite
// creates, shifts whose thresholds the shift window presets, and shifts stored with the presets
// of before, whose end window reaches into the next section's start. Every ordinary day of
// punching around the breaks gives the statuses and records a clerk expects.
#include "ShiftStore.h"
#include "ShiftTime.h"

#include "engine/AttendanceAnalyzer.h"
#include "engine/Clock.h"
#include "engine/DayPunches.h"
#include "engine/SqlSession.h"
#include "WorkTimeComputation.h"

#include "ShiftTestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string_view>
#include <tuple>

using namespace qz::shifts;

namespace {

const int kYear = 2027;
const int kMonth = 3;

int minutesOf(const QString& time)
{
    const ClockTime c = clockOf(time);
    return c.hour * 60 + c.minute;
}

QString timeOf(int minutes)
{
    minutes = (minutes % 1440 + 1440) % 1440;
    return formatClock(minutes / 60, minutes % 60);
}

// The day of a time in minutes from a day's midnight: the day itself, the next one past 1440, the
// evening before below 0.
QDate dayAt(int day, int minutes)
{
    return QDate(kYear, kMonth, day).addDays(minutes >= 0 ? minutes / 1440 : (minutes - 1439) / 1440);
}

// The day string a clerk writes for the statuses of a day's sections: the first that is not "VV"
// (or "VV") as the day's code, then the statuses.
QString dayStringOf(const QStringList& statuses)
{
    QString code = "VV";
    for (const QString& status : statuses)
        if (status != "VV") {
            code = status;
            break;
        }
    return (code + statuses.join("")).leftJustified(26, ' ');
}

ShiftSections sectionsOf(std::initializer_list<std::pair<const char*, const char*>> times)
{
    ShiftSections sections;
    for (SectionTimes& s : sections)
        s = {kEmptyTime, kEmptyTime, false, false};
    size_t k = 0;
    for (const auto& [start, end] : times)
        sections[k++] = {QString::fromLatin1(start), QString::fromLatin1(end), true, true};
    return sections;
}

ShiftSections sectionsOf(const std::vector<std::pair<const char*, const char*>>& times)
{
    ShiftSections sections;
    for (SectionTimes& s : sections)
        s = {kEmptyTime, kEmptyTime, false, false};
    for (size_t k = 0; k < times.size(); ++k)
        sections[k] = {QString::fromLatin1(times[k].first), QString::fromLatin1(times[k].second), true, true};
    return sections;
}

// Thresholds as a shift stores them, section by section: effective start, late, absent, early,
// early absent, effective end.
std::array<SectionThresholds, kSections> storedThresholds(std::initializer_list<std::array<const char*, 6>> given)
{
    std::array<SectionThresholds, kSections> t{};
    size_t k = 0;
    for (const auto& g : given)
        t[k++] = {g[0], g[1], g[2], g[3], g[4], g[5]};
    return t;
}

struct BoundaryShape;
struct ClerkDay;
struct NeighbourCase;

class ShiftDays : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef QZ_TEST_MARIADB
        if (!qztest::testMariaDbConfigured())
            GTEST_SKIP() << "no MariaDB server configured (QZTEST_MYSQL_PORT)";
#endif
        ASSERT_TRUE(qztest::openShiftTestDatabase(db, "shift_days", dir)) << db.lastError().text().toStdString();
        exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01', 'Works')");
        exec("INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate')");
        exec("INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (1, 'Main', 1, 1, 1)");
    }

    void TearDown() override
    {
        if (db.isOpen())
            db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("shift_days");
    }

    void exec(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery query(db);
        query.prepare(sql);
        for (const QVariant& value : values)
            query.addBindValue(value);
        ASSERT_TRUE(query.exec()) << sql.toStdString() << ": " << query.lastError().text().toStdString();
    }

    QStringList rows(const QString& sql, const QVariantList& values = {})
    {
        QStringList result;
        QSqlQuery query(db);
        query.prepare(sql);
        for (const QVariant& value : values)
            query.addBindValue(value);
        EXPECT_TRUE(query.exec()) << sql.toStdString() << ": " << query.lastError().text().toStdString();
        while (query.next()) {
            QStringList columns;
            for (int i = 0; i < query.record().count(); ++i)
                columns << query.value(i).toString();
            result << columns.join('|');
        }
        return result;
    }

    // A shift as the shift window adds it: the typed sections, the presets of their thresholds.
    void addPresetShift(const QString& shiftNo, const ShiftSections& sections)
    {
        std::array<SectionThresholds, kSections> thresholds{};
        for (int k = 0; k < kSections && !isEmptyTime(sections[size_t(k)].start); ++k)
            thresholds[size_t(k)] = presetThresholds(sections, k);
        addShift(shiftNo, sections, thresholds);
    }

    void addShift(const QString& shiftNo, const ShiftSections& sections,
                  const std::array<SectionThresholds, kSections>& thresholds)
    {
        QStringList columns{"ShiftNo", "ShiftName", "TotalTime", "FlexibleTime"};
        const int total = sumSectionMinutes(sections);
        QVariantList values{shiftNo, shiftNo, total, total};
        for (int k = 0; k < kSections && !isEmptyTime(sections[size_t(k)].start); ++k) {
            const SectionTimes& s = sections[size_t(k)];
            const SectionThresholds& t = thresholds[size_t(k)];
            for (const char* name : {"StartTime", "EndTime", "StartCheck", "EndCheck", "EffectiveStartTime", "LaterLate",
                                     "LaterAbsent", "AdvanceEarly", "AdvanceAbsent", "EffectiveEndTime"})
                columns << QString::fromLatin1(name) + QString::number(k + 1);
            values << s.start << s.end << (s.startRequired ? 1 : 0) << (s.endRequired ? 1 : 0) << t.effectiveStart << t.laterLate << t.laterAbsent << t.advanceEarly
                   << t.advanceAbsent << t.effectiveEnd;
        }
        exec(QStringLiteral("INSERT INTO ShiftType (%1) VALUES (%2)")
                 .arg(columns.join(", "), QStringList(columns.size(), "?").join(", ")),
             values);
    }

    // Working after office hours: overtime from the last section's end, past ten minutes.
    void setLateOvertime(const QString& shiftNo)
    {
        exec("UPDATE ShiftType SET OtLast = 1, OtLastTime = 10, OtLastType = 'AJ' WHERE ShiftNo = ?", {shiftNo});
    }

    void addHolder(const QString& holderNo, const QString& shiftNo, int days)
    {
        exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES (?, ?, 'D01', 1)",
             {holderNo, holderNo});
        QStringList columns{"HolderNo", "YearNo", "MonthNo"};
        QVariantList values{holderNo, kYear, kMonth};
        for (int d = 1; d <= days; ++d) {
            columns << QStringLiteral("Day%1").arg(d);
            values << shiftNo;
        }
        exec(QStringLiteral("INSERT INTO ArrangeData (%1) VALUES (%2)")
                 .arg(columns.join(", "), QStringList(columns.size(), "?").join(", ")),
             values);
    }

    // A punch at minutes from the start of the day; past midnight it lies on the next day, below 0
    // on the evening before.
    void punch(const QString& holderNo, int day, int minutes)
    {
        exec("INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES (?, ?, ?, 1, 1, 11)",
             {holderNo, dayAt(day, minutes), timeOf(minutes) + ":00"});
    }

    // A confirmed leave of the day, as the leave window stores it.
    void leave(const QString& holderNo, int day, const QString& code, const QString& from, const QString& to, int minutes)
    {
        exec("INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, FromTime, ToTime, TotalTime, Confirm) "
             "VALUES (?, ?, ?, ?, ?, ?, 1)",
             {holderNo, QDate(kYear, kMonth, day), code, from, to, minutes});
    }

    void analyse(int lastDay)
    {
        const qz::attendance::FixedClock clock(QDate(kYear, kMonth + 1, 1));
        qz::attendance::AttendanceAnalyzer analyzer(db, clock);
        qz::attendance::AnalysisRequest request;
        request.from = QDate(kYear, kMonth, 1);
        request.to = QDate(kYear, kMonth, lastDay);
        const qz::attendance::AnalysisSummary summary = analyzer.analyse(request);
        ASSERT_TRUE(summary.ok) << summary.error.toStdString();
    }

    QString dayString(const QString& holderNo, int day)
    {
        const QStringList found =
            rows(QStringLiteral("SELECT Day%1 FROM AttendResult WHERE HolderNo = ? AND YearNo = ? AND MonthNo = ?").arg(day),
                 {holderNo, kYear, kMonth});
        return found.isEmpty() ? QStringLiteral("<no row>") : found.first();
    }

    // Analyses the range as the analysis window does, on the clock's day: every department, or one
    // with the change of shift given.
    void analyseRange(const qz::attendance::Clock& clock, const QDate& from, const QDate& to,
                      const QString& department = {},
                      qz::attendance::ShiftChangeMode shiftChange = qz::attendance::ShiftChangeMode::None)
    {
        qz::attendance::AnalysisRequest request;
        request.from = from;
        request.to = to;
        request.departmentNo = department;
        request.shiftChange = shiftChange;
        const qz::attendance::AnalysisSummary summary = qz::attendance::AttendanceAnalyzer(db, clock).analyse(request);
        ASSERT_TRUE(summary.ok) << summary.error.toStdString();
    }

    // A day's records of a holder as "code time minutes" (absence but "VV" and "LW") and "code from
    // to minutes" (overtime), sorted and joined.
    std::string recordsOfDay(const QString& holder, const QDate& day)
    {
        QStringList found;
        for (const QString& row : rows("SELECT AttendNo, ArrangeTime, TotalTime FROM AbsentData WHERE HolderNo = ? AND "
                                       "ArrangeDate = ? AND AttendNo NOT IN ('VV', 'LW')",
                                       {holder, day}))
            found << QString(row).replace('|', ' ');
        for (const QString& row : rows("SELECT AttendNo, FromTime, ToTime, TotalTime FROM OverTimeData WHERE HolderNo = ? "
                                       "AND OverTimeDate = ?",
                                       {holder, day}))
            found << QString(row).replace('|', ' ');
        found.sort();
        return found.join(", ").toStdString();
    }

    // The working time of a period computed afresh, for every department or the one given: each
    // holder's (of that department) worked minutes of the period's first month. A department's
    // rows are rewritten whole; the other holders' rows are kept, not added again each time.
    std::map<QString, int> workedMinutes(const QDate& from, const QDate& to, const QString& department = {})
    {
        qz::worktime::WorkTimeScope scope;
        QString ofDepartment;
        QVariantList values{from.year()};
        if (department.isEmpty()) {
            exec("DELETE FROM WorkTimeData");
        } else {
            scope.kind = qz::worktime::WorkTimeScope::Department;
            scope.departmentNo = department;
            ofDepartment = QStringLiteral(" AND HolderNo IN (SELECT HolderNo FROM HolderData WHERE DepartmentNo = ?)");
            values << department;
        }
        const qz::worktime::WorkTimeOutcome outcome = qz::worktime::WorkTimeComputation(db).run({from, to}, scope);
        EXPECT_TRUE(outcome.ok) << outcome.error.toStdString();
        std::map<QString, int> minutes;
        for (const QString& row : rows(QStringLiteral("SELECT HolderNo, ActualTime%1 FROM WorkTimeData WHERE YearNo = ?")
                                               .arg(from.month())
                                           + ofDepartment,
                                       values))
            minutes[row.section('|', 0, 0)] = row.section('|', 1, 1).toInt();
        return minutes;
    }

    // Every holder's day strings of the month's first days, by holder and day.
    std::map<std::pair<QString, int>, QString> monthStrings(int days)
    {
        std::map<std::pair<QString, int>, QString> strings;
        QStringList columns;
        for (int d = 1; d <= days; ++d)
            columns << QStringLiteral("Day%1").arg(d);
        for (const QString& row :
             rows(QStringLiteral("SELECT HolderNo, %1 FROM AttendResult WHERE YearNo = ? AND MonthNo = ?").arg(columns.join(", ")),
                  {kYear, kMonth}))
            for (int d = 1; d <= days; ++d)
                strings[{row.section('|', 0, 0), d}] = row.section('|', d, d);
        return strings;
    }

    // Every holder's absence rows but the normal day's, by holder and day: "code time minutes".
    std::map<std::pair<QString, int>, QStringList> monthRecords()
    {
        std::map<std::pair<QString, int>, QStringList> records;
        for (const QString& row : rows("SELECT HolderNo, ArrangeDate, AttendNo, ArrangeTime, TotalTime FROM AbsentData "
                                       "WHERE AttendNo <> 'VV'"))
            records[{row.section('|', 0, 0), QDate::fromString(row.section('|', 1, 1).left(10), Qt::ISODate).day()}]
                << row.section('|', 2, 4).replace('|', ' ');
        return records;
    }

    // The day's absence rows but the normal day's, and its overtime, as "code time minutes", joined
    // by ", ".
    std::string records(const QString& holderNo, int day)
    {
        const QDate date(kYear, kMonth, day);
        QStringList found = rows("SELECT AttendNo, ArrangeTime, TotalTime FROM AbsentData WHERE HolderNo = ? AND "
                                 "ArrangeDate = ? AND AttendNo <> 'VV' ORDER BY ArrangeTime, AttendNo",
                                 {holderNo, date});
        for (const QString& row : rows("SELECT AttendNo, FromTime, ToTime, TotalTime FROM OverTimeData WHERE HolderNo = ? "
                                       "AND OverTimeDate = ? ORDER BY FromTime",
                                       {holderNo, date}))
            found << row;
        return found.replaceInStrings("|", " ").join(", ").toStdString();
    }

    // The departments of a grid's holders among holders beside them (kHoldersBeside): for each
    // way but the first, department + its suffix, where the grid's holders of department (their
    // copies) are joined by that many holders on service without an arrangement or a punch.
    void addHoldersBeside(const QString& department, int gridHolders);

    // The shifts of the shapes as the shift window presets them, each with a flexible twin ("F"
    // and its number).
    void addBoundaryShifts(std::initializer_list<const BoundaryShape*> shapes);
    // A holder whose days earlier and later are of shapes a and b (their flexible twins where
    // flexible), punched at minutes from each day's midnight, as a clerk reckons them.
    NeighbourCase addNeighbours(const QString& holder, const BoundaryShape& a, const BoundaryShape& b, bool flexible,
                                const std::vector<int>& earlierPunches, const std::vector<int>& laterPunches,
                                const QString& way, const ClerkDay& dayA, const ClerkDay& dayB);
    // The month's analysis, each holder's days analysed again alone (the later one first), each day
    // analysed as a range of its own (the later one first), and the working time of the month and
    // of each day as a period of its own all read each case's two days as its clerk reckons them:
    // day strings and records, or on a flexible twin its short working time, and the minutes
    // worked.
    void expectNeighboursAsReckoned(const std::vector<NeighbourCase>& cases);

    static constexpr int kEarlier = 10, kLater = 11; // the days of a pair of neighbours

    QTemporaryDir dir;
    QSqlDatabase db;
};

// A day of punches around one break of a shift: each section is punched two minutes before its
// start (the first five) and two minutes after its end (the last five), but the break's own
// punches are the case's, relative to the end before the break and the start after it.
struct BreakCase {
    const char* name;
    std::vector<int> out;  // minutes after the end before the break; kEarly: before its early threshold
    std::vector<int> back; // minutes after the start after the break
    const char* endStatus;
    const char* startStatus;
    int lastEnd = 5; // minutes after the last section's end; kLastMinute: its end window's last minute
    bool exact = false; // every other punch at its section's time to the minute
    // Shifts stored with the earlier presets keep their thresholds, whose windows do not meet in
    // the break's middle: the cases of break punches far off their times are not theirs.
    bool earlierPresets = true;
};

constexpr int kEarly = -1000;
constexpr int kLastMinute = 1000;

const BreakCase kBreakCases[] = {
    {"on time", {2}, {-2}, "VV", "VV"},
    {"to the minute", {0}, {0}, "VV", "VV", 0, true},
    {"back late", {2}, {20}, "VV", "LA"},
    {"back after the absent limit", {2}, {60}, "VV", "NC"},
    {"out early", {kEarly}, {-2}, "EA", "VV"},
    {"out twice", {0, 1}, {-2}, "VV", "VV"},
    {"out twice, back late", {0, 2}, {20}, "VV", "LA"},
    {"out twice at one minute", {0, 0}, {}, "VV", "NC"},
    {"out early, then out again", {kEarly, 1}, {-2}, "VV", "VV"},
    {"back twice", {2}, {-3, -2}, "VV", "VV"},
    {"no break punches", {}, {}, "NC", "NC"},
    {"out only", {2}, {}, "VV", "NC"},
    {"back only", {}, {-2}, "NC", "VV"},
    {"overtime after the last section", {2}, {-2}, "VV", "VV", kLastMinute},
    {.name = "back 5 minutes early", .out = {0}, .back = {-5}, .endStatus = "VV", .startStatus = "VV"},
    {.name = "back 15 minutes early", .out = {0}, .back = {-15}, .endStatus = "VV", .startStatus = "VV",
     .earlierPresets = false},
    {.name = "back 25 minutes early", .out = {0}, .back = {-25}, .endStatus = "VV", .startStatus = "VV",
     .earlierPresets = false},
    {.name = "out 5 minutes late", .out = {5}, .back = {0}, .endStatus = "VV", .startStatus = "VV"},
    {.name = "out 8 minutes late", .out = {8}, .back = {0}, .endStatus = "VV", .startStatus = "VV"},
    {.name = "out 10 minutes late", .out = {10}, .back = {0}, .endStatus = "VV", .startStatus = "VV"},
    {.name = "out 25 minutes late", .out = {25}, .back = {0}, .endStatus = "VV", .startStatus = "VV",
     .earlierPresets = false},
};

// The shift's stored section times, early thresholds and the last end window's end.
struct StoredShift {
    std::vector<std::pair<int, int>> sections;
    std::vector<int> advanceEarly;
    int lastEffectiveEnd = 0;
};

} // namespace

TEST_F(ShiftDays, PunchesAroundABreakGiveTheDayAClerkExpects)
{
    // The General Shift as the suite creates it on an empty table, with work after office hours.
    ASSERT_TRUE(ShiftStore(db, {}).ensureDefaultShift("General Shift"));
    setLateOvertime("01");
    addPresetShift("P30", sectionsOf({{"08:00", "12:00"}, {"12:30", "17:00"}}));
    addPresetShift("P45", sectionsOf({{"08:00", "12:00"}, {"12:45", "17:15"}}));
    addPresetShift("P60", sectionsOf({{"08:00", "12:00"}, {"13:00", "17:30"}}));
    addPresetShift("P75", sectionsOf({{"08:00", "12:00"}, {"13:15", "17:30"}}));
    addPresetShift("P90", sectionsOf({{"08:00", "12:00"}, {"13:30", "17:30"}}));
    addPresetShift("P120", sectionsOf({{"08:00", "12:00"}, {"14:00", "18:00"}}));
    addPresetShift("T3", sectionsOf({{"07:00", "10:00"}, {"10:30", "13:00"}, {"13:45", "17:00"}}));
    addPresetShift("L3", sectionsOf({{"07:00", "10:00"}, {"11:15", "13:00"}, {"15:00", "18:00"}}));
    addPresetShift("N30", sectionsOf({{"22:00", "02:00"}, {"02:30", "06:00"}}));
    // Shifts stored with the earlier presets, whose end windows reach 2 h 10 min past the end.
    addShift("E60", sectionsOf({{"08:00", "12:00"}, {"13:00", "17:30"}}),
             storedThresholds({{"06:50", "08:05", "08:55", "11:55", "11:30", "14:10"},
                              {"12:50", "13:05", "13:55", "17:25", "17:00", "19:40"}}));
    addShift("E3", sectionsOf({{"07:00", "10:00"}, {"10:30", "13:00"}, {"13:45", "17:00"}}),
             storedThresholds({{"05:50", "07:05", "07:55", "09:55", "09:30", "12:10"},
                              {"10:20", "10:35", "11:25", "12:55", "12:30", "15:10"},
                              {"13:35", "13:50", "14:40", "16:55", "16:30", "19:10"}}));
    for (const char* shift : {"P30", "P45", "P60", "P75", "P90", "P120", "T3", "L3", "N30", "E60", "E3"})
        setLateOvertime(shift);

    // One holder for each shift and break; one day for each case.
    const struct {
        const char* holder;
        const char* shift;
        int breakAfter; // the section the break follows
        bool earlierPresets = false;
    } tried[] = {{"G1", "01", 1},        {"P30", "P30", 1},       {"P45", "P45", 1},      {"P60", "P60", 1},
                 {"P75", "P75", 1},      {"P90", "P90", 1},       {"P120", "P120", 1},    {"T31", "T3", 1},
                 {"T32", "T3", 2},       {"L31", "L3", 1},        {"L32", "L3", 2},       {"N30", "N30", 1},
                 {"E60", "E60", 1, true}, {"E31", "E3", 1, true}, {"E32", "E3", 2, true}};
    const int days = int(std::size(kBreakCases));
    std::map<QString, StoredShift> stored;
    for (const auto& t : tried) {
        StoredShift& s = stored[t.shift];
        if (s.sections.empty())
            for (int k = 1; k <= kSections; ++k) {
                const QStringList found =
                    rows(QStringLiteral("SELECT StartTime%1, EndTime%1, AdvanceEarly%1, EffectiveEndTime%1 FROM ShiftType "
                                        "WHERE ShiftNo = ?")
                             .arg(k),
                         {QString::fromLatin1(t.shift)});
                ASSERT_EQ(found.size(), 1);
                if (isEmptyTime(found[0].section('|', 0, 0)))
                    break;
                // Minutes from the start of the first section's day: each time after the one before.
                const auto after = [](int minutes, int previous) {
                    return minutes + (previous - minutes + 1439) / 1440 * 1440;
                };
                const int start = after(minutesOf(found[0].section('|', 0, 0)),
                                        s.sections.empty() ? 0 : s.sections.back().second);
                const int end = after(minutesOf(found[0].section('|', 1, 1)), start);
                s.sections.emplace_back(start, end);
                s.advanceEarly.push_back(after(minutesOf(found[0].section('|', 2, 2)), start));
                s.lastEffectiveEnd = after(minutesOf(found[0].section('|', 3, 3)), end);
            }
        addHolder(t.holder, t.shift, days);
        const int count = int(s.sections.size());
        for (int d = 1; d <= days; ++d) {
            const BreakCase& c = kBreakCases[d - 1];
            if (t.earlierPresets && !c.earlierPresets)
                continue;
            for (int k = 0; k < count; ++k) {
                const auto [start, end] = s.sections[size_t(k)];
                if (k == t.breakAfter) {
                    for (int m : c.back)
                        punch(t.holder, d, start + m);
                } else {
                    punch(t.holder, d, c.exact ? start : start - (k == 0 ? 5 : 2));
                }
                if (k + 1 == t.breakAfter) {
                    for (int m : c.out)
                        punch(t.holder, d, m == kEarly ? s.advanceEarly[size_t(k)] - 5 : end + m);
                } else {
                    punch(t.holder, d,
                          k + 1 != count             ? (c.exact ? end : end + 2)
                          : c.lastEnd == kLastMinute ? s.lastEffectiveEnd - 1
                                                     : end + c.lastEnd);
                }
            }
        }
    }
    analyse(days);

    for (const auto& t : tried) {
        const StoredShift& s = stored[t.shift];
        const int count = int(s.sections.size());
        for (int d = 1; d <= days; ++d) {
            const BreakCase& c = kBreakCases[d - 1];
            if (t.earlierPresets && !c.earlierPresets)
                continue;
            SCOPED_TRACE(QStringLiteral("%1, break after section %2, %3").arg(t.shift).arg(t.breakAfter).arg(c.name).toStdString());
            const int endBefore = s.sections[size_t(t.breakAfter - 1)].second;
            const int startAfter = s.sections[size_t(t.breakAfter)].first;
            const QLatin1String endStatus(c.endStatus);
            const QLatin1String startStatus(c.startStatus);
            QStringList statuses;
            for (int k = 1; k <= count; ++k) {
                statuses << (k == t.breakAfter + 1 ? startStatus : QLatin1String("VV"));
                statuses << (k == t.breakAfter ? endStatus : QLatin1String("VV"));
            }
            EXPECT_EQ(dayString(t.holder, d).toStdString(), dayStringOf(statuses).toStdString());

            QStringList expected;
            if (endStatus == "EA")
                expected << QStringLiteral("EA %1 %2").arg(timeOf(endBefore)).arg(endBefore - (s.advanceEarly[size_t(t.breakAfter - 1)] - 5));
            if (endStatus == "NC")
                expected << QStringLiteral("NC %1 0").arg(timeOf(endBefore));
            if (startStatus == "LA")
                expected << QStringLiteral("LA %1 %2").arg(timeOf(startAfter)).arg(c.back.front());
            if (startStatus == "NC")
                expected << QStringLiteral("NC %1 0").arg(timeOf(startAfter));
            // Overtime past ten minutes, of at least the 30 minutes of the type's unit.
            const int lastEnd = s.sections.back().second;
            const int overtime = c.lastEnd == kLastMinute ? s.lastEffectiveEnd - 1 - lastEnd : c.lastEnd;
            if (overtime >= 30)
                expected << QStringLiteral("AJ %1 %2 %3").arg(timeOf(lastEnd), timeOf(lastEnd + overtime)).arg(overtime);
            EXPECT_EQ(records(t.holder, d), expected.join(", ").toStdString());
        }
    }
}

TEST_F(ShiftDays, ArrivalsUpToAnHourEarlyAreOnTimeWhateverTheStartMinute)
{
    const struct {
        const char* shiftNo;
        ShiftSections sections;
    } shifts[] = {
        {"A00", sectionsOf({{"08:00", "17:00"}})},
        {"A15", sectionsOf({{"08:15", "17:15"}})},
        {"A30", sectionsOf({{"08:30", "17:30"}})},
        {"A45", sectionsOf({{"07:45", "16:45"}})},
        {"B00", sectionsOf({{"08:00", "12:00"}, {"13:00", "17:00"}})},
        {"B15", sectionsOf({{"08:15", "12:15"}, {"13:15", "17:15"}})},
        {"B30", sectionsOf({{"08:30", "12:30"}, {"13:30", "17:30"}})},
        {"B45", sectionsOf({{"07:45", "11:45"}, {"12:45", "16:45"}})},
    };
    const int early[] = {5, 15, 30, 60};
    for (const auto& s : shifts) {
        addPresetShift(s.shiftNo, s.sections);
        addHolder(s.shiftNo, s.shiftNo, int(std::size(early)));
        for (int d = 1; d <= int(std::size(early)); ++d) {
            for (int k = 0; k < kSections && !isEmptyTime(s.sections[size_t(k)].start); ++k) {
                const bool last = k + 1 == kSections || isEmptyTime(s.sections[size_t(k + 1)].start);
                punch(s.shiftNo, d, minutesOf(s.sections[size_t(k)].start) - (k == 0 ? early[d - 1] : 2));
                punch(s.shiftNo, d, minutesOf(s.sections[size_t(k)].end) + (last ? 5 : 2));
            }
        }
    }
    analyse(int(std::size(early)));
    for (const auto& s : shifts) {
        const bool twoSections = !isEmptyTime(s.sections[1].start);
        for (int d = 1; d <= int(std::size(early)); ++d) {
            SCOPED_TRACE(QStringLiteral("%1, %2 minutes early").arg(s.shiftNo).arg(early[d - 1]).toStdString());
            EXPECT_EQ(dayString(s.shiftNo, d).toStdString(),
                      QString(twoSections ? "VVVVVVVVVV" : "VVVVVV").leftJustified(26, ' ').toStdString());
            EXPECT_EQ(records(s.shiftNo, d), "");
        }
    }
}

// With overtime before and after the sections, a punch of a long break gives the overtime of the
// side it takes: the leaving the overtime after the morning, the return the overtime before the
// afternoon, and none of the other side. Analysing a day again gives what the month's run gave.
TEST_F(ShiftDays, ABreakPunchGivesOnlyTheOvertimeOfTheSideItTakes)
{
    addPresetShift("P120", sectionsOf({{"08:00", "12:00"}, {"14:00", "18:00"}}));
    setLateOvertime("P120");
    exec("UPDATE ShiftType SET OtEar = 1, OtEarTime = 10, OtEarType = 'AJ' WHERE ShiftNo = 'P120'");
    const struct {
        const char* name;
        std::vector<const char*> punches;
        const char* day;
        const char* records;
    } cases[] = {
        {"back 90 minutes early", {"07:55", "12:00", "12:30", "18:05"}, "VVVVVVVVVV", "AJ 12:30 14:00 90"},
        {"back 90 minutes early, punched twice", {"07:55", "12:00", "12:30", "12:30", "18:05"}, "VVVVVVVVVV",
         "AJ 12:30 14:00 90"},
        // The return's 15 minutes before the afternoon stay below the overtime's unit.
        {"out 90 minutes late", {"07:55", "13:30", "13:45", "18:05"}, "VVVVVVVVVV", "AJ 12:00 13:30 90"},
        {"out twice, back late", {"07:55", "12:00", "12:40", "14:20", "18:05"}, "LAVVVVLAVV",
         "LA 14:00 20, AJ 12:00 12:40 40"},
    };
    const int days = int(std::size(cases));
    addHolder("H1", "P120", days);
    for (int d = 1; d <= days; ++d)
        for (const char* time : cases[d - 1].punches)
            punch("H1", d, minutesOf(QString::fromLatin1(time)));
    analyse(days);

    const qz::attendance::FixedClock clock(QDate(kYear, kMonth + 1, 1));
    for (int d = 1; d <= days; ++d) {
        SCOPED_TRACE(cases[d - 1].name);
        const std::string day = QString::fromLatin1(cases[d - 1].day).leftJustified(26, ' ').toStdString();
        EXPECT_EQ(dayString("H1", d).toStdString(), day);
        EXPECT_EQ(records("H1", d), cases[d - 1].records);
        ASSERT_TRUE(qz::attendance::AttendanceAnalyzer(db, clock).reanalyseHolderDay("H1", QDate(kYear, kMonth, d)).ok);
        EXPECT_EQ(dayString("H1", d).toStdString(), day);
        EXPECT_EQ(records("H1", d), cases[d - 1].records);
    }
}

namespace {

// The sections of a shift as a clerk reads them off the clock, in minutes from the midnight of
// the shift's day: each time at or after the time before it (an end before its start, or a start
// before the end of the section before, lies on the next day).
std::vector<std::pair<int, int>> clerkSections(const std::vector<std::pair<const char*, const char*>>& sections)
{
    std::vector<std::pair<int, int>> placed;
    int previous = sections.empty() ? 0 : minutesOf(QString::fromLatin1(sections.front().first));
    const auto after = [&previous](const char* time) {
        int minutes = minutesOf(QString::fromLatin1(time));
        while (minutes < previous)
            minutes += 1440;
        return previous = minutes;
    };
    for (const auto& [start, end] : sections) {
        const int from = after(start);
        placed.emplace_back(from, after(end));
    }
    return placed;
}

// Nights whose break lies at midnight, as the shift window takes them, with the thresholds it
// presets; section 1 or 2 ends before midnight and the next starts after it.
const struct MidnightBreakNight {
    const char* shiftNo;
    std::vector<std::pair<const char*, const char*>> sections;
    int midnightBreak; // the section the break at midnight follows
} kMidnightBreakNights[] = {
    {"NA", {{"20:00", "23:55"}, {"00:05", "04:00"}}, 1},
    {"NB", {{"18:00", "23:30"}, {"00:00", "02:00"}}, 1},
    {"NC", {{"22:00", "23:59"}, {"00:30", "06:00"}}, 1},
    {"ND", {{"20:00", "22:00"}, {"22:30", "23:50"}, {"00:20", "04:00"}}, 2},
};

} // namespace

// A month of each night whose break lies at midnight, punched as people punch: on time, out early
// before the break, back late after it, both, each passage tapped twice, or no return from the
// break, a way a night. Every day has the night but the 10th, without a shift, and the 20th, a day
// off ("**"), whose mornings end the nights before them; the last night ends on the next month's
// first morning. A clerk reckons each night from the shift's times and the suite's grace and
// absent limits (5 and 55 minutes after a start, 5 and 30 before an end); a night analysed again
// reads the same, and the working time counts every night's arranged minutes, the morning after
// midnight its night's.
TEST_F(ShiftDays, NightsWhoseBreakLiesAtMidnightReadAsAClerkReckonsThem)
{
    enum Way { OnTime, OutEarly, BackLate, OutEarlyBackLate, DoubleTaps, NoReturn, Ways };
    const char* const wayNames[] = {"on time", "out early", "back late", "out early, back late", "every passage twice",
                                    "no return"};
    const int days = 31;
    const auto arranged = [](int d) { return d != 10 && d != 20; };
    std::map<std::pair<QString, int>, std::pair<QString, QStringList>> expected;
    ASSERT_TRUE(db.transaction());
    for (const MidnightBreakNight& night : kMidnightBreakNights) {
        const QString holder = QString::fromLatin1(night.shiftNo);
        addPresetShift(holder, sectionsOf(night.sections));
        addHolder(holder, holder, days);
        exec("UPDATE ArrangeData SET Day10 = '', Day20 = '**' WHERE HolderNo = ?", {holder});
        const std::vector<std::pair<int, int>> sections = clerkSections(night.sections);
        const int count = int(sections.size());
        for (int d = 1; d <= days; ++d) {
            if (!arranged(d))
                continue;
            const Way way = Way((d - 1) % Ways);
            QStringList statuses, records;
            for (int k = 0; k < count; ++k) {
                const auto [start, end] = sections[size_t(k)];
                const bool afterBreak = k == night.midnightBreak;
                const bool beforeBreak = k + 1 == night.midnightBreak;
                // The arrival.
                if (afterBreak && way == NoReturn) {
                    statuses << "NC";
                    records << QStringLiteral("NC %1 0").arg(timeOf(start));
                } else if (afterBreak && (way == BackLate || way == OutEarlyBackLate)) {
                    punch(holder, d, start + 20);
                    statuses << "LA";
                    records << QStringLiteral("LA %1 20").arg(timeOf(start));
                } else {
                    if (afterBreak && way == DoubleTaps)
                        punch(holder, d, start - 2);
                    punch(holder, d, k == 0 ? start - 5 : start - 1);
                    statuses << "VV";
                }
                // The leaving; the last section is left at its end.
                if (beforeBreak && (way == OutEarly || way == OutEarlyBackLate)) {
                    punch(holder, d, end - 15);
                    statuses << "EA";
                    records << QStringLiteral("EA %1 15").arg(timeOf(end));
                } else {
                    punch(holder, d, k + 1 == count ? end : end + 1);
                    if (beforeBreak && way == DoubleTaps)
                        punch(holder, d, end + 2);
                    statuses << "VV";
                }
            }
            records.sort();
            expected[{holder, d}] = {dayStringOf(statuses).trimmed(), records};
        }
    }
    ASSERT_TRUE(db.commit());
    analyse(days);

    std::map<std::pair<QString, int>, QString> strings = monthStrings(days);
    std::map<std::pair<QString, int>, QStringList> records = monthRecords();
    for (const MidnightBreakNight& night : kMidnightBreakNights) {
        const QString holder = QString::fromLatin1(night.shiftNo);
        for (int d = 1; d <= days; ++d) {
            SCOPED_TRACE(QStringLiteral("%1, day %2, %3")
                             .arg(holder)
                             .arg(d)
                             .arg(QLatin1String(arranged(d) ? wayNames[(d - 1) % Ways] : "no night"))
                             .toStdString());
            QStringList found = records[{holder, d}];
            found.sort();
            const std::string got = strings[{holder, d}].trimmed().toStdString();
            if (!arranged(d)) {
                EXPECT_EQ(got, "");
                EXPECT_EQ(found.join(", ").toStdString(), "");
                continue;
            }
            const auto& [string, meant] = expected[{holder, d}];
            EXPECT_EQ(got, string.toStdString());
            EXPECT_EQ(found.join(", ").toStdString(), meant.join(", ").toStdString());
        }
    }

    // Analysing a night again, each way of punching and the night before a day without a shift,
    // gives what the month's run gave.
    const qz::attendance::FixedClock clock(QDate(kYear, kMonth + 1, 1));
    for (const MidnightBreakNight& night : kMidnightBreakNights)
        for (int d : {1, 2, 3, 4, 5, 6, 9}) {
            const QString holder = QString::fromLatin1(night.shiftNo);
            const std::string once = strings[{holder, d}].toStdString();
            const std::string meant = expected[{holder, d}].second.join(", ").toStdString();
            ASSERT_TRUE(qz::attendance::AttendanceAnalyzer(db, clock).reanalyseHolderDay(holder, QDate(kYear, kMonth, d)).ok);
            EXPECT_EQ(dayString(holder, d).toStdString(), once) << night.shiftNo << " day " << d;
            QStringList found = monthRecords()[{holder, d}];
            found.sort();
            EXPECT_EQ(found.join(", ").toStdString(), meant) << night.shiftNo << " day " << d;
        }

    // The working time: every night's arranged minutes, worked in full by first and last punch.
    const qz::worktime::WorkTimeOutcome outcome =
        qz::worktime::WorkTimeComputation(db).run(qz::worktime::WorkTimePeriod::wholeYear(kYear), {});
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    for (const MidnightBreakNight& night : kMidnightBreakNights) {
        int total = 0;
        for (const auto& [start, end] : clerkSections(night.sections))
            total += end - start;
        const int nights = days - 2;
        EXPECT_EQ(rows("SELECT ArrangeTime3, ActualTime3, ActualTime4 FROM WorkTimeData WHERE HolderNo = ? AND YearNo = ?",
                       {QString::fromLatin1(night.shiftNo), kYear})
                      .join(", ")
                      .toStdString(),
                  QStringLiteral("%1|%1|0").arg(nights * total).toStdString())
            << night.shiftNo;
    }
}

// A flexible night whose break lies at midnight needs its minutes without the break, as a
// flexible day does: 19:55 to 04:05 is 480 minutes of work, 20:00 to 03:55 five short of 470. The
// working time counts the same minutes.
TEST_F(ShiftDays, AFlexibleNightLeavesOutItsBreakAtMidnight)
{
    addPresetShift("NF", sectionsOf({{"20:00", "23:55"}, {"00:05", "04:00"}}));
    exec("UPDATE ShiftType SET FlexibleShift = 1, FlexibleTime = 470 WHERE ShiftNo = 'NF'");
    addHolder("NF", "NF", 3);
    const struct {
        std::vector<const char*> punches; // hours past 23 are the next morning's
        const char* day;
        const char* records;
    } nights[] = {
        {{"19:55", "23:56", "24:04", "28:05"}, "VVVVVVVVVV", ""},
        {{"20:00", "23:56", "24:04", "27:55"}, "LWVVVVVVVV", "LW 470 5"},
    };
    for (int d = 1; d <= int(std::size(nights)); ++d)
        for (const char* time : nights[d - 1].punches) {
            const QString t = QString::fromLatin1(time);
            punch("NF", d, t.left(2).toInt() * 60 + t.mid(3, 2).toInt());
        }
    analyse(3);
    for (int d = 1; d <= int(std::size(nights)); ++d) {
        SCOPED_TRACE(QStringLiteral("night %1").arg(d).toStdString());
        EXPECT_EQ(dayString("NF", d).toStdString(),
                  QString::fromLatin1(nights[d - 1].day).leftJustified(26, ' ').toStdString());
        EXPECT_EQ(records("NF", d), nights[d - 1].records);
    }
    const qz::worktime::WorkTimeOutcome outcome =
        qz::worktime::WorkTimeComputation(db).run(qz::worktime::WorkTimePeriod::wholeYear(kYear), {});
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    EXPECT_EQ(rows("SELECT ArrangeTime3, ActualTime3 FROM WorkTimeData WHERE HolderNo = 'NF'").join(", ").toStdString(),
              QStringLiteral("%1|%2").arg(3 * 470).arg(480 + 465).toStdString());
}

namespace {

// The shapes of the working-time grid: one, two and three sections, by day and by night, with
// sections that meet, short breaks, a shift that starts after midnight, nights whose sections
// cross midnight or start after it, and flexible shifts.
const struct WorkShape {
    const char* shiftNo;
    std::vector<std::pair<const char*, const char*>> sections;
    bool flexible = false;
} kWorkShapes[] = {
    {"W1", {{"08:00", "17:00"}}},
    {"W2", {{"08:00", "12:00"}, {"13:00", "17:00"}}},
    {"WMEET", {{"08:00", "12:00"}, {"12:00", "17:00"}}},
    {"WSHORT", {{"08:00", "12:00"}, {"12:05", "17:00"}}},
    {"W3", {{"08:00", "10:00"}, {"10:15", "12:00"}, {"13:00", "17:00"}}},
    {"WEARLY", {{"01:00", "05:00"}, {"05:30", "09:00"}}},
    {"N1", {{"22:00", "06:00"}}},
    {"N2", {{"22:00", "02:00"}, {"02:30", "06:00"}}},
    {"NMID", {{"20:00", "23:55"}, {"00:05", "04:00"}}},
    {"N3CROSS", {{"16:00", "20:00"}, {"20:30", "23:30"}, {"23:45", "02:00"}}},
    {"N3AFTER", {{"16:00", "20:00"}, {"20:30", "23:30"}, {"00:30", "02:00"}}},
    {"N3LATE", {{"20:00", "22:00"}, {"22:30", "01:00"}, {"01:30", "04:00"}}},
    {"N3MEET", {{"18:00", "22:00"}, {"22:00", "02:00"}, {"02:10", "06:00"}}},
    {"F2", {{"08:00", "12:00"}, {"13:00", "17:00"}}, true},
    {"F3", {{"20:00", "22:00"}, {"22:30", "01:00"}, {"01:30", "04:00"}}, true},
};

// A way of coming and leaving: the section arrived in (the first on time, 5 minutes before its
// start; 10 minutes after its start when late; 10 minutes before it in the break before it) and
// the section left in (the last on time, at its end, or 20 minutes late; 10 minutes before its
// end when early; 10 minutes after it in the break after it).
struct WorkWay {
    enum Arrival { OnTime, Late, InTheBreakBefore } arrival = OnTime;
    int arrivedIn = 1;
    enum Leaving { AtTheEnd, LateLeaving, Early, InTheBreakAfter } leaving = AtTheEnd;
    int leftIn = 0; // 0: the last section
    QString name() const
    {
        const QString arrived = arrival == OnTime ? QStringLiteral("on time")
            : arrival == Late                     ? QStringLiteral("late in section %1").arg(arrivedIn)
                                                  : QStringLiteral("in the break before section %1").arg(arrivedIn);
        const QString left = leaving == AtTheEnd ? QStringLiteral("left on time")
            : leaving == LateLeaving             ? QStringLiteral("left 20 minutes late")
            : leaving == Early ? QStringLiteral("left 10 minutes early in section %1").arg(leftIn)
                               : QStringLiteral("left in the break after section %1").arg(leftIn);
        return arrived + QStringLiteral(", ") + left;
    }
};

// Every way of the shift's sections; the breaks of 20 minutes and more are come and left in.
std::vector<WorkWay> workWays(const std::vector<std::pair<int, int>>& sections)
{
    std::vector<WorkWay> ways{{}, {.leaving = WorkWay::LateLeaving},
                              {.arrival = WorkWay::Late, .leaving = WorkWay::LateLeaving}};
    const int count = int(sections.size());
    for (int k = 1; k <= count; ++k) {
        ways.push_back({.leaving = WorkWay::Early, .leftIn = k});
        ways.push_back({.arrival = WorkWay::Late, .arrivedIn = k});
        if (k < count && sections[size_t(k)].first - sections[size_t(k - 1)].second >= 20) {
            ways.push_back({.leaving = WorkWay::InTheBreakAfter, .leftIn = k});
            ways.push_back({.arrival = WorkWay::InTheBreakBefore, .arrivedIn = k + 1});
        }
    }
    return ways;
}

} // namespace

// The working time of a day is the clerk's count of the minutes worked in the shift's sections,
// whatever the shift's shape and the way of coming and leaving: the sections worked count whole
// but for the 10 minutes of a late arrival or an early leaving; minutes in a break count
// nothing, and nor does a leaving 20 minutes late, but on a shift of one section arrived at on
// time (which counts every minute up to its leaving) and on a flexible shift (which counts
// every minute from its arrival, 5 minutes early, to its leaving). Each shift's sections are
// punched out and in at the breaks. Each day is computed alone, as a period of its own; the
// night of each day reads the next morning's punches.
TEST_F(ShiftDays, WorkingTimeIsTheClerksCountForEveryShapeAndWayOfComingAndLeaving)
{
    const int days = 20;
    std::map<std::pair<QString, int>, std::pair<QString, int>> expected; // the way and its minutes
    ASSERT_TRUE(db.transaction());
    for (const WorkShape& shape : kWorkShapes) {
        const QString holder = QString::fromLatin1(shape.shiftNo);
        addPresetShift(holder, sectionsOf(shape.sections));
        if (shape.flexible)
            exec("UPDATE ShiftType SET FlexibleShift = 1 WHERE ShiftNo = ?", {holder});
        addHolder(holder, holder, days);
        const std::vector<std::pair<int, int>> sections = clerkSections(shape.sections);
        const int count = int(sections.size());
        const std::vector<WorkWay> ways = workWays(sections);
        ASSERT_LT(int(ways.size()), days);
        for (int d = 1; d <= int(ways.size()); ++d) {
            const WorkWay& way = ways[size_t(d - 1)];
            const bool late = way.arrival == WorkWay::Late, early = way.leaving == WorkWay::Early;
            const int first = way.arrivedIn, last = way.leftIn == 0 ? count : way.leftIn;
            int minutes = 0;
            for (int k = first; k <= last; ++k) {
                const auto [start, end] = sections[size_t(k - 1)];
                const bool arrival = k == first, leaving = k == last;
                // The arrival, and the return from the break before the section.
                if (arrival)
                    punch(holder, d, late ? start + 10 : way.arrival == WorkWay::OnTime ? start - 5 : start - 10);
                else if (start > sections[size_t(k - 2)].second)
                    punch(holder, d, start - 1);
                // The leaving, and the leaving for the break after the section.
                if (leaving)
                    punch(holder, d, early ? end - 10 : way.leaving == WorkWay::LateLeaving ? end + 20
                                     : way.leaving == WorkWay::InTheBreakAfter     ? end + 10
                                                                                   : end);
                else if (end < sections[size_t(k)].first)
                    punch(holder, d, end + 1);
                minutes += end - start - (arrival && late ? 10 : 0) - (leaving && early ? 10 : 0);
            }
            const bool countsArrival = shape.flexible && way.arrival == WorkWay::OnTime;
            const bool countsLeaving = way.leaving == WorkWay::LateLeaving
                && (shape.flexible || (count == 1 && way.arrival == WorkWay::OnTime));
            expected[{holder, d}] = {way.name(), minutes + (countsArrival ? 5 : 0) + (countsLeaving ? 20 : 0)};
        }
    }
    ASSERT_TRUE(db.commit());

    for (int d = 1; d < days; ++d) {
        const QDate day(kYear, kMonth, d);
        const qz::worktime::WorkTimeOutcome outcome = qz::worktime::WorkTimeComputation(db).run({day, day}, {});
        ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
        for (const WorkShape& shape : kWorkShapes) {
            const QString holder = QString::fromLatin1(shape.shiftNo);
            const auto found = expected.find({holder, d});
            SCOPED_TRACE(QStringLiteral("%1, day %2, %3")
                             .arg(holder)
                             .arg(d)
                             .arg(found == expected.end() ? QStringLiteral("no punch") : found->second.first)
                             .toStdString());
            EXPECT_EQ(rows("SELECT ActualTime3 FROM WorkTimeData WHERE HolderNo = ? AND YearNo = ?", {holder, kYear})
                          .join(", ")
                          .toStdString(),
                      std::to_string(found == expected.end() ? 0 : found->second.second));
        }
    }
}

// The night of a period's last day ends where the next day's shift opens, whatever period the
// working time is computed for: the whole year, a range of dates ending on that day or running
// past it, or the supervisor report's whole months of one holder. A night 22:00 to 06:00
// punched 21:55 and 06:05, before a day shift arrived at 07:55, counts 485 minutes in every
// period, at a year's end and on a leap day; the next day counts its own 480.
TEST_F(ShiftDays, TheNightOfAPeriodsLastDayCountsTheSameInEveryPeriod)
{
    addPresetShift("N", sectionsOf({{"22:00", "06:00"}}));
    addPresetShift("D", sectionsOf({{"08:00", "12:00"}, {"13:00", "17:00"}}));
    const auto arrange = [this](const QString& holder, const QDate& day, const QString& shiftNo) {
        exec(QStringLiteral("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day%1) VALUES (?, ?, ?, ?)").arg(day.day()),
             {holder, day.year(), day.month(), shiftNo});
    };
    const struct {
        const char* holder;
        QDate night;
    } nights[] = {{"YE", QDate(2026, 12, 31)}, {"LD", QDate(2028, 2, 29)}};
    for (const auto& n : nights) {
        const QString holder = QString::fromLatin1(n.holder);
        const QDate next = n.night.addDays(1);
        exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES (?, ?, 'D01', 1)",
             {holder, holder});
        arrange(holder, n.night, "N");
        arrange(holder, next, "D");
        for (const auto& [day, time] : {std::pair{n.night, "21:55:00"}, {next, "06:05:00"}, {next, "07:55:00"},
                                        {next, "17:00:00"}})
            exec("INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES (?, ?, ?, 1, 1, 11)",
                 {holder, day, QString::fromLatin1(time)});
    }
    const auto worked = [this](const char* holder, const QDate& day) {
        return rows(QStringLiteral("SELECT ActualTime%1 FROM WorkTimeData WHERE HolderNo = ? AND YearNo = ?").arg(day.month()),
                    {QString::fromLatin1(holder), day.year()})
            .join(", ")
            .toStdString();
    };
    for (const auto& n : nights) {
        const QDate night = n.night, next = night.addDays(1);
        qz::worktime::WorkTimeScope holder;
        holder.kind = qz::worktime::WorkTimeScope::Holder;
        holder.holderNo = QString::fromLatin1(n.holder);
        const struct {
            const char* name;
            qz::worktime::WorkTimePeriod period;
            qz::worktime::WorkTimeScope scope;
        } periods[] = {
            {"the whole year", qz::worktime::WorkTimePeriod::wholeYear(night.year()), {}},
            {"from the year's start", {QDate(night.year(), 1, 1), night}, {}},
            {"the night's day alone", {night, night}, {}},
            {"the supervisor's whole month", qz::worktime::WorkTimePeriod::wholeMonths(night, night), holder},
            {"past the night's day", {night, next}, {}},
            {"the next day alone", {next, next}, {}},
            {"the next year", qz::worktime::WorkTimePeriod::wholeYear(next.year()), {}},
        };
        for (const auto& p : periods) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(night.toString(Qt::ISODate), QLatin1String(p.name)).toStdString());
            exec("DELETE FROM WorkTimeData");
            const qz::worktime::WorkTimeOutcome outcome = qz::worktime::WorkTimeComputation(db).run(p.period, p.scope);
            ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
            if (p.period.from <= night && night <= p.period.to) {
                EXPECT_EQ(worked(n.holder, night), "485");
            }
            if (p.period.from <= next && next <= p.period.to) {
                EXPECT_EQ(worked(n.holder, next), "480");
            }
        }
    }
}

// A period that ends on the latest date the date boxes take reads the punches of its last day:
// no query is bound by the day after it, which the database cannot hold. A day shift punched
// 07:55 and 17:00 counts 480 minutes on 9999-12-30 and on 9999-12-31; a night on the last day,
// with no morning after it, counts nothing.
TEST_F(ShiftDays, APeriodEndingOnTheLatestDateReadsItsLastDaysPunches)
{
    addPresetShift("D", sectionsOf({{"08:00", "12:00"}, {"13:00", "17:00"}}));
    addPresetShift("N", sectionsOf({{"22:00", "06:00"}}));
    exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('L', 'L', 'D01', 1), "
         "('LN', 'LN', 'D01', 1)");
    exec("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day30, Day31) VALUES ('L', 9999, 12, 'D', 'D'), "
         "('LN', 9999, 12, 'N', 'N')");
    const QDate last(9999, 12, 31);
    for (const QDate& day : {last.addDays(-1), last})
        for (const char* time : {"07:55:00", "17:00:00"})
            exec("INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES ('L', ?, ?, 1, 1, 11)",
                 {day, QString::fromLatin1(time)});
    for (const auto& [day, time] : {std::pair{last.addDays(-1), "21:55:00"}, {last, "06:00:00"}, {last, "21:55:00"}})
        exec("INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES ('LN', ?, ?, 1, 1, 11)",
             {day, QString::fromLatin1(time)});
    qz::worktime::WorkTimeScope holder;
    holder.kind = qz::worktime::WorkTimeScope::Holder;
    holder.holderNo = QStringLiteral("L");
    const struct {
        const char* name;
        qz::worktime::WorkTimePeriod period;
        qz::worktime::WorkTimeScope scope;
        const char* worked;
    } periods[] = {
        {"the whole year", qz::worktime::WorkTimePeriod::wholeYear(9999), {}, "L|960, LN|480"},
        {"the last day alone", {last, last}, {}, "L|480, LN|0"},
        {"the supervisor's whole month", qz::worktime::WorkTimePeriod::wholeMonths(last, last), holder, "L|960, LN|0"},
    };
    for (const auto& p : periods) {
        SCOPED_TRACE(p.name);
        exec("DELETE FROM WorkTimeData");
        const qz::worktime::WorkTimeOutcome outcome = qz::worktime::WorkTimeComputation(db).run(p.period, p.scope);
        ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
        EXPECT_EQ(rows("SELECT HolderNo, ActualTime12 FROM WorkTimeData WHERE YearNo = 9999 ORDER BY HolderNo")
                      .join(", ")
                      .toStdString(),
                  p.worked);
    }
}

// A shift that starts soon after midnight is arrived at on the evening before, from the first
// section's effective start (70 minutes before its start with the presets), as the analysis reads
// it: that arrival begins the shift's day, not the end of the evening's own day. Each day counts
// its minutes from the arrival held to the shift's start (a flexible shift from the arrival
// itself) in every period: the whole month, each day alone, a range from the day. A day shift
// before such a night keeps its own minutes.
TEST_F(ShiftDays, AnArrivalOnTheEveningBeforeBeginsTheWorkingTimeOfAShiftAfterMidnight)
{
    addPresetShift("MN", sectionsOf({{"00:00", "08:00"}}));
    addPresetShift("MN2", sectionsOf({{"00:30", "04:00"}, {"05:00", "08:00"}}));
    addPresetShift("M0100", sectionsOf({{"01:00", "09:00"}}));
    addPresetShift("MF", sectionsOf({{"00:00", "04:00"}, {"04:30", "08:00"}}));
    exec("UPDATE ShiftType SET FlexibleShift = 1 WHERE ShiftNo = 'MF'");
    addPresetShift("D", sectionsOf({{"08:00", "16:00"}}));
    const int nights = 4;
    const struct {
        const char* holder;
        std::vector<int> punches; // of each day, minutes from its midnight, below 0 the evening before
        int minutes;              // each day's
    } cases[] = {
        {"MN", {-5, 480}, 480},
        {"MN2", {-40, 241, 299, 480}, 390},
        {"M0100", {-8, 540}, 480},
        {"MF", {-5, 480}, 455},
    };
    ASSERT_TRUE(db.transaction());
    for (const auto& c : cases) {
        const QString holder = QString::fromLatin1(c.holder);
        addHolder(holder, holder, 31);
        for (int d = 1; d <= nights; ++d)
            for (int minute : c.punches)
                punch(holder, d, minute);
    }
    // A day shift, then the night after it, arrived at on its evening.
    addHolder("ROTA", "MN", 31);
    exec("UPDATE ArrangeData SET Day1 = 'D' WHERE HolderNo = 'ROTA'");
    for (int minute : {475, 960, 1435})
        punch("ROTA", 1, minute);
    punch("ROTA", 2, 480);
    ASSERT_TRUE(db.commit());

    const auto worked = [this](const char* holder) {
        return rows("SELECT ActualTime3 FROM WorkTimeData WHERE HolderNo = ? AND YearNo = ?",
                    {QString::fromLatin1(holder), kYear})
            .join(", ")
            .toStdString();
    };
    const auto compute = [this](const QDate& from, const QDate& to) {
        exec("DELETE FROM WorkTimeData");
        const qz::worktime::WorkTimeOutcome outcome = qz::worktime::WorkTimeComputation(db).run({from, to}, {});
        ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    };
    const QDate first(kYear, kMonth, 1);
    {
        SCOPED_TRACE("the whole month");
        compute(first, QDate(kYear, kMonth, 31));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.holder);
            EXPECT_EQ(worked(c.holder), std::to_string(nights * c.minutes));
        }
        EXPECT_EQ(worked("ROTA"), "960");
    }
    for (int d = 1; d <= nights + 1; ++d) {
        SCOPED_TRACE(QStringLiteral("day %1 alone").arg(d).toStdString());
        compute(first.addDays(d - 1), first.addDays(d - 1));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.holder);
            EXPECT_EQ(worked(c.holder), std::to_string(d <= nights ? c.minutes : 0));
        }
        EXPECT_EQ(worked("ROTA"), d <= 2 ? "480" : "0");
    }
    {
        SCOPED_TRACE("from day 2 to day 3");
        compute(first.addDays(1), first.addDays(2));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.holder);
            EXPECT_EQ(worked(c.holder), std::to_string(2 * c.minutes));
        }
    }
}

// A night that no punch began does not take the morning's arrival of a day without a shift as its
// leaving, as the analysis reads it: a night 23:00-07:00 left unworked, then work from 08:20 to
// 16:04 on a day without a shift, counts nothing for the night and 464 minutes for the day. A
// leaving after the night's end followed by passes in and out that pair up is still the night's.
TEST_F(ShiftDays, AnUnworkedNightLeavesTheNextMorningsWorkToADayWithoutAShift)
{
    addPresetShift("N7", sectionsOf({{"23:00", "07:00"}}));
    const struct {
        const char* holder;
        std::vector<int> punches; // of day 2, minutes from its midnight
        int night, day;
    } cases[] = {
        {"UN", {500, 964}, 0, 464},
        {"UD", {500, 501, 964}, 0, 464},
        {"UL", {430, 500, 964}, 0, 464},
    };
    for (const auto& c : cases) {
        const QString holder = QString::fromLatin1(c.holder);
        addHolder(holder, "N7", 1);
        for (int minute : c.punches)
            punch(holder, 2, minute);
    }
    const QDate night(kYear, kMonth, 1), day = night.addDays(1);
    const struct {
        const char* name;
        QDate from, to;
    } periods[] = {{"both days", night, day}, {"the night alone", night, night}, {"the day alone", day, day}};
    for (const auto& period : periods) {
        SCOPED_TRACE(period.name);
        exec("DELETE FROM WorkTimeData");
        const qz::worktime::WorkTimeOutcome outcome = qz::worktime::WorkTimeComputation(db).run({period.from, period.to}, {});
        ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.holder);
            const int expected = (period.from <= night ? c.night : 0) + (day <= period.to ? c.day : 0);
            EXPECT_EQ(rows("SELECT ActualTime3 FROM WorkTimeData WHERE HolderNo = ? AND YearNo = ?",
                           {QString::fromLatin1(c.holder), kYear})
                          .join(", ")
                          .toStdString(),
                      std::to_string(expected));
        }
    }
}

namespace {

// Shifts that start soon after midnight, as the shift window takes them: one, two and three
// sections, with breaks of an hour down to sections that meet. The presets open a section's
// arrival window 70 minutes before its start, so for a start up to 01:09 it opens on the evening
// before.
const struct EarlyShift {
    const char* shiftNo;
    std::vector<std::pair<const char*, const char*>> sections;
} kEarlyShifts[] = {
    {"E0000", {{"00:00", "08:00"}}},
    {"E0005", {{"00:05", "06:00"}}},
    {"E0030", {{"00:30", "04:00"}}},
    {"E0100", {{"01:00", "05:00"}}},
    {"E0105", {{"01:05", "05:00"}}},
    {"E0109", {{"01:09", "09:09"}}},
    {"E0110", {{"01:10", "05:00"}}},
    {"E0159", {{"01:59", "10:00"}}},
    {"E2A", {{"00:00", "04:00"}, {"04:30", "08:00"}}},
    {"E2B", {{"00:30", "04:00"}, {"05:00", "08:00"}}},
    {"E2C", {{"01:00", "04:00"}, {"05:00", "08:00"}}},
    {"E2D", {{"01:05", "03:00"}, {"03:10", "06:00"}}},
    {"E2E", {{"01:30", "05:30"}, {"05:30", "09:30"}}},
    {"E2F", {{"00:45", "01:30"}, {"02:00", "09:00"}}},
    {"E3A", {{"00:00", "02:00"}, {"02:30", "05:00"}, {"05:30", "08:00"}}},
    {"E3B", {{"00:30", "01:00"}, {"01:10", "04:00"}, {"04:30", "08:00"}}},
    {"E3C", {{"01:00", "03:00"}, {"03:15", "05:00"}, {"06:00", "09:00"}}},
    {"E3D", {{"01:50", "04:00"}, {"04:05", "06:00"}, {"07:00", "10:00"}}},
};

} // namespace

// A month of each shift that starts soon after midnight, punched a way a day: on time (the arrival
// five minutes early, on the evening before where the shift starts before 00:05, each return from
// a break a minute early and each leaving for it a minute late, or a leaving two minutes early and
// a return two minutes late where the sections meet), every arrival ten minutes late, or every
// leaving ten minutes early. The 10th has no shift and the 20th is a day off ("**"), so that the
// day after each begins on a day without a shift. A clerk reckons each day from the shift's times
// and the suite's grace and absent limits; each day analysed again alone reads the same.
TEST_F(ShiftDays, ShiftsStartingSoonAfterMidnightReadAsAClerkReckonsThem)
{
    enum Way { OnTime, Late, Early, Ways };
    const char* const wayNames[] = {"on time", "every arrival ten minutes late", "every leaving ten minutes early"};
    const int days = 31;
    const auto arranged = [](int d) { return d != 10 && d != 20; };
    std::map<std::pair<QString, int>, std::pair<QString, QStringList>> expected;
    ASSERT_TRUE(db.transaction());
    for (const EarlyShift& shift : kEarlyShifts) {
        const QString holder = QString::fromLatin1(shift.shiftNo);
        addPresetShift(holder, sectionsOf(shift.sections));
        addHolder(holder, holder, days);
        exec("UPDATE ArrangeData SET Day10 = '', Day20 = '**' WHERE HolderNo = ?", {holder});
        const std::vector<std::pair<int, int>> sections = clerkSections(shift.sections);
        const int count = int(sections.size());
        for (int d = 1; d <= days; ++d) {
            if (!arranged(d))
                continue;
            const Way way = Way((d - 1) % Ways);
            QStringList statuses, records;
            for (int k = 0; k < count; ++k) {
                const auto [start, end] = sections[size_t(k)];
                const bool breakBefore = k > 0 && start - sections[size_t(k - 1)].second > 4;
                const bool breakAfter = k + 1 < count && sections[size_t(k + 1)].first - end > 4;
                if (way == Late) {
                    punch(holder, d, start + 10);
                    statuses << "LA";
                    records << QStringLiteral("LA %1 10").arg(timeOf(start));
                } else {
                    punch(holder, d, k == 0 ? start - 5 : breakBefore ? start - 1 : start + 2);
                    statuses << "VV";
                }
                if (way == Early) {
                    punch(holder, d, end - 10);
                    statuses << "EA";
                    records << QStringLiteral("EA %1 10").arg(timeOf(end));
                } else {
                    punch(holder, d, k + 1 == count ? end + 5 : breakAfter ? end + 1 : end - 2);
                    statuses << "VV";
                }
            }
            records.sort();
            expected[{holder, d}] = {dayStringOf(statuses).trimmed(), records};
        }
    }
    ASSERT_TRUE(db.commit());
    analyse(days);

    std::map<std::pair<QString, int>, QString> strings = monthStrings(days);
    std::map<std::pair<QString, int>, QStringList> records = monthRecords();
    const auto expectAsReckoned = [&](const QString& holder, int d, const QString& got, QStringList found) {
        SCOPED_TRACE(QStringLiteral("%1, day %2, %3")
                         .arg(holder)
                         .arg(d)
                         .arg(QLatin1String(arranged(d) ? wayNames[(d - 1) % Ways] : "no shift"))
                         .toStdString());
        found.sort();
        const auto& [string, meant] = expected[{holder, d}];
        EXPECT_EQ(got.trimmed().toStdString(), string.toStdString());
        EXPECT_EQ(found.join(", ").toStdString(), meant.join(", ").toStdString());
    };
    for (const EarlyShift& shift : kEarlyShifts) {
        const QString holder = QString::fromLatin1(shift.shiftNo);
        for (int d = 1; d <= days; ++d)
            expectAsReckoned(holder, d, strings[{holder, d}], records[{holder, d}]);
    }

    // Each way of punching, the first day of the month and the days after a day without a shift,
    // analysed again alone.
    const qz::attendance::FixedClock clock(QDate(kYear, kMonth + 1, 1));
    for (const EarlyShift& shift : kEarlyShifts)
        for (int d : {1, 2, 3, 11, 21}) {
            const QString holder = QString::fromLatin1(shift.shiftNo);
            ASSERT_TRUE(qz::attendance::AttendanceAnalyzer(db, clock).reanalyseHolderDay(holder, QDate(kYear, kMonth, d)).ok);
            expectAsReckoned(holder, d, dayString(holder, d), monthRecords()[{holder, d}]);
        }
}

// The flexible twin of a shift that starts after midnight is judged by its own punches, by the
// minutes from the first to the last less its break, whichever holder is analysed before it: a
// holder whose night ends at 00:30 just before, or just after. Every day analysed again alone
// reads as in the month's run.
TEST_F(ShiftDays, AFlexibleDayAfterMidnightReadsAloneWhicheverHolderComesBeforeIt)
{
    addPresetShift("NX", sectionsOf({{"23:30", "00:30"}}));
    addPresetShift("FX", sectionsOf({{"00:30", "04:00"}, {"05:00", "08:00"}}));
    exec("UPDATE ShiftType SET FlexibleShift = 1 WHERE ShiftNo = 'FX'");
    const struct {
        const char* name;
        std::vector<int> punches; // minutes from the day's midnight, below 0 on the evening before
        const char* day;
        const char* records; // "LW required worked short" and the late and early rows
    } days[] = {
        {"on time", {30, 240, 300, 480}, "VVVVVVVVVV", ""},
        {"in five minutes early", {25, 240, 300, 480}, "VVVVVVVVVV", ""},
        {"in on the evening before", {-5, 240, 300, 480}, "VVVVVVVVVV", ""},
        {"in ten minutes late", {40, 240, 300, 480}, "LWLAVVVVVV", "LA 00:30 10, LW 390 380 10"},
        {"out ten minutes early", {30, 240, 300, 470}, "LWVVVVVVEA", "EA 08:00 10, LW 390 380 10"},
        {"out early at the break, back late", {30, 220, 320, 480}, "VVVVEALAVV", "EA 04:00 20, LA 05:00 20"},
    };
    const int count = int(std::size(days));
    // The holders are analysed in the order of their numbers: F1 first, then the night holder N1,
    // then P1.
    for (const char* holder : {"F1", "P1"})
        addHolder(holder, "FX", count);
    addHolder("N1", "NX", count + 1);
    for (int d = 1; d <= count; ++d) {
        for (const char* holder : {"F1", "P1"})
            for (int at : days[d - 1].punches)
                punch(holder, d, at);
        punch("N1", d, 23 * 60 + 25);
        punch("N1", d, 24 * 60 + 30);
    }
    analyse(count);

    const auto flexibleRecords = [this](const char* holder, int d) {
        QStringList found = rows("SELECT AttendNo, ArrangeTime, IOTime, TotalTime FROM AbsentData WHERE HolderNo = ? AND "
                                 "ArrangeDate = ? AND AttendNo <> 'VV' ORDER BY AttendNo",
                                 {QString::fromLatin1(holder), QDate(kYear, kMonth, d)});
        for (QString& row : found) {
            QStringList columns = row.split('|');
            if (columns[0] != "LW")
                columns.removeAt(2); // the punch time of a late or early row
            row = columns.join(' ');
        }
        return found.join(", ").toStdString();
    };
    const qz::attendance::FixedClock clock(QDate(kYear, kMonth + 1, 1));
    for (int d = 1; d <= count; ++d) {
        SCOPED_TRACE(days[d - 1].name);
        const std::string day = QString::fromLatin1(days[d - 1].day).leftJustified(26, ' ').toStdString();
        for (const char* holder : {"F1", "P1"}) {
            EXPECT_EQ(dayString(holder, d).toStdString(), day) << holder;
            EXPECT_EQ(flexibleRecords(holder, d), days[d - 1].records) << holder;
        }
        for (const char* holder : {"F1", "P1"}) {
            ASSERT_TRUE(qz::attendance::AttendanceAnalyzer(db, clock).reanalyseHolderDay(holder, QDate(kYear, kMonth, d)).ok);
            EXPECT_EQ(dayString(holder, d).toStdString(), day) << holder << " alone";
            EXPECT_EQ(flexibleRecords(holder, d), days[d - 1].records) << holder << " alone";
        }
        EXPECT_EQ(dayString("N1", d).toStdString(), QString("VVVVVV").leftJustified(26, ' ').toStdString());
    }
}

// A night that nobody began (no punch of its own) does not take the next morning's punches of a
// day without a shift whose work counts as overtime: the night is absent and the day's stretch of
// work its overtime. A night begun keeps its leaving the next morning, and so does a night worked
// without its arrival, whose leaving after its end leaves the day's later punches paired as
// stretches of work, or whose next day has a shift of its own. Analysing the month, the morning's
// day alone (the night before it outside the range), a day again alone, and the night again after
// its arrival is entered by hand, all end as one analysis of the month (the day's pass out then
// left alone, which writes nothing).
TEST_F(ShiftDays, AnUnworkedNightLeavesTheNextDaysWorkToThatDay)
{
    addPresetShift("N7", sectionsOf({{"23:00", "07:00"}}));
    exec("INSERT INTO AttendRule (HolderNo, OtNoArrange) VALUES ('U1', 1)");
    addHolder("U1", "", 12);
    // Nights on the 2nd, 5th, 8th and 10th; the days after the first three without a shift.
    exec("UPDATE ArrangeData SET Day2 = 'N7', Day5 = 'N7', Day8 = 'N7', Day10 = 'N7', Day11 = 'N7' "
         "WHERE HolderNo = 'U1'");
    // The night of the 2nd unworked, the 3rd worked 08:20 to 16:04.
    punch("U1", 3, 8 * 60 + 20);
    punch("U1", 3, 16 * 60 + 4);
    // The night of the 5th worked, left at 07:04; the 6th worked 10:00 to 14:00.
    punch("U1", 5, 22 * 60 + 55);
    punch("U1", 6, 7 * 60 + 4);
    punch("U1", 6, 10 * 60);
    punch("U1", 6, 14 * 60);
    // The night of the 8th worked without its arrival (a punch in it at 01:43), left at 07:40;
    // the 9th worked 10:00 to 12:51 and 13:10 to 16:15.
    for (int at : {1 * 60 + 43, 7 * 60 + 40, 10 * 60, 12 * 60 + 51, 13 * 60 + 10, 16 * 60 + 15})
        punch("U1", 9, at);
    // The night of the 10th without its arrival, left at 06:58 before the night of the 11th.
    punch("U1", 11, 6 * 60 + 58);
    punch("U1", 11, 22 * 60 + 55);
    punch("U1", 12, 7 * 60 + 2);
    analyse(12);

    // The month's day strings, absence rows and overtime rows, a line each.
    const auto tables = [this] {
        QStringList found;
        for (const auto& [key, string] : monthStrings(12))
            found << QStringLiteral("%1 %2").arg(key.second).arg(string.trimmed());
        return (found
                + rows("SELECT ArrangeDate, AttendNo, ArrangeTime, TotalTime FROM AbsentData WHERE HolderNo = 'U1' "
                       "ORDER BY ArrangeDate, AttendNo, ArrangeTime")
                + rows("SELECT OverTimeDate, AttendNo, FromTime, ToTime, TotalTime FROM OverTimeData "
                       "WHERE HolderNo = 'U1' ORDER BY OverTimeDate, FromTime"))
            .join('\n')
            .toStdString();
    };
    EXPECT_EQ(dayString("U1", 2).trimmed().toStdString(), "XX");
    EXPECT_EQ(records("U1", 2), "XX 0 480");
    EXPECT_EQ(dayString("U1", 3).trimmed().toStdString(), "RM");
    EXPECT_EQ(records("U1", 3), "JJ 08:20 16:04 464");
    EXPECT_EQ(dayString("U1", 5).trimmed().toStdString(), "VVVVVV");
    EXPECT_EQ(records("U1", 6), "JJ 10:00 14:00 240");
    EXPECT_EQ(dayString("U1", 8).trimmed().toStdString(), "NCNCVV");
    EXPECT_EQ(records("U1", 8), "NC 23:00 0");
    EXPECT_EQ(records("U1", 9), "JJ 10:00 12:51 171, JJ 13:10 16:15 185");
    EXPECT_EQ(dayString("U1", 10).trimmed().toStdString(), "NCNCVV");
    EXPECT_EQ(records("U1", 10), "NC 23:00 0");
    const std::string once = tables();

    const qz::attendance::FixedClock clock(QDate(kYear, kMonth + 1, 1));
    for (int d : {3, 6, 9}) {
        SCOPED_TRACE(QStringLiteral("the %1th alone").arg(d).toStdString());
        qz::attendance::AttendanceAnalyzer analyzer(db, clock);
        qz::attendance::AnalysisRequest request;
        request.from = request.to = QDate(kYear, kMonth, d);
        ASSERT_TRUE(analyzer.analyse(request).ok);
        EXPECT_EQ(tables(), once);
        ASSERT_TRUE(analyzer.reanalyseHolderDay("U1", QDate(kYear, kMonth, d)).ok);
        EXPECT_EQ(tables(), once);
    }

    // The arrival of the night of the 2nd entered by hand and that night analysed again: the
    // 08:20 of the 3rd now ends the night, as one analysis of the month reads it.
    punch("U1", 2, 22 * 60 + 55);
    ASSERT_TRUE(qz::attendance::AttendanceAnalyzer(db, clock).reanalyseHolderDay("U1", QDate(kYear, kMonth, 2)).ok);
    const std::string reanalysed = tables();
    analyse(12);
    EXPECT_EQ(reanalysed, tables());
    EXPECT_EQ(records("U1", 3), "");
}

// Flexible shifts whose later section runs past midnight, as the shift window takes them (the
// last two 24 hours less a break of five minutes, and exactly 24 hours), each needing its
// sections' minutes, beside a night, a shift after midnight and a day shift: a day worked on time
// is not short, and a day begun ten minutes late or left ten minutes early is short by those ten,
// its worked minutes those from its first punch to its last less the breaks between its sections,
// as a clerk counts them on the shift's own time line. The day after each has no shift, so that
// the next morning's punch ends the shift.
TEST_F(ShiftDays, FlexibleWorkedMinutesPastMidnightAreTheMinutesWorked)
{
    const struct {
        const char* shiftNo;
        std::vector<std::pair<const char*, const char*>> sections;
    } shifts[] = {
        {"F3", {{"16:00", "20:00"}, {"20:30", "23:30"}, {"23:45", "02:00"}}},
        {"F1430", {{"08:00", "20:00"}, {"20:05", "07:55"}}},
        {"F1440", {{"08:00", "20:00"}, {"20:00", "08:00"}}},
        {"FN", {{"22:00", "06:00"}}},
        {"FE", {{"00:30", "04:00"}, {"05:00", "08:00"}}},
        {"FD", {{"08:00", "12:00"}, {"13:00", "17:30"}}},
    };
    const char* const ways[] = {"on time", "in ten minutes late", "out ten minutes early"};
    const int days = 2 * int(std::size(ways));
    std::map<QString, int> required;
    for (const auto& shift : shifts) {
        const QString holder = QString::fromLatin1(shift.shiftNo);
        addPresetShift(holder, sectionsOf(shift.sections));
        exec("UPDATE ShiftType SET FlexibleShift = 1 WHERE ShiftNo = ?", {holder});
        addHolder(holder, holder, days);
        exec("UPDATE ArrangeData SET Day2 = '', Day4 = '', Day6 = '' WHERE HolderNo = ?", {holder});
        const std::vector<std::pair<int, int>> sections = clerkSections(shift.sections);
        int& total = required[holder];
        for (const auto& [start, end] : sections)
            total += end - start;
        const int count = int(sections.size());
        for (int w = 0; w < int(std::size(ways)); ++w) {
            const int d = 2 * w + 1;
            for (int k = 0; k < count; ++k) {
                const auto [start, end] = sections[size_t(k)];
                const bool meetsBefore = k > 0 && start == sections[size_t(k - 1)].second;
                const bool meetsAfter = k + 1 < count && end == sections[size_t(k + 1)].first;
                punch(holder, d, k == 0 && w == 1 ? start + 10 : meetsBefore ? start + 2 : start);
                punch(holder, d, k + 1 == count && w == 2 ? end - 10 : meetsAfter ? end - 2 : end);
            }
        }
    }
    analyse(days);

    for (const auto& shift : shifts) {
        const QString holder = QString::fromLatin1(shift.shiftNo);
        const int total = required[holder];
        for (int w = 0; w < int(std::size(ways)); ++w) {
            const int d = 2 * w + 1;
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(holder, QLatin1String(ways[w])).toStdString());
            const QStringList short_ = rows("SELECT ArrangeTime, IOTime, TotalTime FROM AbsentData WHERE HolderNo = ? "
                                            "AND ArrangeDate = ? AND AttendNo = 'LW'",
                                            {holder, QDate(kYear, kMonth, d)});
            EXPECT_EQ(dayString(holder, d).left(2).toStdString(), w == 0 ? "VV" : "LW");
            EXPECT_EQ(short_.join(", ").toStdString(),
                      w == 0 ? "" : QStringLiteral("%1|%2|10").arg(total).arg(total - 10).toStdString());
        }
    }
}

namespace {

// The shifts of the days below: the General Shift the suite creates and shifts whose thresholds
// the shift window presets.
void addPassageShifts(const std::function<void(const QString&, const ShiftSections&)>& addPreset)
{
    addPreset("P30", sectionsOf({{"08:00", "12:00"}, {"12:30", "17:00"}}));
    addPreset("P45", sectionsOf({{"08:00", "12:00"}, {"12:45", "17:15"}}));
    addPreset("P60", sectionsOf({{"08:00", "12:00"}, {"13:00", "17:30"}}));
    addPreset("P90", sectionsOf({{"08:00", "12:00"}, {"13:30", "17:30"}}));
    addPreset("P120", sectionsOf({{"08:00", "12:00"}, {"14:00", "18:00"}}));
    addPreset("S3", sectionsOf({{"08:00", "11:00"}, {"11:30", "12:30"}, {"13:00", "17:00"}}));
    // Sections that meet, and breaks of a few minutes.
    addPreset("M0", sectionsOf({{"08:00", "12:00"}, {"12:00", "17:00"}}));
    addPreset("M5", sectionsOf({{"08:00", "12:00"}, {"12:05", "17:00"}}));
    addPreset("M10", sectionsOf({{"08:00", "12:00"}, {"12:10", "16:10"}}));
    addPreset("M15", sectionsOf({{"08:00", "12:00"}, {"12:15", "17:00"}}));
    addPreset("M20", sectionsOf({{"08:00", "12:00"}, {"12:20", "17:00"}}));
}

} // namespace

// People often punch twice at the door, a minute or two apart. The punches of one pass through the
// door are one passage: an arrival counts from its first punch, a leaving from its last, and of
// the passages of a break the first is the leaving and a later one the return. A single passage
// counts for the window it lies in, unless leave takes that window's status and not the other
// side's.
TEST_F(ShiftDays, EveryPassageAtTheDoorReadsAsAClerkExpects)
{
    ASSERT_TRUE(ShiftStore(db, {}).ensureDefaultShift("General Shift"));
    addPassageShifts([this](const QString& shiftNo, const ShiftSections& sections) { addPresetShift(shiftNo, sections); });
    addPresetShift("B60", sectionsOf({{"08:30", "12:30"}, {"13:30", "17:30"}}));
    addPresetShift("N30", sectionsOf({{"22:00", "02:00"}, {"02:30", "06:00"}}));
    // Breaks whose one side needs no punch.
    ShiftSections openStart = sectionsOf({{"08:00", "12:00"}, {"13:00", "17:30"}});
    openStart[1].startRequired = false;
    addPresetShift("P60S", openStart);
    ShiftSections openEnd = sectionsOf({{"08:00", "12:00"}, {"12:30", "17:00"}});
    openEnd[0].endRequired = false;
    addPresetShift("P30E", openEnd);
    // The same stored with the presets of before, which split those breaks too, and a shift stored
    // with the presets of before those, whose end window reaches into the next start's.
    addShift("P60SX", openStart,
             storedThresholds({{"06:50", "08:05", "08:55", "11:55", "11:30", "12:30"},
                              {"12:30", "13:05", "13:55", "17:25", "17:00", "19:40"}}));
    addShift("P30EX", openEnd,
             storedThresholds({{"06:50", "08:05", "08:55", "11:55", "11:30", "12:10"},
                              {"12:10", "12:35", "13:25", "16:55", "16:30", "19:10"}}));
    addShift("E60", sectionsOf({{"08:00", "12:00"}, {"13:00", "17:30"}}),
             storedThresholds({{"06:50", "08:05", "08:55", "11:55", "11:30", "14:10"},
                              {"12:50", "13:05", "13:55", "17:25", "17:00", "19:40"}}));
    addPresetShift("M12", sectionsOf({{"08:00", "12:00"}, {"12:12", "17:00"}}));
    addPresetShift("T0", sectionsOf({{"08:00", "10:00"}, {"10:00", "12:00"}, {"13:00", "17:00"}}));
    addPresetShift("H60", sectionsOf({{"08:00", "12:00"}, {"13:00", "17:00"}}));
    addPresetShift("ND", sectionsOf(kMidnightBreakNights[3].sections));

    struct Leave {
        const char* from;
        const char* to;
        int minutes;
    };
    const struct {
        const char* name;
        const char* shift;
        std::vector<const char*> punches; // hours past 23 are the next morning's
        std::optional<Leave> sickLeave;
        const char* day;
        const char* records;
    } cases[] = {
        // A double tap on the return.
        {"out early, back twice", "01", {"07:55", "11:25", "12:55", "12:57", "17:35"}, {}, "EAVVEAVVVV", "EA 12:00 35"},
        {"out early, back twice", "P60", {"07:55", "11:50", "12:55", "12:57", "17:35"}, {}, "EAVVEAVVVV", "EA 12:00 10"},
        {"out early, back twice within the grace", "P60", {"07:55", "11:50", "13:04", "13:06", "17:35"}, {},
         "EAVVEAVVVV", "EA 12:00 10"},
        {"no leaving, back twice", "B60", {"08:28", "13:06", "13:07", "17:35"}, {}, "NCVVNCVVVV", "NC 12:30 0"},
        // A double tap on a late leaving.
        {"out late twice, back late", "P60", {"07:55", "12:31", "12:33", "13:20", "17:35"}, {}, "LAVVVVLAVV",
         "LA 13:00 20"},
        {"out late twice, back late", "01", {"07:55", "12:29", "12:31", "13:20", "17:35"}, {}, "LAVVVVLAVV",
         "LA 13:00 20"},
        {"out late twice, back late", "P120", {"07:55", "13:02", "13:04", "14:30", "18:05"}, {}, "LAVVVVLAVV",
         "LA 14:00 30"},
        {"out twice across the middle, back twice late", "P45",
         {"07:58", "08:00", "12:22", "12:24", "12:55", "12:57", "17:16", "17:18"}, {}, "LAVVVVLAVV", "LA 12:45 10"},
        {"out late twice, back twice late", "P90", {"07:52", "07:54", "12:50", "12:52", "13:45", "13:47", "17:40", "17:43"},
         {}, "LAVVVVLAVV", "LA 13:30 15"},
        // Back from an errand in the early leaving window, then out late and back.
        {"back from an errand, out late, back", "P60", {"07:55", "11:40", "12:40", "13:05", "17:35"}, {}, "VVVVVVVVVV",
         ""},
        {"back from an errand, out late, back late", "P60", {"07:55", "11:40", "12:40", "13:25", "17:35"}, {},
         "LAVVVVLAVV", "LA 13:00 25"},
        {"back from an errand, out late twice, back late", "01", {"07:55", "11:20", "12:35", "12:37", "13:25", "17:35"},
         {}, "LAVVVVLAVV", "LA 13:00 25"},
        // Out early and back early.
        {"out early, back early", "P45", {"07:55", "11:50", "12:20", "17:20"}, {}, "EAVVEAVVVV", "EA 12:00 10"},
        {"out early, back early", "P60", {"07:55", "11:31", "12:25", "17:35"}, {}, "EAVVEAVVVV", "EA 12:00 29"},
        {"out early from the short section, back early", "S3", {"07:55", "11:02", "11:28", "12:20", "12:58", "17:05"}, {},
         "EAVVVVVVEAVVVV", "EA 12:30 10"},
        {"back late, out early twice from the short section", "S3",
         {"07:55", "11:00", "11:45", "11:47", "12:21", "12:23", "12:58", "17:05"}, {}, "LAVVVVLAEAVVVV",
         "LA 11:30 15, EA 12:30 7"},
        // Double taps at the morning arrival and the evening leaving.
        {"late twice in, early twice out", "P60", {"08:10", "08:12", "12:02", "12:58", "17:20", "17:23"}, {},
         "LALAVVVVEA", "LA 08:00 10, EA 17:30 7"},
        {"late twice in, early twice out", "01", {"08:20", "08:22", "12:02", "12:58", "17:05", "17:08"}, {},
         "LALAVVVVEA", "LA 08:00 20, EA 17:30 22"},
        {"every passage twice", "P30", {"07:55", "07:57", "12:10", "12:12", "12:26", "12:28", "17:05", "17:07"}, {},
         "VVVVVVVVVV", ""},
        {"every passage twice, out early twice", "P120",
         {"07:50", "07:53", "11:40", "11:43", "13:40", "13:42", "17:50", "17:52"}, {}, "EAVVEAVVEA",
         "EA 12:00 17, EA 18:00 8"},
        {"every passage twice", "S3",
         {"07:58", "08:00", "10:58", "11:01", "11:33", "11:35", "12:28", "12:31", "13:02", "13:04", "17:01", "17:03"}, {},
         "VVVVVVVVVVVVVV", ""},
        // A single punch at a break whose other side is on leave.
        {"out late, sick in the afternoon", "P60", {"07:55", "12:35"}, Leave{"13:00", "17:30", 270}, "SLVVVVSLSL",
         "SL 13:00 270"},
        {"out late, sick in the afternoon", "P30", {"07:55", "12:20"}, Leave{"12:30", "17:00", 270}, "SLVVVVSLSL",
         "SL 12:30 270"},
        {"out late, sick in the afternoon", "P45", {"07:55", "12:30"}, Leave{"12:45", "17:15", 270}, "SLVVVVSLSL",
         "SL 12:45 270"},
        {"out late, sick in the afternoon", "P90", {"07:55", "12:50"}, Leave{"13:30", "17:30", 240}, "SLVVVVSLSL",
         "SL 13:30 240"},
        {"out late, sick in the afternoon", "P120", {"07:55", "13:10"}, Leave{"14:00", "18:00", 240}, "SLVVVVSLSL",
         "SL 14:00 240"},
        {"out late, sick in the afternoon", "01", {"07:55", "12:35"}, Leave{"13:00", "17:30", 270}, "SLVVVVSLSL",
         "SL 13:00 270"},
        {"out late, sick until three", "P60", {"07:55", "12:35", "15:00", "17:35"}, Leave{"13:00", "15:00", 120},
         "SLVVVVSLVV", "SL 13:00 120"},
        {"out late, sick after midnight", "N30", {"21:55", "26:20"}, Leave{"02:30", "06:00", 210}, "SLVVVVSLSL",
         "SL 02:30 210"},
        {"sick in the morning, back early", "P60", {"12:25", "17:35"}, Leave{"08:00", "12:00", 240}, "SLSLSLVVVV",
         "SL 08:00 240"},
        {"out late, sick in the afternoon", "E60", {"07:55", "12:55"}, Leave{"13:00", "17:30", 270}, "SLVVVVSLSL",
         "SL 13:00 270"},
        // A break whose one side needs no punch.
        {"out late, the return needs no punch", "P60S", {"07:55", "12:40", "17:35"}, {}, "VVVVVV  VV", ""},
        {"out late, the return needs no punch", "P60SX", {"07:55", "12:40", "17:35"}, {}, "VVVVVV  VV", ""},
        {"out twice, back late, the return needs no punch", "P60S", {"07:55", "12:02", "12:04", "13:20", "17:35"}, {},
         "VVVVVV  VV", ""},
        {"out twice, back late, the return needs no punch", "P60SX", {"07:55", "12:02", "12:04", "13:20", "17:35"}, {},
         "VVVVVV  VV", ""},
        {"back early, the leaving needs no punch", "P30E", {"07:55", "12:05", "17:05"}, {}, "VVVV  VVVV", ""},
        {"back early, the leaving needs no punch", "P30EX", {"07:55", "12:05", "17:05"}, {}, "VVVV  VVVV", ""},
        {"out twice, back late, the leaving needs no punch", "P30E", {"07:55", "12:02", "12:04", "12:40", "17:05"}, {},
         "LAVV  LAVV", "LA 12:30 10"},
        {"out twice, back late, the leaving needs no punch", "P30EX", {"07:55", "12:02", "12:04", "12:40", "17:05"}, {},
         "LAVV  LAVV", "LA 12:30 10"},
        {"out early, back late, the leaving needs no punch", "P30E", {"07:55", "11:50", "12:40", "17:05"}, {},
         "LAVV  LAVV", "LA 12:30 10"},
        // No leaving, a return and a door pass after the break's windows: the windows' reading.
        {"no leaving, back, a pass in the afternoon", "P60", {"07:55", "12:55", "14:30", "17:35"}, {}, "NCVVNCVVVV",
         "NC 12:00 0"},
        // Sections that meet and breaks of a few minutes: a leaving and a return a minute or three
        // apart are two passages.
        {"out and back a minute later", "M0", {"07:55", "12:00", "12:01", "17:05"}, {}, "VVVVVVVVVV", ""},
        {"out a minute early, back two late", "M0", {"07:55", "11:59", "12:02", "17:05"}, {}, "VVVVVVVVVV", ""},
        {"out, back, a pass", "M0", {"07:55", "11:59", "12:01", "12:03", "17:05"}, {}, "VVVVVVVVVV", ""},
        {"out and back within the break", "M5", {"07:55", "12:01", "12:04", "17:05"}, {}, "VVVVVVVVVV", ""},
        {"out late, back early", "M10", {"07:55", "12:03", "12:06", "16:15"}, {}, "VVVVVVVVVV", ""},
        {"out twice, back twice", "M10", {"07:55", "12:02", "12:04", "12:07", "12:09", "16:15"}, {}, "VVVVVVVVVV", ""},
        {"out early twice, back late twice", "M10", {"07:55", "11:48", "11:49", "12:22", "12:23", "16:15"}, {},
         "EAVVEALAVV", "EA 12:00 11, LA 12:10 12"},
        {"out early twice, back late twice", "M5", {"07:55", "11:31", "11:33", "12:21", "12:24", "17:05"}, {},
         "EAVVEALAVV", "EA 12:00 27, LA 12:05 16"},
        // One punch where the sections meet: the windows give it to the return.
        {"one punch where the sections meet", "M0", {"07:55", "12:00", "17:05"}, {}, "NCVVNCVVVV", "NC 12:00 0"},
        // Double taps at a break of a few minutes stay one passage.
        {"out twice, back twice", "M5", {"07:55", "12:00", "12:01", "12:05", "12:06", "17:05"}, {}, "VVVVVVVVVV", ""},
        {"out twice, back twice", "M10", {"07:55", "12:00", "12:02", "12:10", "12:12", "16:15"}, {}, "VVVVVVVVVV", ""},
        {"out twice, back twice", "M15", {"07:55", "11:59", "12:02", "12:14", "12:17", "17:05"}, {}, "VVVVVVVVVV", ""},
        {"out twice, back twice late", "M15", {"07:55", "12:00", "12:03", "12:25", "12:28", "17:05"}, {}, "LAVVVVLAVV",
         "LA 12:15 10"},
        {"out twice, back twice", "M20", {"07:55", "12:01", "12:04", "12:17", "12:20", "17:05"}, {}, "VVVVVVVVVV", ""},
        // Out early and back twice where the sections meet and at breaks of a few minutes: the
        // return's taps are one passage, and the early leaving stays.
        {"out early, back twice", "M0", {"07:55", "11:50", "12:05", "12:06", "17:05"}, {}, "EAVVEAVVVV", "EA 12:00 10"},
        {"out early, back twice", "M0", {"07:55", "11:50", "12:03", "12:04", "17:05"}, {}, "EAVVEAVVVV", "EA 12:00 10"},
        {"out early, back twice", "M10", {"07:55", "11:50", "12:12", "12:15", "16:15"}, {}, "EAVVEAVVVV", "EA 12:00 10"},
        {"out early, back twice", "M12", {"07:55", "11:45", "12:14", "12:17", "17:05"}, {}, "EAVVEAVVVV", "EA 12:00 15"},
        {"out early, back twice", "T0", {"07:55", "09:40", "10:02", "10:03", "12:01", "12:58", "17:05"}, {},
         "EAVVEAVVVVVVVV", "EA 10:00 20"},
        // Out on time twice, the second tap at or after the next start, and back late.
        {"out twice, back late", "M0", {"07:55", "12:00", "12:01", "12:20", "17:05"}, {}, "LAVVVVLAVV", "LA 12:00 20"},
        {"out twice, back late", "M5", {"07:55", "12:01", "12:03", "12:20", "17:05"}, {}, "LAVVVVLAVV", "LA 12:05 15"},
        {"out twice, back late", "M10", {"07:55", "12:04", "12:07", "12:25", "16:15"}, {}, "LAVVVVLAVV", "LA 12:10 15"},
        // After a morning leave, an arrival so late that it falls in the end's windows, with the
        // leaving after it there: late from the leave's end.
        {"sick in the morning, in shortly before the break", "H60", {"11:40", "12:01", "12:58", "17:05"},
         Leave{"08:00", "09:00", 60}, "LALAVVVVVV", "SL 08:00 60, LA 09:00 160"},
        {"sick in the morning, in before the end's windows", "H60", {"11:29", "12:01", "12:58", "17:05"},
         Leave{"08:00", "09:00", 60}, "LALAVVVVVV", "SL 08:00 60, LA 09:00 149"},
        // Back from a break at the absent limit of a short section, whose late window reaches into
        // its early-leaving windows.
        {"back at the absent limit of a short section", "ND", {"19:55", "22:01", "23:25", "23:51", "24:19", "28:05"}, {},
         "LAVVVVLAVVVVVV", "LA 22:30 55"},
        {"no leaving, back at the absent limit of a short section", "ND", {"19:55", "23:25", "23:51", "24:19", "28:05"},
         {}, "NCVVNCLAVVVVVV", "NC 22:00 0, LA 22:30 55"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const QString holder = QStringLiteral("C%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        addHolder(holder, QString::fromLatin1(cases[i].shift), 2);
        for (const char* time : cases[i].punches)
            punch(holder, 1, minutesOf(QString::fromLatin1(time)));
        if (const auto& l = cases[i].sickLeave)
            leave(holder, 1, "SL", l->from, l->to, l->minutes);
    }
    analyse(1);

    const qz::attendance::FixedClock clock(QDate(kYear, kMonth + 1, 1));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(QStringLiteral("%1: %2").arg(QString::fromLatin1(cases[i].shift), QString::fromLatin1(cases[i].name))
                         .toStdString());
        const QString holder = QStringLiteral("C%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        const std::string day = QString::fromLatin1(cases[i].day).leftJustified(26, ' ').toStdString();
        EXPECT_EQ(dayString(holder, 1).toStdString(), day);
        EXPECT_EQ(records(holder, 1), cases[i].records);
        // Analysing the day again gives what the month's run gave.
        ASSERT_TRUE(qz::attendance::AttendanceAnalyzer(db, clock).reanalyseHolderDay(holder, QDate(kYear, kMonth, 1)).ok);
        EXPECT_EQ(dayString(holder, 1).toStdString(), day);
        EXPECT_EQ(records(holder, 1), cases[i].records);
    }
}

// Weeks of punches as people punch: each time off by up to ten minutes, each punch doubled one to
// three minutes later now and then, and in half the weeks every break taken late (left up to three
// quarters of the break late, back as late, at most a little within the absent limit). At a break
// of less than half an hour, and where the sections meet, people leave up to six minutes early
// and come back up to six minutes late, or, at every other break, step out and back in a minute or
// a few later; they stay out a little longer than a double tap takes, whose taps there lie at
// most a fifth of the break apart (in the same minute where the sections meet). The nights whose
// break lies at midnight are punched so, four weeks running. A clerk reads each day from what
// happened: each arrival by its first punch and each leaving by its last, against the shift's
// grace and absent limits.
TEST_F(ShiftDays, JitteredWeeksWithDoubleTapsAndLateBreaksReadAsAClerkReckonsThem)
{
    ASSERT_TRUE(ShiftStore(db, {}).ensureDefaultShift("General Shift"));
    addPassageShifts([this](const QString& shiftNo, const ShiftSections& sections) { addPresetShift(shiftNo, sections); });
    for (const MidnightBreakNight& night : kMidnightBreakNights)
        addPresetShift(QString::fromLatin1(night.shiftNo), sectionsOf(night.sections));
    // The clerk's rules of each shift, in minutes: late after the grace, absent after the limit;
    // early before the grace, absent before the limit.
    struct ClerkShift {
        const char* shiftNo;
        std::vector<std::pair<const char*, const char*>> sections;
        int lateGrace = 5, lateLimit = 55, earlyGrace = 5, earlyLimit = 30;
    };
    const ClerkShift shifts[] = {
        {"01", {{"08:00", "12:00"}, {"13:00", "17:30"}}, 15, 30, 30, 45},
        {"P30", {{"08:00", "12:00"}, {"12:30", "17:00"}}},
        {"P45", {{"08:00", "12:00"}, {"12:45", "17:15"}}},
        {"P60", {{"08:00", "12:00"}, {"13:00", "17:30"}}},
        {"P90", {{"08:00", "12:00"}, {"13:30", "17:30"}}},
        {"P120", {{"08:00", "12:00"}, {"14:00", "18:00"}}},
        {"S3", {{"08:00", "11:00"}, {"11:30", "12:30"}, {"13:00", "17:00"}}},
        {"M0", {{"08:00", "12:00"}, {"12:00", "17:00"}}},
        {"M5", {{"08:00", "12:00"}, {"12:05", "17:00"}}},
        {"M10", {{"08:00", "12:00"}, {"12:10", "16:10"}}},
        {"M15", {{"08:00", "12:00"}, {"12:15", "17:00"}}},
        {"M20", {{"08:00", "12:00"}, {"12:20", "17:00"}}},
        // Nights whose break lies at midnight.
        {"NA", kMidnightBreakNights[0].sections},
        {"NB", kMidnightBreakNights[1].sections},
        {"NC", kMidnightBreakNights[2].sections},
        {"ND", kMidnightBreakNights[3].sections},
    };
    const int holdersPerWeekKind = 4;
    const int days = 28;
    std::mt19937 random(20270301);
    const auto between = [&random](int low, int high) { return low + int(random() % unsigned(high - low + 1)); };

    struct Day {
        QString holder;
        int day = 0;
        std::vector<int> punches;
        QString string;
        QStringList records;
    };
    std::vector<Day> expected;
    ASSERT_TRUE(db.transaction());
    QSqlQuery insert(db);
    insert.prepare("INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES (?, ?, ?, 1, 1, 11)");
    for (const ClerkShift& shift : shifts) {
        const std::vector<std::pair<int, int>> placed = clerkSections(shift.sections);
        for (int h = 0; h < 2 * holdersPerWeekKind; ++h) {
            const bool lateBreaks = h >= holdersPerWeekKind;
            const QString holder = QStringLiteral("%1-%2").arg(QString::fromLatin1(shift.shiftNo)).arg(h);
            addHolder(holder, QString::fromLatin1(shift.shiftNo), days);
            for (int d = 1; d <= days; ++d) {
                Day day{holder, d, {}, {}, {}};
                QStringList statuses;
                const int count = int(shift.sections.size());
                // Each pass through the door, punched once or twice: the first punch is the arrival,
                // the last the leaving.
                const auto pass = [&](int at) {
                    day.punches.push_back(at);
                    if (between(1, 10) <= 3)
                        day.punches.push_back(at + between(1, 3));
                    return day.punches.back();
                };
                // At a short break, a passage punched twice: its taps at most a fifth of the break
                // apart; the leaving (the last tap) and the return (the first) keep further apart.
                const auto shortBreak = [&](int k) {
                    if (k < 0 || k + 1 >= count)
                        return -1;
                    const int length = placed[size_t(k + 1)].first - placed[size_t(k)].second;
                    return length < 30 ? length : -1;
                };
                const auto tapSpread = [](int breakLength) { return std::min(3, breakLength / 5); };
                // How far into a short break the leaving reaches after its end and the return before
                // its start: together one minute less than the break beyond a double tap.
                const auto leavingReach = [&](int breakLength) {
                    const int inward = breakLength - tapSpread(breakLength) - 1;
                    return inward >= 0 ? inward / 2 : -1;
                };
                const auto returnReach = [&](int breakLength) {
                    return breakLength - tapSpread(breakLength) - 1 - leavingReach(breakLength);
                };
                const auto passAtShortBreak = [&](int at, int spread, bool leaving) {
                    const bool twice = between(1, 10) <= 3;
                    const int tap = twice && spread > 0 ? between(1, spread) : 0;
                    if (twice && leaving)
                        day.punches.push_back(at - tap);
                    day.punches.push_back(at);
                    if (twice && !leaving)
                        day.punches.push_back(at + tap);
                    return at;
                };
                int lateness = 0; // of the break before the section
                bool quickBreak = false; // the short break before the section: out and straight back
                for (int k = 0; k < count; ++k) {
                    const auto [start, end] = placed[size_t(k)];
                    int arrival = 0;
                    if (const int before = shortBreak(k - 1); before >= 0) {
                        const int back = quickBreak ? between(0, 2) - returnReach(before) : between(-returnReach(before), 6);
                        arrival = passAtShortBreak(start + back, tapSpread(before), false);
                    } else {
                        arrival = start + std::min(lateness, shift.lateLimit - 11) + between(-10, 10);
                        pass(arrival);
                    }
                    if (arrival <= start + shift.lateGrace) {
                        statuses << "VV";
                    } else {
                        statuses << "LA";
                        day.records << QStringLiteral("LA %1 %2").arg(timeOf(start)).arg(arrival - start);
                    }
                    lateness = 0;
                    int leaving = 0;
                    if (const int after = shortBreak(k); after >= 0) {
                        quickBreak = between(1, 2) == 1;
                        const int out = quickBreak ? leavingReach(after) - between(0, 2) : between(-6, leavingReach(after));
                        leaving = passAtShortBreak(end + out, tapSpread(after), true);
                    } else {
                        if (lateBreaks && k + 1 < count) {
                            const int nextStart = placed[size_t(k + 1)].first;
                            lateness = between(0, (nextStart - end) * 3 / 4);
                        }
                        leaving = pass(lateBreaks && k + 1 < count ? end + lateness : end + between(-10, 10));
                    }
                    if (leaving >= end - shift.earlyGrace) {
                        statuses << "VV";
                    } else {
                        statuses << "EA";
                        day.records << QStringLiteral("EA %1 %2").arg(timeOf(end)).arg(end - leaving);
                    }
                }
                day.string = dayStringOf(statuses);
                day.records.sort();
                for (int at : day.punches) {
                    insert.addBindValue(holder);
                    insert.addBindValue(dayAt(d, at));
                    insert.addBindValue(timeOf(at) + ":00");
                    ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
                }
                expected.push_back(std::move(day));
            }
        }
    }
    ASSERT_TRUE(db.commit());
    analyse(days);

    std::map<std::pair<QString, int>, QString> strings = monthStrings(days);
    std::map<std::pair<QString, int>, QStringList> records = monthRecords();
    QStringList wrong;
    for (const Day& day : expected) {
        QStringList found = records[{day.holder, day.day}];
        found.sort();
        const QString got = strings[{day.holder, day.day}];
        if (got != day.string || found != day.records) {
            QStringList punches;
            for (int at : day.punches)
                punches << timeOf(at);
            wrong << QStringLiteral("%1 day %2, punches %3: %4 [%5], a clerk reads %6 [%7]")
                         .arg(day.holder)
                         .arg(day.day)
                         .arg(punches.join(' '), got.trimmed(), found.join(", "), day.string.trimmed(),
                              day.records.join(", "));
        }
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " of " << expected.size() << " days read otherwise:\n"
                                 << wrong.mid(0, 20).join('\n').toStdString();
}

namespace {

// One way of passing the door at a break, as the holder meant it: minutes from the midnight of
// the day, or nullopt where the way does not fit the break.
struct GridWay {
    const char* name;
    std::function<std::optional<int>(int end, int start)> at;
};

// Where a pass through the door lies beside the break: its punches, given the leaving's taps and
// the return's, or none where it does not fit.
struct GridPass {
    const char* name;
    std::function<std::vector<int>(const std::vector<int>& leaving, const std::vector<int>& back, int end, int start)> at;
};

// A section's limits in minutes: its start and end, late and absent after the start, early and
// absent before the end.
struct GridLimits {
    int start, end, late, lateAbsent, early, earlyAbsent;
};

// A day of the grid: its punches, and the day string and absence rows a clerk reckons.
struct GridDay {
    QString holder;
    int day = 0;
    QString kind;
    std::vector<int> punches;
    QString string;
    QStringList records;
    // Why the day's punches read two ways: what the holder meant is not the only reading.
    const char* twoWays = nullptr;
};

// The day of a shift whose break after section tried (1-based) is taken with the leaving's taps
// out, the return's taps in and the pass's taps; every other section is punched on time.
GridDay gridDay(const std::vector<GridLimits>& limits, int tried, const std::vector<int>& out,
                const std::vector<int>& in, const std::vector<int>& pass)
{
    GridDay day;
    QStringList statuses;
    const int count = int(limits.size());
    for (int k = 0; k < count; ++k) {
        const GridLimits& s = limits[size_t(k)];
        if (k == tried) {
            day.punches.insert(day.punches.end(), in.begin(), in.end());
            if (in.front() <= s.late) {
                statuses << "VV";
            } else if (in.front() <= s.lateAbsent) {
                statuses << "LA";
                day.records << QStringLiteral("LA %1 %2").arg(timeOf(s.start)).arg(in.front() - s.start);
            } else {
                statuses << "NC";
                day.records << QStringLiteral("NC %1 0").arg(timeOf(s.start));
            }
        } else {
            const int gap = k > 0 ? s.start - limits[size_t(k - 1)].end : 60;
            day.punches.push_back(k == 0 ? s.start - 5 : gap > 4 ? s.start - 1 : s.start + 2);
            statuses << "VV";
        }
        if (k + 1 == tried) {
            day.punches.insert(day.punches.end(), out.begin(), out.end());
            if (out.back() >= s.early) {
                statuses << "VV";
            } else if (out.back() >= s.earlyAbsent) {
                statuses << "EA";
                day.records << QStringLiteral("EA %1 %2").arg(timeOf(s.end)).arg(s.end - out.back());
            } else {
                statuses << "NC";
                day.records << QStringLiteral("NC %1 0").arg(timeOf(s.end));
            }
        } else {
            const int gap = k + 1 < count ? limits[size_t(k + 1)].start - s.end : 60;
            day.punches.push_back(k + 1 == count ? s.end + 5 : gap > 4 ? s.end + 1 : s.end - 2);
            statuses << "VV";
        }
    }
    day.punches.insert(day.punches.end(), pass.begin(), pass.end());
    std::sort(day.punches.begin(), day.punches.end());
    day.string = dayStringOf(statuses);
    day.records.sort();
    return day;
}

// Why a day of the grid reads two ways, or nullptr. A punch of the break outside its windows (a
// leaving before the end's absent limit, a return past the next start's, a pass whose way out and
// back lie on either side of one) counts for nothing, so the break's other passages no longer pair
// up as passes out and back in; the windows place them, as they place a return and a pass through
// the door later in the afternoon. A leaving and a return as close as the taps of one passage at
// this break (three minutes at a break of a quarter hour or more, a fifth of a shorter break), or
// no further apart than the taps of the leaving's or the return's double tap, read as a double
// tap, or split elsewhere. A pass through the door inside the break beside an early leaving or a
// late return is, by the windows, the leaving (a valid end punch replaces an early one) or the
// return (the first punch in the start's valid window), as where the passages before or after
// are a punch alone.
const char* twoWaysOf(const GridLimits& before, const GridLimits& after, const std::vector<int>& out,
                      const std::vector<int>& in, const std::vector<int>& pass, bool passInside)
{
    const auto outside = [&](int at) { return at < before.earlyAbsent || at > after.lateAbsent; };
    if (outside(out.back()) || outside(in.front()) || (!pass.empty() && outside(pass.front()) != outside(pass.back())))
        return "a punch of the break outside its windows";
    const int breakLength = after.start - before.end;
    const int apart = in.front() - out.back();
    const int tapGap = std::max(out.back() - out.front(), in.back() - in.front());
    if (apart <= 3 && (apart <= (breakLength >= 15 ? 3 : breakLength / 5) || apart <= tapGap))
        return "a leaving and a return as close as a double tap";
    if (passInside && (out.back() < before.early || in.front() > after.late))
        return "a pass inside the break beside an early leaving or a late return";
    return nullptr;
}

} // namespace

// Every way of taking a break, at every break length the shift window accepts (sections that
// meet, 5 to 20 minutes, an hour), at both breaks of three-section shifts, at the break at
// midnight of nights and in shifts that start soon after midnight, month-long runs of them: a leaving early,
// on time or late and a return early, on time or late, each at and beyond the grace and absent
// limits, each punched once or twice one to three minutes apart, with a pass through the door
// before the break, inside it or after it. What the holder meant gives the day a clerk reckons
// from the shift's limits: the leaving by its last tap, the return by its first, every other
// punch on time; the passes change nothing.
TEST_F(ShiftDays, EveryWayOfTakingABreakReadsAsItWasMeant)
{
    const struct {
        const char* shiftNo;
        std::vector<std::pair<const char*, const char*>> sections;
        std::vector<int> breaks; // the sections the tried breaks follow
    } shifts[] = {
        {"G0", {{"08:00", "12:00"}, {"12:00", "17:00"}}, {1}},
        {"G5", {{"08:00", "12:00"}, {"12:05", "17:00"}}, {1}},
        {"G7", {{"08:00", "12:00"}, {"12:07", "17:00"}}, {1}},
        {"G10", {{"08:00", "12:00"}, {"12:10", "17:00"}}, {1}},
        {"G12", {{"08:00", "12:00"}, {"12:12", "17:00"}}, {1}},
        {"G15", {{"08:00", "12:00"}, {"12:15", "17:00"}}, {1}},
        {"G20", {{"08:00", "12:00"}, {"12:20", "17:00"}}, {1}},
        {"G60", {{"08:00", "12:00"}, {"13:00", "17:00"}}, {1}},
        {"GT0", {{"08:00", "10:00"}, {"10:00", "12:00"}, {"13:00", "17:00"}}, {1, 2}},
        {"GT15", {{"08:00", "10:00"}, {"10:15", "12:00"}, {"13:00", "17:00"}}, {1}},
        // Nights whose break lies at midnight.
        {"GNA", kMidnightBreakNights[0].sections, {1}},
        {"GNB", kMidnightBreakNights[1].sections, {1}},
        {"GNC", kMidnightBreakNights[2].sections, {1}},
        {"GND", kMidnightBreakNights[3].sections, {2}},
        // Shifts that start soon after midnight, their arrival window opening on the evening
        // before.
        {"GE1", {{"01:00", "04:00"}, {"05:00", "08:00"}}, {1}},
        {"GE2", {{"00:30", "04:00"}, {"04:10", "08:00"}}, {1}},
        {"GE3", {{"00:00", "02:00"}, {"02:00", "05:00"}, {"05:15", "08:00"}}, {1, 2}},
        {"GE4", {{"01:05", "03:00"}, {"03:05", "06:00"}}, {1}},
    };
    const GridWay leavings[] = {
        {"out beyond the absent limit", [](int end, int) { return end - 31; }},
        {"out at the absent limit", [](int end, int) { return end - 30; }},
        {"out early", [](int end, int) { return end - 15; }},
        {"out a minute before the grace", [](int end, int) { return end - 6; }},
        {"out at the grace", [](int end, int) { return end - 5; }},
        {"out on time", [](int end, int) { return end; }},
        {"out late within the break",
         [](int end, int start) { return start - end >= 3 ? std::optional<int>(end + (start - end) / 3) : std::nullopt; }},
        {"out at the next start", [](int end, int start) { return start > end ? std::optional<int>(start) : std::nullopt; }},
        {"out late within the next grace", [](int, int start) { return start + 3; }},
        {"out late beyond the next grace", [](int, int start) { return start + 15; }},
    };
    const GridWay returns[] = {
        {"back early",
         [](int end, int start) {
             return start - end >= 2 ? std::optional<int>(start - std::min(10, (start - end) / 2)) : std::nullopt;
         }},
        {"back a minute early", [](int end, int start) { return start > end ? std::optional<int>(start - 1) : std::nullopt; }},
        {"back on time", [](int, int start) { return start; }},
        {"back at the grace", [](int, int start) { return start + 5; }},
        {"back a minute late", [](int, int start) { return start + 6; }},
        {"back late", [](int, int start) { return start + 20; }},
        {"back at the absent limit", [](int, int start) { return start + 55; }},
        {"back beyond the absent limit", [](int, int start) { return start + 56; }},
    };
    const GridPass passes[] = {
        {"no pass", [](const std::vector<int>&, const std::vector<int>&, int, int) { return std::vector<int>{}; }},
        {"a pass before",
         [](const std::vector<int>& leaving, const std::vector<int>&, int end, int) {
             const int out = std::min(end - 20, leaving.front() - 20);
             return std::vector<int>{out, out + 8};
         }},
        // Back in and out again during the break, a few minutes from the leaving and the return.
        {"a pass inside",
         [](const std::vector<int>& leaving, const std::vector<int>& back, int end, int start) {
             const int from = std::max(leaving.back(), end);
             const int away = std::min(back.front(), start) - from;
             const int in = from + away / 3;
             const int out = from + 2 * away / 3;
             return in - leaving.back() > 3 && out - in > 3 && back.front() - out > 3 ? std::vector<int>{in, out}
                                                                                       : std::vector<int>{};
         }},
        {"a pass after",
         [](const std::vector<int>&, const std::vector<int>& back, int, int start) {
             const int out = std::max(start + 15, back.back() + 10);
             return std::vector<int>{out, out + 8};
         }},
    };
    const int tapGaps[] = {0, 1, 2, 3}; // 0: punched once

    std::vector<GridDay> expected;
    const int days = 31;
    int holders = 0;
    for (const auto& shift : shifts) {
        const ShiftSections typed = sectionsOf(shift.sections);
        addPresetShift(shift.shiftNo, typed);
        // The limits on the time line of the shift's day: the late ones at or after the start, the
        // early ones at or before the end.
        const std::vector<std::pair<int, int>> placed = clerkSections(shift.sections);
        std::vector<GridLimits> limits;
        for (int k = 0; k < int(shift.sections.size()); ++k) {
            const SectionThresholds t = presetThresholds(typed, k);
            const auto [start, end] = placed[size_t(k)];
            const auto atOrAfter = [start](const QString& time) {
                return start + (minutesOf(time) - start % 1440 + 1440) % 1440;
            };
            const auto atOrBefore = [end](const QString& time) {
                return end - (end % 1440 - minutesOf(time) + 1440) % 1440;
            };
            limits.push_back({start, end, atOrAfter(t.laterLate), atOrAfter(t.laterAbsent), atOrBefore(t.advanceEarly),
                              atOrBefore(t.advanceAbsent)});
        }
        std::vector<GridDay> ofShift;
        for (int tried : shift.breaks) {
            const GridLimits& before = limits[size_t(tried - 1)];
            const GridLimits& after = limits[size_t(tried)];
            const QString breakName =
                QStringLiteral("%1 break %2 (%3 min)").arg(shift.shiftNo).arg(tried).arg(after.start - before.end);
            for (const GridWay& leaving : leavings)
                for (const GridWay& back : returns)
                    for (int outGap : tapGaps)
                        for (int inGap : tapGaps)
                            for (const GridPass& pass : passes) {
                                const std::optional<int> out = leaving.at(before.end, after.start);
                                const std::optional<int> in = back.at(before.end, after.start);
                                if (!out || !in || *in <= *out)
                                    continue;
                                std::vector<int> outTaps{*out}, inTaps{*in};
                                if (outGap > 0)
                                    outTaps.insert(outTaps.begin(), *out - outGap);
                                if (inGap > 0)
                                    inTaps.push_back(*in + inGap);
                                const std::vector<int> passTaps = pass.at(outTaps, inTaps, before.end, after.start);
                                const bool passInside = pass.name == std::string_view("a pass inside");
                                if (pass.name != std::string_view("no pass") && passTaps.empty())
                                    continue;
                                GridDay day = gridDay(limits, tried, outTaps, inTaps, passTaps);
                                day.kind = QStringLiteral("%1: %2 %3, %4 %5, %6")
                                               .arg(breakName, QString::fromLatin1(leaving.name),
                                                    outGap > 0 ? "twice" : "once", QString::fromLatin1(back.name),
                                                    inGap > 0 ? "twice" : "once", QString::fromLatin1(pass.name));
                                day.twoWays = twoWaysOf(before, after, outTaps, inTaps, passTaps, passInside);
                                ofShift.push_back(std::move(day));
                            }
        }
        // Each holder of the shift takes a month of the days.
        for (size_t i = 0; i < ofShift.size(); ++i) {
            if (i % days == 0) {
                ++holders;
                addHolder(QStringLiteral("G%1").arg(holders, 5, 10, QLatin1Char('0')), shift.shiftNo, days);
            }
            ofShift[i].holder = QStringLiteral("G%1").arg(holders, 5, 10, QLatin1Char('0'));
            ofShift[i].day = int(i % days) + 1;
            expected.push_back(std::move(ofShift[i]));
        }
    }
    // The punches, a hundred rows a statement.
    ASSERT_TRUE(db.transaction());
    std::vector<std::tuple<QString, QDate, QString>> punches;
    for (const GridDay& day : expected)
        for (int at : day.punches)
            punches.emplace_back(day.holder, dayAt(day.day, at), timeOf(at) + ":00");
    for (size_t from = 0; from < punches.size(); from += 100) {
        const size_t n = std::min<size_t>(100, punches.size() - from);
        QSqlQuery insert(db);
        insert.prepare("INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES "
                       + QStringList(qsizetype(n), "(?, ?, ?, 1, 1, 11)").join(", "));
        for (size_t i = from; i < from + n; ++i) {
            insert.addBindValue(std::get<0>(punches[i]));
            insert.addBindValue(std::get<1>(punches[i]));
            insert.addBindValue(std::get<2>(punches[i]));
        }
        ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
    }
    ASSERT_TRUE(db.commit());
    analyse(days);

    std::map<std::pair<QString, int>, QString> strings = monthStrings(days);
    std::map<std::pair<QString, int>, QStringList> records = monthRecords();
    // The days read otherwise, by kind: how many, and one of them; those that read two ways apart.
    std::map<QString, std::pair<int, QString>> wrong;
    std::map<std::string, std::pair<int, int>> twoWays; // days of the kind, and read otherwise
    int wrongDays = 0;
    for (const GridDay& day : expected) {
        QStringList found = records[{day.holder, day.day}];
        found.sort();
        const QString got = strings[{day.holder, day.day}];
        const bool asMeant = got == day.string && found == day.records;
        if (day.twoWays) {
            auto& [days, otherwise] = twoWays[day.twoWays];
            ++days;
            otherwise += asMeant ? 0 : 1;
            continue;
        }
        if (asMeant)
            continue;
        ++wrongDays;
        auto& [n, example] = wrong[day.kind];
        if (n++ == 0) {
            QStringList punches;
            for (int at : day.punches)
                punches << timeOf(at);
            example = QStringLiteral("punches %1: %2 [%3], meant %4 [%5]")
                          .arg(punches.join(' '), got.trimmed(), found.join(", "), day.string.trimmed(),
                               day.records.join(", "));
        }
    }
    QStringList report;
    for (const auto& [kind, found] : wrong)
        report << QStringLiteral("%1 (%2 days): %3").arg(kind).arg(found.first).arg(found.second);
    std::cout << expected.size() << " days; where the punches read two ways:";
    for (const auto& [why, n] : twoWays)
        std::cout << " " << why << ", " << n.first << " days, " << n.second << " read otherwise;";
    std::cout << std::endl;
    EXPECT_EQ(wrongDays, 0) << "of " << expected.size() << " days, in " << wrong.size() << " kinds:\n"
                            << report.join('\n').toStdString();
}

namespace {

// The shapes of two neighbouring days: shifts as the shift window presets them, a day without a
// shift (its work overtime by the holder's rule, or not) and a day off.
struct BoundaryShape {
    const char* name;
    const char* cell; // the arrangement: a shift number, "" (no shift) or "**" (a day off)
    std::vector<std::pair<const char*, const char*>> sections;
    bool overtime = false; // a day without a shift whose work the holder's rule makes overtime
};

const BoundaryShape kBoundaryShapes[] = {
    {"a night", "BN", {{"23:00", "07:00"}}},
    {"an evening shift to midnight", "BE", {{"16:00", "00:00"}}},
    {"a day without a shift whose work is overtime", "", {}, true},
    {"a day without a shift", "", {}},
    {"a day shift", "BD", {{"08:00", "16:00"}}},
    {"a day off", "**", {}},
    {"a shift from after midnight", "BM", {{"01:00", "04:00"}, {"05:00", "08:00"}}},
};

// How the earlier day is left and the later one begun, at their boundary. A day of a shift is
// punched at every section's start and end, or at its last end only; the earlier one left some
// minutes from its end, the later one arrived some minutes from its start. A day without a shift
// is worked, where it comes first, 09:00 to 17:00 or up to the boundary, 16:00 to 23:52 (or
// punched once at 23:52); where it comes second, from 10:30 or from some minutes before the
// earlier night's leaving window closes.
struct BoundaryWay {
    const char* name;
    int leaving;          // the earlier day's leaving, minutes from its shift's end
    bool leavingOnly;     // the earlier day punched at its leaving only
    int arrival;          // the later day's arrival, minutes from its shift's start
    bool eveningBefore;   // a shift from after midnight arrived at on the evening before, where nothing else is
                          // punched in the ten minutes before
    bool eveningWork;     // a day without a shift that comes first worked up to 23:52
    int beforeNightsEnd;  // a day without a shift that comes second worked from this long before the night's window
                          // closes (09:00 where none reaches into it); 0: from 10:30
};

const BoundaryWay kBoundaryWays[] = {
    {"on time", -2, false, -5, true, false, 0},
    {"a leaving inside the next window", 4, false, -5, false, true, 0},
    {"work starting inside the night's window", 4, false, -5, false, false, 10},
    {"a leaving only", 4, true, -5, false, true, 10},
    {"an early leaving, the next day on time", -20, false, -5, true, true, 10},
    {"an early leaving and a late arrival", -20, false, 20, false, true, 50},
};

// What a clerk reckons of a day of a shape from its punches: the day string, its records as
// "code time minutes" (absence) and "JJ from to minutes" (work), the minutes worked and, on the
// flexible twin, the "LW required worked short" record.
struct ClerkDay {
    QString string;
    QStringList records;
    int minutes = 0, flexibleMinutes = 0;
    QString shortRecord;
};

// The punches of a day are given in minutes from its midnight (past 1440 on the next morning,
// below 0 on the evening before); a day of a shift is punched at every section's start and end,
// or at its last end only, or at all of them but its arrival or its leaving (forgotten), each on time but for its
// arrival (late after five minutes) and its leaving (early before five minutes); a day of a shift
// without punches is absent. Taps up to three minutes apart are one passage: the first tap
// arrives, the last one leaves; the minutes counted run from the first punch to the last, so a
// lone passage tapped twice spans its minutes.
ClerkDay reckonDay(const BoundaryShape& shape, const std::vector<int>& punches, bool arrivalForgotten = false,
                   bool leavingForgotten = false)
{
    ClerkDay day;
    std::vector<std::pair<int, int>> passages;
    for (const int p : punches)
        if (!passages.empty() && p - passages.back().second <= 3)
            passages.back().second = p;
        else
            passages.emplace_back(p, p);
    const int count = int(passages.size());
    const int first = count > 0 ? passages.front().first : 0, last = count > 0 ? passages.back().second : 0;
    if (shape.sections.empty()) {
        // A day without a shift counts its stretch of work, from its pass in to its pass out; that
        // stretch is overtime, "RM", where the holder's rule makes it so. A pass in that no pass
        // out follows counts nothing and writes nothing. A day off counts nothing.
        const bool dayOff = QLatin1String(shape.cell) == QLatin1String("**");
        day.minutes = dayOff || count < 2 ? 0 : last - first;
        if (shape.overtime && count >= 2) {
            day.string = "RM";
            day.records << QStringLiteral("JJ %1 %2 %3").arg(timeOf(first), timeOf(last)).arg(last - first);
        }
        return day;
    }
    const std::vector<std::pair<int, int>> sections = clerkSections(shape.sections);
    const int required = [&] {
        int total = 0;
        for (const auto& [start, end] : sections)
            total += end - start;
        return total;
    }();
    if (count == 0) {
        day.string = "XX";
        day.records << QStringLiteral("XX 0 %1").arg(required);
        return day;
    }
    QStringList statuses;
    const bool leavingOnly = count == 1 && !leavingForgotten;
    for (size_t k = 0; k < sections.size(); ++k) {
        const bool arrived = !leavingOnly && !(arrivalForgotten && k == 0);
        const bool left = (!leavingOnly || k + 1 == sections.size()) && !(leavingForgotten && k + 1 == sections.size());
        const bool late = arrived && k == 0 && first > sections[k].first + 5;
        const bool early = left && k + 1 == sections.size() && last < sections[k].second - 5;
        statuses << (!arrived ? "NC" : late ? "LA" : "VV") << (!left ? "NC" : early ? "EA" : "VV");
        if (!arrived)
            day.records << QStringLiteral("NC %1 0").arg(timeOf(sections[k].first));
        if (late)
            day.records << QStringLiteral("LA %1 %2").arg(timeOf(sections[k].first)).arg(first - sections[k].first);
        if (!left)
            day.records << QStringLiteral("NC %1 0").arg(timeOf(sections[k].second));
        if (early)
            day.records << QStringLiteral("EA %1 %2").arg(timeOf(sections[k].second)).arg(sections[k].second - last);
    }
    day.string = dayStringOf(statuses).trimmed();
    // The sections worked count whole but for the minutes before the arrival and after the
    // leaving; a shift of one section arrived at on time counts the minutes after its end too.
    for (const auto& [start, end] : sections)
        day.minutes += std::max(0, std::min(end, last) - std::max(start, first));
    if (sections.size() == 1 && first <= sections.front().first && last > sections.front().second)
        day.minutes += last - sections.front().second;
    // A flexible day counts from its first punch to its last, but for the breaks it spans.
    day.flexibleMinutes = last - first;
    for (size_t k = 0; k + 1 < sections.size(); ++k)
        day.flexibleMinutes -= std::max(0, std::min(sections[k + 1].first, last) - std::max(sections[k].second, first));
    if (day.flexibleMinutes < required)
        day.shortRecord = QStringLiteral("%1 %2 %3").arg(required).arg(day.flexibleMinutes).arg(required - day.flexibleMinutes);
    return day;
}

// Two neighbouring days as a clerk reckons them: each alone (reckonDay()), but where the earlier
// day has no shift and its passages leave the holder at work (an odd number of them), the later
// day's first passage less than 16 hours after the earlier day's last ends that stretch, counted
// on the earlier day: where the later day has no shift either or is a day off, that passage (a
// later lone tap never takes a stretch's pass out); where the later day's shift is arrived at with
// it, tapped more than once in its arrival window (up to 55 minutes late), and worked after it,
// its taps up to where they lie furthest apart, as where two shifts meet: the pass out and the
// arrival are taps of one passage. The later day reckons the passages after them.
std::pair<ClerkDay, ClerkDay> reckonDays(const BoundaryShape& a, const std::vector<int>& pa, const BoundaryShape& b,
                                         const std::vector<int>& pb)
{
    const auto passages = [](const std::vector<int>& punches) {
        int count = 0;
        for (size_t i = 0; i < punches.size(); ++i)
            count += i == 0 || punches[i] - punches[i - 1] > 3 ? 1 : 0;
        return count;
    };
    if (!a.sections.empty() || QLatin1String(a.cell) == QLatin1String("**") || passages(pa) % 2 == 0 || pb.empty()
        || pb.front() + 1440 - pa.back() >= 16 * 60)
        return {reckonDay(a, pa), reckonDay(b, pb)};
    size_t out = 1; // the taps of the later day's first passage that end the stretch
    while (out < pb.size() && pb[out] - pb[out - 1] <= 3)
        ++out;
    if (!b.sections.empty()) {
        const int start = clerkSections(b.sections).front().first;
        if (out < 2 || out == pb.size() || pb.front() < start - 70 || pb[out - 1] > start + 55 || pb[out] <= start + 55)
            return {reckonDay(a, pa), reckonDay(b, pb)};
        size_t split = 1;
        for (size_t i = 2; i < out; ++i)
            if (pb[i] - pb[i - 1] >= pb[split] - pb[split - 1])
                split = i;
        out = split;
    }
    std::vector<int> earlier = pa, later(pb.begin() + qsizetype(out), pb.end());
    for (size_t i = 0; i < out; ++i)
        earlier.push_back(pb[i] + 1440);
    return {reckonDay(a, earlier), reckonDay(b, later)};
}

// A holder's two neighbouring days as a clerk reckons them.
struct NeighbourCase {
    QString holder;
    const BoundaryShape *a, *b;
    QString way;
    bool flexible;
    ClerkDay dayA, dayB;
};

} // namespace

// Two neighbouring days of every shape (a night, an evening shift to midnight, a day without a
// shift whose work is overtime or not, a day shift, a day off, a shift from after midnight) meet at
// their boundary in every way: on time (the earlier day left two minutes before its end, the later
// one arrived on time, a shift from after midnight on the evening before where nothing else is
// punched then), left four minutes after the end (inside the next shift's opening window, or where
// the next day's work may begin), with the next day's work beginning inside the night's leaving
// window, with the earlier day punched at its leaving only, and left 20 minutes early with the
// later one begun on time (its work beginning inside the night's window, a shift from after
// midnight on the evening before where nothing else is punched then) or arrived 20 minutes late;
// each way once with single punches and once with every boundary punch tapped twice, a minute
// apart. A day without a shift is worked 09:00 to 17:00 or, where it comes first, 16:00 to 23:52,
// or punched once at 23:52 (a pass in whose stretch the next day's first passage ends where that
// day has no shift, reckonDays()); after it, from 10:30 or from ten or fifty minutes before the
// night's leaving window closes. A clerk reckons each day from the role of each punch: its statuses and
// records, its overtime, the minutes the working time counts and, on the flexible twin of each
// shift, the short working time. The month's analysis, each day analysed again alone, each day as
// a range, the working time of the month and of each day alone, and the flexible twins' records
// all agree with the clerk, also with a stray tap in the middle of the later day's first section.
// A night followed by a shift from after midnight overlaps it and is left out, and so is a
// holder whose two days without a shift would need two rules.
TEST_F(ShiftDays, NeighbouringDaysReadAsAClerkReckonsThemWhicheverWayTheirBoundaryIsPunched)
{
    for (const BoundaryShape& shape : kBoundaryShapes)
        addBoundaryShifts({&shape});
    std::vector<NeighbourCase> cases;
    ASSERT_TRUE(db.transaction());
    const int shapes = int(std::size(kBoundaryShapes));
    for (int ai = 0; ai < shapes; ++ai)
        for (int bi = 0; bi < shapes; ++bi) {
            const BoundaryShape& a = kBoundaryShapes[ai];
            const BoundaryShape& b = kBoundaryShapes[bi];
            const bool nightIntoAfterMidnight = QLatin1String(a.cell) == QLatin1String("BN") && QLatin1String(b.cell) == QLatin1String("BM");
            const bool twoRules = a.sections.empty() && b.sections.empty() && QLatin1String(a.cell).isEmpty()
                && QLatin1String(b.cell).isEmpty() && a.overtime != b.overtime;
            if (nightIntoAfterMidnight || twoRules)
                continue;
            const std::vector<std::pair<int, int>> sa = clerkSections(a.sections), sb = clerkSections(b.sections);
            // Where the earlier day's shift reaches into the later day: its leaving window's end.
            const int reach = !sa.empty() && sa.back().second + 130 > 1440 ? sa.back().second + 130 - 1440 : -1;
            for (int w = 0; w < int(std::size(kBoundaryWays)); ++w)
                for (const bool doubleTaps : {false, true}) {
                    const BoundaryWay& way = kBoundaryWays[w];
                    std::vector<int> pa, pb;
                    if (!sa.empty()) {
                        if (!way.leavingOnly) {
                            for (size_t k = 0; k < sa.size(); ++k) {
                                pa.push_back(k == 0 ? sa[k].first - 2 : sa[k].first);
                                if (k + 1 < sa.size())
                                    pa.push_back(sa[k].second);
                            }
                        }
                        pa.push_back(sa.back().second + way.leaving);
                    } else if (way.leavingOnly) {
                        pa = {23 * 60 + 52};
                    } else if (way.eveningWork) {
                        pa = {16 * 60, 23 * 60 + 52};
                    } else {
                        pa = {9 * 60, 17 * 60};
                    }
                    // The earlier day's last punch on the later day's time line.
                    const int aLast = pa.back() - 1440;
                    if (!sb.empty()) {
                        for (size_t k = 0; k < sb.size(); ++k) {
                            int arrival = sb[k].first;
                            if (k == 0)
                                arrival += way.eveningBefore && sb[k].first < 120 && aLast < sb[k].first - 75 ? -65 : way.arrival;
                            pb.push_back(arrival);
                            pb.push_back(k + 1 == sb.size() ? sb[k].second - 2 : sb[k].second);
                        }
                    } else {
                        const int from = way.beforeNightsEnd == 0 ? 10 * 60 + 30 : reach >= 0 ? reach - way.beforeNightsEnd : 9 * 60;
                        pb = {from, from + 480};
                    }
                    if (doubleTaps) {
                        pa.push_back(pa.back() + 1);
                        pb.insert(pb.begin() + 1, pb.front() + 1);
                    }
                    const auto [dayA, dayB] = reckonDays(a, pa, b, pb);
                    // A stray tap in the middle of the later day's first section, as far from its
                    // windows as can be, changes nothing a clerk reckons.
                    for (const bool stray : {false, true}) {
                        if (stray && sb.empty())
                            continue;
                        std::vector<int> punched = pb;
                        if (stray)
                            punched.insert(std::upper_bound(punched.begin(), punched.end(), (sb[0].first + sb[0].second) / 2 + 1),
                                           (sb[0].first + sb[0].second) / 2 + 1);
                        for (const bool flexible : {false, true}) {
                            if (flexible && sa.empty() && sb.empty())
                                continue;
                            const QString holder = QStringLiteral("%1%2%3%4%5%6")
                                                       .arg(flexible ? 'F' : 'B')
                                                       .arg(ai)
                                                       .arg(bi)
                                                       .arg(w)
                                                       .arg(doubleTaps ? "T" : "", stray ? "S" : "");
                            cases.push_back(addNeighbours(holder, a, b, flexible, pa, punched,
                                                          QLatin1String(way.name) + (doubleTaps ? QLatin1String(", tapped twice") : QLatin1String())
                                                              + (stray ? QLatin1String(", a stray tap") : QLatin1String()),
                                                          dayA, dayB));
                        }
                    }
                }
        }
    ASSERT_TRUE(db.commit());
    expectNeighboursAsReckoned(cases);
}

namespace {

// Shifts that begin where a shape above ends: a day shift from 07:00 after the night to 07:00, a
// night to 06:00 and a day shift from 06:00, a shift from midnight after the evening shift.
const BoundaryShape kMeetingShapes[] = {
    {"a day shift from 07:00", "BD7", {{"07:00", "11:00"}, {"12:00", "16:00"}}},
    {"a night to 06:00", "BN6", {{"22:00", "06:00"}}},
    {"a day shift from 06:00", "BD6", {{"06:00", "14:00"}}},
    {"a shift from midnight", "BA", {{"00:00", "08:00"}}},
};

// A day arranged on a shift number whose shift was deleted since.
const BoundaryShape kDeletedShift = {"a night on a shift since deleted", "GONE", {}};

const BoundaryShape& kNight = kBoundaryShapes[0];
const BoundaryShape& kEvening = kBoundaryShapes[1];
const BoundaryShape& kWithoutShiftOvertime = kBoundaryShapes[2];
const BoundaryShape& kWithoutShift = kBoundaryShapes[3];
const BoundaryShape& kDayShift = kBoundaryShapes[4];
const BoundaryShape& kDayOff = kBoundaryShapes[5];
const BoundaryShape& kAfterMidnight = kBoundaryShapes[6];
const BoundaryShape& kDayFrom7 = kMeetingShapes[0];
const BoundaryShape& kNightTo6 = kMeetingShapes[1];
const BoundaryShape& kDayFrom6 = kMeetingShapes[2];
const BoundaryShape& kFromMidnight = kMeetingShapes[3];

// The punches of a day of a shape but for its leaving (on an earlier day) or its arrival (on a
// later day): a shift's arrival two minutes early, its breaks on time, its leaving two minutes
// early; a day without a shift worked from `from`, and from the arrival to 15:00 on a later day.
std::vector<int> earlierDay(const BoundaryShape& shape, int from)
{
    const std::vector<std::pair<int, int>> sections = clerkSections(shape.sections);
    if (sections.empty())
        return {from};
    std::vector<int> punches{sections.front().first - 2};
    for (size_t k = 0; k + 1 < sections.size(); ++k)
        punches.insert(punches.end(), {sections[k].second, sections[k + 1].first});
    return punches;
}

std::vector<int> laterDay(const BoundaryShape& shape)
{
    const std::vector<std::pair<int, int>> sections = clerkSections(shape.sections);
    if (sections.empty())
        return {15 * 60};
    std::vector<int> punches;
    for (size_t k = 0; k + 1 < sections.size(); ++k)
        punches.insert(punches.end(), {sections[k].second, sections[k + 1].first});
    punches.push_back(sections.back().second - 2);
    return punches;
}

} // namespace

// Where one day's shift ends as the next day's begins (a night to 07:00 and a day shift from
// 07:00, a night to 06:00 and a day shift from 06:00, an evening shift to midnight and a shift
// from midnight or from 01:00, a night and a day without a shift, work without a shift and a day
// shift from 06:00, 07:00 or 08:00 or a shift from midnight or 01:00), the holder passes out and in
// at the meeting, 0 to 4 minutes apart, with each pass tapped once or twice; the next shift is
// not worked (the earlier day left at the meeting or 40 minutes after it); or its arrival is
// forgotten. A clerk reads the out as the earlier day's leaving and the in as the later day's
// arrival, and a lone pass at the meeting, or after it where the next shift is not worked, as the
// leaving of the shift that waits for one; where the next shift starts as the earlier one ends and
// is worked after it without another arrival, as that shift's arrival. Work on a day without a shift runs on to the next
// shift's start, or past midnight to 00:17 before a shift from 01:00 worked in full, a day shift,
// a day without a shift or a day off: a clerk counts it to its pass out. Its pass out and the next
// shift's arrival up to three minutes apart are read as at the meeting of two shifts: the out the
// stretch's pass out, the in the arrival. A stray tap past the next shift's absent limit changes
// none of it. The month's analysis, each day again alone, each day as a range and the working time
// of the month and of each day alone agree with the clerk.
TEST_F(ShiftDays, ShiftsThatMeetReadTheOutAndTheInAtTheirMeetingAsAClerkReckonsThem)
{
    addBoundaryShifts({&kNight, &kEvening, &kAfterMidnight, &kDayShift, &kDayFrom7, &kNightTo6, &kDayFrom6,
                       &kFromMidnight});
    const struct {
        const BoundaryShape *a, *b;
        int from = 0; // a day without a shift that comes first: worked from
    } meetings[] = {
        {&kNight, &kDayFrom7},
        {&kNightTo6, &kDayFrom6},
        {&kEvening, &kFromMidnight},
        {&kEvening, &kAfterMidnight},
        {&kNight, &kWithoutShiftOvertime},
        {&kNight, &kWithoutShift},
        {&kWithoutShiftOvertime, &kFromMidnight, 16 * 60},
        {&kWithoutShift, &kAfterMidnight, 16 * 60},
        {&kWithoutShiftOvertime, &kDayFrom7, 22 * 60},
        // Work without a shift from 22:00 up to the next shift, a day shift from 06:00, 07:00 or
        // 08:00; a night to 06:00 left for work without a shift.
        {&kWithoutShiftOvertime, &kDayFrom6, 22 * 60},
        {&kWithoutShift, &kDayFrom7, 22 * 60},
        {&kWithoutShiftOvertime, &kDayShift, 22 * 60},
        {&kNightTo6, &kWithoutShiftOvertime},
    };
    std::vector<NeighbourCase> cases;
    ASSERT_TRUE(db.transaction());
    for (size_t m = 0; m < std::size(meetings); ++m) {
        const BoundaryShape &a = *meetings[m].a, &b = *meetings[m].b;
        const std::vector<std::pair<int, int>> sa = clerkSections(a.sections), sb = clerkSections(b.sections);
        // The meeting on the later day's time line: the earlier shift's end, else the later one's start.
        const int meeting = !sa.empty() ? sa.back().second - 1440 : sb.front().first;
        const std::vector<int> before = earlierDay(a, meetings[m].from), after = laterDay(b);
        int way = 0;
        // leavingForgotten: the earlier day is not left; the later day is worked after `in`.
        // arrivalForgotten: the later day is worked without its arrival.
        const auto add = [&](const QString& name, std::vector<int> out, std::vector<int> in, bool leavingForgotten = false,
                             bool arrivalForgotten = false) {
            std::vector<int> pa = before, pb = in;
            for (const int p : out)
                pa.push_back(p + 1440);
            if (!in.empty() || arrivalForgotten)
                pb.insert(pb.end(), after.begin(), after.end());
            // Where the next shift is arrived at and worked, also with a stray tap ten minutes past
            // its first section's absent limit, which can be no arrival and changes nothing a clerk
            // reckons (without the arrival it would be the first punch the working time counts from).
            const ClerkDay dayA = reckonDay(a, pa, false, leavingForgotten), dayB = reckonDay(b, pb, arrivalForgotten);
            for (const bool stray : {false, true}) {
                if (stray && (sb.empty() || in.empty()))
                    continue;
                std::vector<int> punched = pb;
                if (stray)
                    punched.insert(std::upper_bound(punched.begin(), punched.end(), sb.front().first + 65),
                                   sb.front().first + 65);
                for (const bool flexible : {false, true}) {
                    if (flexible && sa.empty() && sb.empty())
                        continue;
                    const QString holder =
                        QStringLiteral("%1%2-%3%4").arg(flexible ? 'G' : 'M').arg(m).arg(way).arg(stray ? "S" : "");
                    cases.push_back(addNeighbours(holder, a, b, flexible, pa, punched,
                                                  stray ? name + QStringLiteral(", a stray tap") : name, dayA, dayB));
                }
            }
            ++way;
        };
        for (int gap = 0; gap <= 4; ++gap) {
            const int out = meeting + (gap == 0 ? 0 : 1);
            add(QStringLiteral("out and in %1 minutes apart").arg(gap), {out}, {out + gap});
            if (gap >= 2)
                add(QStringLiteral("out and in %1 minutes apart, each tapped twice").arg(gap), {out, out + 1},
                    {out + 1 + gap, out + 2 + gap});
        }
        add("the next not worked", {meeting + 1}, {});
        add("the next not worked, tapped twice", {meeting + 1, meeting + 2}, {});
        add("the next not worked, left 40 minutes after the meeting", {meeting + 40}, {});
        // A lone pass at the meeting, the next shift worked after it without another arrival: where
        // the next shift starts as the earlier one ends, its arrival, the earlier day's leaving
        // forgotten; where it starts later, the earlier day's leaving, the next arrival forgotten.
        if (!sb.empty() && (sa.empty() || sb.front().first == meeting))
            add("the leaving forgotten, the next shift arrived at the meeting", {}, {meeting + 1}, true);
        else if (!sb.empty())
            add("the next arrival forgotten", {meeting + 1}, {}, false, true);
    }
    // Work on a day without a shift from 16:00 to 00:17, then a day of each shape.
    for (const BoundaryShape* a : {&kWithoutShiftOvertime, &kWithoutShift})
        for (const BoundaryShape* b : {&kAfterMidnight, &kDayShift, a, &kDayOff})
            for (const bool doubleTaps : {false, true}) {
                std::vector<int> pa{16 * 60, 1440 + 17};
                std::vector<int> pb = b == &kAfterMidnight ? std::vector<int>{55, 4 * 60, 5 * 60, 8 * 60 - 2}
                    : b == &kDayShift                      ? std::vector<int>{8 * 60 - 5, 16 * 60 - 2}
                    : b == a                               ? std::vector<int>{9 * 60, 17 * 60}
                                                           : std::vector<int>{};
                if (doubleTaps)
                    pa.push_back(pa.back() + 1);
                for (const bool flexible : {false, true}) {
                    if (flexible && b->sections.empty())
                        continue;
                    const QString holder = QStringLiteral("%1P%2-%3%4")
                                               .arg(flexible ? 'G' : 'M')
                                               .arg(a == &kWithoutShift ? 1 : 0)
                                               .arg(b == &kAfterMidnight ? 0 : b == &kDayShift ? 1 : b == a ? 2 : 3)
                                               .arg(doubleTaps ? "T" : "");
                    cases.push_back(addNeighbours(holder, *a, *b, flexible, pa, pb,
                                                  doubleTaps ? QStringLiteral("worked past midnight, tapped twice")
                                                             : QStringLiteral("worked past midnight"),
                                                  reckonDay(*a, pa), reckonDay(*b, pb)));
                }
            }
    ASSERT_TRUE(db.commit());
    expectNeighboursAsReckoned(cases);
}

void ShiftDays::addBoundaryShifts(std::initializer_list<const BoundaryShape*> shapes)
{
    for (const BoundaryShape* shape : shapes) {
        if (shape->sections.empty())
            continue;
        const QString shiftNo = QString::fromLatin1(shape->cell);
        addPresetShift(shiftNo, sectionsOf(shape->sections));
        addPresetShift(QStringLiteral("F") + shiftNo, sectionsOf(shape->sections));
        exec("UPDATE ShiftType SET FlexibleShift = 1 WHERE ShiftNo = ?", {QStringLiteral("F") + shiftNo});
    }
}

NeighbourCase ShiftDays::addNeighbours(const QString& holder, const BoundaryShape& a, const BoundaryShape& b,
                                       bool flexible, const std::vector<int>& earlierPunches,
                                       const std::vector<int>& laterPunches, const QString& way, const ClerkDay& dayA,
                                       const ClerkDay& dayB)
{
    const auto cellOf = [flexible](const BoundaryShape& s) {
        return (flexible && !s.sections.empty() ? QStringLiteral("F") : QString()) + QString::fromLatin1(s.cell);
    };
    addHolder(holder, "", 0);
    exec(QStringLiteral("UPDATE ArrangeData SET Day%1 = ?, Day%2 = ? WHERE HolderNo = ?").arg(kEarlier).arg(kLater),
         {cellOf(a), cellOf(b), holder});
    if (a.overtime || b.overtime)
        exec("INSERT INTO AttendRule (HolderNo, OtNoArrange) VALUES (?, 1)", {holder});
    for (int p : earlierPunches)
        punch(holder, kEarlier, p);
    for (int p : laterPunches)
        punch(holder, kLater, p);
    return {holder, &a, &b, way, flexible, dayA, dayB};
}

void ShiftDays::expectNeighboursAsReckoned(const std::vector<NeighbourCase>& cases)
{
    const int earlier = kEarlier, later = kLater;
    const auto dayRecords = [this](const QString& holder, int day) { return recordsOfDay(holder, QDate(kYear, kMonth, day)); };
    const auto shortRecord = [this](const QString& holder, int day) {
        return rows("SELECT ArrangeTime, IOTime, TotalTime FROM AbsentData WHERE HolderNo = ? AND ArrangeDate = ? AND "
                    "AttendNo = 'LW'",
                    {holder, QDate(kYear, kMonth, day)})
            .join(", ")
            .replace('|', ' ')
            .toStdString();
    };
    const auto expectAsReckoned = [&](const NeighbourCase& c, const char* run) {
        for (const int d : {earlier, later}) {
            const ClerkDay& clerk = d == earlier ? c.dayA : c.dayB;
            const BoundaryShape& shape = d == earlier ? *c.a : *c.b;
            SCOPED_TRACE(QStringLiteral("%1 (%2, then %3, %4), day %5 (%6), %7")
                             .arg(c.holder, QLatin1String(c.a->name), QLatin1String(c.b->name), c.way)
                             .arg(d)
                             .arg(QLatin1String(shape.name), QLatin1String(run))
                             .toStdString());
            if (c.flexible) {
                EXPECT_EQ(shortRecord(c.holder, d), clerk.shortRecord.toStdString());
                continue;
            }
            EXPECT_EQ(dayString(c.holder, d).trimmed().toStdString(), clerk.string.toStdString());
            QStringList meant = clerk.records;
            meant.sort();
            EXPECT_EQ(dayRecords(c.holder, d), meant.join(", ").toStdString());
        }
    };
    analyse(later + 1);
    for (const NeighbourCase& c : cases)
        expectAsReckoned(c, "the month's analysis");
    const qz::attendance::FixedClock clock(QDate(kYear, kMonth + 1, 1));
    for (const int d : {later, earlier})
        for (const NeighbourCase& c : cases) {
            ASSERT_TRUE(qz::attendance::AttendanceAnalyzer(db, clock).reanalyseHolderDay(c.holder, QDate(kYear, kMonth, d)).ok);
            expectAsReckoned(c, d == later ? "the later day again alone" : "both days again alone");
        }
    // Each day as a range of its own, for every holder at once.
    for (const int d : {later, earlier}) {
        qz::attendance::AttendanceAnalyzer analyzer(db, clock);
        qz::attendance::AnalysisRequest request;
        request.from = request.to = QDate(kYear, kMonth, d);
        ASSERT_TRUE(analyzer.analyse(request).ok);
        for (const NeighbourCase& c : cases)
            expectAsReckoned(c, d == later ? "the later day as a range" : "both days as ranges");
    }

    // The working time of the month, and of each day as a period of its own.
    const struct {
        const char* name;
        QDate from, to;
        bool a, b;
    } periods[] = {
        {"the month", QDate(kYear, kMonth, 1), QDate(kYear, kMonth, 31), true, true},
        {"the earlier day alone", QDate(kYear, kMonth, earlier), QDate(kYear, kMonth, earlier), true, false},
        {"the later day alone", QDate(kYear, kMonth, later), QDate(kYear, kMonth, later), false, true},
    };
    for (const auto& period : periods) {
        const std::map<QString, int> minutes = workedMinutes(period.from, period.to);
        for (const NeighbourCase& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 (%2, then %3, %4), the working time of %5")
                             .arg(c.holder, QLatin1String(c.a->name), QLatin1String(c.b->name), c.way,
                                  QLatin1String(period.name))
                             .toStdString());
            const auto counted = [&c](const ClerkDay& day, const BoundaryShape& shape) {
                return c.flexible && !shape.sections.empty() ? day.flexibleMinutes : day.minutes;
            };
            const auto found = minutes.find(c.holder);
            EXPECT_EQ(found == minutes.end() ? -1 : found->second,
                      (period.a ? counted(c.dayA, *c.a) : 0) + (period.b ? counted(c.dayB, *c.b) : 0));
        }
    }
}

// Two shifts on neighbouring days that meet in time, each day punched as its holder worked it,
// read as a clerk reckons them. An evening shift with its break at midnight (20:00-23:55 +
// 00:05-04:00) left on time at 23:52 before its second section, then the next day's shift from
// 01:00 (01:00-04:00 + 05:00-08:00, opening at 23:50 and overlapping the evening's second section)
// arrived at 00:03 and worked: the evening keeps its leaving and misses its second section, the
// next day is on time. A night (22:00-23:59 + 00:30-06:00, absent before 05:30) arrived at for its
// second section and not left, then a day shift from 06:00 (opening at 05:00) arrived at 05:21,
// out on duty from 06:40 to 07:10 and worked: 05:21 is no leaving of the night (before its absent
// limit) but the day's arrival on time. The month's analysis and each day analysed again alone
// read the same.
TEST_F(ShiftDays, NeighbouringShiftsThatMeetInTimeEachReadTheirOwnPassages)
{
    addPresetShift("EM", sectionsOf({{"20:00", "23:55"}, {"00:05", "04:00"}}));
    addPresetShift("AM", sectionsOf({{"01:00", "04:00"}, {"05:00", "08:00"}}));
    addPresetShift("NB", sectionsOf({{"22:00", "23:59"}, {"00:30", "06:00"}}));
    addPresetShift("DS", sectionsOf({{"06:00", "10:00"}, {"11:00", "15:00"}}));
    const int earlier = 10, later = 11;
    const struct {
        const char* holder;
        const char *earlierShift, *laterShift;
        std::vector<int> earlierPunches, laterPunches; // minutes from each day's midnight
        const char *earlierString, *laterString;       // the day strings a clerk writes
        const char *earlierRecords, *laterRecords;     // "code time minutes", in order
    } cases[] = {
        {"EVENING", "EM", "AM", {19 * 60 + 58, 23 * 60 + 52}, {3, 4 * 60, 5 * 60, 7 * 60 + 58}, "NCVVVVNCNC",
         "VVVVVVVVVV", "NC 00:05 0, NC 04:00 0", ""},
        {"NIGHT", "NB", "DS", {21 * 60 + 58, 23 * 60 + 59, 1440 + 30},
         {5 * 60 + 21, 6 * 60 + 40, 7 * 60 + 10, 10 * 60, 11 * 60, 14 * 60 + 58}, "NCVVVVVVNC", "VVVVVVVVVV",
         "NC 06:00 0", ""},
    };
    ASSERT_TRUE(db.transaction());
    for (const auto& c : cases) {
        const QString holder = QString::fromLatin1(c.holder);
        addHolder(holder, "", 0);
        exec(QStringLiteral("UPDATE ArrangeData SET Day%1 = ?, Day%2 = ? WHERE HolderNo = ?").arg(earlier).arg(later),
             {QString::fromLatin1(c.earlierShift), QString::fromLatin1(c.laterShift), holder});
        for (int p : c.earlierPunches)
            punch(holder, earlier, p);
        for (int p : c.laterPunches)
            punch(holder, later, p);
    }
    ASSERT_TRUE(db.commit());
    const auto records = [this](const QString& holder, int day) {
        return rows("SELECT AttendNo, ArrangeTime, TotalTime FROM AbsentData WHERE HolderNo = ? AND ArrangeDate = ? AND "
                    "AttendNo <> 'VV' ORDER BY ArrangeTime",
                    {holder, QDate(kYear, kMonth, day)})
            .join(", ")
            .replace('|', ' ')
            .toStdString();
    };
    const auto expectAsReckoned = [&](const char* run) {
        for (const auto& c : cases)
            for (const int d : {earlier, later}) {
                SCOPED_TRACE(QStringLiteral("%1, day %2, %3").arg(QLatin1String(c.holder)).arg(d).arg(QLatin1String(run)).toStdString());
                const QString holder = QString::fromLatin1(c.holder);
                EXPECT_EQ(dayString(holder, d).trimmed().toStdString(), d == earlier ? c.earlierString : c.laterString);
                EXPECT_EQ(records(holder, d), d == earlier ? c.earlierRecords : c.laterRecords);
            }
    };
    analyse(later + 1);
    expectAsReckoned("the month's analysis");
    const qz::attendance::FixedClock clock(QDate(kYear, kMonth + 1, 1));
    for (const int d : {later, earlier}) {
        for (const auto& c : cases)
            ASSERT_TRUE(qz::attendance::AttendanceAnalyzer(db, clock)
                            .reanalyseHolderDay(QString::fromLatin1(c.holder), QDate(kYear, kMonth, d))
                            .ok);
        expectAsReckoned(d == later ? "the later day again alone" : "both days again alone");
    }
}

// A flexible night arrived at in its break after midnight (22:00-02:00 + 03:00-06:00 at 02:30, or
// 20:00-23:55 + 00:05-04:00 at 00:00) or left in its break before midnight (16:00-20:00 +
// 20:30-23:30 + 23:45-02:00 at 20:15) is short of its required minutes as the same shape worked by
// day: the minutes from its first punch to its last, less the part of the break they span. Each
// writes its short working time ("LW required worked short"), the working time counts the same
// minutes, and each day analysed again alone reads the same.
TEST_F(ShiftDays, AFlexibleNightArrivedOrLeftInABreakIsShortOfItsTimeAsADayIs)
{
    const struct {
        const char* shiftNo;
        std::vector<std::pair<const char*, const char*>> sections;
        std::vector<int> punches; // minutes from the day's midnight, past 1440 on the next morning
        const char* shortRecord;
    } days[] = {
        {"FA", {{"22:00", "02:00"}, {"03:00", "06:00"}}, {1440 + 150, 1440 + 360}, "420 180 240"},
        {"FAD", {{"08:00", "12:00"}, {"13:00", "16:00"}}, {750, 960}, "420 180 240"},
        {"FB", {{"20:00", "23:55"}, {"00:05", "04:00"}}, {1440, 1440 + 240}, "470 235 235"},
        {"FBD", {{"08:00", "11:55"}, {"12:05", "16:00"}}, {720, 960}, "470 235 235"},
        {"FC", {{"16:00", "20:00"}, {"20:30", "23:30"}, {"23:45", "02:00"}}, {960, 1215}, "555 240 315"},
        {"FCD", {{"06:00", "10:00"}, {"10:30", "13:30"}, {"13:45", "16:00"}}, {360, 615}, "555 240 315"},
    };
    for (const auto& d : days) {
        const QString shiftNo = QString::fromLatin1(d.shiftNo);
        addPresetShift(shiftNo, sectionsOf(d.sections));
        exec("UPDATE ShiftType SET FlexibleShift = 1 WHERE ShiftNo = ?", {shiftNo});
        addHolder(shiftNo, shiftNo, 1);
        for (int at : d.punches)
            punch(shiftNo, 1, at);
    }
    analyse(2);
    const auto shortRecord = [this](const char* holder) {
        return rows("SELECT ArrangeTime, IOTime, TotalTime FROM AbsentData WHERE HolderNo = ? AND ArrangeDate = ? AND "
                    "AttendNo = 'LW'",
                    {QString::fromLatin1(holder), QDate(kYear, kMonth, 1)})
            .join(", ")
            .replace('|', ' ')
            .toStdString();
    };
    const QDate first(kYear, kMonth, 1);
    ASSERT_TRUE(qz::worktime::WorkTimeComputation(db).run({first, first}, {}).ok);
    for (const auto& d : days) {
        SCOPED_TRACE(d.shiftNo);
        EXPECT_EQ(dayString(QString::fromLatin1(d.shiftNo), 1).left(2).toStdString(), "LW");
        EXPECT_EQ(shortRecord(d.shiftNo), d.shortRecord);
        EXPECT_EQ(rows("SELECT ActualTime3 FROM WorkTimeData WHERE HolderNo = ?", {QString::fromLatin1(d.shiftNo)})
                      .join(", ")
                      .toStdString(),
                  QString::fromLatin1(d.shortRecord).section(' ', 1, 1).toStdString());
    }
    const qz::attendance::FixedClock clock(QDate(kYear, kMonth + 1, 1));
    for (const auto& d : days) {
        SCOPED_TRACE(QStringLiteral("%1 again alone").arg(QLatin1String(d.shiftNo)).toStdString());
        ASSERT_TRUE(qz::attendance::AttendanceAnalyzer(db, clock).reanalyseHolderDay(QString::fromLatin1(d.shiftNo), first).ok);
        EXPECT_EQ(shortRecord(d.shiftNo), d.shortRecord);
    }
}

namespace {

// The shifts of the boundaries below that the shapes above lack: a day shift 08:00-17:00, an
// evening shift 20:00-04:00 and a night 22:00-06:00 whose thresholds are all stored blank.
const BoundaryShape kDayTo17 = {"a day shift to 17:00", "BD8", {{"08:00", "17:00"}}};
const BoundaryShape kEveningTo4 = {"an evening shift to 04:00", "BS5", {{"20:00", "04:00"}}};
const BoundaryShape kBlankNight = {"a night with blank thresholds", "BNL", {{"22:00", "06:00"}}};

// A day of a pair as a clerk reckons it: its day string and its records ("code time minutes" and
// "JJ from to minutes", in order), both nullptr where the analysis matches no punch (a shift whose
// windows all lie at 00:00), and the minutes the working time counts.
struct ReckonedDay {
    const char* string;
    const char* records;
    int minutes;
};

// Two neighbouring days punched at minutes from each one's midnight (past 1440 on the next
// morning), each reckoned by hand.
struct BoundaryCase {
    const char* name;
    const BoundaryShape *a, *b;
    std::vector<int> pa, pb;
    ReckonedDay dayA, dayB;
};

// The first and the last day of the month of a day.
std::pair<QDate, QDate> monthOf(const QDate& day)
{
    return {QDate(day.year(), day.month(), 1), QDate(day.year(), day.month(), day.daysInMonth())};
}

constexpr int at(int hour, int minute) { return hour * 60 + minute; }
constexpr int nextMorning(int hour, int minute) { return 1440 + at(hour, minute); }

// Who else a run holds beside a grid's holder: no one; nine holders without a shift for each of
// the grid's holders, so that nine in ten of a run have none on its days (and need the punches
// around its range that such a day reads); 1,800 holders without a shift, a site's worth. Each of
// the grid's holders is copied into a department of its own for each; the copies' holder numbers
// and departments carry the suffix.
struct HoldersBeside {
    const char* name;
    const char* suffix;
    int eachHolder; // holders without a shift for each of the grid's holders
    int all;        // and beside them all
};

const HoldersBeside kHoldersBeside[] = {
    {"no holders beside", "", 0, 0},
    {"nine holders without a shift beside each", "n9", 9, 0},
    {"1,800 holders without a shift beside", "n1800", 0, 1800},
};

} // namespace

void ShiftDays::addHoldersBeside(const QString& department, int gridHolders)
{
    for (const HoldersBeside& beside : kHoldersBeside) {
        if (*beside.suffix == '\0')
            continue;
        const QString copy = department + QLatin1String(beside.suffix);
        exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES (?, ?)", {copy, copy});
        const int count = beside.eachHolder * gridHolders + beside.all;
        // In statements of up to 100 rows.
        for (int first = 0; first < count; first += 100) {
            QStringList rows;
            QVariantList values;
            for (int i = first; i < std::min(count, first + 100); ++i) {
                const QString holder = QStringLiteral("W%1-%2").arg(copy).arg(i);
                rows << QStringLiteral("(?, ?, ?, 1)");
                values << holder << holder << copy;
            }
            exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES " + rows.join(", "), values);
        }
    }
}

// Where one day's passages meet the next day's: a night or an evening whose leaving was forgotten
// before the next shift arrived on time, early or late; a night left with a double tap before a
// next shift arrived 40 minutes late or from its second section only, or with a tap 56 or 70
// minutes after the meeting, past its absent limit (the double tap its arrival); nights whose
// thresholds are blank left 1 to 30 minutes after their end; work of 12 to 16 hours on a day
// without a shift, with and without a morning stretch, before a day without a shift or a day
// shift not worked, and a pass out past 16 hours. Each case lies at mid-month, at a month's end
// and at the year's end, each day reckoned by hand. The months' analyses one after the other,
// each holder-day again alone, each day alone in either order, ranges split before, between and
// after the two days, and the working time of each month and of each day alone all read each day
// as reckoned.
TEST_F(ShiftDays, EachPassageBelongsToTheSameDayWhereverARunStartsOrEnds)
{
    addBoundaryShifts({&kNight, &kEvening, &kDayFrom7, &kNightTo6, &kDayFrom6, &kFromMidnight, &kDayTo17, &kEveningTo4});
    std::array<SectionThresholds, kSections> blank{};
    blank[0] = {kEmptyTime, kEmptyTime, kEmptyTime, kEmptyTime, kEmptyTime, kEmptyTime};
    addShift("BNL", sectionsOf(kBlankNight.sections), blank);
    const BoundaryCase cases[] = {
        {"a night to 06:00 not left, a day shift from 08:00 arrived early", &kNightTo6, &kDayTo17, {at(21, 55)},
         {at(7, 55), at(17, 2)}, {"NCVVNC", "NC 06:00 0", 0}, {"VVVVVV", "", 542}},
        {"a night to 07:00 not left, a day shift from 08:00 arrived 20 minutes late", &kNight, &kDayTo17, {at(22, 55)},
         {at(8, 20), at(17, 2)}, {"NCVVNC", "NC 07:00 0", 0}, {"LALAVV", "LA 08:00 20", 520}},
        {"a night to 06:00 not left, a day shift from 06:00 arrived at 06:03", &kNightTo6, &kDayFrom6, {at(21, 55)},
         {at(6, 3), at(14, 2)}, {"NCVVNC", "NC 06:00 0", 0}, {"VVVVVV", "", 477}},
        {"an evening to midnight not left, a shift from midnight arrived at 00:03", &kEvening, &kFromMidnight,
         {at(15, 55)}, {at(0, 3), at(8, 2)}, {"NCVVNC", "NC 00:00 0", 0}, {"VVVVVV", "", 477}},
        {"a night to 07:00 not left, a day shift from 07:00 arrived at 07:04", &kNight, &kDayFrom7, {at(22, 55)},
         {at(7, 4), at(11, 1), at(11, 58), at(16, 2)}, {"NCVVNC", "NC 07:00 0", 0}, {"VVVVVVVVVV", "", 476}},
        {"an evening to 04:00 out at 23:47 and left early, a day shift from 06:00 arrived early", &kEveningTo4,
         &kDayFrom6, {at(19, 56), at(23, 47), nextMorning(3, 47)}, {at(5, 52), at(14, 2)},
         {"EAVVEA", "EA 04:00 13", 467}, {"VVVVVV", "", 482}},
        // A tap past the day shift's absent limit can be no arrival: the double tap at the meeting
        // is the night's leaving and the day's arrival on time, the later tap a stray one.
        {"a night left with a double tap, a day shift from 07:00 arrived with it, a tap 70 minutes late", &kNight,
         &kDayFrom7, {at(22, 55), nextMorning(7, 1)}, {at(7, 3), at(8, 10), at(11, 1), at(11, 58), at(16, 2)},
         {"VVVVVV", "", 481}, {"VVVVVVVVVV", "", 477}},
        {"a night left with a double tap, a day shift from 07:00 arrived with it, a tap 56 minutes late", &kNight,
         &kDayFrom7, {at(22, 55), nextMorning(7, 1)}, {at(7, 3), at(7, 56), at(11, 1), at(11, 58), at(16, 2)},
         {"VVVVVV", "", 481}, {"VVVVVVVVVV", "", 477}},
        {"a night left with a double tap, a day shift from 07:00 arrived 40 minutes late", &kNight, &kDayFrom7,
         {at(22, 55), nextMorning(7, 1), nextMorning(7, 3)}, {at(7, 40), at(11, 1), at(11, 58), at(16, 2)},
         {"VVVVVV", "", 483}, {"LALAVVVVVV", "LA 07:00 40", 440}},
        {"a night left with a double tap, a day shift from 07:00 worked from its second section", &kNight, &kDayFrom7,
         {at(22, 55), nextMorning(7, 1), nextMorning(7, 3)}, {at(11, 58), at(16, 2)}, {"VVVVVV", "", 483},
         {"NCNCNCVVVV", "NC 07:00 0, NC 11:00 0", 240}},
        // A tap halfway through a day shift of one section after a double tap at the meeting is no
        // late arrival but a stray one: the double tap is the night's leaving and the day's
        // arrival.
        {"a night to 06:00 left with a double tap, a day shift from 06:00 worked, a tap at 10:00", &kNightTo6,
         &kDayFrom6, {at(21, 55), nextMorning(6, 1)}, {at(6, 3), at(10, 0), at(14, 2)}, {"VVVVVV", "", 481},
         {"VVVVVV", "", 477}},
        {"an evening to midnight left with a double tap, a shift from midnight worked, a tap at 04:00", &kEvening,
         &kFromMidnight, {at(15, 55), nextMorning(0, 1)}, {at(0, 3), at(4, 0), at(8, 2)}, {"VVVVVV", "", 481},
         {"VVVVVV", "", 477}},
        {"two nights with blank thresholds, each left at 06:02", &kBlankNight, &kBlankNight,
         {at(22, 0), nextMorning(6, 2)}, {at(22, 0), nextMorning(6, 2)}, {nullptr, nullptr, 482}, {nullptr, nullptr, 482}},
        {"a night with blank thresholds left at 06:01, a day shift from 08:00 arrived early", &kBlankNight, &kDayTo17,
         {at(22, 0), nextMorning(6, 1)}, {at(7, 55), at(17, 2)}, {nullptr, nullptr, 481}, {"VVVVVV", "", 542}},
        {"a night with blank thresholds left at 06:15, a day shift from 08:00 arrived early", &kBlankNight, &kDayTo17,
         {at(22, 0), nextMorning(6, 15)}, {at(7, 55), at(17, 2)}, {nullptr, nullptr, 495}, {"VVVVVV", "", 542}},
        {"a night with blank thresholds left at 06:30, a day shift from 08:00 arrived early", &kBlankNight, &kDayTo17,
         {at(22, 0), nextMorning(6, 30)}, {at(7, 55), at(17, 2)}, {nullptr, nullptr, 510}, {"VVVVVV", "", 542}},
        {"a night with blank thresholds left at 06:02, a day shift from 06:00 not worked", &kBlankNight, &kDayFrom6,
         {at(22, 0), nextMorning(6, 2)}, {}, {nullptr, nullptr, 482}, {"XX", "XX 0 480", 0}},
        {"work without a shift from 18:00 to 06:01", &kWithoutShiftOvertime, &kWithoutShiftOvertime,
         {at(18, 0), nextMorning(6, 1)}, {}, {"RM", "JJ 18:00 06:01 721", 721}, {"", "", 0}},
        {"work without a shift from 16:00 to 04:01", &kWithoutShiftOvertime, &kWithoutShiftOvertime,
         {at(16, 0), nextMorning(4, 1)}, {}, {"RM", "JJ 16:00 04:01 721", 721}, {"", "", 0}},
        {"work without a shift from 16:00 to 05:59", &kWithoutShiftOvertime, &kWithoutShiftOvertime,
         {at(16, 0), nextMorning(5, 59)}, {}, {"RM", "JJ 16:00 05:59 839", 839}, {"", "", 0}},
        {"work without a shift from 18:00 to 06:00", &kWithoutShiftOvertime, &kWithoutShiftOvertime,
         {at(18, 0), nextMorning(6, 0)}, {}, {"RM", "JJ 18:00 06:00 720", 720}, {"", "", 0}},
        {"work without a shift from 08:00 to 12:00 and from 16:00 to 04:01", &kWithoutShiftOvertime,
         &kWithoutShiftOvertime, {at(8, 0), at(12, 0), at(16, 0), nextMorning(4, 1)}, {},
         {"RM", "JJ 08:00 12:00 240, JJ 16:00 04:01 721", 961}, {"", "", 0}},
        {"work without a shift from 18:00 to 06:01, a day shift from 08:00 not worked", &kWithoutShiftOvertime,
         &kDayTo17, {at(18, 0), nextMorning(6, 1)}, {}, {"RM", "JJ 18:00 06:01 721", 721}, {"XX", "XX 0 540", 0}},
        // Past 16 hours the pass out is the next day's: each day keeps its lone passage, which
        // makes no stretch of work.
        {"work without a shift from 16:00, its pass out 16 hours 30 later", &kWithoutShiftOvertime,
         &kWithoutShiftOvertime, {at(16, 0)}, {at(8, 30)}, {"", "", 0}, {"", "", 0}},
    };
    // The pairs of days: mid-month, a month's end and the year's end.
    const std::pair<QDate, const char*> boundaries[] = {
        {QDate(kYear, 3, 10), "mid-month"},
        {QDate(kYear, 3, 31), "at the month's end"},
        {QDate(kYear, 12, 31), "at the year's end"},
    };
    const auto holderOf = [](size_t c, size_t b) { return QStringLiteral("P%1-%2").arg(c).arg(b); };
    ASSERT_TRUE(db.transaction());
    for (size_t b = 0; b < std::size(boundaries); ++b) {
        const QDate dayA = boundaries[b].first, dayB = dayA.addDays(1);
        for (size_t c = 0; c < std::size(cases); ++c) {
            const BoundaryCase& k = cases[c];
            const QString holder = holderOf(c, b);
            exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES (?, ?, 'D01', 1)",
                 {holder, holder});
            for (const auto& [day, shape] : {std::pair{dayA, k.a}, std::pair{dayB, k.b}}) {
                if (day == dayA || day.day() == 1)
                    exec("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo) VALUES (?, ?, ?)",
                         {holder, day.year(), day.month()});
                exec(QStringLiteral("UPDATE ArrangeData SET Day%1 = ? WHERE HolderNo = ? AND YearNo = ? AND MonthNo = ?")
                         .arg(day.day()),
                     {QString::fromLatin1(shape->cell), holder, day.year(), day.month()});
            }
            if (k.a->overtime || k.b->overtime)
                exec("INSERT INTO AttendRule (HolderNo, OtNoArrange) VALUES (?, 1)", {holder});
            for (const auto& [day, punches] : {std::pair{dayA, &k.pa}, std::pair{dayB, &k.pb}})
                for (const int p : *punches)
                    exec("INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES (?, ?, ?, 1, 1, 11)",
                         {holder, day.addDays(p / 1440), timeOf(p) + ":00"});
        }
    }
    ASSERT_TRUE(db.commit());

    const qz::attendance::FixedClock clock(QDate(kYear + 1, 2, 1));
    const auto analyseRange = [&](const QDate& from, const QDate& to) { ShiftDays::analyseRange(clock, from, to); };
    const auto dayRecords = [this](const QString& holder, const QDate& day) { return recordsOfDay(holder, day); };
    const auto expectAsReckoned = [&](const char* run) {
        for (size_t b = 0; b < std::size(boundaries); ++b)
            for (size_t c = 0; c < std::size(cases); ++c)
                for (const bool later : {false, true}) {
                    const BoundaryCase& k = cases[c];
                    const QDate day = boundaries[b].first.addDays(later ? 1 : 0);
                    const ReckonedDay& reckoned = later ? k.dayB : k.dayA;
                    SCOPED_TRACE(QStringLiteral("%1 %2 (%3), %4, %5")
                                     .arg(QLatin1String(k.name), QLatin1String(boundaries[b].second), holderOf(c, b),
                                          day.toString(Qt::ISODate), QLatin1String(run))
                                     .toStdString());
                    if (reckoned.string != nullptr) {
                        const QStringList found = rows(QStringLiteral("SELECT Day%1 FROM AttendResult WHERE HolderNo = ? AND "
                                                                      "YearNo = ? AND MonthNo = ?")
                                                           .arg(day.day()),
                                                       {holderOf(c, b), day.year(), day.month()});
                        EXPECT_EQ(found.value(0).trimmed().toStdString(), reckoned.string);
                    }
                    if (reckoned.records != nullptr) {
                        QStringList meant = QString::fromLatin1(reckoned.records).split(QStringLiteral(", "), Qt::SkipEmptyParts);
                        meant.sort();
                        EXPECT_EQ(dayRecords(holderOf(c, b), day), meant.join(", ").toStdString());
                    }
                }
    };
    // The months one after the other, as a clerk analyses them.
    for (const auto& [from, to] : {monthOf(QDate(kYear, 3, 1)), monthOf(QDate(kYear, 4, 1)), monthOf(QDate(kYear, 12, 1)),
                                   monthOf(QDate(kYear + 1, 1, 1))})
        ASSERT_NO_FATAL_FAILURE(analyseRange(from, to));
    expectAsReckoned("the months");
    for (const bool inOrder : {false, true}) {
        for (const auto& [dayA, name] : boundaries)
            for (const QDate& day : inOrder ? std::vector<QDate>{dayA, dayA.addDays(1)} : std::vector<QDate>{dayA.addDays(1), dayA})
                ASSERT_NO_FATAL_FAILURE(analyseRange(day, day));
        expectAsReckoned(inOrder ? "each day alone, in order" : "each day alone, the later first");
    }
    // Each holder-day again alone, the later one first.
    for (size_t b = 0; b < std::size(boundaries); ++b)
        for (size_t c = 0; c < std::size(cases); ++c)
            for (const QDate& day : {boundaries[b].first.addDays(1), boundaries[b].first})
                ASSERT_TRUE(qz::attendance::AttendanceAnalyzer(db, clock).reanalyseHolderDay(holderOf(c, b), day).ok);
    expectAsReckoned("each holder-day again alone");
    // Ranges split before, between and after the two days.
    for (const int split : {0, 1, 2}) {
        for (const auto& [dayA, name] : boundaries) {
            const QDate at = dayA.addDays(split); // the first day of the later range
            ASSERT_NO_FATAL_FAILURE(analyseRange(monthOf(at.addDays(-1)).first, at.addDays(-1)));
            ASSERT_NO_FATAL_FAILURE(analyseRange(at, monthOf(at).second));
        }
        expectAsReckoned(split == 0 ? "ranges split before the earlier day"
                         : split == 1 ? "ranges split between the days"
                                      : "ranges split after the later day");
    }

    // The working time of each month and of each day alone.
    for (size_t b = 0; b < std::size(boundaries); ++b) {
        const QDate dayA = boundaries[b].first, dayB = dayA.addDays(1);
        const struct {
            const char* name;
            QDate from, to;
            bool a, b;
        } periods[] = {
            {"the earlier day's month", monthOf(dayA).first, monthOf(dayA).second, true, dayB.month() == dayA.month()},
            {"the later day's month", monthOf(dayB).first, monthOf(dayB).second, dayB.month() == dayA.month(), true},
            {"the earlier day alone", dayA, dayA, true, false},
            {"the later day alone", dayB, dayB, false, true},
        };
        for (const auto& period : periods) {
            const std::map<QString, int> minutes = workedMinutes(period.from, period.to);
            for (size_t c = 0; c < std::size(cases); ++c) {
                const BoundaryCase& k = cases[c];
                SCOPED_TRACE(QStringLiteral("%1 %2 (%3), the working time of %4")
                                 .arg(QLatin1String(k.name), QLatin1String(boundaries[b].second), holderOf(c, b),
                                      QLatin1String(period.name))
                                 .toStdString());
                const auto found = minutes.find(holderOf(c, b));
                EXPECT_EQ(found == minutes.end() ? 0 : found->second,
                          (period.a ? k.dayA.minutes : 0) + (period.b ? k.dayB.minutes : 0));
            }
        }
    }
}

namespace {

// One day of a run of days: its shape, its punches as they were meant, in minutes from its own
// midnight (a night's leaving past 1440 on the next morning belongs to the night), and what a
// clerk reckons of it.
struct RunDay {
    const BoundaryShape* shape;
    std::vector<int> punches;
    ReckonedDay reckoned;
};

struct RunCase {
    std::string name;
    std::vector<RunDay> days;
    bool automaticChange = false; // analysed with the automatic change of shift
};

} // namespace

// Runs of up to five days, each day reckoned by hand: work without a shift on nights and evenings
// in a row, with the overtime rule for such days and without it, tapped twice and jittered, with a
// rest day between, before a day shift, with a stray tap the next day or between two nights, and
// with the automatic change of shift; the meeting of a night or an evening with the next shift
// left with a double tap or forgotten, with a stray tap hours after it or just past the next
// shift's absent limit, or before a pass out and back early in the next shift; a lone tap on a day
// without a shift, a day off and after a night; nights on a shift deleted since beside work
// without a shift. Each run lies at mid-month, across a month's end and across the year's end. The months analysed
// in order and in reverse, each day alone in either order, each holder-day again alone, ranges
// split before each day, the working time of each month and of each day alone, and the day view of
// each day all read each day as reckoned, whoever a run holds beside its holder: no one, nine
// holders without a shift, or 1,800 (kHoldersBeside), however it reads their punches.
TEST_F(ShiftDays, RunsOfDaysReadAsAClerkCountsThemWhateverRangeARunTakes)
{
    addBoundaryShifts({&kNight, &kEvening, &kDayFrom7, &kNightTo6, &kDayFrom6, &kFromMidnight, &kDayTo17});
    const BoundaryShape* const overtimeWork = &kWithoutShiftOvertime;
    const BoundaryShape* const work = &kWithoutShift;
    const ReckonedDay nothing = {"", "", 0};
    const auto jj = [](const char* records, int minutes) { return ReckonedDay{"RM", records, minutes}; };
    std::vector<RunCase> cases = {
        {"nights without a shift four in a row",
         {{overtimeWork, {at(22, 0), nextMorning(6, 0)}, jj("JJ 22:00 06:00 480", 480)},
          {overtimeWork, {at(22, 0), nextMorning(6, 0)}, jj("JJ 22:00 06:00 480", 480)},
          {overtimeWork, {at(22, 0), nextMorning(6, 0)}, jj("JJ 22:00 06:00 480", 480)},
          {overtimeWork, {at(22, 0), nextMorning(6, 0)}, jj("JJ 22:00 06:00 480", 480)},
          {overtimeWork, {}, nothing}}},
        {"nights without a shift four in a row, no overtime rule",
         {{work, {at(22, 0), nextMorning(6, 0)}, {"", "", 480}},
          {work, {at(22, 0), nextMorning(6, 0)}, {"", "", 480}},
          {work, {at(22, 0), nextMorning(6, 0)}, {"", "", 480}},
          {work, {at(22, 0), nextMorning(6, 0)}, {"", "", 480}},
          {work, {}, nothing}}},
        {"evenings without a shift to 04:00 twice",
         {{overtimeWork, {at(16, 0), nextMorning(4, 0)}, jj("JJ 16:00 04:00 720", 720)},
          {overtimeWork, {at(16, 0), nextMorning(4, 0)}, jj("JJ 16:00 04:00 720", 720)},
          {overtimeWork, {}, nothing}}},
        {"evenings without a shift to 00:02 twice",
         {{overtimeWork, {at(16, 0), nextMorning(0, 2)}, jj("JJ 16:00 00:02 482", 482)},
          {overtimeWork, {at(16, 0), nextMorning(0, 2)}, jj("JJ 16:00 00:02 482", 482)},
          {overtimeWork, {}, nothing}}},
        {"an evening without a shift to 02:00, then a morning and a pass in left open",
         {{overtimeWork, {at(20, 0), nextMorning(2, 0)}, jj("JJ 20:00 02:00 360", 360)},
          {overtimeWork, {at(9, 0), at(12, 0), at(13, 0)}, jj("JJ 09:00 12:00 180", 180)}}},
        {"nights without a shift jittered and tapped twice",
         {{overtimeWork, {at(21, 58), nextMorning(6, 3), nextMorning(6, 5)}, jj("JJ 21:58 06:05 487", 487)},
          {overtimeWork, {at(22, 4), nextMorning(5, 57)}, jj("JJ 22:04 05:57 473", 473)},
          {overtimeWork, {at(21, 55), at(21, 57), nextMorning(6, 1)}, jj("JJ 21:55 06:01 486", 486)},
          {overtimeWork, {}, nothing}}},
        {"nights without a shift, a rest day between",
         {{overtimeWork, {at(22, 0), nextMorning(6, 0)}, jj("JJ 22:00 06:00 480", 480)},
          {overtimeWork, {at(22, 0), nextMorning(6, 0)}, jj("JJ 22:00 06:00 480", 480)},
          {overtimeWork, {}, nothing},
          {overtimeWork, {at(22, 0), nextMorning(6, 0)}, jj("JJ 22:00 06:00 480", 480)},
          {overtimeWork, {}, nothing}}},
        {"nights without a shift, then a day shift from 08:00",
         {{overtimeWork, {at(22, 0), nextMorning(6, 0)}, jj("JJ 22:00 06:00 480", 480)},
          {overtimeWork, {at(22, 0), nextMorning(6, 0)}, jj("JJ 22:00 06:00 480", 480)},
          {&kDayTo17, {at(7, 55), at(17, 2)}, {"VVVVVV", "", 542}}}},
        {"evenings without a shift to about 04:00 three in a row, jittered",
         {{overtimeWork, {at(16, 3), nextMorning(4, 1)}, jj("JJ 16:03 04:01 718", 718)},
          {overtimeWork, {at(15, 57), nextMorning(4, 6)}, jj("JJ 15:57 04:06 729", 729)},
          {overtimeWork, {at(16, 2), nextMorning(3, 58)}, jj("JJ 16:02 03:58 716", 716)},
          {overtimeWork, {}, nothing}}},
        {"an evening without a shift to 02:00, then a day's work from 08:00",
         {{overtimeWork, {at(18, 0), nextMorning(1, 59)}, jj("JJ 18:00 01:59 479", 479)},
          {overtimeWork, {at(8, 3), at(12, 4), at(12, 56), at(17, 1)}, jj("JJ 08:03 12:04 241, JJ 12:56 17:01 245", 486)}}},
        {"a pass out without a shift whose pass in was forgotten, then an evening to 02:00",
         {{overtimeWork, {at(1, 55), at(20, 4), nextMorning(2, 0)}, jj("JJ 20:04 02:00 356", 356)},
          {overtimeWork, {at(21, 56), nextMorning(5, 59)}, jj("JJ 21:56 05:59 483", 483)},
          {overtimeWork, {}, nothing}}},
        {"a lone tap on a day without a shift",
         {{overtimeWork, {}, nothing}, {overtimeWork, {at(10, 0)}, nothing}, {overtimeWork, {}, nothing}}},
        {"a lone tap on a day without a shift after a day shift",
         {{&kDayTo17, {at(7, 55), at(17, 2)}, {"VVVVVV", "", 542}}, {overtimeWork, {at(10, 0)}, nothing}}},
        {"a lone tap on a day without a shift after a night",
         {{&kNightTo6, {at(21, 55), nextMorning(6, 1)}, {"VVVVVV", "", 481}}, {overtimeWork, {at(10, 0)}, nothing}}},
        {"a lone tap on a day off", {{&kDayOff, {at(10, 0)}, nothing}, {overtimeWork, {}, nothing}}},
        {"a pass in without a shift and its pass out 16 hours 30 later",
         {{overtimeWork, {at(16, 0)}, nothing}, {overtimeWork, {at(8, 30)}, nothing}}},
        {"a night left with a double tap, a day shift from 07:00 worked, a stray tap at lunch",
         {{&kNight, {at(22, 55), nextMorning(7, 1)}, {"VVVVVV", "", 481}},
          {&kDayFrom7, {at(7, 3), at(11, 1), at(11, 58), at(13, 30), at(16, 2)}, {"VVVVVVVVVV", "", 477}}}},
        {"an evening to midnight left with a double tap, a shift from midnight worked, a stray tap at 04:00",
         {{&kEvening, {at(15, 55), nextMorning(0, 1)}, {"VVVVVV", "", 481}},
          {&kFromMidnight, {at(0, 3), at(4, 0), at(8, 2)}, {"VVVVVV", "", 477}}}},
        {"a night to 06:00 left with a double tap, a day shift from 06:00 worked, a stray tap at 10:00",
         {{&kNightTo6, {at(21, 55), nextMorning(6, 1)}, {"VVVVVV", "", 481}},
          {&kDayFrom6, {at(6, 3), at(10, 0), at(14, 2)}, {"VVVVVV", "", 477}}}},
        {"a night left with a double tap, a day shift from 07:00 worked from its second section, a stray tap",
         {{&kNight, {at(22, 55), nextMorning(7, 1), nextMorning(7, 3)}, {"VVVVVV", "", 483}},
          {&kDayFrom7, {at(11, 58), at(13, 30), at(16, 2)}, {"NCNCNCVVVV", "NC 07:00 0, NC 11:00 0", 240}}}},
        {"a night's leaving forgotten, a day shift from 07:00 arrived on time, a stray tap at lunch",
         {{&kNight, {at(22, 55)}, {"NCVVNC", "NC 07:00 0", 0}},
          {&kDayFrom7, {at(7, 4), at(11, 1), at(11, 58), at(13, 30), at(16, 2)}, {"VVVVVVVVVV", "", 476}}}},
        {"a night left with a double tap, a day shift from 07:00 worked, out on duty early",
         {{&kNight, {at(22, 55), nextMorning(7, 1)}, {"VVVVVV", "", 481}},
          {&kDayFrom7, {at(7, 3), at(8, 10), at(8, 25), at(11, 1), at(11, 58), at(16, 2)}, {"VVVVVVVVVV", "", 477}}}},
        // A stray tap the day after work without a shift (back for something forgotten) takes
        // nothing from the stretch before it: its pass out is the first passage after its pass in.
        {"a night without a shift, then a stray tap at 13:00",
         {{overtimeWork, {at(22, 0), nextMorning(6, 0)}, jj("JJ 22:00 06:00 480", 480)},
          {overtimeWork, {at(13, 0)}, nothing}}},
        {"an evening without a shift to 04:00, then a stray tap at 11:00",
         {{overtimeWork, {at(16, 0), nextMorning(4, 0)}, jj("JJ 16:00 04:00 720", 720)},
          {overtimeWork, {at(11, 0)}, nothing}}},
        {"an evening without a shift to 04:00, then a stray tap at 11:00, no overtime rule",
         {{work, {at(16, 0), nextMorning(4, 0)}, {"", "", 720}}, {work, {at(11, 0)}, nothing}}},
        {"evenings without a shift to 04:00 twice, then a stray tap at 11:00",
         {{overtimeWork, {at(16, 0), nextMorning(4, 0)}, jj("JJ 16:00 04:00 720", 720)},
          {overtimeWork, {at(16, 0), nextMorning(4, 0)}, jj("JJ 16:00 04:00 720", 720)},
          {overtimeWork, {at(11, 0)}, nothing}}},
        {"a night without a shift from 21:00 to 05:30, then a stray tap at 10:38",
         {{overtimeWork, {at(21, 0), nextMorning(5, 30)}, jj("JJ 21:00 05:30 510", 510)},
          {overtimeWork, {at(10, 38)}, nothing}}},
        {"nights without a shift, a stray tap at midday between them",
         {{overtimeWork, {at(22, 0), nextMorning(6, 0)}, jj("JJ 22:00 06:00 480", 480)},
          {overtimeWork, {at(12, 0), at(22, 0), nextMorning(6, 0)}, jj("JJ 22:00 06:00 480", 480)},
          {overtimeWork, {}, nothing}}},
        {"an evening without a shift past midnight, then one to 23:57, then a stray tap at 12:27",
         {{overtimeWork, {at(15, 52), nextMorning(0, 12)}, jj("JJ 15:52 00:12 500", 500)},
          {overtimeWork, {at(16, 4), at(23, 57)}, jj("JJ 16:04 23:57 473", 473)},
          {overtimeWork, {at(12, 27)}, nothing}}},
        {"nights without a shift, a stray tap at midday between them, no overtime rule",
         {{work, {at(22, 0), nextMorning(6, 0)}, {"", "", 480}},
          {work, {at(12, 0), at(22, 0), nextMorning(6, 0)}, {"", "", 480}},
          {work, {}, nothing}}},
        // A day whose shift was deleted, or a day off, begins no work of its neighbours': a passage
        // on its evening takes nothing of the next day's stretch.
        {"nights on a shift since deleted, then a day without a shift worked from 00:04 to 04:02",
         {{&kDeletedShift, {at(22, 55)}, nothing},
          {&kDeletedShift, {at(7, 5), at(22, 55)}, nothing},
          {overtimeWork, {at(0, 4), at(4, 2), at(7, 5)}, jj("JJ 00:04 04:02 238", 238)}}},
        {"an evening without a shift, its pass out on the morning of a day whose shift was deleted",
         {{overtimeWork, {at(20, 0), nextMorning(4, 0)}, jj("JJ 20:00 04:00 480", 480)},
          {&kDeletedShift, {}, {"XX", "XX 0 0", 0}}}},
        {"a stray tap on a day off at 22:00, then a day without a shift worked from 06:00 to 13:00",
         {{&kDayOff, {at(22, 0)}, nothing}, {overtimeWork, {at(6, 0), at(13, 0)}, jj("JJ 06:00 13:00 420", 420)}}},
        // With the automatic change of shift, a stretch that runs past the end of the shift its
        // pass in would fit (an evening to midnight) changes no shift: it stays the day's work.
        {"evenings without a shift to 04:00 three in a row, with the automatic change of shift",
         {{overtimeWork, {at(16, 0), nextMorning(4, 0)}, jj("JJ 16:00 04:00 720", 720)},
          {overtimeWork, {at(16, 0), nextMorning(4, 0)}, jj("JJ 16:00 04:00 720", 720)},
          {overtimeWork, {at(16, 0), nextMorning(4, 0)}, jj("JJ 16:00 04:00 720", 720)},
          {overtimeWork, {}, nothing}},
         true},
        // A night's leaving early with a double tap, the next shift's arrival on time with a double
        // tap, and a stray tap past its late limit: the stray is no arrival.
        {"a night left early with a double tap at 06:47, a day shift from 07:00 arrived with a double tap at 07:01, "
         "a stray tap at 08:32",
         {{&kNight, {at(22, 55), nextMorning(6, 47), nextMorning(6, 49)}, {"EAVVEA", "EA 07:00 11", 469}},
          {&kDayFrom7, {at(7, 1), at(7, 2), at(8, 32), at(11, 1), at(11, 58), at(16, 2)}, {"VVVVVVVVVV", "", 479}}}},
    };
    // Where a night or an evening meets the next shift, the holder leaves two minutes before the
    // meeting and arrives three minutes after it, or taps twice at the meeting, a minute after it
    // and three minutes after it (one passage: the leaving and the arrival), then taps once past
    // the next shift's late limit (hours later, or just before its absent limit): the tap on time
    // is the arrival.
    const struct {
        const BoundaryShape *earlier, *later;
        int before;                // the earlier day's arrival
        std::vector<int> rest;     // the later day's passages after the stray
        std::vector<int> strays;
    } meetings[] = {
        {&kNightTo6, &kDayFrom6, at(21, 55), {at(14, 2)}, {at(7, 0), at(8, 0), at(9, 0), at(9, 59)}},
        {&kNight, &kDayFrom7, at(22, 55), {at(11, 1), at(11, 58), at(16, 2)}, {at(8, 0), at(8, 59)}},
        {&kEvening, &kFromMidnight, at(15, 55), {at(8, 2)}, {at(2, 0), at(3, 0)}},
    };
    for (const auto& m : meetings)
        for (const int stray : m.strays)
            for (const bool doubleTap : {false, true}) {
                // The meeting on the earlier day's time line, and the later day's start.
                const int meeting = clerkSections(m.earlier->sections).back().second;
                const int start = meeting - 1440;
                std::vector<int> later{start + 3, stray};
                later.insert(later.end(), m.rest.begin(), m.rest.end());
                const bool twoSections = m.later->sections.size() == 2;
                const int left = doubleTap ? meeting + 1 : meeting - 2;
                cases.push_back(
                    {QStringLiteral("%1 left %2, %3 arrived three minutes late%4, a stray tap at %5")
                         .arg(QLatin1String(m.earlier->name),
                              doubleTap ? QStringLiteral("a minute late") : QStringLiteral("two minutes early"),
                              QLatin1String(m.later->name),
                              doubleTap ? QStringLiteral(" (one double tap)") : QString(), timeOf(stray))
                         .toStdString(),
                     {{m.earlier, {m.before, left}, {"VVVVVV", "", doubleTap ? 481 : 478}},
                      {m.later, later, {twoSections ? "VVVVVVVVVV" : "VVVVVV", "", 477}}}});
            }
    // A lone tap earlier on the day a stretch without a shift begins takes nothing of it: the
    // stretch's pass in is the passage its pass out answers, the next morning's first, where that
    // is nothing else (a lone tap of its day, a passage before the next shift opens). Where the pass
    // out and the next shift's arrival are taps of one passage, the first tap is the stretch's pass
    // out and the last the shift's arrival, as where two shifts meet; four minutes apart they are
    // two passages.
    addBoundaryShifts({&kDayShift});
    const std::vector<RunCase> aroundAStretch = {
        {"a tap at 15:00 on a day without a shift, then a night from 22:00 to 06:00",
         {{overtimeWork, {}, nothing},
          {overtimeWork, {at(15, 0), at(22, 0), nextMorning(6, 0)}, jj("JJ 22:00 06:00 480", 480)},
          {overtimeWork, {}, nothing}}},
        {"a tap at 15:00 on a day without a shift, then a night from 22:00 to 06:00, no overtime rule",
         {{work, {}, nothing}, {work, {at(15, 0), at(22, 0), nextMorning(6, 0)}, {"", "", 480}}, {work, {}, nothing}}},
        {"a tap at 15:00 on a day without a shift, then a night from 22:00 to 06:00, each passage tapped twice",
         {{overtimeWork, {at(15, 0), at(15, 1), at(22, 0), at(22, 2), nextMorning(6, 0), nextMorning(6, 1)},
           jj("JJ 22:00 06:01 481", 481)},
          {overtimeWork, {}, nothing}}},
        {"a tap at 15:00 on a day without a shift, then a pass in at 22:00 whose pass out was forgotten",
         {{overtimeWork, {at(15, 0), at(22, 0)}, jj("JJ 15:00 22:00 420", 420)}, {overtimeWork, {}, nothing}}},
        {"a tap at 15:00 on a day without a shift, then a night from 22:00 to 06:00, a day shift from 08:00",
         {{overtimeWork, {at(15, 0), at(22, 0), nextMorning(6, 0)}, jj("JJ 22:00 06:00 480", 480)},
          {&kDayTo17, {at(7, 55), at(17, 2)}, {"VVVVVV", "", 542}}}},
        {"a tap at 15:00 on a day without a shift, then a night from 22:00 to 06:00 before a day off",
         {{overtimeWork, {at(15, 0), at(22, 0), nextMorning(6, 0)}, jj("JJ 22:00 06:00 480", 480)},
          {&kDayOff, {}, nothing}}},
        {"a night to 06:00, then a tap at 15:00 and a night without a shift from 22:00 to 06:00",
         {{&kNightTo6, {at(21, 55), nextMorning(6, 1)}, {"VVVVVV", "", 481}},
          {overtimeWork, {at(15, 0), at(22, 0), nextMorning(6, 0)}, jj("JJ 22:00 06:00 480", 480)},
          {overtimeWork, {}, nothing}}},
        {"a tap at 15:00 on a day without a shift, then a night from 22:00 to 06:00, with the automatic change of shift",
         {{overtimeWork, {at(15, 0), at(22, 0), nextMorning(6, 0)}, jj("JJ 22:00 06:00 480", 480)},
          {overtimeWork, {}, nothing}},
         true},
        {"nights without a shift, a tap at 19:00 before the second",
         {{overtimeWork, {at(22, 0), nextMorning(6, 0)}, jj("JJ 22:00 06:00 480", 480)},
          {overtimeWork, {at(19, 0), at(22, 0), nextMorning(6, 0)}, jj("JJ 22:00 06:00 480", 480)},
          {overtimeWork, {at(22, 0), nextMorning(6, 0)}, jj("JJ 22:00 06:00 480", 480)},
          {overtimeWork, {}, nothing}}},
        {"nights without a shift, a tap at 21:00 before the second",
         {{overtimeWork, {at(22, 0), nextMorning(6, 0)}, jj("JJ 22:00 06:00 480", 480)},
          {overtimeWork, {at(21, 0), at(22, 0), nextMorning(6, 0)}, jj("JJ 22:00 06:00 480", 480)},
          {overtimeWork, {}, nothing}}},
        {"nights without a shift, a tap at 19:00 before the second, its pass out forgotten",
         {{overtimeWork, {at(22, 0), nextMorning(6, 0)}, jj("JJ 22:00 06:00 480", 480)},
          {overtimeWork, {at(19, 0), at(22, 0)}, jj("JJ 19:00 22:00 180", 180)},
          {overtimeWork, {at(22, 0), nextMorning(6, 0)}, jj("JJ 22:00 06:00 480", 480)},
          {overtimeWork, {}, nothing}}},
        {"evenings without a shift to 04:00, a tap at 09:00 before the second",
         {{overtimeWork, {at(16, 0), nextMorning(4, 0)}, jj("JJ 16:00 04:00 720", 720)},
          {overtimeWork, {at(9, 0), at(16, 0), nextMorning(4, 0)}, jj("JJ 16:00 04:00 720", 720)},
          {overtimeWork, {}, nothing}}},
        {"evenings without a shift to 04:00, a tap at 11:00 before the second",
         {{overtimeWork, {at(16, 0), nextMorning(4, 0)}, jj("JJ 16:00 04:00 720", 720)},
          {overtimeWork, {at(11, 0), at(16, 0), nextMorning(4, 0)}, jj("JJ 16:00 04:00 720", 720)},
          {overtimeWork, {}, nothing}}},
        {"evenings without a shift to 04:00, a tap at 13:00 before the second",
         {{overtimeWork, {at(16, 0), nextMorning(4, 0)}, jj("JJ 16:00 04:00 720", 720)},
          {overtimeWork, {at(13, 0), at(16, 0), nextMorning(4, 0)}, jj("JJ 16:00 04:00 720", 720)},
          {overtimeWork, {}, nothing}}},
        {"evenings without a shift to 04:00, a tap at 15:00 before the second",
         {{overtimeWork, {at(16, 0), nextMorning(4, 0)}, jj("JJ 16:00 04:00 720", 720)},
          {overtimeWork, {at(15, 0), at(16, 0), nextMorning(4, 0)}, jj("JJ 16:00 04:00 720", 720)},
          {overtimeWork, {}, nothing}}},
        {"evenings without a shift to about 04:00, jittered, a tap at 11:00 before the second, no overtime rule",
         {{work, {at(16, 3), nextMorning(4, 1)}, {"", "", 718}},
          {work, {at(11, 0), at(15, 57), nextMorning(4, 6)}, {"", "", 729}},
          {work, {}, nothing}}},
        {"a night without a shift to 07:50, a day shift from 08:00 to 16:00 arrived at 07:52",
         {{overtimeWork, {at(22, 0), nextMorning(7, 50)}, jj("JJ 22:00 07:50 590", 590)},
          {&kDayShift, {at(7, 52), at(16, 2)}, {"VVVVVV", "", 482}}}},
        {"a night without a shift to 07:50, a day shift from 08:00 to 16:00 arrived at 07:53",
         {{overtimeWork, {at(22, 0), nextMorning(7, 50)}, jj("JJ 22:00 07:50 590", 590)},
          {&kDayShift, {at(7, 53), at(16, 2)}, {"VVVVVV", "", 482}}}},
        {"a night without a shift to 07:50, a day shift from 08:00 to 16:00 arrived at 07:54",
         {{overtimeWork, {at(22, 0), nextMorning(7, 50)}, jj("JJ 22:00 07:50 590", 590)},
          {&kDayShift, {at(7, 54), at(16, 2)}, {"VVVVVV", "", 482}}}},
        {"a night without a shift to 07:51, a day shift from 08:00 to 16:00 arrived at 07:53, each passage tapped twice",
         {{overtimeWork, {at(22, 0), at(22, 1), nextMorning(7, 50), nextMorning(7, 51)}, jj("JJ 22:00 07:51 591", 591)},
          {&kDayShift, {at(7, 53), at(7, 54), at(16, 2), at(16, 3)}, {"VVVVVV", "", 483}}}},
        {"a night without a shift whose pass out was forgotten, a day shift from 08:00 to 16:00 arrived at 07:52",
         {{overtimeWork, {at(22, 0)}, nothing}, {&kDayShift, {at(7, 52), at(16, 2)}, {"VVVVVV", "", 482}}}},
        {"a night without a shift to 07:50, a day shift from 08:00 to 17:00 arrived at 07:52",
         {{overtimeWork, {at(22, 0), nextMorning(7, 50)}, jj("JJ 22:00 07:50 590", 590)},
          {&kDayTo17, {at(7, 52), at(17, 2)}, {"VVVVVV", "", 542}}}},
        {"a night without a shift to 05:58, a day shift from 06:00 arrived at 06:00",
         {{overtimeWork, {at(22, 0), nextMorning(5, 58)}, jj("JJ 22:00 05:58 478", 478)},
          {&kDayFrom6, {at(6, 0), at(14, 2)}, {"VVVVVV", "", 482}}}},
        {"a night without a shift to 06:58, a day shift from 07:00 arrived at 07:00",
         {{overtimeWork, {at(22, 0), nextMorning(6, 58)}, jj("JJ 22:00 06:58 538", 538)},
          {&kDayFrom7, {at(7, 0), at(11, 0), at(12, 0), at(15, 58)}, {"VVVVVVVVVV", "", 478}}}},
        {"an evening without a shift to 23:59, a shift from midnight arrived at 00:01",
         {{overtimeWork, {at(16, 0), at(23, 59)}, jj("JJ 16:00 23:59 479", 479)},
          {&kFromMidnight, {at(0, 1), at(8, 2)}, {"VVVVVV", "", 479}}}},
    };
    cases.insert(cases.end(), aroundAStretch.begin(), aroundAStretch.end());
    // A night whose leaving was forgotten before a day shift arrived early: which holders a run
    // holds beside it, and how many punches it reads for them, changes neither day. A lone tap
    // late on a day without a shift, less than 16 hours before the next day's evening shift is
    // arrived at: that arrival is no pass out, as the evening's leaving after midnight tells.
    cases.push_back({"a night to 06:00 not left, a day shift from 08:00 arrived early",
                     {{&kNightTo6, {at(21, 55)}, {"NCVVNC", "NC 06:00 0", 0}},
                      {&kDayTo17, {at(7, 55), at(17, 2)}, {"VVVVVV", "", 542}}}});
    cases.push_back({"a lone tap at 23:50 on a day without a shift, then an evening to midnight arrived at 15:45",
                     {{overtimeWork, {at(23, 50)}, nothing},
                      {&kEvening, {at(15, 45), nextMorning(0, 2)}, {"VVVVVV", "", 482}}}});
    // Where a run's days lie: from mid-month, across a month's end and across the year's end, the
    // change of month or year in the middle of the run.
    const auto firstDayOf = [](size_t boundary, size_t days) {
        const int before = int(days - 1) / 2;
        return boundary == 0 ? QDate(kYear, 3, 10) : QDate(kYear, boundary == 1 ? 3 : 12, 31).addDays(-before);
    };
    // The holder of a run at a boundary, and its copies among holders beside it (kHoldersBeside).
    const auto holderOf = [](size_t c, size_t b, size_t n = 0) {
        return QStringLiteral("R%1-%2").arg(c).arg(b) + QLatin1String(kHoldersBeside[n].suffix);
    };
    struct RunHolder {
        size_t c, b, n; // the run, its boundary, the holders beside it
    };
    std::vector<RunHolder> runHolders;
    for (size_t b = 0; b < 3; ++b)
        for (size_t c = 0; c < std::size(cases); ++c)
            for (size_t n = 0; n < std::size(kHoldersBeside); ++n)
                runHolders.push_back({c, b, n});
    std::set<std::pair<int, int>> months; // the months the runs touch, as year and month
    ASSERT_TRUE(db.transaction());
    // The holders of the runs with the automatic change of shift are a department of their own.
    exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D02', 'Changing')");
    int changing = 0; // the runs with the automatic change of shift
    for (const RunCase& k : cases)
        changing += k.automaticChange ? 1 : 0;
    addHoldersBeside("D01", 3 * int(cases.size() - size_t(changing)));
    addHoldersBeside("D02", 3 * changing);
    for (const auto& [c, b, n] : runHolders) {
        const RunCase& k = cases[c];
        const QString holder = holderOf(c, b, n);
        exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES (?, ?, ?, 1)",
             {holder, holder, QLatin1String(k.automaticChange ? "D02" : "D01") + QLatin1String(kHoldersBeside[n].suffix)});
        std::set<std::pair<int, int>> rows;
        bool overtime = false;
        for (size_t i = 0; i < k.days.size(); ++i) {
            const QDate day = firstDayOf(b, k.days.size()).addDays(qint64(i));
            months.insert({day.year(), day.month()});
            if (rows.insert({day.year(), day.month()}).second)
                exec("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo) VALUES (?, ?, ?)",
                     {holder, day.year(), day.month()});
            exec(QStringLiteral("UPDATE ArrangeData SET Day%1 = ? WHERE HolderNo = ? AND YearNo = ? AND MonthNo = ?")
                     .arg(day.day()),
                 {QString::fromLatin1(k.days[i].shape->cell), holder, day.year(), day.month()});
            overtime = overtime || k.days[i].shape->overtime;
            for (const int p : k.days[i].punches)
                exec("INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES (?, ?, ?, 1, 1, 11)",
                     {holder, day.addDays(p / 1440), timeOf(p) + ":00"});
        }
        if (overtime)
            exec("INSERT INTO AttendRule (HolderNo, OtNoArrange) VALUES (?, 1)", {holder});
    }
    ASSERT_TRUE(db.commit());

    const qz::attendance::FixedClock clock(QDate(kYear + 1, 2, 1));
    const auto analyseRange = [&](const QDate& from, const QDate& to) {
        for (const HoldersBeside& beside : kHoldersBeside) {
            ShiftDays::analyseRange(clock, from, to, "D01" + QLatin1String(beside.suffix));
            ShiftDays::analyseRange(clock, from, to, "D02" + QLatin1String(beside.suffix),
                                    qz::attendance::ShiftChangeMode::Automatic);
        }
    };
    const auto dayRecords = [this](const QString& holder, const QDate& day) { return recordsOfDay(holder, day); };
    const auto trace = [&](size_t c, size_t b, size_t n, size_t i, const QString& what) {
        return QStringLiteral("%1 (%2, %3), day %4 of the run (%5), %6")
            .arg(QString::fromStdString(cases[c].name), holderOf(c, b, n), QLatin1String(kHoldersBeside[n].name))
            .arg(i + 1)
            .arg(firstDayOf(b, cases[c].days.size()).addDays(qint64(i)).toString(Qt::ISODate), what)
            .toStdString();
    };
    const auto expectAsReckoned = [&](const char* run) {
        for (const auto& [c, b, n] : runHolders)
            for (size_t i = 0; i < cases[c].days.size(); ++i) {
                const ReckonedDay& reckoned = cases[c].days[i].reckoned;
                const QDate day = firstDayOf(b, cases[c].days.size()).addDays(qint64(i));
                SCOPED_TRACE(trace(c, b, n, i, QLatin1String(run)));
                const QStringList found = rows(
                    QStringLiteral("SELECT Day%1 FROM AttendResult WHERE HolderNo = ? AND YearNo = ? AND MonthNo = ?")
                        .arg(day.day()),
                    {holderOf(c, b, n), day.year(), day.month()});
                EXPECT_EQ(found.value(0).trimmed().toStdString(), reckoned.string);
                QStringList meant = QString::fromLatin1(reckoned.records).split(QStringLiteral(", "), Qt::SkipEmptyParts);
                meant.sort();
                EXPECT_EQ(dayRecords(holderOf(c, b, n), day), meant.join(", ").toStdString());
            }
    };
    std::vector<QDate> days; // every day of every run, once
    for (size_t b = 0; b < 3; ++b)
        for (size_t c = 0; c < std::size(cases); ++c)
            for (size_t i = 0; i < cases[c].days.size(); ++i)
                days.push_back(firstDayOf(b, cases[c].days.size()).addDays(qint64(i)));
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());

    for (const bool reverse : {false, true}) {
        std::vector<std::pair<int, int>> ordered(months.begin(), months.end());
        if (reverse)
            std::reverse(ordered.begin(), ordered.end());
        for (const auto& [year, month] : ordered)
            ASSERT_NO_FATAL_FAILURE(analyseRange(monthOf(QDate(year, month, 1)).first, monthOf(QDate(year, month, 1)).second));
        expectAsReckoned(reverse ? "the months in reverse" : "the months in order");
    }
    for (const bool reverse : {true, false}) {
        std::vector<QDate> ordered = days;
        if (reverse)
            std::reverse(ordered.begin(), ordered.end());
        for (const QDate& day : ordered)
            ASSERT_NO_FATAL_FAILURE(analyseRange(day, day));
        expectAsReckoned(reverse ? "each day alone, the last first" : "each day alone, in order");
    }
    // A holder-day's re-analysis runs for its holder alone: no one beside it.
    for (size_t b = 0; b < 3; ++b)
        for (size_t c = 0; c < std::size(cases); ++c)
            for (size_t i = cases[c].days.size(); i-- > 0;)
                ASSERT_TRUE(qz::attendance::AttendanceAnalyzer(db, clock)
                                .reanalyseHolderDay(holderOf(c, b), firstDayOf(b, cases[c].days.size()).addDays(qint64(i)))
                                .ok);
    expectAsReckoned("each holder-day again alone, the last first");
    // Ranges split before each day of a run: the later range first, then the earlier one.
    for (const QDate& at : days) {
        const QDate before = at.addDays(-1);
        ASSERT_NO_FATAL_FAILURE(analyseRange(at, monthOf(at).second));
        ASSERT_NO_FATAL_FAILURE(analyseRange(monthOf(before).first, before));
    }
    expectAsReckoned("ranges split before each day");

    // The working time of each month and of each day alone, department by department.
    const auto workedInEachDepartment = [&](const QDate& from, const QDate& to) {
        std::map<QString, int> minutes;
        for (const HoldersBeside& beside : kHoldersBeside)
            for (const char* department : {"D01", "D02"})
                minutes.merge(workedMinutes(from, to, department + QLatin1String(beside.suffix)));
        return minutes;
    };
    for (const auto& [year, month] : months) {
        const auto [from, to] = monthOf(QDate(year, month, 1));
        const std::map<QString, int> minutes = workedInEachDepartment(from, to);
        for (const auto& [c, b, n] : runHolders) {
            int reckoned = 0;
            for (size_t i = 0; i < cases[c].days.size(); ++i) {
                const QDate day = firstDayOf(b, cases[c].days.size()).addDays(qint64(i));
                reckoned += day >= from && day <= to ? cases[c].days[i].reckoned.minutes : 0;
            }
            SCOPED_TRACE(QStringLiteral("%1 (%2, %3), the working time of %4-%5")
                             .arg(QString::fromStdString(cases[c].name), holderOf(c, b, n),
                                  QLatin1String(kHoldersBeside[n].name))
                             .arg(year)
                             .arg(month)
                             .toStdString());
            const auto found = minutes.find(holderOf(c, b, n));
            EXPECT_EQ(found == minutes.end() ? 0 : found->second, reckoned);
        }
    }
    for (const QDate& day : days) {
        const std::map<QString, int> minutes = workedInEachDepartment(day, day);
        for (const auto& [c, b, n] : runHolders)
            for (size_t i = 0; i < cases[c].days.size(); ++i) {
                if (firstDayOf(b, cases[c].days.size()).addDays(qint64(i)) != day)
                    continue;
                SCOPED_TRACE(trace(c, b, n, i, QStringLiteral("the working time of the day alone")));
                const auto found = minutes.find(holderOf(c, b, n));
                EXPECT_EQ(found == minutes.end() ? 0 : found->second, cases[c].days[i].reckoned.minutes);
            }
    }

    // The day view lists each punch on the day it was meant for; it reads its holder's punches
    // alone, with no one beside him.
    qz::attendance::SqlSession session(db);
    for (size_t b = 0; b < 3; ++b)
        for (size_t c = 0; c < std::size(cases); ++c)
            for (size_t i = 0; i < cases[c].days.size(); ++i) {
                const QDate day = firstDayOf(b, cases[c].days.size()).addDays(qint64(i));
                const QHash<qint64, QDate> listed = qz::attendance::punchDaysAround(session, holderOf(c, b), day);
                for (const int p : cases[c].days[i].punches) {
                    const QStringList dataNo =
                        rows("SELECT DataNo FROM IOData WHERE HolderNo = ? AND IODate = ? AND IOTime = ?",
                             {holderOf(c, b), day.addDays(p / 1440), timeOf(p) + ":00"});
                    SCOPED_TRACE(trace(c, b, 0, i, QStringLiteral("the day view, the punch at %1").arg(timeOf(p))));
                    ASSERT_EQ(dataNo.size(), 1);
                    EXPECT_EQ(listed.value(dataNo.first().toLongLong()).toString(Qt::ISODate).toStdString(),
                              day.toString(Qt::ISODate).toStdString());
                }
            }
}
