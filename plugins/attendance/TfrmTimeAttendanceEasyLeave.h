#pragma once
// Quick leave entry of the day view: the holder's leave of the one day the day view shows,
// counted against the shift arranged for that day by the leave rules every leave window applies,
// with the annual and patch holiday balances checked at save and, for a forgotten punch, the
// device and door of the punch that its confirmation will write.
#include "QuickEntryFrame.h"

#include "qz/leave/ShiftDay.h"

namespace qz::attendance {

class TfrmTimeAttendanceEasyLeave : public QuickEntryFrame {
    Q_OBJECT
public:
    TfrmTimeAttendanceEasyLeave(QSqlDatabase db, const QuickDay& day, QuickHooks hooks);

    // Counts the minutes of the fields; a refusal is shown when asked to.
    bool countEasyLeaveTime(bool showRefusal);
    void btnCountTotalTimeClick();

protected:
    void extraFields(QGridLayout* grid, int& row) override;
    QString listSql() const override;
    QStringList shownColumns() const override;
    void showRecord() override;
    void enterAddMode() override;
    void loadDayArrangement() override;
    bool save() override;
    void typeChosen() override;
    void timeFieldLeft() override;
    bool showsRowIn(Mode mode) const override { return mode != Mode::Add; }

private:
    // The choice of a type: its unit and ratio, the count, and the day-off type's fixed times.
    void applyType();
    bool isDayOff() const;
    void openDevicePicker();

    leave::ShiftDay m_shift;
    int m_totalMinutes = 0;
    bool m_createPunch = false; // the leave asks for a punch when it is confirmed
    QString m_pickedDeviceNo;
    QString m_pickedDoorNo;
};

} // namespace qz::attendance
