#include "TfrmTimeAttendanceShiftArrangeCopy.h"

#include "ShiftPlugin.h"

#include "qz/Binders.h"
#include "qz/attendance/AttendRules.h"
#include "qz/pickers/DepartmentHolderPicker.h"
#include "qz/pickers/TargetRun.h"
#include "qz/plugin/SectionTexts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace qz::shifts {

namespace {

// A run over more rows than this follows a progress box (holders and departments chosen).
constexpr int kProgressAbove = 30;

// The FROM of the copy's rows: the table's rows joined to their holders (whatever blanks follow
// either number) and the holders' departments.
QString copyRowsOfHolders(const QSqlDatabase& db, const QString& table)
{
    return QStringLiteral(" FROM (DepartmentData INNER JOIN HolderData ON DepartmentData.DepartmentNo = "
                          "HolderData.DepartmentNo) INNER JOIN %1 ON %2")
        .arg(table, attendance::holderKeysMatch(db, QStringLiteral("HolderData.HolderNo"), table + QStringLiteral(".HolderNo")));
}

// The holders on service with a row in the copy's table, of one department or of all, within the
// user's departments.
records::Statement holderList(const QSqlDatabase& db, ArrangeCopyDialog::Kind kind, int year, int month,
                              const QString& departmentNo, const QStringList& restriction)
{
    const bool monthCopy = kind == ArrangeCopyDialog::Kind::Month;
    const QString table = monthCopy ? QStringLiteral("ArrangeData") : QStringLiteral("AttendRule");
    records::Statement statement{QStringLiteral("SELECT %1.HolderNo, HolderData.HolderName, HolderData.PunchCard").arg(table)
                                     + copyRowsOfHolders(db, table) + QStringLiteral(" WHERE HolderData.PunchCard = 1"),
                                 {}};
    if (monthCopy) {
        statement.sql += QStringLiteral(" AND ArrangeData.YearNo = ? AND ArrangeData.MonthNo = ?");
        statement.values << year << month;
    }
    if (!departmentNo.isEmpty()) {
        statement.sql += QStringLiteral(" AND DepartmentData.DepartmentNo = ?");
        statement.values << departmentNo;
    }
    // Also a department node: one taken from the user since the tree was built lists nobody.
    const records::Statement permitted = pickers::departmentCondition(QStringLiteral("DepartmentData.DepartmentNo"), restriction);
    statement.sql += permitted.sql + QStringLiteral(" ORDER BY %1.HolderNo").arg(table);
    statement.values += permitted.values;
    return statement;
}

} // namespace

