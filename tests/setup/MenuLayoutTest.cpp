// The menu designer's layout: a removed program's followers move up, other keys stay, and a
// removed program can be put back into its place.
#include "MenuLayout.h"
#include "ProgramFolder.h"

#include "qz/IniFile.h"

#include <gtest/gtest.h>

using qztest::ProgramFolder;

namespace {

// Compares the whole file after one removal, so a change to a comment, a neighbouring group or the
// order of the lines would show as well.
TEST(MenuLayout, RemovingAProgramMovesItsFollowersUp)
{
    ProgramFolder folder;
    folder.writeFile("QZMenuKTR.ini", "; menu\n[Program]\n"
                                      "Main-01=1,SystemM,GroupSystem.jpg\n"
                                      "Sub-01-01=1,SetupM,GroupSystem.jpg\n"
                                      "Program-01-01-01=1,AI,A.dll,ShowA\n"
                                      "Program-01-01-02=1,BI,B.dll,ShowB\n"
                                      "Program-01-01-03=2,CI,C.dll,ShowC\n"
                                      "SubMap-01-01-01=AI,1,2,3,4\n"
                                      "Sub-01-02=1,OtherM,GroupSystem.jpg\n"
                                      "Program-01-02-01=1,DI,D.dll,ShowD\n");
    qz::menudesigned::MenuLayout layout;
    QString error;
    ASSERT_TRUE(layout.load(folder.path() + "QZMenuKTR.ini", &error));
    // Main-01, Sub-01-01 and Sub-01-02 each make one group in file order, so index 1 is Sub-01-01
    // with its three programs.
    ASSERT_EQ(layout.groups().size(), 3u);
    EXPECT_EQ(layout.groups()[1].programs.size(), 3u);

    // The group has three programs, so number 4 is refused.
    EXPECT_FALSE(layout.removeProgram(1, 1, 4));
    // With AI gone, BI moves from 02 to 01 and CI from 03 to 02, each with its value whole. The
    // SubMap line keeps its number and still names AI. The removed entry goes to [RemovedProgram]
    // under its old key.
    ASSERT_TRUE(layout.removeProgram(1, 1, 1));
    ASSERT_TRUE(layout.save(&error));
    EXPECT_EQ(folder.readFile("QZMenuKTR.ini"), "; menu\n[Program]\n"
                                                "Main-01=1,SystemM,GroupSystem.jpg\n"
                                                "Sub-01-01=1,SetupM,GroupSystem.jpg\n"
                                                "Program-01-01-01=1,BI,B.dll,ShowB\n"
                                                "Program-01-01-02=2,CI,C.dll,ShowC\n"
                                                "SubMap-01-01-01=AI,1,2,3,4\n"
                                                "Sub-01-02=1,OtherM,GroupSystem.jpg\n"
                                                "Program-01-02-01=1,DI,D.dll,ShowD\n"
                                                "\n"
                                                "[RemovedProgram]\n"
                                                "Program-01-01-01=1,AI,A.dll,ShowA\n");
    // In memory the removed program keeps its place in the list and is only flagged, so the size
    // is still 3. BI is at index 1 but has program number 1, its position in the menu.
    ASSERT_EQ(layout.groups()[1].programs.size(), 3u);
    EXPECT_TRUE(layout.groups()[1].programs[0].removed);
    EXPECT_EQ(layout.groups()[1].programs[1].code, "BI");
    EXPECT_EQ(layout.groups()[1].programs[1].program, 1);
}

// What the menu shows of one sub group: the codes of its [Program] keys in their order.
QStringList menuCodes(const QString& file, int main, int sub)
{
    QStringList codes;
    // The loop ends at the first number without a value. A gap in the numbering would therefore
    // cut the list short, which lets the callers notice followers that were not moved up.
    for (int k = 1;; ++k) {
        const QString value = qz::IniFile::read(file, "Program", QString::asprintf("Program-%02d-%02d-%02d", main, sub, k));
        if (value.isEmpty())
            return codes;
        // The code is the second field: "1,AI,A.dll,ShowA" gives "AI".
        codes << value.section(u',', 1, 1);
    }
}

// Removes two programs in one session and restores them in another, so their places have to
// survive in the file itself.
TEST(MenuLayout, RemovedProgramsArePutBackIntoTheirPlacesAcrossSaves)
{
    ProgramFolder folder;
    const QByteArray menu = "[Program]\n"
                            "Main-01=1,SystemM,GroupSystem.jpg\n"
                            "Sub-01-01=1,SetupM,GroupSystem.jpg\n"
                            "Program-01-01-01=1,AI,A.dll,ShowA\n"
                            "Program-01-01-02=1,BI,B.dll,ShowB\n"
                            "Program-01-01-03=2,CI,C.dll,ShowC\n"
                            "Program-01-01-04=1,DI,D.dll,ShowD\n"
                            "Sub-01-02=1,OtherM,GroupSystem.jpg\n"
                            "Program-01-02-01=1,EI,E.dll,ShowE\n";
    folder.writeFile("QZMenuKTR.ini", menu);
    const QString file = folder.path() + "QZMenuKTR.ini";
    QString error;
    {
        qz::menudesigned::MenuLayout layout;
        ASSERT_TRUE(layout.load(file, &error));
        ASSERT_TRUE(layout.removeProgram(1, 1, 2)); // BI
        // Number 4 still means DI although BI was removed before it. The numbers given to
        // removeProgram count the places in the list, removed programs included, and do not shift
        // with each removal.
        ASSERT_TRUE(layout.removeProgram(1, 1, 4)); // DI
        EXPECT_FALSE(layout.removeProgram(1, 1, 2)) << "removed already";
        EXPECT_FALSE(layout.restoreProgram(1, 1, 1)) << "in the menu";
        ASSERT_TRUE(layout.save(&error));
    }
    EXPECT_EQ(menuCodes(file, 1, 1), (QStringList{"AI", "CI"}));

    // Another session of the designer finds them in their places and puts them back.
    qz::menudesigned::MenuLayout layout;
    // The loaded list is AI, BI, CI, DI again, with BI and DI flagged as removed, although the
    // menu section now holds only AI and CI.
    ASSERT_TRUE(layout.load(file, &error));
    // A reference into the layout's own data. It is last used before the restore calls, which may
    // change that list.
    const auto& programs = layout.groups()[1].programs;
    ASSERT_EQ(programs.size(), 4u);
    EXPECT_EQ(programs[1].code, "BI");
    EXPECT_TRUE(programs[1].removed);
    EXPECT_TRUE(programs[3].removed);
    // The later place is restored first. DI follows CI, and then BI goes between AI and CI, so CI
    // returns from 02 to 03 and DI ends at 04.
    ASSERT_TRUE(layout.restoreProgram(1, 1, 4));
    EXPECT_EQ(menuCodes(file, 1, 1), (QStringList{"AI", "CI"})) << "nothing written before saving";
    ASSERT_TRUE(layout.restoreProgram(1, 1, 2));
    ASSERT_TRUE(layout.save(&error));
    EXPECT_EQ(menuCodes(file, 1, 1), (QStringList{"AI", "BI", "CI", "DI"}));
    EXPECT_EQ(qz::IniFile::read(file, "Program", "Program-01-01-03"), "2,CI,C.dll,ShowC") << "entries kept whole";
    EXPECT_EQ(menuCodes(file, 1, 2), QStringList{"EI"});
    // Once both programs are back, the section that kept them has to be gone, not just empty.
    EXPECT_FALSE(folder.readFile("QZMenuKTR.ini").contains("RemovedProgram"));
}

} // namespace
