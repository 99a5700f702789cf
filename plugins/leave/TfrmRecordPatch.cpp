/*
 * Shows a stored leave or overtime record and repeats it for its holder over a chosen range of
 * dates. The constructor fills the form from the window's own copy of the CopySource, so the entry
 * window may move on or close meanwhile. btnAddPatchClick packs the two dates and the check box
 * into a PatchRange, runs patchOverRange and turns its outcome into a message. Only the outcome
 * Done calls the requester back and closes the window; the others leave it open for another try.
 */
#include "TfrmRecordPatch.h"

#include "LeavePlugin.h"

#include "qz/Binders.h"
#include "qz/pickers/HolderRights.h"
#include "qz/plugin/PluginSurface.h"
#include "qz/plugin/SectionTexts.h"
#include "qz/records/ButtonRow.h"
#include "qz/records/DateBox.h"
#include "qz/records/ReadOnlyLook.h"
#include "qz/records/WindowPlacement.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qz::leave {

namespace {

QVariant sourceValue(const CopySource& source, const char* column)
{
    const qsizetype index = source.columns.indexOf(QLatin1String(column));
    return index < 0 ? QVariant() : source.values.at(index);
}

// Format 'g' with 15 significant digits drops trailing zeros: 1.50 is shown as 1.5 and 30 as 30. A
// null value is shown as 0.
QString numberText(const QVariant& value)
{
    return QString::number(value.toDouble(), 'g', 15);
}

} // namespace

RecordPatchWindow* RecordPatchWindow::open(const CopySource& source, QSqlDatabase db, const QString& holderName,
                                           QWidget* requester, Patched patched)
{
    // The cast gives the conditional a common type; pointers to the two sibling classes alone
    // would not convert to each other.
    RecordPatchWindow* window = source.kind == RecordKind::Leave
                                    ? static_cast<RecordPatchWindow*>(new TfrmPatchLeave(source, std::move(db), holderName))
                                    : new TfrmPatchOvertime(source, std::move(db), holderName);
    window->m_requester = requester;
    window->m_patched = std::move(patched);
    leaveSurface().track(window);
    records::presentWindow(window);
    return window;
}

