#pragma once
// The special patch report: per on-service holder with an attendance rule, the patch-holiday
// minutes credited by overtime and taken as leave in each month of a year's chosen months,
// beside the current balances. The months are summed anew at each View and kept in memory for
// the report, so two workstations viewing at once never meet each other's figures; the window
// writes nothing to the database.
#include "AttendanceReportWindow.h"

class QSpinBox;

namespace qz::attendance {

class TfrmSpeciaPatch : public AttendanceReportWindow {
    Q_OBJECT
public:
    TfrmSpeciaPatch(QSqlDatabase db, int rights, QWidget* parent = nullptr);

protected:
    std::optional<reportdata::RecordSet> readRecords(const ReportSelection& selection, QString* error) override;
    bool addVariables(QString* error) override;
    int noDataFlags() const override { return 64; }

private:
    QSpinBox* updYear = nullptr;
    QSpinBox* updMonthFrom = nullptr;
    QSpinBox* updMonthTo = nullptr;
};

} // namespace qz::attendance
