/*
 * Lets the user choose a year, a month and a scope (all departments, one department or one holder)
 * and shows the month's arrangement as a printed report. The SQL text grows step by step: a base
 * statement, the user's departments, the chosen scope, then the sort order. Each step that names a
 * parameter in the text also registers its value, so all of them must run before ShowReport.
 * Report variables carry what the rows do not hold: day headings, the shift legend and the month
 * caption.
 */
#include "TfrmTimeAttendanceShiftArrangeR.h"

#include "ShiftPlugin.h"
#include "ShiftStore.h"

#include "qz/Binders.h"
#include "qz/attendance/AttendRules.h"
#include "qz/pickers/PermittedDepartments.h"
#include "qz/records/ReadOnlyLook.h"
#include "qz/reportdata/ReportParameters.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QVBoxLayout>

#include <algorithm>

namespace qz::shifts {

// The text ends inside its WHERE clause, so callers narrow it by appending " AND ..." and must add
// ORDER BY last. The joins are inner: a row whose holder or department is not found drops out, as
// does a holder whose PunchCard is not 1.
QString arrangeReportStatement(const QSqlDatabase& db, int year, int month)
{
    qz::reportdata::addReportParameter(QStringLiteral("year"), qint64(year));
    qz::reportdata::addReportParameter(QStringLiteral("month"), qint64(month));
    return QStringLiteral("SELECT T1.*, T2.HolderName, T3.DepartmentNo, T3.DepartmentName FROM DepartmentData T3, "
                          "HolderData T2, ArrangeData T1 WHERE T1.YearNo = :year AND T1.MonthNo = :month AND %1 "
                          "AND T2.PunchCard = 1 AND T2.DepartmentNo = T3.DepartmentNo")
        .arg(attendance::holderKeysMatch(db, QStringLiteral("T1.HolderNo"), QStringLiteral("T2.HolderNo")));
}

// Turns the positional marks of the shared holder-key condition into named report parameters,
// since the rest of the report statement uses names. The values must come in the order of the
// marks, one for each.
void keepToHolder(const QSqlDatabase& db, QString& sql, const QString& holderNo)
{
    QString condition = attendance::holderKeyIs(db, QStringLiteral("T1.HolderNo"));
    const QVariantList values = attendance::holderKeyValues(holderNo);
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QString name = QStringLiteral("holder%1").arg(i + 1);
        // The first remaining mark is replaced on each pass, and the new name contains no question
        // mark, so the next search finds the next one. The first mark becomes :holder1, the second
        // :holder2.
        condition.replace(condition.indexOf(QLatin1Char('?')), 1, QLatin1Char(':') + name);
        // The key's length is compared as a number.
        if (values[i].typeId() == QMetaType::LongLong)
            qz::reportdata::addReportParameter(name, values[i].toLongLong());
        else
            qz::reportdata::addReportParameter(name, values[i].toString());
    }
    sql += QStringLiteral(" AND ") + condition;
}

// An empty restriction adds no condition, so the statement stays open to every department. With
// two departments the text gains " AND T3.DepartmentNo IN (:d0, :d1)", and the numbers themselves
// travel as parameters.
void keepToUserDepartments(QSqlDatabase db, QString& sql)
{
    const QStringList userDepartments = pickers::loginUserRestriction(std::move(db));
    if (userDepartments.isEmpty())
        return;
    QStringList names;
    for (int i = 0; i < userDepartments.size(); ++i) {
        names << QStringLiteral(":d%1").arg(i);
        qz::reportdata::addReportParameter(QStringLiteral("d%1").arg(i), userDepartments[i]);
    }
    sql += QStringLiteral(" AND T3.DepartmentNo IN (%1)").arg(names.join(QStringLiteral(", ")));
}

