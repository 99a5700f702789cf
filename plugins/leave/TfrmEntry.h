#pragma once
// The entry windows of leave and of overtime: the records of a period for a department or all
// the departments the user may see, and one holder-day at a time entered against the shift
// arranged for it and the day's punches. The minutes, balances and writes are the leave rules
// library's; the window gathers the fields, shows the results and asks the questions.
#include "TfrmConfirm.h"

#include "qz/leave/EntryWidgets.h"
#include "qz/leave/ShiftDay.h"

#include <QDate>
#include <QSortFilterProxyModel>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QStringList>
#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QTableView;
class QTreeWidget;

namespace qz::leave {

struct EntryDefinition;

class EntryWindow : public QWidget {
    Q_OBJECT
public:
    ~EntryWindow() override;

    enum class Mode { View = 0, Add = 1, Edit = 2 };

    void btnAddClick();
    void btnEditClick();
    void btnOkClick();
    void btnCancelClick();
    void btnDeleteClick();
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
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    QWidget* buildDataPage();
    void buildDepartments();
    void loadTypesAndPhrases();
    void applyRights();
    void enterMode(Mode mode);
    void openList(std::optional<qint64> keep = std::nullopt);
    void showCurrent();
    void clearEntry();
    void moveTo(int step);
    // The list sorted by the clicked column title: descending, then ascending, then descending.
    void titleClick(int column);
    int currentSourceRow() const;
    QVariant current(const char* column) const;
    QString typeCode() const;
    // The fields of the part of a record that leave and overtime share.
    EntryFields entryFields() const;
    bool isPunchType() const;
    // Opens a new device and door picker that hands its choice back to this window.
    void openDevicePicker();
    // Counts the minutes of the fields; shows the refusal when asked to.
    bool count(bool showRefusal);
    bool save();
    // Whether the window may leave the entry: nothing changed, or the user answered the save
    // question (Yes saves, No drops the changes).
    void offerSaveEdit();
    void setModified();

    const EntryDefinition& m_definition;
    QSqlDatabase m_db;
    int m_rights;
    Mode m_mode = Mode::View;
    bool m_modified = false;
    bool m_changedSinceOpen = false;
    bool m_busy = false;
    bool m_sortDescending = false; // the list's order after the last title click
    bool m_punchWanted = false; // the leave asks for a punch (WP, or FP answered Yes)
    // The device and door of the punch, as the device and door picker handed them back.
    QString m_pickedDeviceNo;
    QString m_pickedDoorNo;
    QStringList m_restriction;
    QString m_holderFilter;
    QDate m_from;
    QDate m_to;
    ShiftDay m_shift;
    int m_totalMinutes = 0;
    double m_patchTime = 0;
    QLineEdit* m_timeTarget = nullptr;

    QSqlQueryModel m_list;
    MarkColumnsModel m_shown;
    QStandardItemModel m_punches;

    QLabel* m_modePanel = nullptr;
    QTreeWidget* trvDepartment = nullptr;
    QTabWidget* pgcMain = nullptr;
    QWidget* tsView = nullptr;
    QWidget* tsData = nullptr;
    QDateEdit* dtpFromDate = nullptr;
    QDateEdit* dtpToDate = nullptr;
    QComboBox* cmbHolder = nullptr;
    QTableView* m_grid = nullptr;
    QWidget* pnDataEdit = nullptr;
    QLineEdit* edtHolderNo = nullptr;
    QLineEdit* edtHolderName = nullptr;
    QDateEdit* m_date = nullptr;
    QComboBox* cmbType = nullptr;
    QLineEdit* edtUnit = nullptr;
    QLineEdit* edtCountRatio = nullptr;
    QLineEdit* edtFromTime = nullptr;
    QLineEdit* edtToTime = nullptr;
    QLineEdit* edtTotalTime = nullptr;
    QCheckBox* chkBecomePatch = nullptr;
    QLineEdit* edtPatchRatio = nullptr;
    QLineEdit* edtTotalPatch = nullptr;
    QLineEdit* edtReason = nullptr;
    QListWidget* lstPhrase = nullptr;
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
