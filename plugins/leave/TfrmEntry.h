#pragma once
// The entry windows of leave and of overtime: the records of a period for a department or all
// the departments the user may see, and one holder-day at a time entered against the shift
// arranged for it and the day's punches. The minutes, balances and writes are the leave rules
// library's; the window gathers the fields, shows the results and asks the questions.
#include "TfrmConfirm.h"

#include "qz/leave/EntryWidgets.h"
#include "qz/leave/RecordWindows.h"
#include "qz/leave/ShiftDay.h"

#include <QStandardItemModel>
#include <QStringList>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class QTreeWidget;

namespace qz::records {
class DepartmentTreeKeeper;
}

namespace qz::leave {

struct EntryDefinition;

class EntryWindow : public RecordEntryWindow {
    Q_OBJECT
public:
    ~EntryWindow() override;

    void btnAddClick();
    void btnDeleteClick() override;
    void btnRefreshClick();
    void btnScanClick();
    void btnExportClick();
    void btnCopyClick();
    void btnPatchClick();
    void btnSelectHolderClick();
    void edtHolderNoExit();
    void cmbTypeCloseUp();
    void loadDay();

protected:
    EntryWindow(const EntryDefinition& definition, QSqlDatabase db, int rights, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void setMode(Mode mode) override;
    void showRecord() override;
    bool save() override;
    // The holder of the record being edited; empty outside edit mode.
    QString editedHolder() const;
    void editEntered() override;
    void wheelTurned(int step) override;
    void closing() override;

private:
    void buildWindow();
    QWidget* buildDataPage();
    void buildDepartments();
    void loadTypesAndPhrases();
    void applyRights();
    void openList(std::optional<qint64> keep = std::nullopt);
    void clearEntry();
    // The list sorted by the clicked column title: descending, then ascending, then descending.
    void titleClick(int column);
    QString typeCode() const;
    // The fields of the part of a record that leave and overtime share.
    EntryFields entryFields() const;
    bool isPunchType() const;
    // A leave of type AH: a whole day away, without times.
    bool isDayOff() const;
    // The time boxes of the chosen type: a day off has none to fill.
    void enableTypeTimes();
    // Opens a new device and door picker that hands its choice back to this window.
    void openDevicePicker();
    // Counts the minutes of the fields; shows the refusal when asked to.
    bool count(bool showRefusal);

    const EntryDefinition& m_definition;
    bool m_sortDescending = false; // the list's order after the last title click
    bool m_punchWanted = false; // the leave asks for a punch (WP, or FP answered Yes)
    // The device and door of the punch, as the device and door picker handed them back.
    QString m_pickedDeviceNo;
    QString m_pickedDoorNo;
    QString m_holderFilter;
    ShiftDay m_shift;
    int m_totalMinutes = 0;
    double m_patchTime = 0;
    QLineEdit* m_timeTarget = nullptr;

    MarkColumnsModel m_shown;
    QStandardItemModel m_punches;

    QTreeWidget* trvDepartment = nullptr;
    records::DepartmentTreeKeeper* m_treeKeeper = nullptr;
    QComboBox* cmbHolder = nullptr;
    QCheckBox* chkBecomePatch = nullptr;
    QLineEdit* edtPatchRatio = nullptr;
    QLineEdit* edtTotalPatch = nullptr;
    QLabel* labArrangeDate = nullptr;
    QLabel* labShiftNo = nullptr;
    QLabel* labShiftName = nullptr;
    QLabel* labStartTime[6] = {};
    QLabel* labEndTime[6] = {};
    QCheckBox* chkStartCheck[6] = {};
    QCheckBox* chkEndCheck[6] = {};
    QTableView* dgIOData = nullptr;
};

class TfrmTimeAttendanceLeave : public EntryWindow {
    Q_OBJECT
public:
    TfrmTimeAttendanceLeave(QSqlDatabase db, int rights, QWidget* parent = nullptr);
};

class TfrmTimeAttendanceOverTime : public EntryWindow {
    Q_OBJECT
public:
    TfrmTimeAttendanceOverTime(QSqlDatabase db, int rights, QWidget* parent = nullptr);
};

} // namespace qz::leave
