#pragma once
// The day attendance report: for one date, per on-service holder of the chosen departments or
// batch, the day code's name and the twelve section statuses. It only reads the database.
#include "AttendanceReportWindow.h"

class QDateEdit;

namespace qz::attendance {

class TfrmAttendanceDay : public AttendanceReportWindow {
    Q_OBJECT
public:
    TfrmAttendanceDay(QSqlDatabase db, int rights, QWidget* parent = nullptr);

protected:
    std::optional<reportdata::RecordSet> readRecords(const ReportSelection& selection, QString* error) override;
    bool addVariables(QString* error) override;
    int noDataFlags() const override { return 16; }

private:
    QDateEdit* picSelectDate = nullptr;
};

} // namespace qz::attendance
