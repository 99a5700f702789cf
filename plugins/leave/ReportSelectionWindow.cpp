/*
 * Builds the period and scope panel and turns its state into the SummaryRequest that a derived
 * window's View reports on. The constructor fills the department list once, while the holder list
 * is queried again whenever the department changes. A View calls checkPeriod first and selection
 * after it, because selection takes the two dates as they stand. The user's restriction is read
 * from the database for each holder list and each request, not remembered from the opening.
 */
#include "ReportSelectionWindow.h"

#include "LeavePlugin.h"

#include "qz/Binders.h"
#include "qz/pickers/PermittedDepartments.h"
#include "qz/records/DateBox.h"
#include "qz/records/ReadOnlyLook.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QVBoxLayout>

#include <algorithm>

namespace qz::leave {

ReportSelectionWindow::ReportSelectionWindow(QSqlDatabase db, int rights, const char* objectName, const QString& title,
                                             const char* closeButton, QWidget* parent)
    : QWidget(parent), m_db(std::move(db)), m_rights(rights)
{
    // The window deletes itself when closed, so it has to be created with new, and a pointer kept
    // to it is invalid after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QLatin1String(objectName));
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);

    auto* period = new QGroupBox(tr("Date"), this);
    period->setObjectName(QStringLiteral("gbDate"));
    auto* periodLayout = new QVBoxLayout(period);
    auto* range = new QHBoxLayout;
    auto* lblSDate = new QLabel(tr("From :"), period);
    lblSDate->setObjectName(QStringLiteral("lblSDate"));
    picSDate = new QDateEdit(period);
    picSDate->setObjectName(QStringLiteral("picSDate"));
    qz::records::setupDateBox(picSDate);
    auto* lblEDate = new QLabel(tr("To :"), period);
    lblEDate->setObjectName(QStringLiteral("lblEDate"));
    picEDate = new QDateEdit(period);
    picEDate->setObjectName(QStringLiteral("picEDate"));
    qz::records::setupDateBox(picEDate);
    range->addWidget(lblSDate);
    range->addWidget(picSDate, 1);
    range->addWidget(lblEDate);
    range->addWidget(picEDate, 1);
    periodLayout->addLayout(range);
    auto* months = new QHBoxLayout;
    months->setSpacing(2);
    for (int month = 1; month <= 12; ++month) {
        auto* button = new QPushButton(QString::number(month), period);
        button->setObjectName(QStringLiteral("btn%1").arg(month));
        button->setFixedWidth(30);
        months->addWidget(button);
        // The month is captured by value, because the loop variable has moved on by the time a
        // button is clicked.
        connect(button, &QPushButton::clicked, this, [this, month] { btn1Click(month); });
    }
    periodLayout->addLayout(months);
    layout->addWidget(period);

    auto* scope = new QGroupBox(tr("Department"), this);
    scope->setObjectName(QStringLiteral("gbDepartment"));
    auto* scopeLayout = new QGridLayout(scope);
    rbAll = new QRadioButton(tr("ALL Department"), scope);
    rbAll->setObjectName(QStringLiteral("rbAll"));
    rbDepartment = new QRadioButton(tr("By Department"), scope);
    rbDepartment->setObjectName(QStringLiteral("rbDepartment"));
    rbHolder = new QRadioButton(tr("By Holder"), scope);
    rbHolder->setObjectName(QStringLiteral("rbHolder"));
    edDepartment = new QComboBox(scope);
    edDepartment->setObjectName(QStringLiteral("edDepartment"));
    edDepartment->setMinimumWidth(220);
    cmbHolder = new QComboBox(scope);
    cmbHolder->setObjectName(QStringLiteral("cmbHolder"));
    cmbHolder->setMinimumWidth(220);
    scopeLayout->addWidget(rbAll, 0, 0);
    scopeLayout->addWidget(rbDepartment, 1, 0);
    scopeLayout->addWidget(edDepartment, 1, 1);
    scopeLayout->addWidget(rbHolder, 2, 0);
    scopeLayout->addWidget(cmbHolder, 2, 1);
    scopeLayout->setColumnStretch(1, 1);
    layout->addWidget(scope);
    // Checked before the toggled signals are connected, so nothing is painted yet; paintScope is
    // called by hand once the lists are filled.
    rbAll->setChecked(true);
    // The lists that a View does not use look read-only.
    const auto paintScope = [this] {
        // The department list counts for the holder scope too, since a holder is picked within a
        // department; the holder list counts for that scope alone.
        records::paintEditable(edDepartment, !rbAll->isChecked());
        records::paintEditable(cmbHolder, rbHolder->isChecked());
    };
    for (QRadioButton* button : {rbAll, rbDepartment, rbHolder})
        connect(button, &QRadioButton::toggled, this, paintScope);
    connect(edDepartment, &QComboBox::currentIndexChanged, this, &ReportSelectionWindow::edDepartmentChange);
    // The signal activated comes only from a choice by the user. With currentIndexChanged, each
    // refill of the list in edDepartmentChange would switch the scope to the holder.
    connect(cmbHolder, &QComboBox::activated, this, &ReportSelectionWindow::cmbHolderChange);

