/*
 * Lets the user pick a year and a span of months, reads the report records for them and supplies
 * the period text shown on the report. The reading and the text both take their values from the
 * same three spin boxes, through the two hooks overridden from the base window.
 */
#include "TfrmSpeciaPatch.h"

#include "AttendancePlugin.h"

#include "qz/records/ReadOnlyLook.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace qz::attendance {

TfrmSpeciaPatch::TfrmSpeciaPatch(QSqlDatabase db, int rights, QWidget* parent)
    : AttendanceReportWindow(std::move(db), QStringLiteral("AttendanceSpeciaPatch"), parent)
{
    setObjectName(QStringLiteral("frmSpeciaPatch"));
    setWindowTitle(tr("Specia Patch"));
    auto* period = new QHBoxLayout;
    // Numbers are chosen with the arrows only, as the read-only edits beside up-down buttons.
    const auto numberBox = [this, period](const char* label, const char* name, int low, int high, int value) {
        auto* caption = new QLabel(tr(label), this);
        // The three-letter prefix is cut off, so "updYear" gives the caption the name "lblYear".
        caption->setObjectName(QStringLiteral("lbl") + QLatin1String(name).mid(3));
        auto* box = new QSpinBox(this);
        box->setObjectName(QLatin1String(name));
        // The range has to be set before the value, because setValue clamps to it: with the clock
        // in 2001 the year box would show 2003.
        box->setRange(low, high);
        box->setValue(value);
        box->findChild<QLineEdit*>()->setReadOnly(true);
        records::paintEditable(box, false);
        period->addWidget(caption);
        period->addWidget(box);
        return box;
    };
    updYear = numberBox("Year :", "updYear", 2003, 3000, QDate::currentDate().year());
    updMonthFrom = numberBox("Month :", "updMonthFrom", 1, 12, 1);
    updMonthTo = numberBox("~", "updMonthTo", 1, 12, 12);
    period->addStretch();
    buildFrame(period, "btnNewExit");
    // Printing the report takes the Print right.
    viewButton()->setEnabled((rights & kAnalyzeRight) != 0);
}

std::optional<reportdata::RecordSet> TfrmSpeciaPatch::readRecords(const ReportSelection& selection, QString* error)
{
    // The months are summed first because the report is built on them; when that fails, nullopt is
    // returned and the report is not read.
    const std::optional<PatchYear> patch =
        readPatchYear(database(), updYear->value(), updMonthFrom->value(), updMonthTo->value(), error);
    if (!patch)
        return std::nullopt;
    return readPatchReport(database(), updYear->value(), *patch, selection, error);
}

bool TfrmSpeciaPatch::addVariables(QString* /*error*/)
{
    // Year 2024 with months 1 and 12 gives "2024. 1~12 ", trailing space included.
    addReportVariable(QStringLiteral("labYY"), QStringLiteral("%1. %2~%3 ")
                                                   .arg(updYear->value())
                                                   .arg(updMonthFrom->value())
                                                   .arg(updMonthTo->value()));
    return true;
}

} // namespace qz::attendance