ArrangeCopyDialog::ArrangeCopyDialog(Kind kind, QSqlDatabase db, const QString& sourceHolder, int year, int month,
                                     QWidget* parent)
    : QDialog(parent), m_kind(kind), m_db(std::move(db)), m_year(year), m_month(month), m_store(m_db, {})
{
    const bool monthCopy = kind == Kind::Month;
    setObjectName(monthCopy ? QStringLiteral("frmTimeAttendanceShiftArrangeCopy") : QStringLiteral("frmTimeAttendanceWeekRuleCopy"));
    setWindowTitle(monthCopy ? tr("Arrange Copy") : tr("Week Rule Copy"));
    resize(760, 520);
    auto* layout = new QVBoxLayout(this);
    auto* source = new QHBoxLayout;
    auto* caption = new QLabel(tr("Criterion HolderNo:"), this);
    caption->setObjectName(QStringLiteral("lblHolder"));
    m_sourceBox = new QComboBox(this);
    m_sourceBox->setObjectName(QStringLiteral("cmbHolder"));
    source->addWidget(caption);
    source->addWidget(m_sourceBox, 1);
    if (monthCopy) {
        auto* monthLabel = new QLabel(QStringLiteral("%1/%2").arg(year).arg(month, 2, 10, QLatin1Char('0')), this);
        monthLabel->setObjectName(QStringLiteral("labMonth"));
        source->addWidget(monthLabel);
    }
    layout->addLayout(source);

    m_picker = new pickers::DepartmentHolderPicker(
        m_db,
        [db = m_db, kind, year, month](const QString& departmentNo, const QStringList& restriction) {
            return holderList(db, kind, year, month, departmentNo, restriction);
        },
        monthCopy ? QStringLiteral("QZAllMonthArrangeDataCopy") : QStringLiteral("QZAttendRuleDataCopy"),
        QString::fromLatin1(kShiftSection), this);

    // The source holder box lists the target set's holders, of the user's departments as they are
    // when the window opens.
    QSqlQuery query(m_db);
    const records::Statement set = targetSet();
    query.prepare(set.sql);
    for (const QVariant& value : set.values)
        query.addBindValue(value);
    query.exec();
    while (query.next()) {
        const QString holder = query.value(0).toString().trimmed();
        m_sourceHolders << holder;
        m_sourceBox->addItem(holder + QStringLiteral(" : ") + query.value(2).toString().trimmed());
    }
    m_sourceBox->setCurrentIndex(int(m_sourceHolders.indexOf(sourceHolder.trimmed())));
    connect(m_sourceBox, &QComboBox::activated, this, [this] {
        if (chosenSource().isEmpty() && qz::PlaySoundError)
            qz::PlaySoundError();
    });

    layout->addWidget(m_picker, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* copy = new QPushButton(tr("Copy"), this);
    copy->setObjectName(QStringLiteral("btnOk"));
    copy->setAutoDefault(false);
    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("btnCloseNew"));
    close->setAutoDefault(false);
    buttons->addWidget(copy);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(copy, &QPushButton::clicked, this, &ArrangeCopyDialog::btnOkClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    if (qz::SetupFormLanguage)
        qz::SetupFormLanguage(this, kShiftSection);
    if (qz::PlaySoundOpen)
        qz::PlaySoundOpen();
}

records::Statement ArrangeCopyDialog::targetSet() const
{
    // Every row of the copy month (whatever the holder's PunchCard), or every week rule of the
    // holders on service, of the departments the user may see now; HolderNo first, then
    // DepartmentNo and HolderName.
    const records::Statement permitted =
        pickers::departmentCondition(QStringLiteral("DepartmentData.DepartmentNo"), m_picker->restriction());
    if (m_kind == Kind::Month)
        return {QStringLiteral("SELECT ArrangeData.HolderNo, DepartmentData.DepartmentNo, HolderData.HolderName")
                    + copyRowsOfHolders(m_db, QStringLiteral("ArrangeData"))
                    + QStringLiteral(" WHERE ArrangeData.YearNo = ? AND ArrangeData.MonthNo = ?") + permitted.sql
                    + QStringLiteral(" ORDER BY ArrangeData.HolderNo"),
                QVariantList{m_year, m_month} + permitted.values};
    return {QStringLiteral("SELECT AttendRule.HolderNo, DepartmentData.DepartmentNo, HolderData.HolderName")
                + copyRowsOfHolders(m_db, QStringLiteral("AttendRule")) + QStringLiteral(" WHERE HolderData.PunchCard = 1")
                + permitted.sql + QStringLiteral(" ORDER BY AttendRule.HolderNo"),
            permitted.values};
}

QString ArrangeCopyDialog::chosenSource() const
{
    const int index = m_sourceBox->currentIndex();
    return index >= 0 && index < m_sourceHolders.size() ? m_sourceHolders[index] : QString();
}

void ArrangeCopyDialog::btnOkClick()
{
    const QString source = chosenSource();
    // Without a source holder nothing is copied; the arrangement window is refreshed all the same.
    if (source.isEmpty())
        return accept();
    // The box was filled when the window opened: a source of a department taken from the user
    // since then is neither read nor copied.
    if (!pickers::mayCopyFrom(m_db, source, kShiftSection))
        return;
    // The source is read now, from the same month the targets are written in.
    std::optional<MonthDays> days;
    std::optional<WeekRule> rule;
    if (m_kind == Kind::Month)
        days = m_store.monthDays(source, m_year, m_month);
    else
        rule = m_store.weekRule(source);
    if (!days && !rule) {
        if (qz::PlaySoundError)
            qz::PlaySoundError();
        return;
    }
    pickers::TargetRun run;
    run.targetSet = targetSet();
    run.programCode = QString::fromLatin1(kArrangeProgram);
    run.showProgress = m_picker->choice().hasBoth();
    run.progressAbove = kProgressAbove;
    run.progressText = plugin::sectionMessage(kShiftSection, "DataInitial");
    const pickers::RunResult result = pickers::runOverTargets(
        m_db, run, m_picker->choice(), [&](const QSqlRecord& row, QString* error) {
            const QString holder = row.value(QStringLiteral("HolderNo")).toString();
            const bool ok = days ? m_store.copyMonthDays(holder, m_year, m_month, *days) : m_store.copyWeekRule(holder, *rule);
            if (!ok && error)
                *error = m_store.lastError();
            return ok ? pickers::RowResult::Written : pickers::RowResult::Failed;
        });
    if (qz::SelectFormLanguage)
        qz::SelectFormLanguage(this, kShiftSection);
    switch (result.outcome) {
    case pickers::RunOutcome::Done:
        pickers::tellLeftOut(kShiftSection, result);
        if (qz::PlaySoundOk)
            qz::PlaySoundOk();
        return accept();
    case pickers::RunOutcome::Cancelled:
        if (qz::ShowMessageBox)
            qz::ShowMessageBox("RunCancelled", "SystemMessage", 64);
        return;
    case pickers::RunOutcome::Failed:
        if (qz::PlaySoundError)
            qz::PlaySoundError();
        if (qz::ShowMessageBox)
            qz::ShowMessageBox("RunFailed", "SystemMessage", 16);
        return;
    }
}

void ArrangeCopyDialog::done(int result)
{
    m_picker->saveLayout();
    if (qz::PlaySoundClose)
        qz::PlaySoundClose();
    QDialog::done(result);
}

} // namespace qz::shifts
