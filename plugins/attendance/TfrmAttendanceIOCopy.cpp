#include "TfrmAttendanceIOCopy.h"

#include "AttendancePlugin.h"
#include "AttendanceWidgets.h"

#include "qz/Binders.h"
#include "qz/pickers/OnServiceHolders.h"
#include "qz/plugin/PluginSurface.h"
#include "qz/records/DateBox.h"
#include "qz/records/ReadOnlyLook.h"
#include "qz/records/WindowPlacement.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace qz::attendance {

namespace {

// A copy to more holders than this follows a progress box with a Cancel button.
constexpr int kProgressAbove = 2;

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
    : PickerWindow(std::move(db),
                   {QStringLiteral("frmAttendanceIOCopy"), tr("IO Data Copy"), QSize(760, 540),
                    QString::fromLatin1(kAttendanceSection), tr("HolderNo :"), &pickers::onServiceHolders,
                    QStringLiteral("QZTimeAttendanceInputOfLeaveDataCopy"), {"btnOk", tr("Copy")},
                    {"btnCancelNew", tr("Close")}})
    , m_source(std::move(source))
{
    sourceHolder().number->setText(m_source.holderNo.trimmed());
    sourceHolder().name->setText(holderName.trimmed());

    // The punch that is copied: its day, time and status.
    auto* punchRow = new QHBoxLayout;
    auto* punchLabel = new QLabel(tr("Punch :"), this);
    punchLabel->setObjectName(QStringLiteral("lblPunch"));
    auto* punch = new QLineEdit(this);
    punch->setObjectName(QStringLiteral("edtPunch"));
    punch->setReadOnly(true);
    punch->setText(QStringLiteral("%1  %2  %3=%4")
                       .arg(records::dateText(m_source.date), m_source.time.trimmed())
                       .arg(m_source.status)
                       .arg(messageText(QByteArray::number(m_source.status).constData())));
    records::paintEditable(punch, false);
    punchRow->addWidget(punchLabel);
    punchRow->addWidget(punch, 1);
    addRowAbovePicker(punchRow);
    connect(actionButton(), &QPushButton::clicked, this, &TfrmAttendanceIOCopy::btnOkClick);
}

void TfrmAttendanceIOCopy::btnOkClick()
{
    // Nothing chosen: nothing to copy, the window goes.
    if (picker()->choice().isEmpty()) {
        close();
        return;
    }
    // A punch of a holder whose department was taken from the user since the window opened is
    // not copied.
    if (!pickers::mayCopyFrom(m_db, m_source.holderNo, kAttendanceSection))
        return;
    // Holders that have the punch already or no card are skipped; the box counts them.
    int skipped = 0;
    const pickers::RowWriter write = punchCopyWriter(m_db, m_source);
    const std::optional<int> written =
        copyToChosen(kProgressAbove, [&](const QSqlRecord& row, QString* error) {
            const pickers::RowResult result = write(row, error);
            if (result == pickers::RowResult::Skipped)
                ++skipped;
            return result;
        });
    if (!written)
        return;
    if (*written > 0) {
        if (m_copied)
            m_copied();
        playSound(qz::PlaySoundOk);
    }
    showPunchesWritten({}, *written, skipped, AnalysisReminder::Here);
    close();
}

void TfrmAttendanceIOCopy::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    firstShow(this, m_shown);
}

} // namespace qz::attendance
