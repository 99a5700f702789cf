// Work on days without a shift, as holders whose rule makes such work overtime really punch it:
// one to three stretches a day at jittered times, passes now and then tapped twice, a stretch
// shorter than the unit, a pass in that no pass out follows, and mornings whose first punch ends
// the night before. A clerk reckons each stretch from its pass in's first tap to its pass out's
// last: one overtime record a stretch that lasts the unit, none for the time between.
#include "EngineDatabase.h"

#include "engine/AttendanceAnalyzer.h"

#include <QDate>
#include <QSqlQuery>
#include <QStringList>
#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace qz::attendance;

namespace {

const QDate kFirst(2024, 5, 1);
constexpr int kHolders = 8; // W1..W7 make such work overtime, W8 does not
constexpr int kUnit = 30;   // the unit of "JJ" in the template

// A throw-away copy of the template: its writes need not reach the disk before the next statement.
void openScratch(qztest::EngineDatabase& database)
{
    ASSERT_TRUE(database.open());
    QSqlQuery pragma(database.db());
    pragma.exec(QStringLiteral("PRAGMA synchronous = OFF"));
    pragma.exec(QStringLiteral("PRAGMA journal_mode = MEMORY"));
}

QString clock(int minutes)
{
    return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

struct Site {
    QString script;
    // What a clerk reckons of each holder-day without a shift: "JJ from-to minutes" a stretch.
    std::map<std::pair<QString, int>, QStringList> records;
    std::map<int, int> daysByStretches; // days worked in so many stretches, by the holders of the rule
};

// A month of the holders: days 1 to 4 of each week a day shift punched on time, day 5 a night for
// the even holders (its leaving the next morning), days 6 and 7 without a shift, worked in up to
// three stretches.
Site writeSite()
{
    Site site;
    std::mt19937 random(20240501);
    const auto between = [&random](int low, int high) { return low + int(random() % unsigned(high - low + 1)); };
    QStringList s;
    s << "INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01', 'Works')"
      << "INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate')"
      << "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (1, 'Main', 1, 1, 1)"
      << "INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1, "
         "LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1) VALUES "
         "('D1', 'Day', '08:00', '17:00', '07:00', '19:00', '08:05', '09:00', '16:55', '16:00', 1, 1), "
         "('N1', 'Night', '22:00', '06:00', '21:00', '07:00', '22:05', '23:00', '05:55', '05:00', 1, 1)";
    const auto punch = [&s, &between](const QString& holder, const QDate& day, int minutes) {
        s << QStringLiteral("INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) "
                            "VALUES ('%1', '%2', '%3:%4', 1, 1, 11)")
                 .arg(holder, day.toString(Qt::ISODate), clock(minutes))
                 .arg(between(0, 59), 2, 10, QLatin1Char('0'));
    };
    for (int h = 1; h <= kHolders; ++h) {
        const QString holder = QStringLiteral("W%1").arg(h);
        const bool rule = h < kHolders;
        s << QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) "
                            "VALUES ('%1', '%1', 'D01', 1)").arg(holder)
          << QStringLiteral("INSERT INTO AttendRule (HolderNo, OtNoArrange) VALUES ('%1', %2)").arg(holder).arg(rule ? 1 : 0);
        QStringList columns{"HolderNo", "YearNo", "MonthNo"}, values{"'" + holder + "'", "2024", "5"};
        bool nightBefore = false;
        for (int d = 1; d <= kFirst.daysInMonth(); ++d) {
            const QDate day = kFirst.addDays(d - 1);
            const int weekDay = (d - 1) % 7 + 1;
            const bool night = weekDay == 5 && h % 2 == 0;
            const QString shift = weekDay <= 4 ? "D1" : night ? "N1" : "";
            columns << QStringLiteral("Day%1").arg(d);
            values << "'" + shift + "'";
            // A pass through the door, tapped once or twice one to three minutes apart: its first
            // tap and its last.
            const auto pass = [&](int at) {
                punch(holder, day, at);
                if (between(1, 10) > 3)
                    return std::pair{at, at};
                const int again = at + between(1, 3);
                punch(holder, day, again);
                return std::pair{at, again};
            };
            int earliest = 6 * 60;
            if (nightBefore) {
                pass(6 * 60 + between(0, 5)); // the night's leaving
                earliest = 9 * 60;
            }
            nightBefore = night;
            if (shift == "D1") {
                pass(7 * 60 + 50 + between(0, 9));
                pass(17 * 60 + between(0, 9));
                continue;
            }
            if (night) {
                pass(21 * 60 + 50 + between(0, 9));
                continue;
            }
            const int stretches = (d + h) % 4;
            if (stretches == 0)
                continue;
            QStringList& reckoned = site.records[{holder, d}];
            if (rule)
                ++site.daysByStretches[stretches];
            int at = std::max(earliest, 7 * 60 + between(-60, 120));
            for (int k = 1; k <= stretches; ++k) {
                const int length = between(1, 8) == 1 ? between(5, kUnit - 1) : between(60, 180);
                const int in = pass(at).first;
                const int out = pass(at + length).second;
                if (rule && out - in >= kUnit)
                    reckoned << QStringLiteral("JJ %1-%2 %3").arg(clock(in), clock(out)).arg(out - in);
                at = out + between(20, 60);
            }
            if (between(1, 5) == 1)
                pass(at); // in once more, and no way out punched
        }
        s << QStringLiteral("INSERT INTO ArrangeData (%1) VALUES (%2)").arg(columns.join(", "), values.join(", "));
    }
    site.script = s.join(QStringLiteral(";\n")) + QStringLiteral(";\n");
    return site;
}

} // namespace

