#pragma once
// The month attendance report: per on-service holder of the chosen departments or batch the day
// code of every day of a month, under a header of day numbers, weekdays and weekend marks. It
// only reads the database.
#include "AttendanceReportWindow.h"

class QSpinBox;

namespace qz::attendance {

class TfrmAttendanceMonth : public AttendanceReportWindow {
    Q_OBJECT
public:
    TfrmAttendanceMonth(QSqlDatabase db, int rights, QWidget* parent = nullptr);

protected:
    std::optional<reportdata::RecordSet> readRecords(const ReportSelection& selection, QString* error) override;
    bool addVariables(QString* error) override;
    int noDataFlags() const override { return 64; }

private:
    // The year and the month: typed, or stepped by the arrows and the arrow keys (up is later).
    QSpinBox* edtYY = nullptr;
    QSpinBox* edtMM = nullptr;
};

} // namespace qz::attendance
