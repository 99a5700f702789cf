/*
 * Shows progress boxes for work that runs on the main thread and lets the user cancel it.
 * ProcessForms keeps each box under a handle; an update looks up the live box, changes it and then
 * runs pending events, which paints it and delivers clicks. The box does not close itself on
 * Cancel but emits a signal, and ProcessForms marks the entry, hides the box and has it deleted
 * later. The caller learns of it by asking cancelled().
 */
#include "ProcessForm.h"

#include "OpenForms.h"
#include "UtilityRuntime.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace qz::utility {

namespace {
void letEventsRun()
{
    QCoreApplication::processEvents();
}

// The window a new box belongs to: the active one, but never another progress box, which may
// close before the new box does.
QWidget* ownerWindow()
{
    QWidget* owner = QApplication::activeWindow();
    // Climbs through nested progress boxes to the first other window; the result may be null,
    // which leaves the new box without a parent.
    while (qobject_cast<ProcessForm*>(owner))
        owner = owner->parentWidget();
    return owner;
}
} // namespace

ProcessForm::ProcessForm(int steps, const QString& message, bool cancellable, QWidget* parent)
    : QDialog(parent)
    , m_cancellable(cancellable)
    , m_message(new QLabel(message, this))
    , m_bar(new QProgressBar(this))
{
    setObjectName(QStringLiteral("frmProcess"));
    setWindowTitle(QStringLiteral("Please wait"));
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | (cancellable ? Qt::WindowCloseButtonHint : Qt::WindowType(0)));
    setMinimumWidth(360);

    m_message->setObjectName(QStringLiteral("lblMessage"));
    m_message->setWordWrap(true);
    m_bar->setObjectName(QStringLiteral("pbProcess"));
    // No steps: a busy indicator instead of a bar.
    m_bar->setRange(0, std::max(0, steps));
    m_bar->setValue(0);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_message);
    layout->addWidget(m_bar);
    if (cancellable) {
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
        cancel->setObjectName(QStringLiteral("btnCancel"));
        connect(cancel, &QPushButton::clicked, this, &ProcessForm::reject);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(cancel);
        buttons->addStretch();
        layout->addLayout(buttons);
    }
    localise(this);
}

void ProcessForm::setMessage(const QString& message)
{
    m_message->setText(message);
}

void ProcessForm::advance(int steps)
{
    // Added in 64 bits because the sum can leave the int range: 10 plus 2147483647 is cut to
    // 2147483647 here and then to the bar's maximum by setPosition.
    const qint64 position = qint64(m_bar->value()) + steps;
    setPosition(int(std::clamp<qint64>(position, std::numeric_limits<int>::min(),
                                       std::numeric_limits<int>::max())));
}

void ProcessForm::setPosition(int position)
{
    // The bar ignores a value outside its range, so an overshoot is clamped: with 3 steps,
    // position 7 shows as 3.
    m_bar->setValue(std::clamp(position, m_bar->minimum(), m_bar->maximum()));
}

// Does not call the base class, so Escape and Cancel leave the dialog open by themselves; hiding
// it is up to the receiver of the signal.
void ProcessForm::reject()
{
    if (m_cancellable)
        emit cancelRequested();
}

void ProcessForm::closeEvent(QCloseEvent* event)
{
    event->ignore();
    reject();
}

ProcessForms& ProcessForms::instance()
{
    static ProcessForms forms;
    return forms;
}

int ProcessForms::open(int steps, const QString& message, bool cancellable)
{
    const int handle = ++m_lastHandle;
    auto* form = new ProcessForm(steps, message, cancellable, ownerWindow());
    QObject::connect(form, &ProcessForm::cancelRequested, form, [this, handle] {
        // Looked up by handle at the time of the click, since the entry may have been removed
        // since the box was opened.
        auto found = m_entries.find(handle);
        if (found == m_entries.end() || !found->second.form)
            return;
        found->second.cancelled = true;
        found->second.form->hide();
        // Deleted once control is back in an event loop: the click that got us here is still
        // being delivered to its button.
        found->second.form->deleteLater();
    });
    // The entry has to exist before events run below, because a click on Cancel can arrive in that
    // very call.
    m_entries[handle] = {form, false};
    trackForm(form);
    form->show();
    letEventsRun();
    return handle;
}

ProcessForm* ProcessForms::liveForm(int handle) const
{
    const auto found = m_entries.find(handle);
    // A cancelled box can still exist while it waits for deletion, so the flag is tested as well
    // as the pointer. Updates to such a handle, or to an unknown one, do nothing.
    return found != m_entries.end() && !found->second.cancelled ? found->second.form.data() : nullptr;
}

void ProcessForms::setMessage(int handle, const QString& message)
{
    if (ProcessForm* form = liveForm(handle)) {
        form->setMessage(message);
        // Must stay the last step: the events may cancel the box, so form is not used after them.
        letEventsRun();
    }
}

void ProcessForms::advance(int handle, int steps)
{
    if (ProcessForm* form = liveForm(handle)) {
        form->advance(steps);
        letEventsRun();
    }
}

void ProcessForms::setPosition(int handle, int position)
{
    if (ProcessForm* form = liveForm(handle)) {
        form->setPosition(position);
        letEventsRun();
    }
}

bool ProcessForms::cancelled(int handle) const
{
    const auto found = m_entries.find(handle);
    return found != m_entries.end() && found->second.cancelled;
}

void ProcessForms::close(int handle)
{
    const auto found = m_entries.find(handle);
    if (found == m_entries.end())
        return;
    // The pointer is null if the box is already gone, and the delete then does nothing. Once the
    // entry is erased, cancelled() answers false for this handle.
    delete found->second.form.data();
    m_entries.erase(found);
}

} // namespace qz::utility
