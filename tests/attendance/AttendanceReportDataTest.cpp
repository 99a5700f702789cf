// The values the attendance reports print: decoded day statuses, month day codes and header,
// the legend, hours and minutes, and the patch-holiday months of a year.
#include "AttendanceReportData.h"

#include <gtest/gtest.h>

using namespace qz::attendance;

namespace {

const QHash<QString, QString> kTypes = {
    {QStringLiteral("VV"), QStringLiteral("Normal")},
    {QStringLiteral("LA"), QStringLiteral("Late")},
    {QStringLiteral("EA"), QStringLiteral("Early")},
    {QStringLiteral("SH"), QStringLiteral("Patch leave")},
    {QStringLiteral("NN"), QString()}, // a type without a name
};

// The statuses joined by "|" for a compact expectation.
QString joined(const std::array<QString, kDayStatusCount>& statuses)
{
    return QStringList(statuses.begin(), statuses.end()).join(QLatin1Char('|'));
}

} // namespace

TEST(DayStatuses, DecodesEachSlot)
{
    struct Case { const char* stored; const char* statuses; };
    const Case cases[] = {
        {"VVLAVVEAVV", "Normal|LA|VV|EA|VV||||||||"},
        {"LAVVVVVVVVVVVVVVVVVVVVVVVV", "Late|VV|VV|VV|VV|VV|VV|VV|VV|VV|VV|VV|VV"},
        {"", "||||||||||||"},
        {"    ", "||||||||||||"},
        {"  LAVV  ", "Late|VV|||||||||||"},   // leading blanks go before slots are counted
        {"VVL", "Normal||||||||||||"},       // a short last slot is empty
        {"VV  LAZZEA", "Normal||LA||EA||||||||"}, // a blank slot and an unknown code
        {"ZZLA", "|LA|||||||||||"},           // a day code without a type
        {"NNNN", "|NN|||||||||||"},           // a type without a name
    };
    for (const Case& c : cases)
        EXPECT_EQ(joined(dayStatuses(QString::fromLatin1(c.stored), kTypes)), QString::fromLatin1(c.statuses))
            << c.stored;
}

TEST(MonthDayCode, TakesTheFirstTwoCharactersOfTheTrimmedString)
{
    struct Case { const char* stored; const char* code; };
    const Case cases[] = {{"VVLAVV", "VV"}, {" ZZ", "ZZ"}, {"L", ""}, {"", ""}, {"   ", ""}, {" L ", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(monthDayCode(QString::fromLatin1(c.stored)), QString::fromLatin1(c.code)) << c.stored;
}

TEST(MonthHeader, MarksWeekendsAndLeavesMissingDaysEmpty)
{
    struct Case { int year; int month; int days; };
    const Case cases[] = {{2023, 2, 28}, {2024, 2, 29}, {2024, 4, 30}, {2024, 3, 31}, {0, 1, 0}};
    for (const Case& c : cases) {
        const auto header = monthHeader(c.year, c.month);
        for (int day = 1; day <= 31; ++day) {
            const MonthHeaderDay& column = header[size_t(day - 1)];
            if (day > c.days) {
                EXPECT_EQ(column.label, QString()) << c.year << "-" << c.month << "-" << day;
                EXPECT_EQ(column.dayClass, QStringLiteral("0"));
                EXPECT_EQ(column.weekday, 0);
            } else {
                EXPECT_EQ(column.label, QString::number(day));
            }
        }
    }
    // March 2024 begins on a Friday: the 2nd is a Saturday, the 3rd a Sunday, the 4th a Monday.
    const auto march = monthHeader(2024, 3);
    EXPECT_EQ(march[0].weekday, 6);
    EXPECT_EQ(march[0].dayClass, QStringLiteral("0"));
    EXPECT_EQ(march[1].weekday, 7);
    EXPECT_EQ(march[1].dayClass, QStringLiteral("2"));
    EXPECT_EQ(march[2].weekday, 1);
    EXPECT_EQ(march[2].dayClass, QStringLiteral("2"));
    EXPECT_EQ(march[3].dayClass, QStringLiteral("0"));
    // 1 January 2024, a public holiday on a Monday, is not marked.
    EXPECT_EQ(monthHeader(2024, 1)[0].dayClass, QStringLiteral("0"));
}

TEST(AttendTypeLegend, NamesEveryTypeFollowedByThreeBlanks)
{
    EXPECT_EQ(attendTypeLegend({}), QString());
    EXPECT_EQ(attendTypeLegend({{QStringLiteral("VV"), QStringLiteral("Normal")},
                                {QStringLiteral("LA"), QStringLiteral("Late")}}),
              QStringLiteral("[VV]Normal   [LA]Late   "));
}

TEST(HoursAndMinutes, SplitsATotalOfMinutes)
{
    struct Case { double minutes; const char* hours; const char* rest; };
    const Case cases[] = {{150, "2", "30"}, {0, "0", "0"}, {59, "0", "59"}, {60, "1", "0"},
                          {90.5, "1", "30.5"}, {6000, "100", "0"}};
    for (const Case& c : cases) {
        const HoursMinutesText text = hoursAndMinutes(c.minutes);
        EXPECT_EQ(text.hours, QString::fromLatin1(c.hours)) << c.minutes;
        EXPECT_EQ(text.minutes, QString::fromLatin1(c.rest)) << c.minutes;
    }
}

TEST(PatchYear, SumsCreditsAndDebitsPerHolderAndMonth)
{
    PatchYear year;
    year.addCredit(QStringLiteral("H1 "), 1, 120);
    year.addCredit(QStringLiteral("H1"), 1, 30);
    year.addCredit(QStringLiteral("H1"), 12, 60);
    year.addDebit(QStringLiteral("H1"), 12, 45);
    year.addHolder(QStringLiteral("H2"));
    year.addHolder(QStringLiteral("H1"));

    ASSERT_EQ(year.rows().size(), 2u);
    const PatchYearRow& h1 = year.rows().at(QStringLiteral("H1"));
    EXPECT_EQ(h1.credits[0], 150);
    EXPECT_EQ(h1.credits[11], 60);
    EXPECT_EQ(h1.debits[11], 45);
    year.addDebit(QStringLiteral("h2"), 3, 15); // holder numbers compare without regard to ASCII case
    ASSERT_EQ(year.rows().size(), 2u);
    year.addCredit(QStringLiteral("É1"), 1, 10); // but a letter outside ASCII in another case is another holder
    year.addCredit(QStringLiteral("é1"), 1, 20);
    ASSERT_EQ(year.rows().size(), 4u);
    EXPECT_EQ(year.rows().at(QStringLiteral("é1")).credits[0], 20);
    EXPECT_EQ(year.rows().at(QStringLiteral("H2")).debits[2], 15);
    EXPECT_EQ(year.rows().at(QStringLiteral("H2")).credits, (std::array<qint64, 12>{}));
}
