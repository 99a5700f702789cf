// The parameter rules without a database: attend type codes, hours and minutes, mail lists,
// sender settings and the picker's choice.
#include "AttendTypeRules.h"
#include "MailList.h"
#include "ParameterValues.h"
#include "qz/SenderSettings.h"

#include "qz/pickers/TargetChoice.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

using namespace qz::parameters;

namespace {

// One typed code with the message key expected for it. The typed text is UTF-8, which the rows
// with letters outside ASCII rely on.
struct CodeCase {
    const char* typed;
    const char* problem; // nullptr: accepted
};

TEST(AttendTypeCode, TypedCodesAreCheckedAfterTrimming)
{
    // The rows fix the order of the checks: empty after trimming first, then a length of exactly
    // two, then ASCII letters and digits. "A B" is three characters after trimming, so its length
    // is reported and not its blank, while "A;" has the right length and gets as far as the letter
    // check.
    const CodeCase cases[] = {
        {"", "PleaseInputAttendNo"},
        {"   ", "PleaseInputAttendNo"},
        {"A", "PleaseInputFullLength"},
        {" A ", "PleaseInputFullLength"},
        {"ABC", "PleaseInputFullLength"},
        {" AB ", nullptr},
        {"a1", nullptr},
        {"\xc3\x84" "B", "AttendNoLettersDigits"},      // Ä and B: two characters, one not ASCII
        {"\xe6\x97\xa5\xe6\x9c\xac", "AttendNoLettersDigits"}, // two CJK characters
        {"A;", "AttendNoLettersDigits"},
        {"A B", "PleaseInputFullLength"},
    };
    for (const CodeCase& c : cases) {
        // Decoding as UTF-8 makes the length count characters and not bytes: the three bytes of Ä
        // and B become two characters, which pass the length check and fail on the letter.
        const char* problem = attendNoProblem(QString::fromUtf8(c.typed));
        // Compares the text of the keys and not their addresses, and takes two null pointers as
        // equal, so an accepted code matches only a null result.
        EXPECT_STREQ(problem, c.problem) << c.typed;
    }
}

TEST(AttendTypeCode, VisibleKeepsWhatTheStatisticsSetupChose)
{
    // Unticked gives 0 whatever was stored. Ticked keeps a stored 2 or 3, and both 0 and the
    // unknown 7 become 1.
    EXPECT_EQ(visibleValue(false, 3), 0);
    EXPECT_EQ(visibleValue(true, 0), 1);
    EXPECT_EQ(visibleValue(true, 2), 2);
    EXPECT_EQ(visibleValue(true, 3), 3);
    EXPECT_EQ(visibleValue(true, 7), 1);
}

TEST(ParameterValues, MinutesShowAsHoursInTheirShortestForm)
{
    // Hours are minutes divided by 60, rounded to two decimals with trailing zeros dropped: 500 /
    // 60 = 8.333 shows as 8.33, and 1 / 60 = 0.0167 as 0.02.
    const std::pair<double, const char*> cases[] = {
        {510, "8.5"}, {480, "8"}, {500, "8.33"}, {0, "0"}, {-90, "-1.5"}, {1, "0.02"}, {9600, "160"},
    };
    for (const auto& [minutes, shown] : cases)
        EXPECT_EQ(hoursText(minutes), QString::fromLatin1(shown)) << minutes;
    EXPECT_EQ(shortestText(1.0, 1), "1");
    EXPECT_EQ(shortestText(1.5, 1), "1.5");
}

TEST(ParameterValues, TypedHoursBecomeWholeMinutes)
{
    // The product is rounded, not cut off: 8.33 * 60 = 499.8 gives 500. Empty text counts as 0,
    // whereas text that is no number gives no value. 1e9 hours would be 6e10 minutes, more than a
    // 32-bit int holds, and "nan" and "inf" are refused although they can be read as
    // floating-point values.
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"8.33", 500},  {"8.5", 510},          {"8", 480},           {" 2 ", 120},
        {"", 0},        {"-1.5", -90},         {"abc", std::nullopt}, {"8,5", std::nullopt},
        {"8.5h", std::nullopt}, {"1e9", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt},
    };
    for (const auto& [typed, minutes] : cases)
        EXPECT_EQ(minutesFromHoursText(QString::fromLatin1(typed)), minutes) << typed;
    // What is stored shows again as what was typed.
    EXPECT_EQ(hoursText(*minutesFromHoursText("8.33")), "8.33");
}

