#pragma once
// Shift Type Advance Setup: per shift the thresholds of every section (typed, and shown on the
// 24-hour bar), the flexible-time, overtime and automatic-leave rules, and per department whether
// the arrangement offers the shift. A modal dialog of the shift types window.
#include "ShiftStore.h"

#include <QDialog>
#include <QSqlDatabase>
#include <QSqlQueryModel>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;

namespace qz::shifts {

class ShiftBar;

class TfrmTimeAttendanceShiftAdvanceSetup : public QDialog {
    Q_OBJECT
public:
    // rights: of the shift setup program; Edit opens it, OK stores.
    TfrmTimeAttendanceShiftAdvanceSetup(QSqlDatabase db, int rights, const QString& shiftNo, QWidget* parent = nullptr);
    ~TfrmTimeAttendanceShiftAdvanceSetup() override;

    void btnEditClick();
    void btnOKClick();
    void btnCancelClick();
    void btnSelectAllClick();
    void btnDisSelectClick();
    void dgdSetCellClick(const QModelIndex& index);

protected:
    void done(int result) override;

private:
    // Stores the shift's choice for the departments, told when a department taken from the user
    // keeps its choice, and reads the department list again.
    void storeShiftSelect(const QStringList& departments, int value);
    void buildRulesPage(QWidget* page);
    void buildThresholdPage(QWidget* page);
    void buildDepartmentPage(QWidget* page);
    void fillTypeList(QComboBox* list, int group);
    void enterMode(bool edit);
    void moveTo(int row);
    void showCurrentRecord();
    // The list of shifts, read again.
    void loadShiftList();
    void loadDepartmentShifts();
    // "SaveEdit" for a changed shift; Yes runs OK. False when OK refused the save.
    bool offerSaveEdit();
    bool storeCurrent();
    QString currentShift() const;
    void setModified();
    void log(const QString& detail) const;
    int messageBox(const char* key, int flags);

    QSqlDatabase m_db;
    int m_rights;
    bool m_edit = false;
    bool m_modified = false;
    bool m_loading = false;
    ShiftStore m_store;
    std::optional<ShiftRules> m_shownRules; // the rules of the shown shift, as read

    QSqlQueryModel m_shifts;
    QSqlQueryModel m_departmentShifts;
    QTableView* m_shiftGrid = nullptr;
    QTableView* m_departmentGrid = nullptr;
    QTabWidget* m_pages = nullptr;
    QLabel* m_mode = nullptr;
    QCheckBox* m_flexible = nullptr;
    QSpinBox* m_flexibleTime = nullptr;
    QCheckBox* m_otEar = nullptr;
    QSpinBox* m_otEarTime = nullptr;
    QComboBox* m_otEarType = nullptr;
    QCheckBox* m_otLast = nullptr;
    QSpinBox* m_otLastTime = nullptr;
    QComboBox* m_otLastType = nullptr;
    QCheckBox* m_autoLeave = nullptr;
    QComboBox* m_autoLeaveType = nullptr;
    std::array<std::array<QLineEdit*, 6>, kSections> m_thresholds{};
    ShiftBar* m_bar = nullptr;
    QList<QWidget*> m_editables;
};

} // namespace qz::shifts
