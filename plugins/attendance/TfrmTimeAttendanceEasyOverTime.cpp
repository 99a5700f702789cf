/*
 * Enters, corrects and lists one holder's overtime on one day inside the common quick entry frame,
 * with extra fields for turning overtime into patch time. For a new entry on a day with a shift,
 * loadDayArrangement tries to propose the times from the day's punches. countEasyOverTimeTime
 * turns the fields into m_totalMinutes and m_patchMinutes, both in minutes, while the boxes show
 * hours. It runs silently when a field is left and with messages at save, which writes only after
 * a successful count.
 */
#include "TfrmTimeAttendanceEasyOverTime.h"

#include "AttendancePlugin.h"

#include "qz/Binders.h"
#include "qz/leave/EntryWidgets.h"
#include "qz/leave/TimeRules.h"
#include "qz/records/ReadOnlyLook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <cmath>

namespace qz::attendance {

namespace {

const QuickEntryKind kEasyOverTime{{"frmTimeAttendanceEasyOverTime", "OverTime Input", "TimeAttendanceEasyOvertimeI",
                                    "dgOverTimeData", "QZTimeAttendanceInputOfOverTimeData", kAttendanceSection,
                                    "AddEditOvertimeData", 64},
                                   leave::RecordKind::OverTime,
                                   "dtpOverTimeDate",
                                   "TimeAttendanceOverTime",
                                   1,
                                   "30"};

// A flexible shift counts the whole span here.
constexpr leave::OverTimeRule kQuickRule{false};

// Rounds to one decimal, halves away from zero, and drops a trailing zero: 1.25 becomes 12.5, then
// 13, and is shown as 1.3, while 2.0 is shown as 2.
QString oneDecimal(double value)
{
    return QString::number(std::round(value * 10) / 10);
}

} // namespace

TfrmTimeAttendanceEasyOverTime::TfrmTimeAttendanceEasyOverTime(QSqlDatabase db, const QuickDay& day, QuickHooks hooks)
    : QuickEntryFrame(kEasyOverTime, std::move(db), day, std::move(hooks))
{
    // Called once the base is complete, so that virtual calls inside it reach extraFields, listSql
    // and the other overrides.
    open();
}

// Adds two rows to the frame's grid. row comes in as the next free row and goes out advanced by
// two, so a caller passing 8 continues at 10.
void TfrmTimeAttendanceEasyOverTime::extraFields(QGridLayout* grid, int& row)
{
    chkBecomePatch = new QCheckBox(tr("Become Patch  : Ratio"), pnDataEdit);
    chkBecomePatch->setObjectName(QStringLiteral("chkBecomePatch"));
    edtPatchRatio = new QLineEdit(pnDataEdit);
    edtPatchRatio->setObjectName(QStringLiteral("edtPatchRatio"));
    edtPatchRatio->setMaximumWidth(80);
    grid->addWidget(chkBecomePatch, row, 0);
    grid->addWidget(edtPatchRatio, row, 1, 1, 2);
    ++row;
    auto* label = new QLabel(tr("Total Patch Time :"), pnDataEdit);
    label->setObjectName(QStringLiteral("lblTotalPatch"));
    edtTotalPatch = new QLineEdit(pnDataEdit);
    edtTotalPatch->setObjectName(QStringLiteral("edtTotalPatch"));
    edtTotalPatch->setMaximumWidth(80);
    // The patch total is a result of the count, so it is read-only, and it is left out of
    // m_extraEditable below for the same reason.
    edtTotalPatch->setReadOnly(true);
    records::paintEditable(edtTotalPatch, false);
    grid->addWidget(label, row, 0);
    grid->addWidget(edtTotalPatch, row, 1, 1, 2);
    ++row;
    m_extraEditable = {chkBecomePatch, edtPatchRatio};
    connect(edtPatchRatio, &QLineEdit::textEdited, this, &TfrmTimeAttendanceEasyOverTime::setModified);
    // editingFinished comes with Enter or when the box loses focus. The test keeps it from
    // counting while code fills the fields or a record is merely viewed.
    connect(edtPatchRatio, &QLineEdit::editingFinished, this, [this] {
        if (!m_busy && m_mode != Mode::View)
            timeFieldLeft();
    });
    // clicked is emitted for the user's click and not for setChecked, so showRecord and
    // enterAddMode can set the box without marking a change or starting a count.
    connect(chkBecomePatch, &QCheckBox::clicked, this, [this] {
        setModified();
        timeFieldLeft();
    });
}

// Takes first day, last day and holder as its three parameters, in that order. Total and patch
// time are stored in minutes and listed in hours, so a PatchTime of 100 appears as 1.7. The fixed
// order applies only while the user has chosen no sort.
QString TfrmTimeAttendanceEasyOverTime::listSql() const
{
    return QStringLiteral("SELECT OverTimeData.*, ROUND(OverTimeData.TotalTime / 60.0, 1) AS sTotalTime, "
                          "ROUND(OverTimeData.PatchTime / 60.0, 1) AS sPatchTime, HolderData.HolderName, "
                          "AttendType.AttendName AS AttendTypeName FROM ((OverTimeData INNER JOIN HolderData "
                          "ON OverTimeData.HolderNo = HolderData.HolderNo) INNER JOIN AttendType "
                          "ON OverTimeData.AttendNo = AttendType.AttendNo) WHERE OverTimeData.OverTimeDate >= ? "
                          "AND OverTimeData.OverTimeDate <= ? AND OverTimeData.HolderNo = ?")
        + (m_sort.isEmpty()
               ? QStringLiteral(" ORDER BY OverTimeData.OverTimeDate DESC, OverTimeData.HolderNo, OverTimeData.FromTime")
               : QString());
}

// Each name must exist in the result of listSql, including the computed sTotalTime and sPatchTime.
QStringList TfrmTimeAttendanceEasyOverTime::shownColumns() const
{
    return {QStringLiteral("HolderNo"),   QStringLiteral("HolderName"), QStringLiteral("OverTimeDate"),
            QStringLiteral("AttendTypeName"), QStringLiteral("FromTime"), QStringLiteral("ToTime"),
            QStringLiteral("sTotalTime"), QStringLiteral("sPatchTime"), QStringLiteral("Confirm")};
}

// Fills the fields from the current row, or with neutral values when there is none: ratio and unit
// 1, totals 0. The modified flag is cleared last, since showing a record is not an edit.
void TfrmTimeAttendanceEasyOverTime::showRecord()
{
    takeShownRecord();
    m_busy = true;
    if (!hasRow()) {
        selectType(0);
        edtUnit->setText(QStringLiteral("1"));
        edtCountRatio->setText(QStringLiteral("1"));
        edtFromTime->clear();
        edtToTime->clear();
        chkBecomePatch->setChecked(false);
        edtPatchRatio->setText(QStringLiteral("1"));
        edtTotalTime->setText(QStringLiteral("0"));
        edtReason->clear();
        edtTotalPatch->setText(QStringLiteral("0"));
        m_totalMinutes = 0;
        m_patchMinutes = 0;
    } else {
        cmbType->setCurrentIndex(leave::typeIndexOf(cmbType, current("AttendNo").toString().trimmed()));
        edtUnit->setText(leave::storedNumberText(current("Unit").toDouble()));
        edtCountRatio->setText(leave::storedNumberText(current("CountRatio").toDouble()));
        edtFromTime->setText(current("FromTime").toString().trimmed());
        edtToTime->setText(current("ToTime").toString().trimmed());
        m_totalMinutes = current("TotalTime").toInt();
        // Read as a double, unlike the total, so that a fraction of a minute from the patch ratio
        // is kept.
        m_patchMinutes = current("PatchTime").toDouble();
        edtTotalTime->setText(hoursText(m_totalMinutes));
        chkBecomePatch->setChecked(current("BecomePatch").toInt() != 0);
        edtPatchRatio->setText(leave::storedNumberText(current("PatchRatio").toDouble()));
        edtReason->setText(current("Reason").toString());
        edtTotalPatch->setText(hoursText(m_patchMinutes));
    }
    m_busy = false;
    m_modified = false;
}

// Empties the fields, applies the holder's patch defaults and then lets loadDayArrangement choose
// the type and propose times. When the holder is not found, the patch box and its ratio stay as
// they were.
void TfrmTimeAttendanceEasyOverTime::enterAddMode()
{
    m_busy = true;
    for (QLineEdit* edit : {edtCountRatio, edtFromTime, edtToTime, edtTotalTime, edtReason})
        edit->clear();
    m_totalMinutes = 0;
    m_patchMinutes = 0;
    edtTotalPatch->setText(QStringLiteral("0"));
    // The holder's own patch holiday defaults.
    if (const std::optional<leave::HolderLookup> holder = leave::lookupHolder(m_db, m_day.holderNo, {});
        holder && holder->found) {
        chkBecomePatch->setChecked(holder->becomePatch);
        edtPatchRatio->setText(oneDecimal(holder->patchRatio));
    }
    // A provisional choice: in Add mode loadDayArrangement selects the type again once it knows
    // whether there is a shift.
    selectType(0);
    m_busy = false;
    loadDayArrangement();
    // Proposed times mark the entry as modified while they are filled in; clearing the flag here
    // means that a proposal the user has not touched does not count as input.
    m_modified = false;
}

// The shift is loaded in every mode because the count needs it, but only Add changes the fields.
// Each early return after that leaves the time boxes as they are: no shift, no punches, or no
// proposal from them.
void TfrmTimeAttendanceEasyOverTime::loadDayArrangement()
{
    m_shift = leave::loadShiftDay(m_db, m_day.holderNo, m_day.day).value_or(leave::ShiftDay());
    if (m_mode != Mode::Add)
        return;
    // Without a shift the first overtime type, with one the third (the first when there are fewer).
    selectType(m_shift.arranged ? 2 : 0);
    // Unit and ratio come from the type just selected and have to be in place before the count at
    // the end.
    fillTypeDefaults();
    if (!m_shift.arranged)
        return;
    // A failed read is treated like a day without punches.
    const std::vector<leave::DayPunch> punches =
        leave::loadDayPunches(m_db, m_day.holderNo, m_day.day).value_or(std::vector<leave::DayPunch>());
    if (punches.empty())
        return;
    const leave::ProposedTimes proposal = leave::proposeOverTimeTimes(m_shift, punches);
    if (!proposal.proposed)
        return;
    edtFromTime->setText(proposal.from);
    edtToTime->setText(proposal.to);
    setModified();
    countEasyOverTimeTime(false);
}

// Passes the raw texts to the rule, which checks and counts in one step. On a refusal the total
// shows 0, but the minute members and the patch total keep their last values, so only a true
// result makes them usable.
bool TfrmTimeAttendanceEasyOverTime::countEasyOverTimeTime(bool showRefusal)
{
    const leave::OverTimeCount count =
        leave::countOverTime(m_shift, edtFromTime->text(), edtToTime->text(), edtUnit->text(), edtCountRatio->text(),
                             chkBecomePatch->isChecked(), edtPatchRatio->text(), kQuickRule, editedNumbers());
    if (count.outcome != leave::RuleOutcome::Counted) {
        edtTotalTime->setText(QStringLiteral("0"));
        // A fault in unit, ratio or patch ratio is reported before one in the times, so the user
        // sees one message at a time.
        if (showRefusal && count.number != leave::EntryNumber::None)
            leave::refuseEntryNumber(kAttendanceSection, count.outcome, count.number,
                                     leave::entryNumberBoxes(this, edtUnit, edtCountRatio, edtPatchRatio));
        else if (showRefusal)
            leave::refuseEntryTimes(kAttendanceSection, count.fault,
                                    leave::entryTimeBoxes(this, edtFromTime, edtToTime));
        return false;
    }
    m_totalMinutes = count.totalMinutes;
    m_patchMinutes = count.patchTime;
    edtTotalTime->setText(hoursText(m_totalMinutes));
    // The hours are not rounded to one decimal here: 90 minutes show as 1.5 and 100 minutes as
    // 1.66667.
    edtTotalPatch->setText(m_patchMinutes == 0 ? QStringLiteral("0") : QString::number(m_patchMinutes / 60.0));
    return true;
}

// Waits until both times are filled in, and then counts without messages. It does not ask for a
// shift, because overtime can also be entered on a day that has none.
void TfrmTimeAttendanceEasyOverTime::timeFieldLeft()
{
    if (!leave::isBlankTime(edtFromTime->text()) && !leave::isBlankTime(edtToTime->text()))
        countEasyOverTimeTime(false);
}

void TfrmTimeAttendanceEasyOverTime::typeChosen()
{
    if (m_mode == Mode::View)
        return;
    // The new type brings its own unit and ratio, so they are filled in before the times are
    // counted again.
    fillTypeDefaults();
    timeFieldLeft();
}

bool TfrmTimeAttendanceEasyOverTime::save()
{
    const std::optional<leave::HolderLookup> holder = holderToSave();
    if (!holder)
        return false;
    // Times the rule does not accept are refused with a message; the fields keep what was typed.
    if (!countEasyOverTimeTime(true))
        return false;
    leave::OverTimeRecord record;
    // Follows the count, so the record gets the minutes that match the fields as they stand now;
    // the patch minutes in the next call rely on the same count.
    fillEntryRecord(record, *holder, m_totalMinutes);
    leave::readPatchFields(chkBecomePatch, edtPatchRatio, m_patchMinutes, record);
    const std::optional<qint64> edited = editedDataNo();
    const leave::WriteResult result = leave::saveOverTime(m_db, record, edited, editedRecord());
    return saved(result);
}

} // namespace qz::attendance
