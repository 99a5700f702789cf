/*
 * Adds to the shared report window what a report for one month needs: boxes for year and month,
 * the query and the variables of the page header. readRecords and addVariables take the month from
 * the boxes when they are called, so the boxes are the one place that holds it.
 */
#include "TfrmAttendanceMonth.h"

#include "AttendancePlugin.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>

namespace qz::attendance {

namespace {

// The message keys of the weekdays, Sunday first.
const char* const kWeekdayKeys[] = {"Sun", "Mon", "Tues", "Wed", "Thur", "Fri", "Sat"};

} // namespace

TfrmAttendanceMonth::TfrmAttendanceMonth(QSqlDatabase db, int /*rights*/, QWidget* parent)
    : AttendanceReportWindow(std::move(db), QStringLiteral("AttendanceMonth"), parent)
{
    setObjectName(QStringLiteral("frmAttendanceMonth"));
    setWindowTitle(tr("Monthly Attendance"));
    auto* period = new QHBoxLayout;
    const auto numberBox = [this, period](const char* label, const char* name, int low, int high, int value) {
        auto* caption = new QLabel(tr(label), this);
        // The first three letters of the name give way to "lbl": "edtYY" has the caption "lblYY".
        caption->setObjectName(QStringLiteral("lbl") + QLatin1String(name).mid(3));
        auto* box = new QSpinBox(this);
        box->setObjectName(QLatin1String(name));
        // The range must come before the value, since a spin box starts with 0 to 99 and would cut
        // the year 2024 down to 99.
        box->setRange(low, high);
        box->setValue(value);
        box->setGroupSeparatorShown(false);
        caption->setBuddy(box);
        period->addWidget(caption);
        period->addWidget(box);
        return box;
    };
    // The month the result view shows when it opened the window, else the current month.
    const QDate asked = takeProposedMonth();
    const QDate month = asked.isValid() ? asked : QDate::currentDate();
    edtYY = numberBox("Year:", "edtYY", 0, 9999, month.year());
    edtMM = numberBox("Month:", "edtMM", 1, 12, month.month());
    period->addStretch();
    buildFrame(period);
}

std::optional<reportdata::RecordSet> TfrmAttendanceMonth::readRecords(const ReportSelection& selection, QString* error)
{
    return readMonthReport(database(), edtYY->value(), edtMM->value(), selection, error);
}

bool TfrmAttendanceMonth::addVariables(QString* error)
{
    // A legend that cannot be added ends the step before any header variable is set.
    if (!addLegendVariable(database(), "AttendName", error))
        return false;
    const auto header = monthHeader(edtYY->value(), edtMM->value());
    // All 31 columns are set whatever the month's length. Day 1 takes header[0], and weekday 1
    // takes the first key, "Sun"; a weekday of 0 leaves the text empty.
    for (int day = 1; day <= 31; ++day) {
        const MonthHeaderDay& column = header[size_t(day - 1)];
        const QString number = QString::number(day);
        addReportVariable(QStringLiteral("lab") + number, column.label);
        addReportVariable(QStringLiteral("labDay") + number, column.dayClass);
        addReportVariable(QStringLiteral("labWDay") + number,
                          column.weekday > 0 ? messageText(kWeekdayKeys[column.weekday - 1]) : QString());
    }
    // March 2024 gives "2024/3 ", without a leading zero and with a closing blank.
    addReportVariable(QStringLiteral("labYYMM"), QStringLiteral("%1/%2 ").arg(edtYY->value()).arg(edtMM->value()));
    return true;
}

} // namespace qz::attendance
