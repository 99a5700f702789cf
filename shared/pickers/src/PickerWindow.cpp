/*
 * Provides the common window around a DepartmentHolderPicker: an optional source holder row on
 * top, the picker in the middle and the buttons below. A derived window connects the action
 * button, may add rows of its own, and can call copyToChosen to run a writer over the chosen
 * holders and report how it ended. Message texts are looked up in the language section kept in
 * m_section.
 */
#include "qz/pickers/PickerWindow.h"

#include "qz/Binders.h"
#include "qz/pickers/OnServiceHolders.h"
#include "qz/plugin/SectionTexts.h"
#include "qz/records/ButtonRow.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qz::pickers {

PickerWindow::PickerWindow(QSqlDatabase db, const PickerWindowSetup& setup, QWidget* parent)
    : QWidget(parent), m_db(std::move(db)), m_section(setup.languageSection.toUtf8())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(setup.objectName);
    setWindowTitle(setup.title);
    resize(setup.size);
    m_body = new QVBoxLayout(this);
    if (!setup.sourceCaption.isEmpty())
        m_sourceHolder = addSourceHolderRow(this, m_body, setup.sourceCaption);
    m_picker = new DepartmentHolderPicker(m_db, setup.holders, setup.layoutKey, setup.languageSection, this);
    m_body->addWidget(m_picker, 1);
    // The buttons come back in the order given, so front is the action and back the dismissal.
    const QList<QPushButton*> buttons = records::addButtonRow(this, m_body, {setup.action, setup.dismiss});
    m_action = buttons.front();
    connect(buttons.back(), &QPushButton::clicked, this, &QWidget::close);
}

void PickerWindow::addRowAbovePicker(QLayout* row)
{
    // The picker's position is looked up on each call, so a later row lands below the earlier
    // ones, directly above the picker.
    m_body->insertLayout(m_body->indexOf(m_picker), row);
    // The row's controls follow the source holder's row when tabbing, as they stand.
    QWidget* previous = m_sourceHolder.name;
    for (int i = 0; i < row->count(); ++i) {
        QWidget* widget = row->itemAt(i)->widget();
        // Spacers and nested layouts have no widget, and labels normally take no focus; none of
        // them joins the tab chain.
        if (!widget || widget->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

// Returns the number of rows written, or nullopt when the run was cancelled or failed. The user
// has been told by then, so a caller only has to stop.
std::optional<int> PickerWindow::copyToChosen(int progressAbove, const RowWriter& write)
{
    TargetRun run;
    run.targetSet = onServiceTargets(m_picker->restriction(), m_picker->choice());
    run.showProgress = true;
    run.progressAbove = progressAbove;
    run.progressText = message("DataInitial");
    const RunResult result = runOverTargets(m_db, run, m_picker->choice(), write);
    switch (result.outcome) {
    case RunOutcome::Done:
        tellLeftOut(m_section.constData(), result);
        return result.written;
    case RunOutcome::Cancelled:
        plugin::playCue(qz::PlaySoundError);
        showMessage("RunCancelled", 64);
        return std::nullopt;
    case RunOutcome::Failed:
        plugin::playCue(qz::PlaySoundError);
        showCopyFailure(result.error);
        return std::nullopt;
    }
    // Reached only if the outcome is none of the cases above.
    return std::nullopt;
}

void PickerWindow::showCopyFailure(const QString& error) const
{
    plugin::showSectionText(m_section.constData(), message("CopyFailed").arg(error), 16);
}

QString PickerWindow::message(const char* key) const
{
    return plugin::sectionMessage(m_section.constData(), key);
}

int PickerWindow::showMessage(const char* key, int flags) const
{
    return plugin::showSectionMessage(m_section.constData(), key, flags);
}

// A window can be shown more than once. The language is set at the first showing rather than in
// the constructor, because a derived constructor adds its controls after this one has finished.
void PickerWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    if (qz::SetupFormLanguage)
        qz::SetupFormLanguage(this, m_section.constData());
    plugin::playCue(qz::PlaySoundOpen);
}

void PickerWindow::closeEvent(QCloseEvent* event)
{
    // The layout is saved while the picker still exists; closing goes on to delete the window and
    // its children.
    m_picker->saveLayout();
    plugin::playCue(qz::PlaySoundClose);
    QWidget::closeEvent(event);
}

} // namespace qz::pickers