TfrmTimeAttendanceShiftArrangeR::TfrmTimeAttendanceShiftArrangeR(QSqlDatabase db, int rights, QWidget* parent)
    : QWidget(parent), m_db(std::move(db)), m_rights(rights)
{
    setObjectName(QStringLiteral("frmTimeAttendanceShiftArrangeR"));
    setWindowTitle(tr("Arrange Report"));
    // Closing the window destroys it, so it must be created with new and not used after close.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);

    auto* date = new QGroupBox(tr("Date"), this);
    date->setObjectName(QStringLiteral("gbDate"));
    auto* dateLayout = new QHBoxLayout(date);
    auto* yearLabel = new QLabel(tr("Year:"), date);
    yearLabel->setObjectName(QStringLiteral("lblYY"));
    m_year = new QSpinBox(date);
    m_year->setObjectName(QStringLiteral("edtYY"));
    m_year->setRange(1, 9999);
    auto* monthLabel = new QLabel(tr("Month:"), date);
    monthLabel->setObjectName(QStringLiteral("lblMM"));
    m_month = new QSpinBox(date);
    m_month->setObjectName(QStringLiteral("edtMM"));
    m_month->setRange(1, 12);
    auto* now = new QPushButton(tr("Now"), date);
    now->setObjectName(QStringLiteral("btnNow"));
    connect(now, &QPushButton::clicked, this, &TfrmTimeAttendanceShiftArrangeR::btnNowClick);
    dateLayout->addWidget(yearLabel);
    dateLayout->addWidget(m_year);
    dateLayout->addWidget(monthLabel);
    dateLayout->addWidget(m_month);
    dateLayout->addWidget(now);
    layout->addWidget(date);

    auto* scope = new QGroupBox(tr("Department"), this);
    scope->setObjectName(QStringLiteral("gbDepartment"));
    auto* scopeLayout = new QGridLayout(scope);
    m_all = new QRadioButton(tr("ALL Department"), scope);
    m_all->setObjectName(QStringLiteral("rbAll"));
    m_department = new QRadioButton(tr("By Department"), scope);
    m_department->setObjectName(QStringLiteral("rbDepartment"));
    m_holder = new QRadioButton(tr("By Holder"), scope);
    m_holder->setObjectName(QStringLiteral("rbHolder"));
    m_departments = new QComboBox(scope);
    m_departments->setObjectName(QStringLiteral("edDepartment"));
    m_holders = new QComboBox(scope);
    m_holders->setObjectName(QStringLiteral("cmbHolder"));
    scopeLayout->addWidget(m_all, 0, 0);
    scopeLayout->addWidget(m_department, 1, 0);
    scopeLayout->addWidget(m_departments, 1, 1);
    scopeLayout->addWidget(m_holder, 2, 0);
    scopeLayout->addWidget(m_holders, 2, 1);
    layout->addWidget(scope);
    m_all->setChecked(true);
    // By Holder keeps the department box editable as well, because that box decides which holders
    // are offered and still limits the report.
    const auto paintScope = [this] {
        records::paintEditable(m_departments, !m_all->isChecked());
        records::paintEditable(m_holders, m_holder->isChecked());
    };
    for (QRadioButton* button : {m_all, m_department, m_holder})
        connect(button, &QRadioButton::toggled, this, paintScope);
    connect(m_departments, &QComboBox::currentIndexChanged, this, &TfrmTimeAttendanceShiftArrangeR::edDepartmentChange);
    // activated comes only from a choice by the user, so refilling the box after a department
    // change does not switch the scope to By Holder.
    connect(m_holders, &QComboBox::activated, this, [this] { m_holder->setChecked(true); });

    auto* buttons = new QHBoxLayout;
    m_view = new QPushButton(tr("View(&V)"), this);
    m_view->setObjectName(QStringLiteral("btnView"));
    // Bit 0x40 of the rights allows viewing: rights of 0x50 enable the button, 0x10 leave it
    // disabled.
    m_view->setEnabled((rights & 0x40) != 0);
    connect(m_view, &QPushButton::clicked, this, &TfrmTimeAttendanceShiftArrangeR::btnViewClick);
    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("btnCloseNew"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    buttons->addStretch();
    buttons->addWidget(m_view);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // The departments the user may see; rights that cannot be read list none.
    const std::optional<pickers::PermittedDepartments> permitted =
        pickers::loadLoginUserDepartments(m_db, kShiftSection);
    // The first item added moves the current index from -1 to 0, which would already query the
    // holders. Signals stay blocked during filling, and the one call below loads them once.
    m_departments->blockSignals(true);
    if (permitted)
        for (const pickers::DepartmentEntry& department : permitted->departments) {
            // Kept parallel to the combo box, so the box's index finds the number belonging to the
            // name shown.
            m_departmentNumbers << department.number;
            m_departments->addItem(department.name);
        }
    m_departments->blockSignals(false);
    edDepartmentChange();
    // The first radio button was checked before the toggled connections existed, so the initial
    // look has to be painted here.
    paintScope();
    btnNowClick();
    if (qz::SetupFormLanguage)
        qz::SetupFormLanguage(this, kShiftSection);
    resize(std::max(420, sizeHint().width()), sizeHint().height());
    if (qz::PlaySoundOpen)
        qz::PlaySoundOpen();
}

void TfrmTimeAttendanceShiftArrangeR::btnNowClick()
{
    // The date is read once, so year and month belong to the same day even around midnight.
    const QDate today = QDate::currentDate();
    m_year->setValue(today.year());
    m_month->setValue(today.month());
}

void TfrmTimeAttendanceShiftArrangeR::edDepartmentChange()
{
    // Cleared before the index check, so no holders of an earlier department remain when none is
    // selected.
    m_holders->clear();
    const int index = m_departments->currentIndex();
    if (index < 0)
        return;
    // The user's departments as they are now: one taken from the user meanwhile offers nobody.
    const records::Statement permitted =
        pickers::departmentCondition(QStringLiteral("DepartmentNo"), pickers::loginUserRestriction(m_db));
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT HolderNo, HolderName FROM HolderData WHERE DepartmentNo = ? AND PunchCard = 1")
                  + permitted.sql + QStringLiteral(" ORDER BY HolderNo"));
    // Values bind by position: the department number fills the first mark, and those of the
    // appended condition follow.
    query.addBindValue(m_departmentNumbers.value(index));
    for (const QVariant& value : permitted.values)
        query.addBindValue(value);
    query.exec();
    // The text shows number and name, while the item's data holds the trimmed number alone, which
    // the report's holder condition uses. A failed query yields no rows and leaves the box empty.
    while (query.next())
        m_holders->addItem(query.value(0).toString().trimmed() + QLatin1Char('=') + query.value(1).toString().trimmed(),
                           query.value(0).toString().trimmed());
}

