#include "TfrmAttendanceIOCopy.h"

#include "AttendancePlugin.h"
#include "AttendanceWidgets.h"

#include "qz/Binders.h"
#include "qz/leave/RecordCopy.h"
#include "qz/pickers/DepartmentHolderPicker.h"
#include "qz/pickers/HolderBatchPicker.h"
#include "qz/pickers/SourceHolderRow.h"
#include "qz/plugin/PluginSurface.h"
#include "qz/records/ReadOnlyLook.h"
#include "qz/records/WindowPlacement.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qz::attendance {

namespace {

// A copy to more holders than this follows a progress box with a Cancel button.
constexpr int kProgressAbove = 2;

void play(void (*sound)())
{
    if (sound)
        sound();
}

} // namespace

TfrmAttendanceIOCopy* TfrmAttendanceIOCopy::open(QSqlDatabase db, const PunchCopySource& source,
                                                 const QString& holderName, QWidget* requester, Copied copied)
{
    auto* window = new TfrmAttendanceIOCopy(std::move(db), source, holderName);
    attendanceSurface().track(window);
    QPointer<QWidget> guard(requester);
    window->m_copied = [guard, copied = std::move(copied)] {
        if (guard && copied)
            copied();
    };
    records::presentWindow(window);
    return window;
}

TfrmAttendanceIOCopy::TfrmAttendanceIOCopy(QSqlDatabase db, PunchCopySource source, const QString& holderName)
    : m_db(std::move(db)), m_source(std::move(source))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmAttendanceIOCopy"));
    setWindowTitle(tr("IO Data Copy"));
    resize(760, 540);
    auto* layout = new QVBoxLayout(this);
    const pickers::SourceHolderRow holder = pickers::addSourceHolderRow(this, layout, tr("HolderNo :"));
    edtHolderNo = holder.number;
    edtHolderName = holder.name;
    edtHolderNo->setText(m_source.holderNo.trimmed());
    edtHolderName->setText(holderName.trimmed());

    // The punch that is copied: its day, time and status.
    auto* punchRow = new QHBoxLayout;
    auto* punchLabel = new QLabel(tr("Punch :"), this);
    punchLabel->setObjectName(QStringLiteral("lblPunch"));
    auto* punch = new QLineEdit(this);
    punch->setObjectName(QStringLiteral("edtPunch"));
    punch->setReadOnly(true);
    punch->setText(QStringLiteral("%1  %2  %3=%4")
                       .arg(QLocale().toString(m_source.date, QLocale::ShortFormat), m_source.time.trimmed())
                       .arg(m_source.status)
                       .arg(messageText(QByteArray::number(m_source.status).constData())));
    records::paintEditable(punch, false);
    punchRow->addWidget(punchLabel);
    punchRow->addWidget(punch, 1);
    layout->addLayout(punchRow);

    m_picker = new pickers::DepartmentHolderPicker(m_db, &pickers::onServiceHolders, QStringLiteral("QZTimeAttendanceInputOfLeaveDataCopy"),
                                                   QString::fromLatin1(kAttendanceSection), this);
    layout->addWidget(m_picker, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* copy = new QPushButton(tr("Copy"), this);
    copy->setObjectName(QStringLiteral("btnOk"));
    auto* closeButton = new QPushButton(tr("Close"), this);
    closeButton->setObjectName(QStringLiteral("btnCancelNew"));
    buttons->addWidget(copy);
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);
    connect(copy, &QPushButton::clicked, this, &TfrmAttendanceIOCopy::btnOkClick);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
}

void TfrmAttendanceIOCopy::btnOkClick()
{
    // Nothing chosen: nothing to copy, the window goes.
    if (m_picker->choice().isEmpty()) {
        close();
        return;
    }
    pickers::TargetRun run;
    run.targetSet = leave::copyTargetStatement(m_picker->restriction(), m_picker->choice());
    run.showProgress = true;
    run.progressAbove = kProgressAbove;
    run.progressText = messageText("DataInitial");
    const pickers::RunResult result = pickers::runOverTargets(m_db, run, m_picker->choice(), punchCopyWriter(m_db, m_source));
    switch (result.outcome) {
    case pickers::RunOutcome::Done:
        if (result.written > 0) {
            if (m_copied)
                m_copied();
            play(qz::PlaySoundOk);
            messageBox("AddEditIOData", 64);
        }
        close();
        return;
    case pickers::RunOutcome::Cancelled:
        play(qz::PlaySoundError);
        messageBox("RunCancelled", 64);
        return;
    case pickers::RunOutcome::Failed: {
        play(qz::PlaySoundError);
        const QString text = messageText("CopyFailed").arg(result.error);
        if (qz::DisplayMessageBox)
            qz::DisplayMessageBox(text.toUtf8().constData(), messageText("SystemMessage").toUtf8().constData(), 16);
        return;
    }
    }
}

void TfrmAttendanceIOCopy::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    firstShow(this, m_shown);
}

void TfrmAttendanceIOCopy::closeEvent(QCloseEvent* event)
{
    m_picker->saveLayout();
    play(qz::PlaySoundClose);
    QWidget::closeEvent(event);
}

} // namespace qz::attendance
