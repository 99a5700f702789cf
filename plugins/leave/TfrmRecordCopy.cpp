/*
 * Copies one stored leave or overtime record to the holders and departments chosen in a picker.
 * RecordCopyWindow::open keeps one window per kind in a file-wide slot and gives it a fresh
 * record, requester and callback on each call. btnOkClick checks the choice and the source holder,
 * reads the record from the database at that moment, and hands copyToChosen a writer for the rows.
 * Only after the whole copy succeeds are the rows logged, the requester told and the window
 * closed.
 */
#include "TfrmRecordCopy.h"

#include "LeavePlugin.h"

#include "qz/Binders.h"
#include "qz/leave/RecordCopy.h"
#include "qz/pickers/OnServiceHolders.h"
#include "qz/plugin/PluginSurface.h"
#include "qz/records/WindowPlacement.h"

#include <QLineEdit>
#include <QPushButton>

namespace qz::leave {

namespace {

// A copy to more holders than this follows a progress box with a Cancel button.
constexpr int kProgressAbove = 10;

// Slot 0 is leave and slot 1 overtime. A QPointer turns null when its window is destroyed, which
// is how open() knows that it must build a new one.
QPointer<RecordCopyWindow> g_copyWindows[2];

pickers::PickerWindowSetup copyWindowSetup(RecordKind kind)
{
    const bool leave = kind == RecordKind::Leave;
    return {leave ? QStringLiteral("frmTimeAttendanceLeaveCopy") : QStringLiteral("frmTimeAttendanceOverTimeCopy"),
            leave ? RecordCopyWindow::tr("Leave Data Copy") : RecordCopyWindow::tr("OverTime Data Copy"),
            QSize(760, 520),
            QString::fromLatin1(kLanguageSection),
            RecordCopyWindow::tr("HolderNo :"),
            &pickers::onServiceHolders,
            leave ? QStringLiteral("QZTimeAttendanceInputOfLeaveDataCopy") : QStringLiteral("QZTimeAttendanceInputOfOverTimeDataCopy"),
            {"btnOk", RecordCopyWindow::tr("Copy")},
            {"btnCloseNew", RecordCopyWindow::tr("Close")}};
}

} // namespace

RecordCopyWindow* RecordCopyWindow::open(RecordKind kind, QSqlDatabase db, qint64 dataNo, const QString& holderNo,
                                         const QString& holderName, QWidget* requester, Copied copied)
{
    QPointer<RecordCopyWindow>& slot = g_copyWindows[kind == RecordKind::Leave ? 0 : 1];
    if (!slot) {
        if (kind == RecordKind::Leave)
            slot = new TfrmTimeAttendanceLeaveCopy(std::move(db));
        else
            slot = new TfrmTimeAttendanceOverTimeCopy(std::move(db));
        leaveSurface().track(slot);
    }
    // Set on a reused window as well. Requester and callback are replaced together, so a second
    // caller takes over the notification from the first.
    slot->m_dataNo = dataNo;
    slot->m_requester = requester;
    slot->m_copied = std::move(copied);
    slot->sourceHolder().number->setText(holderNo.trimmed());
    slot->sourceHolder().name->setText(holderName.trimmed());
    records::presentWindow(slot);
    return slot;
}

RecordCopyWindow::RecordCopyWindow(RecordKind kind, QSqlDatabase db)
    : PickerWindow(std::move(db), copyWindowSetup(kind)), m_kind(kind)
{
    connect(actionButton(), &QPushButton::clicked, this, &RecordCopyWindow::btnOkClick);
}

void RecordCopyWindow::btnOkClick()
{
    if (picker()->choice().isEmpty()) {
        playSound(qz::PlaySoundError);
        showMessage("NothingChosen", 64);
        return;
    }
    // The holder of a record handed over before the holder's department was taken from the user
    // is neither read from nor copied.
    if (!pickers::mayCopyFrom(m_db, sourceHolder().number->text(), kLanguageSection))
        return;
    QString error;
    // Two failures are told apart: no value means that the read failed and error holds the reason,
    // while a value with found false means that the record is gone.
    const std::optional<SourceRead> read = readCopySource(m_db, m_kind, m_dataNo, &error);
    if (!read || !read->found) {
        playSound(qz::PlaySoundError);
        if (read)
            showMessage("CopySourceGone", 64);
        else
            showCopyFailure(error);
        return;
    }
    const char* program = m_kind == RecordKind::Leave ? kLeaveProgram : kOverTimeProgram;
    // The run log takes the added rows once the copy has gone through as a whole.
    QStringList keys;
    // The writer's callback holds keys by reference, so keys must outlive the call. Without a
    // result the window stays open, and the keys gathered so far are dropped unlogged.
    const std::optional<int> written =
        copyToChosen(kProgressAbove, copyWriter(m_db, read->source, [&keys](const QString& holderNo, const QDate& date) {
                         keys << recordKey(date, holderNo);
                     }));
    if (!written)
        return;
    for (const QString& key : keys)
        logEdit(program, key);
    // m_requester is null once that widget has been destroyed; the callback may refer to it and is
    // then skipped.
    if (m_requester && m_copied)
        m_copied();
    playSound(qz::PlaySoundOk);
    close();
}

TfrmTimeAttendanceLeaveCopy::TfrmTimeAttendanceLeaveCopy(QSqlDatabase db) : RecordCopyWindow(RecordKind::Leave, std::move(db)) {}

TfrmTimeAttendanceOverTimeCopy::TfrmTimeAttendanceOverTimeCopy(QSqlDatabase db)
    : RecordCopyWindow(RecordKind::OverTime, std::move(db))
{
}

} // namespace qz::leave
