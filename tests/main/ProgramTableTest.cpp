// The menu ini's program table and the Last Run list.
#include "ProgramTable.h"

#include <gtest/gtest.h>

#include <map>

using namespace qzmain;

namespace {

// The lookup answers a key that is not in the map with a null string, so a menu ends wherever the
// test leaves a key out. Captions are built from the code alone, which makes them predictable:
// code P1 gets "Caption of P1".
ProgramTable loadMenu(const std::map<QString, QString>& keys)
{
    ProgramTable table;
    table.load([&](const QString& key) { return keys.count(key) ? keys.at(key) : QString(); },
               [](const QString& code) { return QStringLiteral("Caption of ") + code; });
    return table;
}

// Flattens the entries to their codes in table order, so one list comparison checks which entries
// were read, how many and in what order.
QStringList codes(const ProgramTable& table)
{
    QStringList result;
    for (const ProgramEntry& e : table.entries())
        result << e.code;
    return result;
}

TEST(ProgramTable, ReadsGroupsAndProgramsInMenuOrder)
{
    // The map sorts its keys as text, with both Main keys first and the Sub keys last. The
    // expected order, each group followed by its own contents, can therefore only come from the
    // order in which load works.
    const ProgramTable table = loadMenu({
        {"Main-01", "1,BasicM,GroupBasic.jpg"},
        {"Sub-01-01", "1,BasicDataM,"},
        {"Program-01-01-01", "1,BasicDataHolderI,QZHolder.dll,ShowHolderForm"},
        {"Program-01-01-02", "0,SetupB,Tools\\QZSetupKTR.exe,"},
        {"Program-01-01-03", "x,UpperB,SETUP.EXE,Run"},
        {"Sub-01-02", "0,ReportM,Reports.jpg"},
        {"Main-02", "0,SystemM,GroupSystem.jpg"},
    });
    // A fatal check, because the lines below index the entries up to e[6].
    ASSERT_EQ(codes(table), QStringList({"BasicM", "BasicDataM", "BasicDataHolderI", "SetupB", "UpperB", "ReportM", "SystemM"}));
    const auto& e = table.entries();
    EXPECT_EQ(e[0].kind, EntryKind::MainGroup);
    EXPECT_EQ(e[0].pictureOrFile, "GroupBasic.jpg");
    EXPECT_EQ(e[1].pictureOrFile, "") << "the picture may be empty when the comma is there";
    EXPECT_EQ(e[2].kind, EntryKind::Library);
    EXPECT_EQ(e[2].pictureOrFile, "QZHolder.dll");
    EXPECT_EQ(e[2].entry, "ShowHolderForm");
    EXPECT_EQ(e[2].caption, "Caption of BasicDataHolderI");
    // The three numbers come from the key Program-01-01-01, not from its value.
    EXPECT_EQ((std::array{e[2].main, e[2].sub, e[2].program}), (std::array{1, 1, 1}));
    EXPECT_EQ(e[3].kind, EntryKind::Executable) << "\".exe\" anywhere in File";
    EXPECT_EQ(e[4].kind, EntryKind::Library) << "only lower-case .exe marks a program";
    EXPECT_EQ(e[4].flags, 0) << "flags that are not a number count as 0";
    EXPECT_EQ(e[6].main, 2);
}

// One ini menu and the codes that must survive reading it. PrintTo lets a failure show the case's
// name instead of the raw bytes of the struct.
struct LevelCase {
    const char* name;
    std::map<QString, QString> keys;
    QStringList expected;
    friend void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }
};

class MenuLevels : public ::testing::TestWithParam<LevelCase> {};

TEST_P(MenuLevels, ALevelEndsAtItsFirstMalformedKey)
{
    EXPECT_EQ(codes(loadMenu(GetParam().keys)), GetParam().expected);
}

