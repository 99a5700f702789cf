#include "TfrmTimeAttendancePatchZero.h"

#include "AttendRuleStore.h"
#include "ParameterForms.h"
#include "ParameterRun.h"
#include "WindowSupport.h"

#include "qz/Binders.h"
#include "qz/pickers/DepartmentHolderPicker.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace qz::parameters {

TfrmTimeAttendancePatchZero::TfrmTimeAttendancePatchZero(QSqlDatabase db, QWidget* parent)
    : QWidget(parent), m_db(std::move(db))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmTimeAttendancePatchZero"));
    setWindowTitle(tr("TimeAttendance Patch Zero"));
    resize(760, 500);
    auto* layout = new QVBoxLayout(this);
    m_picker = new pickers::DepartmentHolderPicker(m_db, &ruleHolderStatement,
                                                   QStringLiteral("QZTimeAttendanceParameterOfAttendRuleCopy"),
                                                   QString::fromLatin1(kLanguageSection), this);
    layout->addWidget(m_picker, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* clear = new QPushButton(tr("Clear"), this);
    clear->setObjectName(QStringLiteral("btnClearAll"));
    auto* closeButton = new QPushButton(tr("Close"), this);
    closeButton->setObjectName(QStringLiteral("btnCloseNew"));
    buttons->addWidget(clear);
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);
    connect(clear, &QPushButton::clicked, this, &TfrmTimeAttendancePatchZero::btnClearAllClick);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
}

void TfrmTimeAttendancePatchZero::btnClearAllClick()
{
    if (!somethingChosen(*m_picker))
        return;
    playSound(qz::PlaySoundQuestion);
    if (showMessage("ZeroAllPatchHoliday", 36) != 6)
        return;
    reportRun(pickers::runOverTargets(m_db, parameterRun(*m_picker), m_picker->choice(), patchZeroWriter(m_db)));
}

void TfrmTimeAttendancePatchZero::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    if (qz::SetupFormLanguage)
        qz::SetupFormLanguage(this, kLanguageSection);
    playSound(qz::PlaySoundOpen);
}

void TfrmTimeAttendancePatchZero::closeEvent(QCloseEvent* event)
{
    m_picker->saveLayout();
    playSound(qz::PlaySoundClose);
    QWidget::closeEvent(event);
    ParameterForms::instance().showRules(m_db);
}

} // namespace qz::parameters
