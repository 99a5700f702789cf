#pragma once
// The arrangement report: the month's arrangement of the holders on service of all departments
// the user may see, of one department or of one holder, with each day marked as working day,
// holiday or weekend and a legend of the shift types.
#include <QSqlDatabase>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace qz::shifts {

// The statement of the arrangement report on db: the month's rows (ArrangeData as T1) of the
// holders on service (HolderData as T2, a row theirs whatever blanks follow either number) with
// their department (DepartmentData as T3); the year and month go to the report as parameters.
QString arrangeReportStatement(const QSqlDatabase& db, int year, int month);

// Keeps the statement of the arrangement report (DepartmentData as T3) to the departments the
// user may see as UserRightDept holds them now; their numbers go to the report as parameters. A
// department taken from the user while a window was open is so left out of its report.
void keepToUserDepartments(QSqlDatabase db, QString& sql);

// Keeps the statement of the arrangement report on db to the rows of one holder, found by the key
// whatever blanks follow it (qz/attendance/AttendRules.h holderKeyIs); the key's values go to
// the report as parameters.
void keepToHolder(const QSqlDatabase& db, QString& sql, const QString& holderNo);

class TfrmTimeAttendanceShiftArrangeR : public QWidget {
    Q_OBJECT
public:
    TfrmTimeAttendanceShiftArrangeR(QSqlDatabase db, int rights, QWidget* parent = nullptr);

    void btnNowClick();
    void edDepartmentChange();
    void btnViewClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QSqlDatabase m_db;
    int m_rights;
    QStringList m_departmentNumbers; // parallel to the department list
    QSpinBox* m_year = nullptr;
    QSpinBox* m_month = nullptr;
    QRadioButton* m_all = nullptr;
    QRadioButton* m_department = nullptr;
    QRadioButton* m_holder = nullptr;
    QComboBox* m_departments = nullptr;
    QComboBox* m_holders = nullptr;
    QPushButton* m_view = nullptr;
};

} // namespace qz::shifts