// A key that is absent or has too few commas stops its level, and well-formed keys after it are
// not reached. In ShortValueEndsTheMainLevel, "1," has one comma, so C of Main-03 is lost. In
// SubGroupGap, Sub-01-03 is absent, so S4 is lost. A bad program key stops only its own sub group:
// P1 lacks the third comma and takes P2 with it, yet S2 and P3 are still read.
INSTANTIATE_TEST_SUITE_P(
    Keys, MenuLevels,
    ::testing::Values(
        LevelCase{"FirstMainWithOneComma", {{"Main-01", "1,BasicM"}, {"Main-02", "1,SystemM,x"}}, {}},
        LevelCase{"ShortValueEndsTheMainLevel", {{"Main-01", "1,A,"}, {"Main-02", "1,"}, {"Main-03", "1,C,x"}}, {"A"}},
        LevelCase{"SubGroupGap",
                  {{"Main-01", "1,A,"}, {"Sub-01-01", "1,S1,"}, {"Sub-01-02", "1,S2,"}, {"Sub-01-04", "1,S4,"}},
                  {"A", "S1", "S2"}},
        LevelCase{"ProgramWithoutThirdCommaEndsItsSubGroupOnly",
                  {{"Main-01", "1,A,"}, {"Sub-01-01", "1,S1,"}, {"Program-01-01-01", "1,P1,lib.dll"},
                   {"Program-01-01-02", "1,P2,lib.dll,E"}, {"Sub-01-02", "1,S2,"},
                   {"Program-01-02-01", "1,P3,lib.dll,E"}},
                  {"A", "S1", "S2", "P3"}},
        LevelCase{"SubGroupsBelongToTheirMainGroup",
                  {{"Main-01", "1,A,"}, {"Main-02", "1,B,"}, {"Sub-02-01", "1,S,"}}, {"A", "B", "S"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProgramTable, FindsByCodeCaptionTreeIndexAndGroup)
{
    // The entries stand as A 0, S 1, P1 2 and P2 3; the finders return these indexes.
    ProgramTable table = loadMenu({{"Main-01", "1,A,"}, {"Sub-01-01", "1,S,"},
                                   {"Program-01-01-01", "1,P1,l.dll,E"}, {"Program-01-01-02", "1,P2,l.dll,E"}});
    table.entries()[3].treeIndex = 7;
    EXPECT_EQ(table.findByCode(" P2 "), 3);
    EXPECT_EQ(table.findByCode("p2"), -1) << "codes compare case-sensitively";
    EXPECT_EQ(table.findByCaption("Caption of P1"), 2);
    EXPECT_EQ(table.findByTreeIndex(7), 3);
    EXPECT_EQ(table.findByTreeIndex(8), -1);
    // The group of a program is its sub group S at 1, not the main group A at 0. A main group is
    // its own group.
    EXPECT_EQ(table.groupOf(3), 1);
    EXPECT_EQ(table.groupOf(0), 0);
}

// Plays the writes back onto a copy of the list, as the ini would hold them afterwards. The list
// is first padded to twenty slots, so a write to any of them has a place to go.
QStringList applied(QStringList stored, const QString& code)
{
    while (stored.size() < 20)
        stored << QString();
    // The slot number follows a prefix of seven characters and counts from 1, so number 3 lands at
    // index 2.
    for (const auto& [key, value] : lastRunWrites(stored, code))
        stored[key.mid(7).toInt() - 1] = value;
    return stored;
}

TEST(LastRun, MovesTheCodeToTheFrontOfTwenty)
{
    EXPECT_TRUE(lastRunWrites({"A", "B", "C"}, "A").empty()) << "already first: nothing written";
    // C leaves the third place, A and B each move down one, and D behind the gap stays where it
    // was.
    EXPECT_EQ(applied({"A", "B", "C", "D"}, "C").mid(0, 4), QStringList({"C", "A", "B", "D"}));
    EXPECT_EQ(applied({"A", "B"}, "N").mid(0, 3), QStringList({"N", "A", "B"}));

    QStringList full;
    for (int i = 1; i <= 20; ++i)
        full << QString("C%1").arg(i);
    const auto writes = lastRunWrites(full, "NEW");
    for (const auto& [key, value] : writes)
        EXPECT_LE(key.mid(7).toInt(), 20) << "no key beyond the twentieth";
    const QStringList after = applied(full, "NEW");
    EXPECT_EQ(after.first(), "NEW");
    EXPECT_EQ(after.last(), "C19") << "the twentieth code drops out";
}

} // namespace
