#pragma once
// The working-time window: a year or a date range, all the user's departments, one department
// or one holder of it; View computes WorkTimeData for that choice and prints it, Export writes
// the stored rows of the choice to a workbook in hours.
#include "WorkTimeComputation.h"

#include "qz/pickers/PermittedDepartments.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QWidget>

#include <optional>

class QComboBox;
class QDateEdit;
class QPushButton;
class QRadioButton;

namespace qz::reportdata {
class ReportDataFile;
}

namespace qz::attendance {

class TfrmTimeAttendanceWorkingTime : public QWidget {
    Q_OBJECT
public:
    TfrmTimeAttendanceWorkingTime(QSqlDatabase db, int rights, QWidget* parent = nullptr);

    void rbYearClick();
    void btn1Click(int month);
    void cmbDepartmentChange();
    void btnViewClick();
    void btnExportClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool byDate() const;
    // The period of the mode; nullopt after the box that says the range is refused.
    std::optional<worktime::WorkTimePeriod> period();
    // The scope of the radio buttons; nullopt after a box that says why there is none.
    std::optional<worktime::WorkTimeScope> scope();
    void fillDepartments();

    QSqlDatabase m_db;
    int m_rights;
    bool m_shown = false;
    std::vector<pickers::DepartmentEntry> m_departments;
    QStringList m_holderNos; // behind the items of cmbHolder
    reportdata::ReportDataFile* m_dataFile = nullptr;

    QRadioButton* rbYear = nullptr;
    QComboBox* cmbYear = nullptr;
    QRadioButton* rbDate = nullptr;
    QDateEdit* dtpStart = nullptr;
    QDateEdit* dtpEnd = nullptr;
    QRadioButton* rbAll = nullptr;
    QRadioButton* rbDepartment = nullptr;
    QComboBox* cmbDepartment = nullptr;
    QRadioButton* rabHolder = nullptr;
    QComboBox* cmbHolder = nullptr;
    QPushButton* btnView = nullptr;
    QPushButton* btnExport = nullptr;
};

} // namespace qz::attendance
