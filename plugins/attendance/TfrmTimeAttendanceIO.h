#pragma once
// The manual punch window: the hand-entered punches of a department, holder and period; add,
// correct and delete them (device punches are never touched), the holder's shift and counting
// punches of the entered day, the patch of a punch over a range, the printed report and the
// workbook of the list. Every save and delete queues its holder-day for re-analysis.
#include "AttendanceWidgets.h"
#include "ManualPunch.h"

#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStringList>
#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QStatusBar;
class QTableView;
class QTreeWidget;

namespace qz::records {
class DepartmentTreeKeeper;
}

namespace qz::attendance {

class TfrmTimeAttendanceIO : public PunchEntryWindow {
    Q_OBJECT
public:
    TfrmTimeAttendanceIO(QSqlDatabase db, int rights, QWidget* parent = nullptr);

    void btnScanClick();
    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnOkClick();
    void btnCancelClick();
    void btnRefreshClick();
    void btnPatchClick();
    void btnRecordCopyClick();
    void btnExportClick();
    void btnOutputClick();
    void edtHolderNoExit();
    void dtpIODateCloseUp();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void savePunch() override { btnOkClick(); }
    void showPunchRecord() override;
    void reloadList() override;

private:
    void buildDepartmentTree();
    void fillBoxes();
    void runListQuery();
    void setMode(Mode mode) override;
    void fillDoorBox();
    // Before a punch is copied or patched: the error sound and "PunchWithoutDoorToCopy" (which
    // says where the punch's door is chosen) for a punch whose door has no row; true then.
    bool refuseWithoutDoor(const QSqlRecord& punch);
    // Before a print or an export of the list: the listed holders outside the user's departments
    // now, whom the user is told are left out; nullopt (the failure told) when that cannot be read.
    std::optional<QStringList> listedHoldersNotYours();

    // In a new entry, the number of the holder the typed number was found as among the user's
    // holders; the day panel shows no other holder's day.
    QString m_listedHolder;
    QString m_holderFilter;
    QDate m_listFrom;
    QDate m_listTo;

    QSqlQueryModel m_dayPunches;
    QTreeWidget* m_tree = nullptr;
    records::DepartmentTreeKeeper* m_treeKeeper = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QComboBox* m_holderBox = nullptr;
    QLineEdit* m_holderNo = nullptr;
    QLineEdit* m_holderName = nullptr;
    QDateEdit* m_date = nullptr;
    QLabel* m_arrangeDate = nullptr;
    QLabel* m_shiftNo = nullptr;
    QLabel* m_shiftName = nullptr;
    QLabel* m_startTimes[6] = {};
    QLabel* m_endTimes[6] = {};
    QCheckBox* m_startChecks[6] = {};
    QCheckBox* m_endChecks[6] = {};
    QTableView* m_dayGrid = nullptr;
};

} // namespace qz::attendance
