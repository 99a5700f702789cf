/*
 * Lets the user pick all departments or a single one and opens the holder list report for that
 * choice. DepartmentChoice knows what the user may see: build() creates the widgets, fill() then
 * reads the departments into them, and chosen() turns their state into a department number. The
 * report window builds and fills its choice in the constructor, and a click on View hands the
 * result to the report query.
 */
#include "TfrmHolderReport.h"

#include "PersonnelWindows.h"

#include "qz/Binders.h"
#include "qz/KeyText.h"
#include "qz/pickers/PermittedDepartments.h"
#include "qz/plugin/SectionTexts.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace qz::personnel {

namespace {
constexpr int kPrintRight = 0x40;
}

QGroupBox* DepartmentChoice::build(const QString& title, const char* listName, QWidget* parent)
{
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(QStringLiteral("gbDepartment"));
    auto* groupLayout = new QVBoxLayout(group);
    m_all = new QRadioButton(TfrmHolderReport::tr("ALL Department"), group);
    m_all->setObjectName(QStringLiteral("rbAll"));
    // Both buttons have the group as parent, so Qt unchecks one when the other is checked; that is
    // why chosen() needs to test just m_byDepartment.
    m_all->setChecked(true);
    m_byDepartment = new QRadioButton(TfrmHolderReport::tr("By Department"), group);
    m_byDepartment->setObjectName(QStringLiteral("rbDepartment"));
    m_list = new QComboBox(group);
    m_list->setObjectName(QLatin1String(listName));
    groupLayout->addWidget(m_all, 0, Qt::AlignLeft);
    groupLayout->addWidget(m_byDepartment, 0, Qt::AlignLeft);
    groupLayout->addWidget(m_list);
    return group;
}

// Needs build() first, as m_list is null until then. An empty m_visible means no restriction;
// otherwise a department outside it is left out of both m_numbers and the list, so one index fits
// both. With 01, 02 and 03 in the table and 01 and 03 visible, index 1 stands for 03. A failed
// query leaves both empty.
void DepartmentChoice::fill(QSqlDatabase& db)
{
    m_visible = visibleDepartments(db);
    m_numbers.clear();
    m_list->clear();
    QSqlQuery departments(db);
    if (departments.exec(QStringLiteral("SELECT DepartmentNo, DepartmentName FROM DepartmentData ORDER BY DepartmentNo")))
        while (departments.next()) {
            const QString number = departments.value(0).toString().trimmed();
            if (!m_visible.isEmpty() && !containsKey(m_visible, number))
                continue;
            m_numbers << number;
            m_list->addItem(departments.value(1).toString().trimmed());
        }
    m_list->setCurrentIndex(m_list->count() > 0 ? 0 : -1);
}

std::optional<QString> DepartmentChoice::chosen() const
{
    // "ALL Department" lists every holder, with a department row or not, for a user who may see
    // every department; a user limited to departments of which none exists has none to list.
    if (!m_byDepartment->isChecked()) {
        if (!m_visible.isEmpty() && m_numbers.isEmpty())
            return std::nullopt;
        return QString();
    }
    const int index = m_list->currentIndex();
    if (index < 0 || index >= m_numbers.size())
        return std::nullopt;
    return m_numbers[index];
}

TfrmHolderReport::TfrmHolderReport(QSqlDatabase db, int rights, QWidget* parent)
    : QWidget(parent), m_db(std::move(db))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmHolderReport"));
    setWindowTitle(tr("Holder Report"));
    resize(430, 250);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_departments.build(tr("Department Setting"), "edDepartment", this));
    layout->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnView = new QPushButton(tr("View(&V)"), this);
    btnView->setObjectName(QStringLiteral("btnView"));
    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnView);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    m_departments.fill(m_db);
    // The report needs bit 0x40 of the rights: 0x41 & 0x40 gives 0x40 and enables the button, 0x3F
    // & 0x40 gives 0 and disables it.
    btnView->setEnabled((rights & kPrintRight) != 0);

    connect(btnView, &QPushButton::clicked, this, &TfrmHolderReport::btnViewClick);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

void TfrmHolderReport::btnViewClick()
{
    if (qz::PlaySoundOk)
        qz::PlaySoundOk();
    // An empty string is a valid answer here (all departments), so the test below is on the
    // optional itself, not on its text.
    const std::optional<QString> departmentNo = m_departments.chosen();
    if (!departmentNo) {
        // No department to choose or to see: nothing can be listed.
        plugin::showSectionMessage("QZBasic", "NoHolderToPrint", 64);
        return;
    }
    // The user's departments as they are now: one taken from the user meanwhile is left out.
    showHolderReport("HolderData.frf", holderListQuery(*departmentNo, false, pickers::loginUserRestriction(m_db)));
}

void TfrmHolderReport::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    // A window hidden and shown again gets another show event; the flag keeps the texts and the
    // opening sound to the first one.
    m_shown = true;
    if (qz::SetupFormLanguage)
        qz::SetupFormLanguage(this, "QZBasic");
    if (qz::PlaySoundOpen)
        qz::PlaySoundOpen();
}

void TfrmHolderReport::closeEvent(QCloseEvent* event)
{
    if (qz::PlaySoundClose)
        qz::PlaySoundClose();
    QWidget::closeEvent(event);
}

} // namespace qz::personnel
