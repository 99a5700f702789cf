#include "TfrmTimeAttendanceRulesCopy.h"

#include "AttendRuleStore.h"
#include "ParameterForms.h"
#include "ParameterRun.h"
#include "TfrmTimeAttendanceRules.h"
#include "WindowSupport.h"

#include "qz/Binders.h"
#include "qz/leave/NumberRanges.h"
#include "qz/plugin/SectionTexts.h"
#include "qz/records/WindowPlacement.h"

#include <QLineEdit>
#include <QPushButton>

namespace qz::parameters {

namespace {
// A run over more rows than this follows a progress box (holders and departments chosen).
constexpr int kCopyProgressAbove = 30;
const QString kPickerLayout = QStringLiteral("QZTimeAttendanceParameterOfAttendRuleCopy");
} // namespace

TfrmTimeAttendanceRulesCopy::TfrmTimeAttendanceRulesCopy(QSqlDatabase db, QWidget* parent)
    : PickerWindow(db,
                   {QStringLiteral("frmTimeAttendanceRulesCopy"), tr("Attend Rule Copy"), QSize(760, 520),
                    QString::fromLatin1(kLanguageSection), tr("HolderNo :"), ruleHolderList(db), kPickerLayout,
                    {"btnOk", tr("Copy")}, {"btnCloseNew", tr("Close")}},
                   parent)
{
    connect(actionButton(), &QPushButton::clicked, this, &TfrmTimeAttendanceRulesCopy::btnOkClick);
}

void TfrmTimeAttendanceRulesCopy::setSource(const QString& holderNo, const QString& holderName)
{
    m_sourceHolder = holderNo;
    sourceHolder().number->setText(holderNo);
    sourceHolder().name->setText(holderName);
}

void TfrmTimeAttendanceRulesCopy::btnOkClick()
{
    if (!somethingChosen(*picker()))
        return;
    // The source holder of a department taken from the user since the rules window handed it
    // over is neither read nor copied.
    if (!pickers::mayCopyFrom(m_db, m_sourceHolder, kLanguageSection))
        return;
    const std::optional<RuleValues> source = readRule(m_db, m_sourceHolder);
    if (!source) {
        playSound(qz::PlaySoundError);
        showMessage("RunFailed", 16);
        return;
    }
    // A rule stored from older data with minutes outside a balance's range is not spread.
    if (!copiedMinutesInRange(*source)) {
        playSound(qz::PlaySoundError);
        plugin::showSectionText(kLanguageSection,
                                messageText("CopyRuleOutOfRange")
                                    .arg(m_sourceHolder, QString::number(leave::kBalanceHoursRange.lowest, 'f', 0),
                                         QString::number(leave::kBalanceHoursRange.highest, 'f', 0)),
                                16);
        return;
    }
    if (reportRun(pickers::runOverTargets(m_db, parameterRun(m_db, *picker(), kCopyProgressAbove), picker()->choice(),
                                          ruleCopyWriter(m_db, *source))))
        close();
}

void TfrmTimeAttendanceRulesCopy::closeEvent(QCloseEvent* event)
{
    PickerWindow::closeEvent(event);
    // Back to the rules window the copy was started from.
    if (QWidget* rules = ParameterForms::instance().rules())
        records::presentWindow(rules);
}

} // namespace qz::parameters
