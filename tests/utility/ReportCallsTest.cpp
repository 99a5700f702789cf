// The report calls before the report engine exists: the caller's set-up is taken, and every
// show or design call tells the user that reports are not available.
#include "UtilityEnvironment.h"

#include <QDate>
#include <gtest/gtest.h>

#include <functional>

using utilitytest::utility;

namespace {

class ReportCallsTest : public utilitytest::UtilityTest {};

TEST_F(ReportCallsTest, ShowAndDesignSayThatReportsAreNotAvailable)
{
    const QDate range[2] = {QDate(2024, 1, 1), QDate(2024, 1, 31)};
    const std::function<void()> calls[] = {
        [] { utility().ShowReport("HolderList.frf", "SELECT * FROM People"); },
        [&] { utility().ShowDateReport("IOData.frf", "SELECT * FROM People WHERE Age >= :date1", range); },
        [] { utility().ShowCustomReport("Custom.frf", "Custom.xml"); },
        [] { utility().DesignReport("HolderList.frf", "SELECT * FROM People"); },
        [] { utility().DesignCustomReport("Custom.frf", "Custom.xml"); },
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
        EXPECT_EQ(box.messageText, "Reports are not available in this version.");
        EXPECT_EQ(box.flags, 64);
    }
}

} // namespace