    auto* buttons = new QHBoxLayout;
    btnView = new QPushButton(tr("View(&V)"), this);
    btnView->setObjectName(QStringLiteral("btnView"));
    btnView->setEnabled((rights & 0x40) != 0);
    // btnViewClick is pure virtual here; the lambda calls it at the click, when the derived window
    // is fully constructed.
    connect(btnView, &QPushButton::clicked, this, [this] { btnViewClick(); });
    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QLatin1String(closeButton));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    buttons->addStretch();
    buttons->addWidget(btnView);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    const std::optional<pickers::PermittedDepartments> permitted =
        pickers::loadPermittedDepartments(m_db, pickers::loginUserId());
    // The first item added becomes the current one and would start a holder query in the middle of
    // filling. The signals are held back and edDepartmentChange runs once afterwards; if the
    // departments could not be loaded, it finds no current item and leaves the holder list empty.
    edDepartment->blockSignals(true);
    if (permitted)
        for (const pickers::DepartmentEntry& department : permitted->departments)
            edDepartment->addItem(department.name, department.number);
    edDepartment->blockSignals(false);
    edDepartmentChange();
    paintScope();

    const QDate today = QDate::currentDate();
    picSDate->setDate(QDate(today.year(), today.month(), 1));
    picEDate->setDate(today);
    if (qz::SetupFormLanguage)
        qz::SetupFormLanguage(this, kLanguageSection);
    // Measured after the language call, so that captions changed by it count towards the size; the
    // width is at least 520.
    resize(std::max(520, sizeHint().width()), sizeHint().height());
    playSound(qz::PlaySoundOpen);
}

// Sets the period to a whole month of the year in the start date. With a start of 10 May 2024,
// button 2 gives 1 February 2024, and one month on less one day gives 29 February. December needs
// no special case, as addMonths moves into the next year.
void ReportSelectionWindow::btn1Click(int month)
{
    const int year = picSDate->date().isValid() ? picSDate->date().year() : QDate::currentDate().year();
    const QDate first(year, month, 1);
    picSDate->setDate(first);
    picEDate->setDate(first.addMonths(1).addDays(-1));
}

void ReportSelectionWindow::edDepartmentChange()
{
    // Cleared before anything can return, so no holder of the previous department stays in the
    // list when there is no department or the query fails.
    cmbHolder->clear();
    if (edDepartment->currentIndex() < 0)
        return;
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    // The user's departments as they are now: one taken from the user meanwhile offers nobody.
    const records::Statement permitted =
        pickers::departmentCondition(QStringLiteral("DepartmentNo"), pickers::loginUserRestriction(m_db));
    query.prepare(QStringLiteral("SELECT HolderNo, HolderName FROM HolderData WHERE DepartmentNo = ? AND PunchCard = 1")
                  + permitted.sql + QStringLiteral(" ORDER BY HolderNo"));
    // The placeholders are positional: the department's comes before those in permitted.sql, so
    // its value has to be bound first.
    query.addBindValue(edDepartment->currentData().toString());
    for (const QVariant& value : permitted.values)
        query.addBindValue(value);
    if (!query.exec())
        return;
    while (query.next()) {
        const QString holderNo = query.value(0).toString().trimmed();
        // The item data is the number without surrounding blanks, so a number stored as "0012  "
        // is handed on as "0012"; statements that use it have to allow for the stored blanks.
        cmbHolder->addItem(holderNo + QLatin1Char('=') + query.value(1).toString().trimmed(), holderNo);
    }
}

void ReportSelectionWindow::cmbHolderChange()
{
    rbHolder->setChecked(true);
}

// Equal dates pass as a period of one day. After a refusal the end date equals the start date, so
// pressing View again without further changes reports on that single day.
bool ReportSelectionWindow::checkPeriod()
{
    if (picEDate->date() >= picSDate->date())
        return true;
    playSound(qz::PlaySoundError);
    showMessage("InvalidDate", 16);
    picEDate->setDate(picSDate->date());
    return false;
}

std::optional<SummaryRequest> ReportSelectionWindow::selection(RecordKind kind) const
{
    SummaryRequest request;
    request.kind = kind;
    request.from = picSDate->date();
    request.to = picEDate->date();
    // Read at each report, so that a department taken from the user meanwhile is left out.
    request.restriction = pickers::loginUserRestriction(m_db);
    // Leaves without setting a scope or a department, so the request keeps the initial scope of
    // SummaryRequest.
    if (rbAll->isChecked())
        return request;
    if (edDepartment->currentIndex() < 0)
        return std::nullopt;
    request.departmentNo = edDepartment->currentData().toString();
    request.scope = ReportScope::Department;
    // A holder request keeps its department number as well, and the list statement narrows by
    // both.
    if (rbHolder->isChecked()) {
        request.scope = ReportScope::Holder;
        request.holderNo = cmbHolder->currentData().toString();
    }
    return request;
}

// Text for the printed heading only; the queries take the dates from the request.
QString ReportSelectionWindow::periodText() const
{
    return qz::records::dateText(picSDate->date()) + QStringLiteral(" ~ ") + qz::records::dateText(picEDate->date());
}

void ReportSelectionWindow::closeEvent(QCloseEvent* event)
{
    playSound(qz::PlaySoundClose);
    event->accept();
}

} // namespace qz::leave
