#include "TfrmRecordCopy.h"

#include "LeavePlugin.h"

#include "qz/Binders.h"
#include "qz/leave/RecordCopy.h"
#include "qz/pickers/DepartmentHolderPicker.h"
#include "qz/pickers/SourceHolderRow.h"
#include "qz/pickers/PermittedDepartments.h"
#include "qz/plugin/PluginSurface.h"
#include "qz/records/WindowPlacement.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qz::leave {

namespace {

// A copy to more holders than this follows a progress box with a Cancel button.
constexpr int kProgressAbove = 10;

QPointer<RecordCopyWindow> g_copyWindows[2];

// The holders on service of the selected node of the picker's tree.
records::Statement holderList(const QString& departmentNo, const QStringList& restriction)
{
    records::Statement statement;
    statement.sql = QStringLiteral("SELECT HolderData.HolderNo, HolderData.HolderName, HolderData.DepartmentNo FROM "
                                   "HolderData WHERE HolderData.PunchCard = 1");
    if (!departmentNo.isEmpty()) {
        statement.sql += QStringLiteral(" AND HolderData.DepartmentNo = ?");
        statement.values << departmentNo;
    }
    const records::Statement permitted = pickers::departmentCondition(QStringLiteral("HolderData.DepartmentNo"), restriction);
    statement.sql += permitted.sql;
    statement.values += permitted.values;
    statement.sql += QStringLiteral(" ORDER BY HolderData.HolderNo");
    return statement;
}

void showFailure(const QString& error)
{
    const QString text = messageText("CopyFailed").arg(error);
    const QString caption = messageText("SystemMessage");
    if (qz::DisplayMessageBox)
        qz::DisplayMessageBox(text.toUtf8().constData(), caption.toUtf8().constData(), 16);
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
    slot->m_dataNo = dataNo;
    slot->m_requester = requester;
    slot->m_copied = std::move(copied);
    slot->edtHolderNo->setText(holderNo.trimmed());
    slot->edtHolderName->setText(holderName.trimmed());
    records::presentWindow(slot);
    return slot;
}

RecordCopyWindow::RecordCopyWindow(RecordKind kind, QSqlDatabase db) : m_kind(kind), m_db(std::move(db))
{
    setAttribute(Qt::WA_DeleteOnClose);
    const bool leave = kind == RecordKind::Leave;
    setObjectName(leave ? QStringLiteral("frmTimeAttendanceLeaveCopy") : QStringLiteral("frmTimeAttendanceOverTimeCopy"));
    setWindowTitle(leave ? tr("Leave Data Copy") : tr("OverTime Data Copy"));
    resize(760, 520);
    auto* layout = new QVBoxLayout(this);
    const pickers::SourceHolderRow source = pickers::addSourceHolderRow(this, layout, tr("HolderNo :"));
    edtHolderNo = source.number;
    edtHolderName = source.name;
    m_picker = new pickers::DepartmentHolderPicker(
        m_db, &holderList,
        leave ? QStringLiteral("QZTimeAttendanceInputOfLeaveDataCopy") : QStringLiteral("QZTimeAttendanceInputOfOverTimeDataCopy"),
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
    connect(copy, &QPushButton::clicked, this, &RecordCopyWindow::btnOkClick);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
}

void RecordCopyWindow::btnOkClick()
{
    if (m_picker->choice().isEmpty()) {
        playSound(qz::PlaySoundError);
        showMessage("NothingChosen", 64);
        return;
    }
    QString error;
    const std::optional<SourceRead> read = readCopySource(m_db, m_kind, m_dataNo, &error);
    if (!read || !read->found) {
        playSound(qz::PlaySoundError);
        if (read)
            showMessage("CopySourceGone", 64);
        else
            showFailure(error);
        return;
    }
    pickers::TargetRun run;
    run.targetSet = copyTargetStatement(m_picker->restriction(), m_picker->choice());
    run.showProgress = true;
    run.progressAbove = kProgressAbove;
    run.progressText = messageText("DataInitial");
    const char* program = m_kind == RecordKind::Leave ? kLeaveProgram : kOverTimeProgram;
    // The run log takes the added rows once the copy has gone through as a whole.
    QStringList keys;
    const pickers::RunResult result = pickers::runOverTargets(
        m_db, run, m_picker->choice(),
        copyWriter(m_db, read->source, [&keys](const QString& holderNo, const QDate& date) {
            keys << recordKey(date, holderNo);
        }));
    switch (result.outcome) {
    case pickers::RunOutcome::Done:
        for (const QString& key : keys)
            logEdit(program, key);
        if (m_requester && m_copied)
            m_copied();
        playSound(qz::PlaySoundOk);
        close();
        return;
    case pickers::RunOutcome::Cancelled:
        playSound(qz::PlaySoundError);
        showMessage("RunCancelled", 64);
        return;
    case pickers::RunOutcome::Failed:
        playSound(qz::PlaySoundError);
        showFailure(result.error);
        return;
    }
}

void RecordCopyWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    if (qz::SetupFormLanguage)
        qz::SetupFormLanguage(this, kLanguageSection);
    playSound(qz::PlaySoundOpen);
}

void RecordCopyWindow::closeEvent(QCloseEvent* event)
{
    m_picker->saveLayout();
    playSound(qz::PlaySoundClose);
    QWidget::closeEvent(event);
}

TfrmTimeAttendanceLeaveCopy::TfrmTimeAttendanceLeaveCopy(QSqlDatabase db) : RecordCopyWindow(RecordKind::Leave, std::move(db)) {}

TfrmTimeAttendanceOverTimeCopy::TfrmTimeAttendanceOverTimeCopy(QSqlDatabase db)
    : RecordCopyWindow(RecordKind::OverTime, std::move(db))
{
}

} // namespace qz::leave
