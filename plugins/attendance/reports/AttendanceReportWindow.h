#pragma once
// The frame of the day and month attendance reports: the holders by all the user's departments,
// one department or the batch last chosen in the holder batch picker, the View and close
// buttons, and the handing of the records and variables to the report engine. A report fills in
// its own period controls and its own records.
#include "AttendanceReportQueries.h"

#include "qz/pickers/PermittedDepartments.h"

#include <QSqlDatabase>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QComboBox;
class QPushButton;
class QRadioButton;

namespace qz::reportdata {
class ReportDataFile;
}

namespace qz::attendance {

class AttendanceReportWindow : public QWidget {
    Q_OBJECT
public:
    void rbAllClick();
    void rbDepartmentClick();
    void btnBatchSelectClick();
    void btnViewClick();

protected:
    // dataName: the data file's name ("AttendanceDay"), also the template's ("AttendanceDay.frf").
    AttendanceReportWindow(QSqlDatabase db, const QString& dataName, QWidget* parent);

    // Adds the period controls (above the selection) and the buttons, the close button under
    // closeName; called by the report's constructor once its own controls exist.
    void buildFrame(QBoxLayout* periodRow, const char* closeName = "btnCloseNew");
    QPushButton* viewButton() const { return btnView; }
    QSqlDatabase& database() { return m_db; }

    // The report's records for the selection, nullopt with the reason in error when they
    // cannot be read; and its report variables, set after the records were saved.
    virtual std::optional<reportdata::RecordSet> readRecords(const ReportSelection& selection, QString* error) = 0;
    virtual bool addVariables(QString* error) = 0;
    // The flags of the box that says no holder matched (the day report stops, the month informs).
    virtual int noDataFlags() const = 0;

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fillDepartments();
    // The chosen holders, nullopt after a box said why there are none to read.
    std::optional<ReportSelection> selection();
    void fail(const char* key, int flags);

    QSqlDatabase m_db;
    QString m_dataName;
    reportdata::ReportDataFile* m_dataFile = nullptr;
    std::vector<pickers::DepartmentEntry> m_departments;
    bool m_shown = false;

    QRadioButton* rbAll = nullptr;
    QRadioButton* rbDepartment = nullptr;
    QRadioButton* rabBatch = nullptr;
    QComboBox* edDepartment = nullptr;
    QPushButton* btnBatchSelect = nullptr;
    QPushButton* btnView = nullptr;
};

// The attend-type legend of the visible types as a report variable; false when they cannot be
// read.
bool addLegendVariable(QSqlDatabase& db, const char* name, QString* error);
// A report variable of the utility library.
void addReportVariable(const QString& name, const QString& value);

} // namespace qz::attendance
