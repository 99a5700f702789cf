#pragma once
// The supervisor report: one holder's working time for the months of a range of days in one
// year, computed anew for that holder, printed with the holder's overtime and leave hours of
// each month's chosen days.
#include "qz/pickers/PermittedDepartments.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QStackedWidget;

namespace qz::reportdata {
class ReportDataFile;
}

namespace qz::attendance {

class TfrmTimeAttendanceSupervisor : public QWidget {
    Q_OBJECT
public:
    TfrmTimeAttendanceSupervisor(QSqlDatabase db, int rights, QWidget* parent = nullptr);

    void cmbDepartmentChange();
    void btnViewClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QSqlDatabase m_db;
    bool m_shown = false;
    std::vector<pickers::DepartmentEntry> m_departments;
    QStringList m_holderNos; // behind the items of cmbHolder
    reportdata::ReportDataFile* m_dataFile = nullptr;

    QDateEdit* dtpStart = nullptr;
    QDateEdit* dtpEnd = nullptr;
    QComboBox* cmbDepartment = nullptr;
    QStackedWidget* m_holderPlace = nullptr;
    QComboBox* cmbHolder = nullptr;
    QLabel* pnlMsgNoHolder = nullptr;
};

} // namespace qz::attendance
