// The quick leave and quick overtime windows, opened from the day view as the user opens them, and
// the records of the day they list as stored (StoredEntries.h): Edit shows a record's own unit,
// count ratio and patch ratio, and a save of a changed reason keeps every other column, also the
// minutes of an overtime counted otherwise (by the analysis, by older versions); only a type the
// user chooses brings that type's unit and ratio. A new overtime stores its patch time whole. A
// delete the database refuses says why, deletes nothing and leaves nothing counted as changed. On
// SQLite and, built for it, on a MariaDB server.
#include "StoredEntries.h"

using namespace qztest;

namespace {

// The day view's button of a quick window, its question and the window.
struct QuickWindow {
    const char* button;
    const char* question;
    const char* form;
    const EntryKind& kind;
};

const QuickWindow kWindows[] = {
    {"btnLeave", "AddLeave", "frmTimeAttendanceEasyLeave", kLeaveKind},
    {"btnOverTime", "AddOverTime", "frmTimeAttendanceEasyOverTime", kOverTimeKind},
};

class QuickEditTest : public StoredEntryTest {
protected:
    QuickEditTest() : StoredEntryTest(QStringLiteral("QZTimeAttendanceAbsence.so")) {}

    void SetUp() override
    {
        StoredEntryTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        put("INSERT INTO AttendType (AttendNo, AttendName, AttendIndex, AttendGroup, Visible, AttendUnit, CountRatio) "
            "VALUES ('VV', 'Present', 1, 0, 3, 30, 1)");
        put(QStringLiteral("INSERT INTO AttendResult (HolderNo, YearNo, MonthNo, Day%1) VALUES ('H1', ?, ?, 'VV')")
                .arg(day.day()),
            {day.year(), day.month()});
    }

    // The day view of H1's day, opened from the result view with a double-click on the day.
    QWidget* openDay()
    {
        EXPECT_EQ(run("ShowTimeAttendanceViewR"), 1);
        QWidget* results = window("frmTimeAttendanceView");
        EXPECT_NE(results, nullptr);
        if (!results)
            return nullptr;
        clickCell(results, "dgAttend", 0, QStringLiteral("Day%1").arg(day.day()), true);
        QWidget* dayView = window("frmTimeAttendanceDayShow");
        EXPECT_NE(dayView, nullptr);
        return dayView;
    }

    // Opens the quick window from the day view with its button and the answer Yes.
    QWidget* openQuick(QWidget* dayView, const QuickWindow& w)
    {
        script->answer("Yes");
        click(dayView, w.button);
        EXPECT_EQ(lastMessage(), QLatin1String(w.question));
        QWidget* form = window(w.form);
        EXPECT_NE(form, nullptr);
        return form;
    }

    // Each quick window opened from the day view on the record, and left with Exit.
    void inEachWindowWithARecord(const WindowStep& step, QStringList* closing) override
    {
        QWidget* dayView = openDay();
        ASSERT_NE(dayView, nullptr);
        for (const QuickWindow& w : kWindows) {
            SCOPED_TRACE(w.form);
            storeAlone(w.kind, kStoredEntries[0]);
            QWidget* form = openQuick(dayView, w);
            ASSERT_NE(form, nullptr);
            step(form, w.kind);
            const qsizetype before = shownMessages().size();
            click(form, "btnExit");
            if (closing)
                *closing += shownMessages().mid(before);
        }
    }
};

TEST_F(QuickEditTest, EditShowsTheStoredRecordAndASavedReasonKeepsEveryOtherColumn)
{
    QWidget* dayView = openDay();
    ASSERT_NE(dayView, nullptr);
    for (const QuickWindow& w : kWindows)
        for (const StoredEntry& c : kStoredEntries) {
            SCOPED_TRACE(std::string(w.form) + " " + c.name);
            storeAlone(w.kind, c);
            QWidget* form = openQuick(dayView, w);
            ASSERT_NE(form, nullptr);
            editReasonOnly(form, w.kind, c);
            click(form, "btnExit");
        }
}

TEST_F(QuickEditTest, AnOvertimeCountedOtherwiseKeepsItsMinutesThroughAnEditOfAnotherField)
{
    QWidget* dayView = openDay();
    ASSERT_NE(dayView, nullptr);
    editEachCountedEntry({std::begin(kCountedEntries), std::end(kCountedEntries)},
                         [&] { return openQuick(dayView, kWindows[1]); }, [](QWidget* form) { click(form, "btnExit"); });
}

// The analysis' overtime before work ends as the shift starts, which the window takes as the entry
// window does.
TEST_F(QuickEditTest, AnAutomaticOvertimeBeforeWorkKeepsItsMinutesThroughAnEditOfAnotherField)
{
    QWidget* dayView = openDay();
    ASSERT_NE(dayView, nullptr);
    editEachCountedEntry(beforeWorkEntries(), [&] { return openQuick(dayView, kWindows[1]); },
                         [](QWidget* form) { click(form, "btnExit"); });
}

TEST_F(QuickEditTest, ANewOvertimeStoresAPatchTimeOfAFractionWhole)
{
    put("DELETE FROM OverTimeData");
    QWidget* dayView = openDay();
    ASSERT_NE(dayView, nullptr);
    QWidget* form = openQuick(dayView, kWindows[1]);
    ASSERT_NE(form, nullptr);
    click(form, "btnAdd");
    addWithAPatchTimeOfAFraction(form);
    click(form, "btnExit");
}

TEST_F(QuickEditTest, ATypeChosenWhileEditingBringsItsUnitAndRatio)
{
    QStringList closing;
    inEachWindowWithARecord(
        [this](QWidget* form, const EntryKind& kind) { chooseOtherTypeWhileEditing(form, kind); }, &closing);
    EXPECT_EQ(closing, (QStringList{"AddEditLeaveWaitsConfirm", "AddEditOvertimeData"}));
}

TEST_F(QuickEditTest, ADeleteTheDatabaseRefusesSaysWhyAndDeletesNothing)
{
    deletesRefusedLeaveNothingChanged();
}

TEST_F(QuickEditTest, ARecordDeletedElsewhereBeforeTheDeleteLeavesNothingChanged)
{
    deletesOfRecordsGoneLeaveNothingChanged();
}

} // namespace
