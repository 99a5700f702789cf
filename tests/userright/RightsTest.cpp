// Rights masks and the run log through the real exports.
#include "UserRightFixture.h"

#include <QDateTime>

namespace userrighttest {

namespace {
using ::testing::ElementsAre;
using ::testing::IsEmpty;
} // namespace

// Each case pairs a user and a code with the expected mask. Other case and surrounding blanks
// still find the stored row, and a code without a row gives 0. 0x140 is 0x100 + 0x40, and only
// 0x40 comes back.
TEST_F(UserRightTest, ProgramRightIsTheUsersMaskForTheCode)
{
    addUser("boss", "The Boss", "b0ss-pass", true);
    addUser("clerk", "Clara Clerk", "pa55word", false);
    addRight("clerk", "HolderI", 0x05);
    addRight("clerk", "TimeAttendanceAnalyzeB", 0x7F);
    addRight("clerk", "ReportDesignB", 0x140); // bits above Print are not rights
    addRight("boss", "HolderI", 0x01);         // administrators hold every right regardless

    // Has to stand before the first login: clerk and boss both have a HolderI row already, so the
    // 0 comes from the missing login and not from a missing right.
    EXPECT_EQ(api.GetProgramRight("HolderI"), 0) << "nobody is logged in";

    struct Case {
        const char* userId;
        const char* password;
        const char* code;
        int mask;
    };
    const Case cases[] = {
        {"clerk", "pa55word", "HolderI", 0x05},
        {"clerk", "pa55word", "HOLDERI", 0x05},
        {"clerk", "pa55word", " HolderI ", 0x05},
        {"clerk", "pa55word", "TimeAttendanceAnalyzeB", 0x7F},
        {"clerk", "pa55word", "ReportDesignB", 0x40},
        {"clerk", "pa55word", "ExitSystemB", 0},
        {"clerk", "pa55word", "", 0},
        {"boss", "b0ss-pass", "HolderI", 0x7F},
        {"boss", "b0ss-pass", "ExitSystemB", 0x7F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.userId) + " " + c.code);
        // Logs in only when the user changes, so the cases of one user stay together in the table:
        // nine cases need two logins.
        if (QString::fromUtf8(api.GetLoginUserID()) != c.userId) {
            ModalDriver driver;
            driver.then("frmLogin", typeLogin(c.userId, c.password));
            ASSERT_EQ(api.ShowReLoginForm(), 1);
        }
        EXPECT_EQ(api.GetProgramRight(c.code), c.mask);
    }
    // Relies on the last case having left boss logged in.
    EXPECT_EQ(api.GetProgramRight(nullptr), 0x7F) << "an administrator, even without a code";
}

TEST_F(UserRightTest, RunsAreAppendedToTheRunLog)
{
    addUser("clerk", "Clara Clerk", "pa55word", false);
    const QString started = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");
    // Called before the login on purpose: the run is still logged, with an empty user, as
    // "|StartB|".
    api.AddProgramRun("StartB");
    ASSERT_TRUE(logIn("clerk", "pa55word"));
    api.AddProgramRun("HolderI");
    api.AddProgramRunEdit("HolderI", "H0001 Ünal");
    // 300 characters go in and 255 are expected back, so an overlong detail is cut and its row is
    // kept.
    api.AddProgramRunEdit("HolderI", QString(300, u'x').toUtf8().constData());
    const QString ended = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");

    EXPECT_THAT(rows("SELECT UserID, ProgramCode, Detail FROM ProgramRun WHERE DataNo < 4 "
                     "ORDER BY DataNo"),
                ElementsAre("|StartB|", "clerk|HolderI|", "clerk|HolderI|H0001 Ünal"));
    EXPECT_THAT(rows("SELECT LENGTH(Detail) FROM ProgramRun WHERE DataNo = 4"), ElementsAre("255"));
    const QStringList times = rows("SELECT RunTime FROM ProgramRun ORDER BY DataNo");
    ASSERT_EQ(times.size(), 4);
    for (const QString& time : times) {
        EXPECT_TRUE(QDateTime::fromString(time, "yyyy-MM-dd HH:mm:ss").isValid()) << time.toStdString();
        // Comparing the strings compares the times, because the format is zero-padded and runs
        // from year to second.
        EXPECT_TRUE(started <= time && time <= ended) << time.toStdString();
    }
}

TEST_F(UserRightTest, RunLogFailuresAreSwallowed)
{
    addUser("clerk", "Clara Clerk", "pa55word", false);
    ASSERT_TRUE(logIn("clerk", "pa55word"));
    // Without the table every later log call fails in the database, yet the login must stay and no
    // box may appear.
    exec("DROP TABLE ProgramRun");
    api.AddProgramRun("HolderI");
    api.AddProgramRunEdit("HolderI", "H0001");
    api.AddProgramRunEdit(nullptr, nullptr);
    EXPECT_EQ(QString::fromUtf8(api.GetLoginUserID()), "clerk");
    EXPECT_THAT(shownMessages(), IsEmpty());
}

} // namespace userrighttest