TEST(MailListTest, StoredListSplitsIntoEntriesAndJoinsBackUnchanged)
{
    const QString stored = QStringLiteral("ann@example.com[Ann];bob.builder@sub.example.org[Bob Builder];");
    const MailList list = MailList::parse(stored);
    ASSERT_EQ(list.entries().size(), 2);
    // An entry keeps its closing semicolon, so joining needs no separator. A last entry stored
    // without one gets it on joining.
    EXPECT_EQ(list.entries()[0], "ann@example.com[Ann];");
    EXPECT_EQ(list.joined(), stored);
    EXPECT_TRUE(MailList::parse(QString()).entries().isEmpty());
    EXPECT_EQ(MailList::parse(QStringLiteral("a@b.cc[A]")).joined(), "a@b.cc[A];");
}

TEST(MailListTest, EntriesAreKeptWholeAndAddressesChecked)
{
    MailList list;
    // The address alone has 61 characters, so an entry cut at 50 would lose part of it and would
    // not survive the join and parse below.
    const QString longAddress = QStringLiteral("a.very.long.local.part.of.an.address@mail.example-company.com");
    ASSERT_EQ(list.add(longAddress, QStringLiteral("Maximilian Alexander Longname")), MailList::AddResult::Added);
    EXPECT_GT(list.entries()[0].size(), 50);
    EXPECT_EQ(MailList::parse(list.joined()).entries(), list.entries());

    // A semicolon is refused in an address because it ends an entry in the stored list.
    const std::pair<const char*, bool> addresses[] = {
        {"ann@example.com", true},   {"ann@example", false}, {"ann example.com", false}, {"@example.com", false},
        {"ann@@example.com", false}, {"a;b@example.com", false}, {"ann@exa mple.com", false}, {"", false},
    };
    for (const auto& [address, valid] : addresses)
        EXPECT_EQ(MailList::isMailAddress(QString::fromLatin1(address)), valid) << address;
    EXPECT_EQ(list.add(QStringLiteral("not an address"), QStringLiteral("X")), MailList::AddResult::NotAnAddress);
    // The separators of the list cannot come in with a name.
    EXPECT_EQ(MailList::entryFor(QStringLiteral("x@y.com"), QStringLiteral("Smith; [Jr]")), "x@y.com[Smith Jr];");
}

TEST(MailListTest, TenEntriesAtMostAndNoneTwice)
{
    MailList list;
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(list.add(QStringLiteral("h%1@example.com").arg(i), QStringLiteral("H%1").arg(i)), MailList::AddResult::Added);
    // The list is already full here, so this also fixes the order of the checks: a repeated entry
    // is reported as Duplicate before the limit of ten is looked at.
    EXPECT_EQ(list.add(QStringLiteral("h0@example.com"), QStringLiteral("H0")), MailList::AddResult::Duplicate);
    EXPECT_EQ(list.add(QStringLiteral("h10@example.com"), QStringLiteral("H10")), MailList::AddResult::Full);
    // Removing h0 leaves nine entries, and h10, refused just before, now fits.
    list.removeAt(0);
    EXPECT_EQ(list.entries().size(), 9);
    EXPECT_EQ(list.add(QStringLiteral("h10@example.com"), QStringLiteral("H10")), MailList::AddResult::Added);
}

