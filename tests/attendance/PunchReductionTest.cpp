// The punch data view's rules without its window: the typed time window and the reductions per
// holder and day at their edges (one punch, equal first and last times, holder numbers in
// another letter case, the last holder-day of the result).
#include "PunchDataView.h"

#include <gtest/gtest.h>

using namespace qz::attendance;

namespace {

struct ClockCase {
    const char* hour;
    const char* minute;
    std::optional<QString> clock;
};

TEST(PunchDataView, TypedTimeWindowBounds)
{
    const ClockCase cases[] = {
        {"8", "0", QStringLiteral("08:00")}, {"23", "59", QStringLiteral("23:59")}, {"00", "00", QStringLiteral("00:00")},
        {"24", "00", std::nullopt},          {"12", "60", std::nullopt},          {"", "30", std::nullopt},
    };
    for (const ClockCase& c : cases)
        EXPECT_EQ(clockOf(QString::fromLatin1(c.hour), QString::fromLatin1(c.minute)), c.clock) << c.hour << ":" << c.minute;
}

std::vector<PunchViewRow> punches(std::initializer_list<std::tuple<const char*, int, const char*>> list)
{
    std::vector<PunchViewRow> rows;
    for (const auto& [holder, day, time] : list) {
        PunchViewRow row;
        row.holderNo = QString::fromUtf8(holder);
        row.date = QDate(2026, 3, day);
        row.time = QString::fromLatin1(time);
        rows.push_back(row);
    }
    return rows;
}

QStringList shown(const std::vector<PunchViewRow>& rows)
{
    QStringList lines;
    for (const PunchViewRow& row : rows)
        lines << QStringLiteral("%1 %2 %3").arg(row.holderNo).arg(row.date.day()).arg(row.time);
    return lines;
}

TEST(PunchDataView, ReductionsPerHolderAndDay)
{
    // One punch; two at the same time; a holder number in two letter cases; two holder numbers
    // that differ in the case of a letter outside ASCII; the last day of the result with two
    // punches.
    const std::vector<PunchViewRow> rows = punches({{"H1", 1, "08:00:00"},
                                                    {"H2", 1, "09:00:00"},
                                                    {"H2", 1, "09:00:00"},
                                                    {"H3", 1, "07:00:00"},
                                                    {"h3", 1, "18:00:00"},
                                                    {"É1", 1, "08:00:00"},
                                                    {"é1", 1, "09:00:00"},
                                                    {"H1", 2, "08:00:00"},
                                                    {"H1", 2, "17:00:00"}});
    EXPECT_EQ(shown(reducePunches(rows, PunchReduction::EarliestOnly)),
              (QStringList{"H1 1 08:00:00", "H2 1 09:00:00", "H3 1 07:00:00", "É1 1 08:00:00", "é1 1 09:00:00",
                           "H1 2 08:00:00"}));
    EXPECT_EQ(shown(reducePunches(rows, PunchReduction::EarliestAndLatest)),
              (QStringList{"H1 1 08:00:00", "H2 1 09:00:00", "H3 1 07:00:00", "h3 1 18:00:00", "É1 1 08:00:00",
                           "é1 1 09:00:00", "H1 2 08:00:00", "H1 2 17:00:00"}));
    EXPECT_EQ(reducePunches(rows, PunchReduction::Every).size(), rows.size());
}

TEST(PunchDataView, ReportRowsCutToTheirFieldWidths)
{
    std::vector<PunchViewRow> rows = punches({{"H1", 1, "08:00:00"}});
    rows[0].holderName = QString(25, QLatin1Char('N'));
    rows[0].status = 17;
    const qz::reportdata::RecordSet records = punchReportRecords(
        rows, [](const QDate& date) { return date.toString(Qt::ISODate) + QLatin1Char(' '); },
        [](int code) { return punchStatusKey(code) ? QStringLiteral("text") : QString::number(code); });
    ASSERT_EQ(records.rowCount(), 1);
    EXPECT_EQ(records.row(0),
              (QStringList{"2026-03-01    08:00:00", "H1", QString(20, QLatin1Char('N')), "", "17", "", ""}));
}

} // namespace
