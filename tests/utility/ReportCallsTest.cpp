// The report calls reach the report engine (tested on its own in tests/reports): the caller's
// set-up is taken, and a template name that leaves the Report folder is refused by every show
// and design call with the engine's error box.
#include "UtilityEnvironment.h"

#include <QDate>
#include <gtest/gtest.h>

#include <functional>

using utilitytest::utility;

namespace {

class ReportCallsTest : public utilitytest::UtilityTest {};

TEST_F(ReportCallsTest, ShowAndDesignRefuseATemplateOutsideTheReportFolder)
{
    const QDate range[2] = {QDate(2024, 1, 1), QDate(2024, 1, 31)};
    const std::function<void()> calls[] = {
        [] { utility().ShowReport("../HolderList.frf", "SELECT * FROM People"); },
        [&] { utility().ShowDateReport("/tmp/IOData.frf", "SELECT * FROM People WHERE Age >= :date1", range); },
        [] { utility().ShowCustomReport("Report/Custom.frf", "Custom.xml"); },
        [] { utility().DesignReport("../HolderList.frf", "SELECT * FROM People"); },
        [] { utility().DesignCustomReport("..\\Custom.frf", "Custom.xml"); },
    };
    for (const auto& call : calls) {
        utility().SelectReportLanguage("QZTimeAttendance");
        utility().AddReportVariable("Title", "Holders");
        utility().AddReportVariable("title", "People");
        call();
    }

    const std::vector<qztest::ShownMessage> shown = messages.shown();
    ASSERT_EQ(shown.size(), std::size(calls));
    for (const qztest::ShownMessage& box : shown) {
        EXPECT_TRUE(box.messageText.startsWith("The report template")) << box.messageText.toStdString();
        EXPECT_EQ(box.flags, 16);
    }
}

} // namespace
