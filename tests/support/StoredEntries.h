#pragma once
// Leave and overtime records whose unit, count ratio and patch ratio differ from their type's
// defaults, as a clerk's own numbers or older data left them, and the fixture of the tests that
// the windows entering such records (the entry windows and the quick windows of the day view)
// show them on Edit as stored, save a changed reason keeping every other column, bring a type's
// unit and ratio only with a type the user chooses, and say why the database refused a delete;
// overtime whose minutes were counted otherwise (by the analysis, by older versions), which an
// edit of another field keeps, and a new overtime's patch time of a fraction of a minute.
// The types: a leave and an overtime type proposing unit 30 and ratio 1, and a second one of
// each proposing unit 60 and ratio 2. On either database (EitherDatabase.h).
#include "EitherDatabase.h"
#ifndef QZ_TEST_MARIADB
#include "WriteLock.h"
#endif

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qztest {

inline const char* const kEntryTypes =
    "INSERT INTO AttendType (AttendNo, AttendName, AttendIndex, AttendGroup, Visible, AttendUnit, CountRatio) VALUES "
    "('SL', 'Sick Leave', 16, 3, 3, 30, 1), ('XL', 'Personal Leave', 17, 3, 3, 60, 2), "
    "('AJ', 'Overtime', 21, 1, 3, 30, 1), ('JJ', 'Overtime Without Shift', 22, 1, 3, 60, 2)";

// The shift of the day the records are entered for: a leave of 08:00-10:00 lies in its first
// section, an overtime of 18:00-20:00 after its end; both span 120 minutes.
inline const char* const kEntryShift = "INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, StartTime2, "
                                       "EndTime2) VALUES ('S1', 'Day', '08:00', '12:00', '13:00', '17:00')";

struct StoredEntry {
    const char* name;
    const char* unit;
    const char* countRatio;
    const char* patchRatio;
    // The minutes stored with them: those the rules count of them, or none where they do not fit.
    int leaveMinutes;    // the minutes the leave rule counts of them
    int overTimeMinutes; // the minutes the overtime rule counts of them
    int patchMinutes;    // the overtime's patch minutes
    // The box that refuses saving the record unchanged but for its reason (and the count ratio
    // typed); empty: it is saved.
    const char* refusal = "";
    // Stored under a type of the other kind, which the window's type box does not offer.
    bool foreignType = false;
    // A count ratio the user types over the record's own besides the reason.
    const char* typedRatio = nullptr;
};

inline const StoredEntry kStoredEntries[] = {
    {"RatioOneAndAHalf", "1", "1.5", "1.25", 180, 180, 225},
    {"RatioFifty", "15", "50", "2", 6000, 6000, 12000},
    {"RatiosOfTwoDecimals", "1", "1.25", "1.2", 150, 150, 180},
    // Older data beyond the ranges the boxes take for a typed number: kept as stored, and the
    // minutes counted from them.
    {"RatiosBeyondTheRange", "1", "500", "500", 60000, 60000, 30000000},
    {"UnitBeyondTheRange", "40000", "500", "1.25", 80000, 40000, 50000},
    // A number typed beyond the range is refused naming the box, also over a record's own.
    {"RatioTypedBeyondTheRange", "1", "1.5", "1.25", 180, 180, 225,
     "Count Ratio takes a number from -100 to 100; \"500\" lies outside that range. Nothing was saved.", false,
     "500"},
    {"StoredRatioTypedOverBeyondTheRange", "1", "500", "500", 60000, 60000, 30000000,
     "Count Ratio takes a number from -100 to 100; \"600\" lies outside that range. Nothing was saved.", false,
     "600"},
    // A record's own ratio whose minutes no record holds: refused naming it.
    {"MinutesBeyondTheRecord", "1", "100000000", "1", 0, 0, 0,
     "With Count Ratio \"100000000\" this record comes to more minutes than a record holds (2147483647 at "
     "most). Enter a smaller Count Ratio. Nothing was saved."},
    // No type is shown, and the save asks for one rather than store the type the box showed last.
    {"TypeNotOffered", "1", "1.5", "1", 180, 180, 180, "ChooseType", true},
};

// Overtime records of type AJ (unit 30, ratio 1) whose minutes were counted otherwise than the
// entry windows count them: by the analysis, which writes its own columns alone (the rest take
// their defaults) and does not round to the unit; by an older analysis, which counted at its
// type's ratio but left the row's ratio 1; by an entry window, with a patch time of a fraction of
// a minute; and by an older quick window, which cut that patch time to whole minutes. Each lies
// after the end of the day's shift.
struct CountedEntry {
    std::string name;
    const char* toTime;
    int unit;
    double countRatio;
    int totalTime;
    bool becomePatch;
    double patchRatio;
    double patchTime;
    bool byTheAnalysis;
    const char* fromTime = "18:00";
};

inline const CountedEntry kCountedEntries[] = {
    {"ByTheAnalysisNotRoundedToItsUnit", "19:10", 30, 1, 70, false, 1, 0, true},
    {"ByTheAnalysisAtItsTypesRatio", "19:10", 30, 1.5, 105, false, 1, 0, true},
    {"ByAnOlderAnalysisAtItsTypesRatio", "19:00", 30, 1, 90, false, 1, 0, true},
    {"ByAnEntryWithAPatchTimeOfAFraction", "19:15", 1, 1, 75, true, 1.25, 93.75, false},
    {"ByAnOlderQuickWindowWithThePatchTimeCut", "19:15", 1, 1, 75, true, 1.25, 93, false},
};

// The overtime before work the analysis writes for a first punch at 06:50 before the shift's start
// at 08:00, from the punch up to the start: 70 minutes at the ratio of its type, not rounded to
// the type's unit, for types of every common unit and ratio.
inline std::vector<CountedEntry> beforeWorkEntries()
{
    std::vector<CountedEntry> entries;
    for (const int unit : {1, 15, 30, 60})
        for (const double ratio : {1.0, 1.25, 1.5, 2.0})
            entries.push_back({"BeforeWorkUnit" + std::to_string(unit) + "Ratio" + QString::number(ratio).toStdString(),
                               "08:00", unit, ratio, int(70 * ratio), false, 1, 0, true, "06:50"});
    return entries;
}

// The record of the case for holder H1 of department D1 on the day: its statement and values.
inline std::pair<QString, QVariantList> storedLeave(const StoredEntry& c, const QDate& day)
{
    return {QStringLiteral("INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, FromTime, ToTime, Unit, CountRatio, "
                           "TotalTime, Reason, CreatIOData, DeviceNo, DoorNo, Confirm) "
                           "VALUES ('H1', ?, ?, '08:00', '10:00', ?, ?, ?, 'Flu', 0, '0', '0', 0)"),
            {day, QLatin1String(c.foreignType ? "AJ" : "SL"), QString::fromLatin1(c.unit),
             QString::fromLatin1(c.countRatio), c.leaveMinutes}};
}
inline std::pair<QString, QVariantList> storedOverTime(const StoredEntry& c, const QDate& day)
{
    return {QStringLiteral("INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, Unit, "
                           "CountRatio, TotalTime, BecomePatch, PatchRatio, PatchTime, Reason, Confirm) "
                           "VALUES ('H1', ?, ?, '18:00', '20:00', ?, ?, ?, 1, ?, ?, 'Flu', 0)"),
            {day, QLatin1String(c.foreignType ? "SL" : "AJ"), QString::fromLatin1(c.unit),
             QString::fromLatin1(c.countRatio), c.overTimeMinutes, QString::fromLatin1(c.patchRatio),
             c.patchMinutes}};
}

// One kind of record: its table, the statement that stores a case's record in it, the columns
// that describe the record but its reason, and a second type of the kind.
struct EntryKind {
    const char* table;
    std::pair<QString, QVariantList> (*record)(const StoredEntry&, const QDate&);
    const char* columns;
    const char* otherType;
};

inline const EntryKind kLeaveKind{"LeaveData", storedLeave,
                                  "SELECT HolderNo, LeaveDate, AttendNo, FromTime, ToTime, Unit, CountRatio, TotalTime, "
                                  "CreatIOData, DeviceNo, DoorNo, Confirm FROM LeaveData",
                                  "XL"};
inline const EntryKind kOverTimeKind{"OverTimeData", storedOverTime,
                                     "SELECT HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, Unit, CountRatio, "
                                     "TotalTime, BecomePatch, PatchRatio, PatchTime, Confirm FROM OverTimeData",
                                     "JJ"};

// Picks the type whose item begins with the code from the window's type box, as the user does.
inline void chooseType(QWidget* form, const char* code)
{
    auto* box = form->findChild<QComboBox*>(QStringLiteral("cmbType"));
    ASSERT_NE(box, nullptr);
    const int index = box->findText(QLatin1String(code) + QStringLiteral(" :"), Qt::MatchStartsWith);
    ASSERT_GE(index, 0) << code;
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// How the database refuses a delete: by a trigger with its reason, or (on SQLite) by the write
// lock another connection holds on the file.
enum class DeleteRefusal { Trigger, WriteLock };

inline std::vector<DeleteRefusal> deleteRefusals()
{
#ifdef QZ_TEST_MARIADB
    return {DeleteRefusal::Trigger};
#else
    return {DeleteRefusal::Trigger, DeleteRefusal::WriteLock};
#endif
}

// Clicks into a box and leaves it with Tab, as a user does who passes through it.
inline void passThrough(QWidget* form, const char* name)
{
    auto* box = form->findChild<QWidget*>(QLatin1String(name));
    ASSERT_NE(box, nullptr) << name;
    QApplication::setActiveWindow(form->window());
    QTest::mouseClick(box, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), box) << name;
    QTest::keyClick(box, Qt::Key_Tab);
}

class StoredEntryTest : public EitherDatabaseTest {
protected:
    using EitherDatabaseTest::EitherDatabaseTest;

    // The day of the records: today, arranged with the shift S1 for H1.
    const QDate day = QDate::currentDate();

    void SetUp() override
    {
        EitherDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        put("INSERT INTO DepartmentData (DepartmentNo, DepartmentName, Description, UnderNo) VALUES ('D1', 'Office', '', '')");
        put("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1', 'Ann', 'D1', 1)");
        put("DELETE FROM AttendType");
        put(kEntryTypes);
        put(kEntryShift);
        put(QStringLiteral("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day%1) VALUES ('H1', ?, ?, 'S1')")
                .arg(day.day()),
            {day.year(), day.month()});
    }

    using WindowStep = std::function<void(QWidget*, const EntryKind&)>;
    // Runs the step in each window of the test that lists the first case's record alone, then
    // closes it; the boxes the closing showed, of every window, go into closing when given.
    virtual void inEachWindowWithARecord(const WindowStep& step, QStringList* closing) = 0;

    // A delete the database refuses, in each window and by each way the database refuses: the box
    // says why, the record stays, and as nothing was written, closing says nothing of changed
    // records.
    void deletesRefusedLeaveNothingChanged()
    {
        for (const DeleteRefusal by : deleteRefusals()) {
            SCOPED_TRACE(by == DeleteRefusal::Trigger ? "trigger" : "write lock");
            QStringList closing;
            inEachWindowWithARecord([&](QWidget* form, const EntryKind& kind) { deleteRefused(form, kind, by); },
                                    &closing);
            EXPECT_EQ(closing, QStringList());
        }
    }

    // A delete of a record another writer deleted before, in each window: the window wrote
    // nothing, so closing says nothing of changed records.
    void deletesOfRecordsGoneLeaveNothingChanged()
    {
        QStringList closing;
        inEachWindowWithARecord([this](QWidget* form, const EntryKind& kind) { deleteGone(form, kind); }, &closing);
        EXPECT_EQ(closing, QStringList());
    }

    // Stores the case's record alone in the kind's table.
    void storeAlone(const EntryKind& kind, const StoredEntry& c)
    {
        put(QStringLiteral("DELETE FROM %1").arg(QLatin1String(kind.table)));
        const auto [sql, values] = kind.record(c, day);
        put(sql, values);
    }

    // Edit in a window that lists the case's record alone, the reason (and the case's count
    // ratio) typed over and OK: the boxes show the record as stored; the save keeps every other
    // column, or the case's box refuses it and Cancel drops the entry, the record left as it was.
    void editReasonOnly(QWidget* form, const EntryKind& kind, const StoredEntry& c)
    {
        const QStringList columns = stored(QLatin1String(kind.columns));
        ASSERT_EQ(columns.size(), 1);
        click(form, "btnEdit");
        ASSERT_EQ(modeText(form), "Edit Mode");
        EXPECT_EQ(text(form, "edtUnit"), QLatin1String(c.unit));
        EXPECT_EQ(text(form, "edtCountRatio"), QLatin1String(c.countRatio));
        if (auto* becomePatch = form->findChild<QCheckBox*>(QStringLiteral("chkBecomePatch"))) {
            EXPECT_TRUE(becomePatch->isChecked());
            EXPECT_EQ(text(form, "edtPatchRatio"), QLatin1String(c.patchRatio));
        }
        EXPECT_EQ(form->findChild<QComboBox*>(QStringLiteral("cmbType"))->currentIndex() < 0, c.foreignType);

        setText(form, "edtReason", QStringLiteral("Flu, doctor's note"));
        if (c.typedRatio)
            setText(form, "edtCountRatio", QLatin1String(c.typedRatio));
        const qsizetype before = shownMessages().size();
        click(form, "btnOk");
        const bool refused = *c.refusal != '\0';
        EXPECT_EQ(shownMessages().mid(before), refused ? QStringList{QString::fromUtf8(c.refusal)} : QStringList());
        EXPECT_EQ(stored(QLatin1String(kind.columns)), columns);
        EXPECT_EQ(stored(QStringLiteral("SELECT Reason FROM %1").arg(QLatin1String(kind.table))),
                  QStringList{refused ? "Flu" : "Flu, doctor's note"});
        if (refused) {
            script->answer("No");
            click(form, "btnCancel");
        }
    }

    // Edit in a window that lists the first case's record alone, the kind's other type chosen
    // and OK: the type brings its unit and ratio, and the save counts 120 minutes at ratio 2 in
    // units of 60; an overtime keeps its own patch ratio.
    void chooseOtherTypeWhileEditing(QWidget* form, const EntryKind& kind)
    {
        click(form, "btnEdit");
        chooseType(form, kind.otherType);
        EXPECT_EQ(text(form, "edtUnit"), "60");
        EXPECT_EQ(text(form, "edtCountRatio"), "2");
        const qsizetype before = shownMessages().size();
        click(form, "btnOk");
        EXPECT_EQ(shownMessages().mid(before), QStringList());
        EXPECT_EQ(stored(QStringLiteral("SELECT AttendNo, Unit, CountRatio, TotalTime FROM %1").arg(QLatin1String(kind.table))),
                  QStringList{QStringLiteral("%1|60|2|240").arg(QLatin1String(kind.otherType))});
        if (&kind == &kOverTimeKind) {
            EXPECT_EQ(stored("SELECT PatchRatio, PatchTime FROM OverTimeData"), QStringList{"1.25|300"});
        }
    }

    // Stores the case's overtime alone, as its writer wrote it.
    void storeAlone(const CountedEntry& c)
    {
        put("DELETE FROM OverTimeData");
        if (c.byTheAnalysis)
            put("INSERT INTO OverTimeData (HolderNo, OverTimeDate, FromTime, ToTime, AttendNo, Unit, CountRatio, "
                "TotalTime, MealTimes, MealPeriod, Reason, AutoMark) "
                "VALUES ('H1', ?, ?, ?, 'AJ', ?, ?, ?, 0, 0, 'Auto overtime', 1)",
                {day, QLatin1String(c.fromTime), QLatin1String(c.toTime), c.unit, c.countRatio, c.totalTime});
        else
            put("INSERT INTO OverTimeData (HolderNo, OverTimeDate, FromTime, ToTime, AttendNo, Unit, CountRatio, "
                "TotalTime, BecomePatch, PatchRatio, PatchTime, Reason, Confirm) "
                "VALUES ('H1', ?, ?, ?, 'AJ', ?, ?, ?, ?, ?, ?, 'Flu', 0)",
                {day, QLatin1String(c.fromTime), QLatin1String(c.toTime), c.unit, c.countRatio, c.totalTime,
                 c.becomePatch ? 1 : 0, c.patchRatio, c.patchTime});
    }

    // Each case's overtime stored alone, listed in a window (listed() shows it and gives the
    // window), edited with a reason typed and, where the record is no patch holiday, with Become
    // Patch ticked, and the window left (left()).
    void editEachCountedEntry(const std::vector<CountedEntry>& entries, const std::function<QWidget*()>& listed,
                              const std::function<void(QWidget*)>& left)
    {
        for (const CountedEntry& c : entries)
            for (const bool tickBecomePatch : {false, true}) {
                if (tickBecomePatch && c.becomePatch)
                    continue;
                SCOPED_TRACE(c.name + (tickBecomePatch ? " Become Patch ticked" : " reason typed"));
                storeAlone(c);
                QWidget* form = listed();
                ASSERT_NE(form, nullptr);
                editKeepsTheCountedMinutes(form, c, tickBecomePatch);
                left(form);
            }
    }

    // Edit in a window that lists the case's overtime alone, the From and To boxes passed
    // through, a reason typed (or, where the record is no patch holiday, Become Patch ticked) and
    // OK: the total box goes on showing the record's minutes, and the save keeps them, and the
    // patch time with them; a ticked Become Patch counts the patch time from the minutes kept.
    void editKeepsTheCountedMinutes(QWidget* form, const CountedEntry& c, bool tickBecomePatch)
    {
        const QStringList columns = stored(QLatin1String(kOverTimeKind.columns));
        click(form, "btnEdit");
        ASSERT_EQ(modeText(form), "Edit Mode");
        const QString shownTotal = text(form, "edtTotalTime");
        passThrough(form, "edtFromTime");
        passThrough(form, "edtToTime");
        if (tickBecomePatch)
            click(form, "chkBecomePatch");
        else
            typeOverAll(form, "edtReason", QStringLiteral("Stock count"));
        EXPECT_EQ(text(form, "edtTotalTime"), shownTotal);
        const qsizetype before = shownMessages().size();
        click(form, "btnOk");
        EXPECT_EQ(shownMessages().mid(before), QStringList());
        if (!tickBecomePatch) {
            EXPECT_EQ(stored(QLatin1String(kOverTimeKind.columns)), columns);
            EXPECT_EQ(stored("SELECT Reason FROM OverTimeData"), QStringList{"Stock count"});
        } else {
            EXPECT_EQ(stored("SELECT TotalTime, BecomePatch, PatchTime FROM OverTimeData"),
                      QStringList{QStringLiteral("%1|1|%1").arg(c.totalTime)});
        }
    }

    // A new overtime of AJ from 18:00 to 20:30 entered in a window in add mode with the holder
    // taken, Become Patch ticked at patch ratio 1.25, and OK: 150 minutes, and a patch time of
    // 187.5 stored whole.
    void addWithAPatchTimeOfAFraction(QWidget* form)
    {
        chooseType(form, "AJ");
        typeOverAll(form, "edtFromTime", QStringLiteral("1800"));
        typeOverAll(form, "edtToTime", QStringLiteral("2030"));
        if (!form->findChild<QCheckBox*>(QStringLiteral("chkBecomePatch"))->isChecked())
            click(form, "chkBecomePatch");
        typeOverAll(form, "edtPatchRatio", QStringLiteral("1.25"));
        typeOverAll(form, "edtReason", QStringLiteral("Stock count"));
        const qsizetype before = shownMessages().size();
        click(form, "btnOk");
        EXPECT_EQ(shownMessages().mid(before), QStringList());
        EXPECT_EQ(stored("SELECT FromTime, ToTime, TotalTime, BecomePatch, PatchRatio, PatchTime FROM OverTimeData"),
                  QStringList{"18:00|20:30|150|1|1.25|187.5"});
    }


    // Delete answered Yes in a window that lists one record of the kind, the database made to
    // refuse the delete: the box says why, and the record stays. The refusal ends afterwards.
    void deleteRefused(QWidget* form, const EntryKind& kind, DeleteRefusal by = DeleteRefusal::Trigger)
    {
        const QString table = QLatin1String(kind.table);
        QString reason = QStringLiteral("the month is closed");
#ifndef QZ_TEST_MARIADB
        std::optional<HeldWriteLock> lock;
        if (by == DeleteRefusal::WriteLock) {
            lock.emplace(db);
            reason = QStringLiteral("database is locked");
        }
#endif
        if (by == DeleteRefusal::Trigger)
            refuseDeletes(table, reason);
        const qsizetype before = shownMessages().size();
        script->answer("Yes");
        click(form, "btnDelete");
        const QStringList shown = shownMessages().mid(before);
#ifndef QZ_TEST_MARIADB
        lock.reset();
#endif
        if (by == DeleteRefusal::Trigger)
            put(QStringLiteral("DROP TRIGGER Refuse%1Deletes").arg(table));
        ASSERT_EQ(shown.size(), 2);
        EXPECT_EQ(shown.front(), "DeleteRecord");
        EXPECT_TRUE(shown.back().startsWith(refusal("DeleteError", reason))) << shown.back().toStdString();
        EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)), QStringList{"1"});
    }

    // Delete answered Yes in a window that lists one record of the kind, which another writer
    // deleted meanwhile: only the question shows, and nothing is queued for the re-analysis.
    void deleteGone(QWidget* form, const EntryKind& kind)
    {
        put(QStringLiteral("DELETE FROM %1").arg(QLatin1String(kind.table)));
        put("DELETE FROM ReAnalyseData");
        const qsizetype before = shownMessages().size();
        script->answer("Yes");
        click(form, "btnDelete");
        EXPECT_EQ(shownMessages().mid(before), QStringList{"DeleteRecord"});
        EXPECT_EQ(stored("SELECT COUNT(*) FROM ReAnalyseData"), QStringList{"0"});
    }
};

} // namespace qztest
