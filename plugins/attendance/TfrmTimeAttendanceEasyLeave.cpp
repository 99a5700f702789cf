/*
 * Enters, corrects and lists one holder's leave on one day inside the common quick entry frame,
 * which calls the overrides here. loadDayArrangement reads the day's shift into m_shift, and
 * countEasyLeaveTime counts the typed times against it into m_totalMinutes. The total box shows
 * hours while the member holds minutes, and save counts again before it writes. Two type codes are
 * special: AH is a whole day off without times, and FP can ask for a punch, whose device and door
 * come from a picker. m_busy is set while code fills the fields.
 */
#include "TfrmTimeAttendanceEasyLeave.h"

#include "AttendancePlugin.h"

#include "qz/Binders.h"
#include "qz/leave/EntryWidgets.h"
#include "qz/leave/TimeRules.h"
#include "qz/pickers/DeviceDoorPicker.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

namespace qz::attendance {

namespace {

const QuickEntryKind kEasyLeave{{"frmTimeAttendanceEasyLeave", "Leave Input", "TimeAttendanceEasyLeaveI", "dgLeaveData",
                                 "QZTimeAttendanceInputOfLeaveData", kAttendanceSection, "AddEditLeaveWaitsConfirm", 64},
                                leave::RecordKind::Leave,
                                "dtpLeaveDate",
                                "TimeAttendanceLeave",
                                3,
                                "60"};

// Compares without regard to case, so a code stored as ah is still taken for AH.
bool isCode(const QString& code, const char* wanted)
{
    return code.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
}

} // namespace

TfrmTimeAttendanceEasyLeave::TfrmTimeAttendanceEasyLeave(QSqlDatabase db, const QuickDay& day, QuickHooks hooks)
    : QuickEntryFrame(kEasyLeave, std::move(db), day, std::move(hooks))
{
    // open() is called here because virtual calls made while the base constructor runs would not
    // reach the overrides of this class.
    open();
    // The day view proposes the times of the day's shift as it shows them.
    m_busy = true;
    // The proposal goes in after open(), which would otherwise overwrite it. A blank proposed time
    // leaves the field as open() left it.
    if (!m_day.fromTime.trimmed().isEmpty())
        edtFromTime->setText(m_day.fromTime.trimmed());
    if (!m_day.toTime.trimmed().isEmpty())
        edtToTime->setText(m_day.toTime.trimmed());
    m_busy = false;
    connect(edtToTime, &QLineEdit::returnPressed, this, &TfrmTimeAttendanceEasyLeave::btnCountTotalTimeClick);
}

void TfrmTimeAttendanceEasyLeave::extraFields(QGridLayout*, int&) {}

QString TfrmTimeAttendanceEasyLeave::listSql() const
{
    return QStringLiteral("SELECT LeaveData.*, ROUND(LeaveData.TotalTime / 60.0, 1) AS sTotalTime, HolderData.HolderName, "
                          "AttendType.AttendName AS AttendTypeName FROM ((LeaveData INNER JOIN HolderData "
                          "ON LeaveData.HolderNo = HolderData.HolderNo) INNER JOIN AttendType "
                          "ON LeaveData.AttendNo = AttendType.AttendNo) WHERE LeaveData.LeaveDate >= ? "
                          "AND LeaveData.LeaveDate <= ? AND LeaveData.HolderNo = ?")
        + (m_sort.isEmpty() ? QStringLiteral(" ORDER BY LeaveData.LeaveDate DESC, LeaveData.HolderNo, LeaveData.FromTime")
                            : QString());
}

// These names have to match the columns and aliases of listSql, such as sTotalTime and
// AttendTypeName.
QStringList TfrmTimeAttendanceEasyLeave::shownColumns() const
{
    return {QStringLiteral("HolderNo"), QStringLiteral("HolderName"), QStringLiteral("LeaveDate"),
            QStringLiteral("AttendTypeName"), QStringLiteral("FromTime"), QStringLiteral("ToTime"),
            QStringLiteral("sTotalTime"), QStringLiteral("Confirm")};
}

void TfrmTimeAttendanceEasyLeave::showRecord()
{
    takeShownRecord();
    m_busy = true;
    if (!hasRow()) {
        selectType(0);
        edtCountRatio->setText(QStringLiteral("1"));
        edtUnit->setText(QStringLiteral("1"));
        edtFromTime->clear();
        edtToTime->clear();
        edtTotalTime->setText(QStringLiteral("0"));
        edtReason->clear();
        m_totalMinutes = 0;
    } else {
        cmbType->setCurrentIndex(leave::typeIndexOf(cmbType, current("AttendNo").toString().trimmed()));
        edtCountRatio->setText(leave::storedNumberText(current("CountRatio").toDouble()));
        edtUnit->setText(leave::storedNumberText(current("Unit").toDouble()));
        edtFromTime->setText(current("FromTime").toString().trimmed());
        edtToTime->setText(current("ToTime").toString().trimmed());
        // The member keeps the stored minutes; the box gets them as hours.
        m_totalMinutes = current("TotalTime").toInt();
        edtTotalTime->setText(hoursText(m_totalMinutes));
        edtReason->setText(current("Reason").toString());
        // A row that asks for a punch keeps asking, with its device and door, until the user
        // chooses its type again.
        m_createPunch = current("CreatIOData").toInt() == 1;
        if (m_createPunch) {
            m_pickedDeviceNo = current("DeviceNo").toString().trimmed();
            m_pickedDoorNo = current("DoorNo").toString().trimmed();
        }
    }
    // Depends on the type selected above, so it comes after the type box is set: a day off has no
    // times to enter.
    setTimeFieldsEnabled(!isDayOff());
    m_busy = false;
    m_modified = false;
}

// Starts a new entry. The From and To times are not cleared, so times already proposed stay when
// the day has a shift. The shift is loaded before applyType, which counts against it.
void TfrmTimeAttendanceEasyLeave::enterAddMode()
{
    m_busy = true;
    edtCountRatio->clear();
    edtTotalTime->clear();
    edtReason->clear();
    m_createPunch = false;
    m_totalMinutes = 0;
    selectType(0);
    m_busy = false;
    loadDayArrangement();
    // The first type with its unit and ratio; a forgotten punch asks only when chosen by hand.
    applyType();
    // A new entry counts as unsaved from the start, even if the user types nothing.
    m_modified = true;
}

// Falls back to a default ShiftDay when nothing could be loaded. Without a shift, Add gets neutral
// values to start from, Edit warns the user, and View stays silent.
void TfrmTimeAttendanceEasyLeave::loadDayArrangement()
{
    m_shift = leave::loadShiftDay(m_db, m_day.holderNo, m_day.day).value_or(leave::ShiftDay());
    if (m_shift.arranged)
        return;
    if (m_mode == Mode::Add) {
        m_busy = true;
        edtFromTime->setText(QStringLiteral("00:00"));
        edtToTime->setText(QStringLiteral("00:00"));
        edtCountRatio->setText(QStringLiteral("1"));
        edtTotalTime->clear();
        m_busy = false;
    } else if (m_mode == Mode::Edit) {
        playSound(qz::PlaySoundError);
        showMessage("ArrangeError", 16);
    }
}

bool TfrmTimeAttendanceEasyLeave::isDayOff() const
{
    return isCode(typeCode(), "AH");
}

bool TfrmTimeAttendanceEasyLeave::countEasyLeaveTime(bool showRefusal)
{
    const leave::NumberBoxes numbers = leave::entryNumberBoxes(this, edtUnit, edtCountRatio);
    if (isDayOff()) {
        // A day off is a whole day away from the arrangement, counted as no minutes; its unit
        // and ratio are stored all the same.
        m_totalMinutes = 0;
        edtTotalTime->setText(QStringLiteral("0"));
        return leave::dayOffNumbersTaken(kAttendanceSection, numbers, showRefusal, editedNumbers());
    }
    // Blank times are caught before the rule is asked. When both are blank, From is the one
    // reported.
    const bool blank = leave::isBlankTime(edtFromTime->text()) || leave::isBlankTime(edtToTime->text());
    leave::LeaveCount count;
    if (blank)
        count.fault = leave::isBlankTime(edtFromTime->text()) ? leave::TimeFault::FromNotTime : leave::TimeFault::ToNotTime;
    else
        count = leave::countLeaveTime(m_shift, edtFromTime->text(), edtToTime->text(), edtUnit->text(),
                                      edtCountRatio->text(), editedNumbers());
    if (count.outcome == leave::RuleOutcome::Counted) {
        m_totalMinutes = count.totalMinutes;
        edtTotalTime->setText(hoursText(m_totalMinutes));
        return true;
    }
    // A refused count shows 0 but leaves m_totalMinutes at its earlier value, so callers must go
    // by the return value. A bad unit or ratio is reported first, then a missing shift, then the
    // times.
    edtTotalTime->setText(QStringLiteral("0"));
    if (showRefusal && count.number != leave::EntryNumber::None) {
        leave::refuseEntryNumber(kAttendanceSection, count.outcome, count.number, numbers);
    } else if (showRefusal && count.outcome == leave::RuleOutcome::NoShift) {
        playSound(qz::PlaySoundError);
        showMessage("ArrangeError", 16);
    } else if (showRefusal) {
        leave::refuseEntryTimes(kAttendanceSection, count.fault,
                                leave::entryTimeBoxes(this, edtFromTime, edtToTime));
    }
    return false;
}

void TfrmTimeAttendanceEasyLeave::btnCountTotalTimeClick()
{
    if (m_mode == Mode::View)
        return;
    // After an accepted count the cursor moves on to the reason; after a refusal the focus is not
    // moved here.
    if (countEasyLeaveTime(true) && pnDataEdit->isEnabled())
        edtReason->setFocus();
}

// Counts silently while the user is still typing: without both times and a shift it does nothing,
// and a refusal shows no message.
void TfrmTimeAttendanceEasyLeave::timeFieldLeft()
{
    if (!leave::isBlankTime(edtFromTime->text()) && !leave::isBlankTime(edtToTime->text()) && m_shift.arranged)
        countEasyLeaveTime(false);
}

// Fills unit and ratio before counting, because the count reads them. The total is set to 0 first,
// so it stays 0 for a day off or when the times or the shift are missing.
void TfrmTimeAttendanceEasyLeave::applyType()
{
    fillTypeDefaults();
    const bool dayOff = isDayOff();
    setTimeFieldsEnabled(!dayOff);
    edtTotalTime->setText(QStringLiteral("0"));
    if (!dayOff && !leave::isBlankTime(edtFromTime->text()) && !leave::isBlankTime(edtToTime->text())
        && m_shift.arranged)
        countEasyLeaveTime(false);
}

void TfrmTimeAttendanceEasyLeave::typeChosen()
{
    if (m_mode == Mode::View)
        return;
    applyType();
    // Each new choice of a type withdraws an earlier request for a punch. It comes back only for
    // FP and only when the message returns 6.
    m_createPunch = false;
    if (isCode(typeCode(), "FP")) {
        playSound(qz::PlaySoundQuestion);
        if (showMessage("AddAttendanceIORec", 36) == 6) {
            m_createPunch = true;
            openDevicePicker();
        }
    }
}

// The choice arrives through the callback, and until then the picked device and door keep their
// old values. The callback uses this window, so it must not run after the window is gone.
void TfrmTimeAttendanceEasyLeave::openDevicePicker()
{
    auto* picker = pickers::TfrmTimeAttendanceDeviceDoorPick::open(
        m_db, kAttendanceSection, this, [this](const QString& deviceNo, const QString& doorNo) {
            m_pickedDeviceNo = deviceNo;
            m_pickedDoorNo = doorNo;
        });
    trackQuickWindow(picker);
}

bool TfrmTimeAttendanceEasyLeave::save()
{
    const std::optional<leave::HolderLookup> holder = holderToSave();
    if (!holder)
        return false;
    const QString code = typeCode();
    // A day off needs no shift; any other type is refused without one, before anything is counted.
    if (!m_shift.arranged && !isDayOff()) {
        playSound(qz::PlaySoundError);
        showMessage("ArrangeError", 16);
        return false;
    }
    // The minutes always follow the fields as they are now.
    if (!countEasyLeaveTime(true))
        return false;
    const std::optional<qint64> edited = editedDataNo();
    // The balance is checked with the minutes just counted, so this has to follow the count. When
    // it refuses, nothing is written.
    if (!leave::leaveBalanceAllows(kAttendanceSection, m_db, holder->holderNo, code, m_totalMinutes, edited))
        return false;
    leave::LeaveRecord record;
    fillEntryRecord(record, *holder, m_totalMinutes);
    record.createPunch = m_createPunch;
    record.deviceNo = m_pickedDeviceNo;
    record.doorNo = m_pickedDoorNo;
    const leave::WriteResult result = leave::saveLeave(m_db, record, edited, editedRecord());
    return saved(result);
}

} // namespace qz::attendance
