/*
 * Adds to the shared report window what a report for one day needs: a date box, the query for that
 * date and the report's own variables. readRecords and addVariables both read the date box at the
 * time they are called, so the chosen date is not stored anywhere else.
 */
#include "TfrmAttendanceDay.h"

#include "AttendancePlugin.h"

#include "qz/records/DateBox.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace qz::attendance {

TfrmAttendanceDay::TfrmAttendanceDay(QSqlDatabase db, int rights, QWidget* parent)
    : AttendanceReportWindow(std::move(db), QStringLiteral("AttendanceDay"), parent)
{
    setObjectName(QStringLiteral("frmAttendanceDay"));
    setWindowTitle(tr("Daily Attendance"));
    auto* period = new QHBoxLayout;
    auto* dateLabel = new QLabel(tr("Date:"), this);
    dateLabel->setObjectName(QStringLiteral("lblSelectDate"));
    picSelectDate = new QDateEdit(QDate::currentDate(), this);
    picSelectDate->setObjectName(QStringLiteral("picSelectDate"));
    records::setupDateBox(picSelectDate);
    period->addWidget(dateLabel);
    period->addWidget(picSelectDate);
    period->addStretch();
    buildFrame(period);
    // Printing the report takes the Print right.
    viewButton()->setEnabled((rights & kAnalyzeRight) != 0);
}

std::optional<reportdata::RecordSet> TfrmAttendanceDay::readRecords(const ReportSelection& selection, QString* error)
{
    return readDayReport(database(), picSelectDate->date(), selection, error);
}

bool TfrmAttendanceDay::addVariables(QString* error)
{
    const QDate date = picSelectDate->date();
    // The numbers carry no leading zeros and the text ends in a blank: 5 March 2024 gives
    // "2024/3/5 ".
    addReportVariable(QStringLiteral("labYYMMDD"),
                      QStringLiteral("%1/%2/%3 ").arg(date.year()).arg(date.month()).arg(date.day()));
    // The legend's result is the result of the whole step, with its reason left in error.
    return addLegendVariable(database(), "sAttendType", error);
}

} // namespace qz::attendance
