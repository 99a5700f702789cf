#pragma once
// Quick overtime entry of the day view: the holder's overtime of the one day the day view
// shows, counted by the overtime rule every overtime window applies (both ends outside the
// sections of the day's shift), with the patch holiday the overtime may become, and From and To
// proposed from the day's first punch.
#include "QuickEntryFrame.h"

#include "qz/leave/ShiftDay.h"

class QCheckBox;

namespace qz::attendance {

class TfrmTimeAttendanceEasyOverTime : public QuickEntryFrame {
    Q_OBJECT
public:
    TfrmTimeAttendanceEasyOverTime(QSqlDatabase db, const QuickDay& day, QuickHooks hooks);

    // Counts the minutes of the fields; a refusal is shown when asked to.
    bool countEasyOverTimeTime(bool showRefusal);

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
    bool showsRowIn(Mode) const override { return true; }

private:
    leave::ShiftDay m_shift;
    int m_totalMinutes = 0;
    double m_patchMinutes = 0;

    QCheckBox* chkBecomePatch = nullptr;
    QLineEdit* edtPatchRatio = nullptr;
    QLineEdit* edtTotalPatch = nullptr;
};

} // namespace qz::attendance
