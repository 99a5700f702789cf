#pragma once
// The manual punch window: the hand-entered punches of a department, holder and period; add,
// correct and delete them (device punches are never touched), the holder's shift and counting
// punches of the entered day, the patch of a punch over a range, the printed report and the
// workbook of the list. Every save and delete queues its holder-day for re-analysis.
#include "AttendanceWidgets.h"
#include "ManualPunch.h"

#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QStringList>
#include <QWidget>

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

namespace qz::attendance {

class TfrmTimeAttendanceIO : public QWidget {
    Q_OBJECT
public:
    using Mode = PunchMode;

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

    Mode mode() const { return m_mode; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PunchEntryBoxes boxes() const;
    void buildDepartmentTree();
    void fillBoxes();
    void runListQuery();
    void showPunchRecord();
    void setMode(Mode mode);
    void moveTo(int row);
    bool askSaveEdit();
    void fillDoorBox();
    void reportFailure(const char* key, const QString& error);
    int currentRow() const;

    QSqlDatabase m_db;
    int m_rights;
    Mode m_mode = Mode::View;
    bool m_modified = false;
    bool m_holderVerified = false;
    bool m_changedSinceOpen = false;
    bool m_loading = false;
    bool m_shown = false;
    qint64 m_loadedDataNo = 0; // the punch the entry fields were loaded from (edited by this key)
    QStringList m_allowedDepartments;
    QString m_holderFilter;
    QDate m_listFrom;
    QDate m_listTo;
    PunchListQuery m_listQuery;

    QSqlQueryModel m_list;
    QSqlQueryModel m_dayPunches;
    QTreeWidget* m_tree = nullptr;
    QTabWidget* m_pages = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QComboBox* m_holderBox = nullptr;
    QTableView* m_grid = nullptr;
    QLineEdit* m_holderNo = nullptr;
    QLineEdit* m_holderName = nullptr;
    QDateEdit* m_date = nullptr;
    QLineEdit* m_time = nullptr;
    QLineEdit* m_cardNo = nullptr;
    QComboBox* m_status = nullptr;
    QComboBox* m_device = nullptr;
    QComboBox* m_door = nullptr;
    QComboBox* m_reason = nullptr;
    QLabel* m_arrangeDate = nullptr;
    QLabel* m_shiftNo = nullptr;
    QLabel* m_shiftName = nullptr;
    QLabel* m_startTimes[6] = {};
    QLabel* m_endTimes[6] = {};
    QCheckBox* m_startChecks[6] = {};
    QCheckBox* m_endChecks[6] = {};
    QTableView* m_dayGrid = nullptr;
    QStatusBar* m_statusBar = nullptr;
};

} // namespace qz::attendance
