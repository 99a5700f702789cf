/*
 * Shows that work is going on, not how much is done: a repeating timer moves the bar regardless of
 * the work. Ticks arrive only while events are processed, so the bar stands still during a long
 * call that does not process them.
 */
#include "TfrmProcess.h"

#include "ShellCalls.h"

#include <QLabel>
#include <QProgressBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace qzmain {

// CustomizeWindowHint drops the default title bar buttons, so the box offers no close button while
// the work runs.
TfrmProcess::TfrmProcess(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmProcess"));
    setWindowTitle(QStringLiteral("Data Process"));
    setFixedSize(403, 88);

    m_pnMsg = new QLabel(QStringLiteral("Data Process ..."), this);
    m_pnMsg->setObjectName(QStringLiteral("pnMsg"));
    m_pnMsg->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pnMsg->setAlignment(Qt::AlignCenter);
    m_pbProcess = new QProgressBar(this);
    m_pbProcess->setObjectName(QStringLiteral("pbProcess"));
    m_pbProcess->setRange(0, kMaximum);
    // A new bar starts below its minimum; without this the first tick would only reach 0.
    m_pbProcess->setValue(0);
    m_pbProcess->setTextVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pnMsg, 1);
    layout->addWidget(m_pbProcess);

    m_tmrProcess = new QTimer(this);
    m_tmrProcess->setObjectName(QStringLiteral("tmrProcess"));
    m_tmrProcess->setInterval(100);
    connect(m_tmrProcess, &QTimer::timeout, this, &TfrmProcess::tmrProcessTimer);
}

void TfrmProcess::startProcessTimer()
{
    m_tmrProcess->start();
}

void TfrmProcess::tmrProcessTimer()
{
    // Reaching the maximum starts the bar again, so one cycle takes 50 ticks (5 seconds).
    const int next = m_pbProcess->value() + 1;
    // From 48 the bar goes to 49, then 50 becomes 0, so the full bar is never drawn.
    m_pbProcess->setValue(next >= kMaximum ? 0 : next);
}

void TfrmProcess::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        setupShellLanguage(this);
}

} // namespace qzmain
