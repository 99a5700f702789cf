#include "TfrmTimeAttendanceRulesCopy.h"

#include "AttendRuleStore.h"
#include "ParameterForms.h"
#include "ParameterRun.h"
#include "TfrmTimeAttendanceRules.h"
#include "WindowSupport.h"


#include "qz/Binders.h"
#include "qz/pickers/DepartmentHolderPicker.h"
#include "qz/pickers/SourceHolderRow.h"
#include "qz/records/WindowPlacement.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qz::parameters {

namespace {
// A run over more rows than this follows a progress box (holders and departments chosen).
constexpr int kCopyProgressAbove = 30;
const QString kPickerLayout = QStringLiteral("QZTimeAttendanceParameterOfAttendRuleCopy");
} // namespace

TfrmTimeAttendanceRulesCopy::TfrmTimeAttendanceRulesCopy(QSqlDatabase db, QWidget* parent)
    : QWidget(parent), m_db(std::move(db))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmTimeAttendanceRulesCopy"));
    setWindowTitle(tr("Attend Rule Copy"));
    resize(760, 520);
    auto* layout = new QVBoxLayout(this);
    const pickers::SourceHolderRow source = pickers::addSourceHolderRow(this, layout, tr("HolderNo :"));
    edtHolderNo = source.number;
    edtHolderName = source.name;
    m_picker = new pickers::DepartmentHolderPicker(m_db, &ruleHolderStatement, kPickerLayout,
                                                   QString::fromLatin1(kLanguageSection), this);
    layout->addWidget(m_picker, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* copy = new QPushButton(tr("Copy"), this);
    copy->setObjectName(QStringLiteral("btnOk"));
    auto* closeButton = new QPushButton(tr("Close"), this);
    closeButton->setObjectName(QStringLiteral("btnCloseNew"));
    buttons->addWidget(copy);
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);
    connect(copy, &QPushButton::clicked, this, &TfrmTimeAttendanceRulesCopy::btnOkClick);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
}

void TfrmTimeAttendanceRulesCopy::setSource(const QString& holderNo, const QString& holderName)
{
    m_sourceHolder = holderNo;
    edtHolderNo->setText(holderNo);
    edtHolderName->setText(holderName);
}

void TfrmTimeAttendanceRulesCopy::btnOkClick()
{
    if (!somethingChosen(*m_picker))
        return;
    const std::optional<RuleValues> source = readRule(m_db, m_sourceHolder);
    if (!source) {
        playSound(qz::PlaySoundError);
        showMessage("RunFailed", 16);
        return;
    }
    if (reportRun(pickers::runOverTargets(m_db, parameterRun(*m_picker, kCopyProgressAbove), m_picker->choice(),
                                          ruleCopyWriter(m_db, *source))))
        close();
}

void TfrmTimeAttendanceRulesCopy::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    if (qz::SetupFormLanguage)
        qz::SetupFormLanguage(this, kLanguageSection);
    playSound(qz::PlaySoundOpen);
}

void TfrmTimeAttendanceRulesCopy::closeEvent(QCloseEvent* event)
{
    m_picker->saveLayout();
    playSound(qz::PlaySoundClose);
    QWidget::closeEvent(event);
    // Back to the rules window the copy was started from.
    if (QWidget* rules = ParameterForms::instance().rules())
        records::presentWindow(rules);
}

} // namespace qz::parameters