RecordPatchWindow::RecordPatchWindow(const CopySource& source, QSqlDatabase db, const QString& holderName)
    : m_source(source), m_db(std::move(db))
{
    // close() also destroys the window. The deletion is deferred to the event loop, so a handler
    // that calls close() can still return normally.
    setAttribute(Qt::WA_DeleteOnClose);
    const bool leave = source.kind == RecordKind::Leave;
    setObjectName(leave ? QStringLiteral("frmPatchLeave") : QStringLiteral("frmPatchOvertime"));
    setWindowTitle(leave ? tr("Patch Leave") : tr("Patch Overtime"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int row = 0;
    // Adds one read-only line and moves row on, so the order of the calls is the order on the
    // form. Rows added by hand below must advance the same counter, or widgets would share a cell.
    const auto addEdit = [&](const char* name, const char* labelName, const QString& caption, const QString& value,
                             const QString& unit = QString()) {
        auto* label = new QLabel(caption, this);
        label->setObjectName(QLatin1String(labelName));
        auto* edit = new QLineEdit(value, this);
        edit->setObjectName(QLatin1String(name));
        edit->setReadOnly(true);
        records::paintEditable(edit, false);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        if (!unit.isEmpty())
            grid->addWidget(new QLabel(unit, this), row, 2);
        ++row;
    };
    addEdit("edtHolderNo", "lblHolderNo", tr("HolderNo :"), source.holderNo);
    addEdit("edtHolderName", "lblHolderName", tr("Name :"), holderName.trimmed());
    addEdit("edtType", "lblType", tr("Type :"), sourceValue(source, "AttendNo").toString().trimmed());
    addEdit("edtCountRatio", "lblCountRatio", tr("Count Ratio :"), numberText(sourceValue(source, "CountRatio")));
    addEdit("edtFromTime", "lblFromTime", tr("From :"), source.fromTime);
    addEdit("edtToTime", "lblToTime", tr("To :"), sourceValue(source, "ToTime").toString());
    addEdit("edtUnit", "lblUnit", tr("Unit :"), numberText(sourceValue(source, "Unit")), tr("min"));
    // The stored minutes are shown as hours: 90 becomes 1.5.
    addEdit("edtTotalTime", "lblTotalTime", tr("Total Time :"),
            QString::number(sourceValue(source, "TotalTime").toDouble() / 60.0, 'g', 15), tr("hr"));
    addEdit("edtReason", "lblReason", tr("Reason :"), sourceValue(source, "Reason").toString());
    if (!leave) {
        chkBecomePatch = new QCheckBox(tr("Become Patch  : Ratio"), this);
        chkBecomePatch->setObjectName(QStringLiteral("chkBecomePatch"));
        // Starts from the record's own flag but, unlike the text fields, can be changed by the
        // user; its state when Add is pressed goes into the patch.
        chkBecomePatch->setChecked(sourceValue(source, "BecomePatch").toInt() != 0);
        grid->addWidget(chkBecomePatch, row++, 0, 1, 2);
        addEdit("edtPatchRatio", "lblPatchRatio", tr("Patch Ratio :"), numberText(sourceValue(source, "PatchRatio")));
        addEdit("edtTotalPatch", "lblTotalPatch", tr("Total Patch Time :"),
                QString::number(sourceValue(source, "PatchTime").toDouble() / 60.0, 'g', 15), tr("hr"));
    }
    // The range starts as the first of the current month up to today: opened on the 17th it covers
    // the 1st to the 17th, opened on the 1st a single day.
    const QDate today = QDate::currentDate();
    picSDate = new QDateEdit(QDate(today.year(), today.month(), 1), this);
    picSDate->setObjectName(QStringLiteral("picSDate"));
    qz::records::setupDateBox(picSDate);
    picEDate = new QDateEdit(today, this);
    picEDate->setObjectName(QStringLiteral("picEDate"));
    qz::records::setupDateBox(picEDate);
    auto* range = new QHBoxLayout;
    range->addWidget(picSDate);
    range->addWidget(new QLabel(QStringLiteral("~"), this));
    range->addWidget(picEDate);
    grid->addLayout(range, row++, 0, 1, 3);
    layout->addLayout(grid);
    pnCtrl = new QWidget(this);
    pnCtrl->setObjectName(QStringLiteral("pnCtrl"));
    const QList<QPushButton*> buttons = records::addButtonRow(
        pnCtrl, new QVBoxLayout(pnCtrl), {{"btnAddPatch", tr("Add")}, {"btnCloseNew", tr("Close")}});
    layout->addWidget(pnCtrl);
    // The wiring goes by position, front for Add and back for Close, so a button added at either
    // end of the list would take over one of these actions.
    connect(buttons.front(), &QPushButton::clicked, this, &RecordPatchWindow::btnAddPatchClick);
    connect(buttons.back(), &QPushButton::clicked, this, &QWidget::close);
}

void RecordPatchWindow::btnAddPatchClick()
{
    // A disabled panel takes no further clicks on Add or Close until patchOverRange returns. It is
    // enabled again before the outcome is looked at, so that every failure path leaves a usable
    // window.
    pnCtrl->setEnabled(false);
    const bool leave = m_source.kind == RecordKind::Leave;
    const char* program = leave ? kLeaveProgram : kOverTimeProgram;
    // chkBecomePatch exists only in the overtime window; the null test comes first and makes leave
    // pass false.
    PatchRange range{picSDate->date(), picEDate->date(), chkBecomePatch && chkBecomePatch->isChecked()};
    const PatchResult result = patchOverRange(m_db, m_source, range, [program](const QString& holderNo, const QDate& date) {
        logEdit(program, recordKey(date, holderNo));
    });
    pnCtrl->setEnabled(true);
    switch (result.outcome) {
    case PatchOutcome::BadRange:
        playSound(qz::PlaySoundError);
        showMessage("InvalidDate", 64);
        return;
    case PatchOutcome::NotYours:
        pickers::refuseHolders(kLanguageSection, {m_source.holderNo});
        return;
    case PatchOutcome::Failed:
        playSound(qz::PlaySoundError);
        plugin::showSectionText(kLanguageSection, messageText("PatchFailed").arg(result.error), 16);
        return;
    case PatchOutcome::Done:
        // The callback runs before the message and before close(), and is skipped if the requester
        // has been destroyed since the window was opened.
        if (m_requester && m_patched)
            m_patched();
        showMessage(leave ? "PatchAddOK" : "PatchAddOvertimeOK", 64);
        close();
        return;
    }
}

void RecordPatchWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the window appears again, for example after being hidden.
    // The flag limits the language setup and the opening sound to the first one.
    if (m_shown)
        return;
    m_shown = true;
    if (qz::SetupFormLanguage)
        qz::SetupFormLanguage(this, kLanguageSection);
    playSound(qz::PlaySoundOpen);
}

void RecordPatchWindow::closeEvent(QCloseEvent* event)
{
    // Both the Close button and the window frame end up here, as does the close() after a
    // successful patch, so the sound needs no other place.
    playSound(qz::PlaySoundClose);
    QWidget::closeEvent(event);
}

// Adds nothing of its own: the base class picks its fields by source.kind, so the source must be
// of the leave kind, as open() sees to.
TfrmPatchLeave::TfrmPatchLeave(const CopySource& source, QSqlDatabase db, const QString& holderName)
    : RecordPatchWindow(source, std::move(db), holderName)
{
}

TfrmPatchOvertime::TfrmPatchOvertime(const CopySource& source, QSqlDatabase db, const QString& holderName)
    : RecordPatchWindow(source, std::move(db), holderName)
{
}

} // namespace qz::leave