void TfrmTimeAttendanceShiftArrangeR::btnViewClick()
{
    const int year = m_year->value();
    const int month = m_month->value();
    QString sql = arrangeReportStatement(m_db, year, month);
    keepToUserDepartments(m_db, sql); // whatever the scope
    if (!m_all->isChecked()) {
        // A department that is not in the list gives no report.
        const int index = m_departments->currentIndex();
        if (index < 0)
            return;
        // This applies to By Holder too, so a holder who has left the chosen department since the
        // box was filled gives no rows.
        sql += QStringLiteral(" AND T3.DepartmentNo = :department");
        qz::reportdata::addReportParameter(QStringLiteral("department"), m_departmentNumbers.value(index));
        if (m_holder->isChecked())
            keepToHolder(m_db, sql, m_holders->currentData().toString());
    }
    sql += QStringLiteral(" ORDER BY T3.DepartmentNo, T1.YearNo, T1.MonthNo, T1.HolderNo");

    // When the holidays cannot be obtained, default flags stand in and the report is still shown.
    const HolidayFlags holidays = ArrangeStore(m_db, {}).holidays(year).value_or(HolidayFlags());
    const QStringList codes = reportDayCodes(year, month, holidays);
    const auto variable = [](const QString& name, const QString& value) {
        if (qz::AddReportVariable)
            qz::AddReportVariable(name.toUtf8().constData(), value.toUtf8().constData());
    };
    // Headings are set for every day up to kMonthDays, whatever the month's length, so codes must
    // hold that many entries. Days count from 1 and the list from 0: labDay1 takes codes[0].
    for (int day = 1; day <= kMonthDays; ++day) {
        variable(QStringLiteral("lab%1").arg(day), QString::number(day));
        variable(QStringLiteral("labDay%1").arg(day), codes[day - 1]);
    }
    // Shifts 1 "Day" and 2 "Night" give "[1]Day  [2]Night  "; a failed query leaves the legend
    // empty.
    QString legend;
    QSqlQuery shifts(m_db);
    shifts.exec(QStringLiteral("SELECT ShiftNo, ShiftName FROM ShiftType ORDER BY ShiftNo"));
    while (shifts.next())
        legend += QLatin1Char('[') + shifts.value(0).toString().trimmed() + QLatin1Char(']')
            + shifts.value(1).toString().trimmed() + QStringLiteral("  ");
    variable(QStringLiteral("varShiftType"), legend);
    // The month is padded to two digits: year 2024 and month 3 give "2024/03".
    variable(QStringLiteral("SEDate"), QStringLiteral("%1/%2").arg(year).arg(month, 2, 10, QLatin1Char('0')));
    if (qz::SelectReportLanguage)
        qz::SelectReportLanguage(kShiftSection);
    if (qz::ShowReport)
        qz::ShowReport("ArrangePrint.frf", sql.toUtf8().constData());
}

void TfrmTimeAttendanceShiftArrangeR::closeEvent(QCloseEvent* event)
{
    if (qz::PlaySoundClose)
        qz::PlaySoundClose();
    event->accept();
}

} // namespace qz::shifts
