#pragma once
// The leave summary and the overtime summary: per holder one line and per visible type of the
// group one cell of hours and record count over a period, written as a report data file and
// shown through the report templates "SumAbsent.frf" and "SumOverTime.frf".
#include "ReportSelectionWindow.h"

namespace qz::reportdata {
class ReportDataFile;
}

namespace qz::leave {

// The columns of types the report templates print; further types are named in a message.
inline constexpr int kSummaryTypeColumns = 29;

class SummaryWindow : public ReportSelectionWindow {
    Q_OBJECT
public:
    void btnViewClick() override;

protected:
    SummaryWindow(RecordKind kind, QSqlDatabase db, int rights, QWidget* parent);
    void closeEvent(QCloseEvent* event) override;

private:
    RecordKind m_kind;
    reportdata::ReportDataFile* m_file = nullptr;
};

class TfrmSumAbsentR : public SummaryWindow {
    Q_OBJECT
public:
    TfrmSumAbsentR(QSqlDatabase db, int rights, QWidget* parent = nullptr);
};

class TfrmSumOverTimeR : public SummaryWindow {
    Q_OBJECT
public:
    TfrmSumOverTimeR(QSqlDatabase db, int rights, QWidget* parent = nullptr);
};

} // namespace qz::leave