TEST(SenderSettingsTest, MissingFileReadsEmptyAndClosingWritesTheFourKeys)
{
    QTemporaryDir dir;
    const QString file = senderSettingsFile(dir.path());
    // Nothing has been written to the new folder yet, so this reads a file that does not exist. It
    // must give four empty fields and no failure.
    const SenderSettings empty = readSenderSettings(file);
    EXPECT_TRUE(empty.id.isEmpty() && empty.host.isEmpty() && empty.senderName.isEmpty() && empty.subject.isEmpty());
    // The values stand in the order id, host, sender name, subject. The line break in the subject
    // comes back as a blank.
    ASSERT_TRUE(writeSenderSettings(file, {QStringLiteral("hr"), QStringLiteral("example.com"),
                                           QStringLiteral("HR Office"), QStringLiteral("Attendance\nnotice")}));
    const SenderSettings read = readSenderSettings(file);
    EXPECT_EQ(read.id, "hr");
    EXPECT_EQ(read.host, "example.com");
    EXPECT_EQ(read.senderName, "HR Office");
    EXPECT_EQ(read.subject, "Attendance notice") << "a line break cannot end the ini line";
}

TEST(SenderSettingsTest, AddressPartsAreChecked)
{
    // Both parts empty is valid, meaning no sender is set. The id is the text before the @ and the
    // host the text after it, so neither may bring an @ of its own; blanks and an empty part
    // between two dots are refused too.
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"", "", true},
        {"hr", "example.com", true},
        {"hr.office", "mail.example-company.com", true},
        {"hr@example.com", "", false},
        {"h r", "example.com", false},
        {"hr", "exa mple.com", false},
        {"hr", "example..com", false},
        {"hr", "@example.com", false},
    };
    // A null result means no problem. Name and subject stay empty, so only the two address parts
    // decide.
    for (const auto& [id, host, valid] : cases)
        EXPECT_EQ(senderProblem({QString::fromLatin1(id), QString::fromLatin1(host), {}, {}}) == nullptr, valid)
            << id << " @ " << host;
}

TEST(TargetChoiceTest, NothingIsChosenTwiceAndATargetIsFoundByHolderOrDepartment)
{
    qz::pickers::TargetChoice choice;
    EXPECT_TRUE(choice.isEmpty());
    // The key is trimmed when chosen: " h1 " is the same key as the "H1" refused next. An empty
    // key is refused as well, and the return value tells whether the choice grew.
    EXPECT_TRUE(choice.chooseHolder(QStringLiteral(" h1 "), QStringLiteral("h1 : Ann")));
    EXPECT_FALSE(choice.chooseHolder(QStringLiteral("H1"), QStringLiteral("H1 : Ann"))) << "keys compare without case";
    EXPECT_TRUE(choice.chooseHolder(QStringLiteral("É1"), QStringLiteral("É1 : Emile")));
    EXPECT_TRUE(choice.chooseHolder(QStringLiteral("é1"), QStringLiteral("é1 : Elodie")))
        << "a letter outside ASCII in another case makes another key";
    EXPECT_FALSE(choice.chooseHolder(QString(), QString()));
    EXPECT_TRUE(choice.chooseDepartment(QStringLiteral("D2"), QStringLiteral("Sales")));
    EXPECT_FALSE(choice.chooseDepartment(QStringLiteral("d2"), QStringLiteral("Sales")));
    EXPECT_TRUE(choice.hasBoth());
    EXPECT_TRUE(choice.isTarget(QStringLiteral("H1"), QStringLiteral("D9")));
    // Either match is enough. H7 was not chosen, but its department " d2" matches D2 once trimmed
    // and compared without ASCII case; the line before matches H1 although D9 was not chosen.
    EXPECT_TRUE(choice.isTarget(QStringLiteral("H7 "), QStringLiteral(" d2")));
    EXPECT_FALSE(choice.isTarget(QStringLiteral("H7"), QStringLiteral("D9")));
    // Clears the holders only: H1 is no longer a target by its own number, while D2 stays chosen
    // until it is removed by its index.
    choice.clearHolders();
    EXPECT_FALSE(choice.isTarget(QStringLiteral("H1"), QStringLiteral("D9")));
    EXPECT_EQ(choice.departments().size(), 1u);
    choice.removeDepartment(0);
    EXPECT_TRUE(choice.isEmpty());
}

} // namespace
