#include "TfrmAttendanceMonth.h"

#include "AttendancePlugin.h"

#include "qz/records/ReadOnlyLook.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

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
    const auto numberBox = [this, period](const char* label, const char* edit, const char* bar, int low, int high,
                                          QLineEdit*& editField, QScrollBar*& barField) {
        auto* caption = new QLabel(tr(label), this);
        caption->setObjectName(QStringLiteral("lbl") + QLatin1String(edit).mid(3));
        editField = new QLineEdit(this);
        editField->setObjectName(QLatin1String(edit));
        editField->setReadOnly(true);
        editField->setFixedWidth(56);
        records::paintEditable(editField, false);
        barField = new QScrollBar(Qt::Vertical, this);
        barField->setObjectName(QLatin1String(bar));
        barField->setRange(low, high);
        barField->setInvertedControls(true);
        barField->setFixedHeight(editField->sizeHint().height());
        period->addWidget(caption);
        period->addWidget(editField);
        period->addWidget(barField);
    };
    numberBox("Year:", "edtYY", "sbYY", 0, 9999, edtYY, sbYY);
    numberBox("Month:", "edtMM", "sbMM", 1, 12, edtMM, sbMM);
    period->addStretch();
    buildFrame(period);
    connect(sbYY, &QScrollBar::valueChanged, this, &TfrmAttendanceMonth::sbYYChange);
    connect(sbMM, &QScrollBar::valueChanged, this, &TfrmAttendanceMonth::sbMMChange);
    const QDate today = QDate::currentDate();
    sbYY->setValue(today.year());
    sbMM->setValue(today.month());
    sbYYChange();
    sbMMChange();
}

void TfrmAttendanceMonth::sbYYChange()
{
    edtYY->setText(QString::number(sbYY->value()));
}

void TfrmAttendanceMonth::sbMMChange()
{
    edtMM->setText(QString::number(sbMM->value()));
}

std::optional<reportdata::RecordSet> TfrmAttendanceMonth::readRecords(const ReportSelection& selection, QString* error)
{
    return readMonthReport(database(), sbYY->value(), sbMM->value(), selection, error);
}

bool TfrmAttendanceMonth::addVariables(QString* error)
{
    if (!addLegendVariable(database(), "AttendName", error))
        return false;
    const auto header = monthHeader(sbYY->value(), sbMM->value());
    for (int day = 1; day <= 31; ++day) {
        const MonthHeaderDay& column = header[size_t(day - 1)];
        const QString number = QString::number(day);
        addReportVariable(QStringLiteral("lab") + number, column.label);
        addReportVariable(QStringLiteral("labDay") + number, column.dayClass);
        addReportVariable(QStringLiteral("labWDay") + number,
                          column.weekday > 0 ? messageText(kWeekdayKeys[column.weekday - 1]) : QString());
    }
    addReportVariable(QStringLiteral("labYYMM"), edtYY->text() + QLatin1Char('/') + edtMM->text() + QLatin1Char(' '));
    return true;
}

} // namespace qz::attendance