TEST(WorkWithoutShift, JitteredDaysOfOneToThreeStretchesGiveARecordAStretchAndNoneBetween)
{
    const Site site = writeSite();
    ASSERT_GT(site.daysByStretches.at(1), 0);
    ASSERT_GT(site.daysByStretches.at(2), 0);
    ASSERT_GT(site.daysByStretches.at(3), 0);
    qztest::EngineDatabase full;
    ASSERT_NO_FATAL_FAILURE(openScratch(full));
    QString error;
    ASSERT_TRUE(qztest::runScript(full.db(), site.script, &error)) << error.toStdString();
    AnalysisRequest month;
    month.from = kFirst;
    month.to = kFirst.addDays(kFirst.daysInMonth() - 1);
    const AnalysisSummary analysed = AttendanceAnalyzer(full.db()).analyse(month);
    ASSERT_TRUE(analysed.ok) << analysed.error.toStdString();

    std::map<std::pair<QString, int>, QStringList> found;
    for (const QString& row : qztest::queryRows(full.db(), "SELECT HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, "
                                                           "TotalTime FROM OverTimeData ORDER BY FromTime"))
        found[{row.section(u'|', 0, 0), QDate::fromString(row.section(u'|', 1, 1), Qt::ISODate).day()}]
            << row.section(u'|', 2, 2) + u' ' + row.section(u'|', 3, 3) + u'-' + row.section(u'|', 4, 4) + u' '
                   + row.section(u'|', 5, 5);
    QStringList wrong;
    for (const auto& [day, reckoned] : site.records) {
        const QStringList got = found[day];
        const QString code = qztest::queryRows(full.db(), QStringLiteral("SELECT Day%1 FROM AttendResult WHERE HolderNo = '%2' "
                                                                         "AND YearNo = 2024 AND MonthNo = 5")
                                                              .arg(day.second)
                                                              .arg(day.first))
                                 .value(0)
                                 .left(2);
        // The day reads "changed by hand" while the analysis keeps records of its work.
        if (got != reckoned || (code == QLatin1String("RM")) != !reckoned.isEmpty())
            wrong << QStringLiteral("%1 day %2: %3 [%4], a clerk reckons [%5]")
                         .arg(day.first)
                         .arg(day.second)
                         .arg(code, got.join(QStringLiteral(", ")), reckoned.join(QStringLiteral(", ")));
        found.erase(day);
    }
    for (const auto& [day, got] : found)
        wrong << QStringLiteral("%1 day %2: [%3] on a day a clerk reckons none")
                     .arg(day.first)
                     .arg(day.second)
                     .arg(got.join(QStringLiteral(", ")));
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " days read otherwise:\n" << wrong.mid(0, 20).join(u'\n').toStdString();

    // Each day queued in turn and re-analysed gives the tables of the month's analysis.
    qztest::EngineDatabase queued;
    ASSERT_NO_FATAL_FAILURE(openScratch(queued));
    ASSERT_TRUE(qztest::runScript(queued.db(), site.script, &error)) << error.toStdString();
    for (QDate day = month.from; day <= month.to; day = day.addDays(1)) {
        QString queue;
        for (int h = 1; h <= kHolders; ++h)
            queue += QStringLiteral("INSERT INTO ReAnalyseData (HolderNo, YearNo, MonthNo, DayNo) VALUES ('W%1', 2024, 5, %2);\n")
                         .arg(h)
                         .arg(day.day());
        ASSERT_TRUE(qztest::runScript(queued.db(), queue, &error)) << error.toStdString();
        const QueueSummary run = AttendanceAnalyzer(queued.db()).runQueue();
        ASSERT_TRUE(run.ok) << run.error.toStdString();
    }
    EXPECT_EQ(qztest::analysisTables(queued.db()).join(u'\n').toStdString(),
              qztest::analysisTables(full.db()).join(u'\n').toStdString());
}
