#include "TfrmHolderReport.h"

#include "PersonnelWindows.h"

#include "qz/Binders.h"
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

TfrmHolderReport::TfrmHolderReport(QSqlDatabase db, int rights, QWidget* parent)
    : QWidget(parent), m_db(std::move(db))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmHolderReport"));
    setWindowTitle(tr("Holder Report"));
    resize(430, 250);

    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(tr("Department Setting"), this);
    group->setObjectName(QStringLiteral("gbDepartment"));
    auto* groupLayout = new QVBoxLayout(group);
    rbAll = new QRadioButton(tr("ALL Department"), group);
    rbAll->setObjectName(QStringLiteral("rbAll"));
    rbAll->setChecked(true);
    rbDepartment = new QRadioButton(tr("By Department"), group);
    rbDepartment->setObjectName(QStringLiteral("rbDepartment"));
    edDepartment = new QComboBox(group);
    edDepartment->setObjectName(QStringLiteral("edDepartment"));
    groupLayout->addWidget(rbAll, 0, Qt::AlignLeft);
    groupLayout->addWidget(rbDepartment, 0, Qt::AlignLeft);
    groupLayout->addWidget(edDepartment);
    layout->addWidget(group);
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

    // The departments the user may see, by number; the list shows their names.
    m_visibleDepartments = visibleDepartments(m_db);
    QSqlQuery departments(m_db);
    if (departments.exec(QStringLiteral("SELECT DepartmentNo, DepartmentName FROM DepartmentData ORDER BY DepartmentNo")))
        while (departments.next()) {
            const QString number = departments.value(0).toString().trimmed();
            if (!m_visibleDepartments.isEmpty() && !m_visibleDepartments.contains(number, Qt::CaseInsensitive))
                continue;
            m_departmentNumbers << number;
            edDepartment->addItem(departments.value(1).toString().trimmed());
        }
    edDepartment->setCurrentIndex(edDepartment->count() > 0 ? 0 : -1);
    btnView->setEnabled((rights & kPrintRight) != 0);

    connect(btnView, &QPushButton::clicked, this, &TfrmHolderReport::btnViewClick);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

void TfrmHolderReport::btnViewClick()
{
    if (qz::PlaySoundOk)
        qz::PlaySoundOk();
    QString departmentNo;
    if (rbDepartment->isChecked()) {
        // No department to choose: nothing can be listed.
        const int index = edDepartment->currentIndex();
        if (index < 0 || index >= m_departmentNumbers.size()) {
            plugin::showSectionMessage("QZBasic", "NoHolderToPrint", 64);
            return;
        }
        departmentNo = m_departmentNumbers[index];
    }
    showHolderReport("HolderData.frf", holderListQuery(departmentNo, false, m_visibleDepartments));
}

void TfrmHolderReport::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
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
