#pragma once
// The flexible working-time window: a period (a year, or a date range picked quickly by month),
// the holders (all the user's departments, one department or one holder), the least period
// between counted punches and three or six stages. View All and Export All pair the punches into
// daily stages, View Sum and Export Sum sum them per holder; the rows go to the report or to a
// workbook. The rows belong to this window's session key, so workstations working at once never
// meet each other's rows; they are removed when the window closes.
#include "FlexibleExport.h"
#include "FlexibleTables.h"

#include "qz/pickers/PermittedDepartments.h"

#include <QSqlDatabase>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qz::attendance {

class TfrmTimeAttendanceFlexibleWorkingTime : public QWidget {
    Q_OBJECT
public:
    TfrmTimeAttendanceFlexibleWorkingTime(QSqlDatabase db, int rights, QWidget* parent = nullptr);

    void cmbDepartmentChange();
    void rbYearClick();
    void btn1Click(int month);
    void btnViewClick();
    void btnViewSumClick();
    void btnExportClick();
    void btnExportSumClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fillDepartments();
    // The request of the controls; nullopt after a box said what is wrong.
    std::optional<FlexibleRequest> request();
    // Pairs the punches and writes the session's daily rows, or sums them per holder and writes
    // the sums; false after a box said why (nothing written then).
    bool computeDays(const FlexibleRequest& request);
    bool computeSums(const FlexibleRequest& request);
    // Runs a computation under the progress box and tells the user how it ended; true when its
    // rows are written.
    bool compute(const std::function<FlexibleOutcome(const FlexibleProgress&, QString*, int*)>& run);
    void showReport(const char* templateFile, const QString& sql, const QString& total);
    // The file chosen in the save dialog, empty when cancelled. The dialog proposes today's date
    // and what the workbook holds ("Detail" or "Sum"), so the two exports of a day do not
    // propose the same file.
    QString chooseExportFile(const char* content);
    void exportSheet(const std::optional<SheetRows>& rows, const QString& file, const QString& error);
    void failed(const char* key, const QString& detail);

    QSqlDatabase m_db;
    const QString m_sessionKey;
    std::vector<pickers::DepartmentEntry> m_departments;
    int m_leastPeriod = 0;
    bool m_sumsViewed = false; // Export Sum follows a View Sum
    bool m_shown = false;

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
    QLineEdit* edtPeriod = nullptr;
    QRadioButton* rabThree = nullptr;
    QRadioButton* rabSix = nullptr;
    QPushButton* btnView = nullptr;
    QPushButton* btnViewSum = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* btnExportSum = nullptr;
};

} // namespace qz::attendance
