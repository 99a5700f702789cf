// The menu designer's layout: a removed program's followers move up, other keys stay.
#include "MenuLayout.h"
#include "ProgramFolder.h"

#include <gtest/gtest.h>

using qztest::ProgramFolder;

namespace {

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
    ASSERT_EQ(layout.groups().size(), 3u);
    EXPECT_EQ(layout.groups()[1].programs.size(), 3u);

    EXPECT_FALSE(layout.removeProgram(1, 1, 4));
    ASSERT_TRUE(layout.removeProgram(1, 1, 1));
    ASSERT_TRUE(layout.save(&error));
    EXPECT_EQ(folder.readFile("QZMenuKTR.ini"), "; menu\n[Program]\n"
                                                "Main-01=1,SystemM,GroupSystem.jpg\n"
                                                "Sub-01-01=1,SetupM,GroupSystem.jpg\n"
                                                "Program-01-01-01=1,BI,B.dll,ShowB\n"
                                                "Program-01-01-02=2,CI,C.dll,ShowC\n"
                                                "SubMap-01-01-01=AI,1,2,3,4\n"
                                                "Sub-01-02=1,OtherM,GroupSystem.jpg\n"
                                                "Program-01-02-01=1,DI,D.dll,ShowD\n");
    ASSERT_EQ(layout.groups()[1].programs.size(), 2u);
    EXPECT_EQ(layout.groups()[1].programs[0].code, "BI");
}

} // namespace
