// The leave and overtime entry windows and the records they list as stored (StoredEntries.h):
// Edit shows a record's own unit, count ratio and patch ratio, and a save of a changed reason
// keeps every other column, also the minutes of an overtime counted otherwise (by the analysis,
// by older versions); only a type the user chooses brings that type's unit and ratio. A new
// overtime stores its patch time whole. A delete the database refuses says why, deletes nothing
// and leaves nothing counted as changed. On SQLite and, built for it, on a MariaDB server.
#include "StoredEntries.h"

using namespace qztest;

namespace {

struct EntryWindow {
    const char* entry;
    const char* form;
    const EntryKind& kind;
};

const EntryWindow kWindows[] = {
    {"ShowTimeAttendanceLeave", "frmTimeAttendanceLeave", kLeaveKind},
    {"ShowTimeAttendanceOverTime", "frmTimeAttendanceOverTime", kOverTimeKind},
};

class EntryEditTest : public StoredEntryTest {
protected:
    EntryEditTest() : StoredEntryTest(QStringLiteral("QZTimeAttendanceInput.so")) {}

    // Opens the window through its export and lists the month of the records with its month
    // button.
    QWidget* openListing(const EntryWindow& w)
    {
        EXPECT_EQ(run(w.entry), 1);
        QWidget* form = window(w.form);
        EXPECT_NE(form, nullptr);
        if (form)
            click(form, ("btnMonth" + QByteArray::number(day.month())).constData());
        return form;
    }

    // The overtime entry window, opened once, edits each of the entries (editEachCountedEntry()),
    // listed afresh with Refresh, and is closed.
    void editInTheOvertimeWindow(const std::vector<CountedEntry>& entries)
    {
        QWidget* form = openListing(kWindows[1]);
        ASSERT_NE(form, nullptr);
        editEachCountedEntry(
            entries,
            [&] {
                click(form, "btnRefresh");
                return form;
            },
            [](QWidget*) {});
        script->answer("OK");
        closeWindow(form);
    }

    // Each entry window listing the record, opened through its export and closed.
    void inEachWindowWithARecord(const WindowStep& step, QStringList* closing) override
    {
        for (const EntryWindow& w : kWindows) {
            SCOPED_TRACE(w.form);
            storeAlone(w.kind, kStoredEntries[0]);
            QWidget* form = openListing(w);
            ASSERT_NE(form, nullptr);
            step(form, w.kind);
            const qsizetype before = shownMessages().size();
            closeWindow(form);
            if (closing)
                *closing += shownMessages().mid(before);
        }
    }
};

TEST_F(EntryEditTest, EditShowsTheStoredRecordAndASavedReasonKeepsEveryOtherColumn)
{
    for (const EntryWindow& w : kWindows) {
        QWidget* form = openListing(w);
        ASSERT_NE(form, nullptr);
        for (const StoredEntry& c : kStoredEntries) {
            SCOPED_TRACE(std::string(w.form) + " " + c.name);
            storeAlone(w.kind, c);
            click(form, "btnRefresh");
            editReasonOnly(form, w.kind, c);
        }
        script->answer("OK");
        closeWindow(form);
    }
}

TEST_F(EntryEditTest, AnOvertimeCountedOtherwiseKeepsItsMinutesThroughAnEditOfAnotherField)
{
    editInTheOvertimeWindow({std::begin(kCountedEntries), std::end(kCountedEntries)});
}

// The analysis' overtime before work ends as the shift starts, which the window takes: it saves a
// changed reason or a ticked Become Patch and keeps the minutes, for types of every common unit and
// ratio.
TEST_F(EntryEditTest, AnAutomaticOvertimeBeforeWorkKeepsItsMinutesThroughAnEditOfAnotherField)
{
    editInTheOvertimeWindow(beforeWorkEntries());
}

TEST_F(EntryEditTest, ANewOvertimeStoresAPatchTimeOfAFractionWhole)
{
    put("DELETE FROM OverTimeData");
    QWidget* form = openListing(kWindows[1]);
    ASSERT_NE(form, nullptr);
    click(form, "btnAdd");
    typeOverAll(form, "edtHolderNo", QStringLiteral("H1"));
    addWithAPatchTimeOfAFraction(form);
    script->answer("OK");
    closeWindow(form);
}

TEST_F(EntryEditTest, ATypeChosenWhileEditingBringsItsUnitAndRatio)
{
    QStringList closing;
    inEachWindowWithARecord(
        [this](QWidget* form, const EntryKind& kind) { chooseOtherTypeWhileEditing(form, kind); }, &closing);
    EXPECT_EQ(closing, (QStringList{"AddEditLeaveData", "AddEditOvertimeData"}));
}

TEST_F(EntryEditTest, ADeleteTheDatabaseRefusesSaysWhyAndDeletesNothing)
{
    deletesRefusedLeaveNothingChanged();
}

TEST_F(EntryEditTest, ARecordDeletedElsewhereBeforeTheDeleteLeavesNothingChanged)
{
    deletesOfRecordsGoneLeaveNothingChanged();
}

} // namespace
