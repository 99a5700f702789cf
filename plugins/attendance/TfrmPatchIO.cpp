/*
 * Shows one punch with only its time open to change, takes a date range and hands a copy of the
 * punch to patchPunches, which does the writing. The constructor fills the fields from the punch,
 * and showing the dialog proposes the current month up to today. A click checks the range first,
 * then the time, then writes; each refusal leaves the dialog open for another try. After a
 * successful write the count is kept for the opener and the dialog ends as accepted.
 */
#include "TfrmPatchIO.h"

#include "AttendancePlugin.h"
#include "AttendanceWidgets.h"

#include "qz/Binders.h"
#include "qz/pickers/HolderRights.h"
#include "qz/plugin/SectionTexts.h"
#include "qz/records/DateBox.h"
#include "qz/records/ReadOnlyLook.h"
#include "qz/records/TimeBox.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qz::attendance {

namespace {

QLineEdit* readOnlyField(QWidget* parent, const char* name, const QString& text)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(true);
    records::paintEditable(edit, false);
    return edit;
}

} // namespace

TfrmPatchIO::TfrmPatchIO(QSqlDatabase db, int rights, const PunchPatch& punch, const QString& holderName,
                         QWidget* parent)
    : QDialog(parent), m_db(std::move(db)), m_punch(punch)
{
    setObjectName(QStringLiteral("frmPatchIO"));
    setWindowTitle(tr("Patch IO Records"));
    // CustomizeWindowHint with the title alone drops the close button from the title bar, so the
    // user leaves through Exit, Escape or a successful patch.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(tr("Holder No"), readOnlyField(this, "edtHolderNo", punch.holderNo));
    form->addRow(tr("Holder Name"), readOnlyField(this, "edtHolderName", holderName));
    m_time = new QLineEdit(this);
    m_time->setObjectName(QStringLiteral("edtIOTime"));
    records::setTimeMask(m_time, QStringLiteral("!90:00:00;_"));
    m_time->setText(punch.time);
    form->addRow(tr("Time"), m_time);
    auto* statusRow = new QHBoxLayout;
    m_status = readOnlyField(this, "edtIOStatus", QString::number(punch.status));
    m_statusName = new QLabel(this);
    m_statusName->setObjectName(QStringLiteral("pnlStatus"));
    statusRow->addWidget(m_status);
    statusRow->addWidget(m_statusName, 1);
    form->addRow(tr("Status"), statusRow);
    // A null card number shows as an empty field, not as 0. The 'f' format with no decimals keeps
    // the digits: 12345678 would otherwise print as 1.23457e+07.
    form->addRow(tr("Card No"), readOnlyField(this, "edtCardNo",
                                              punch.cardNo.isNull() ? QString()
                                                                    : QString::number(punch.cardNo.toDouble(), 'f', 0)));
    form->addRow(tr("Reason"), readOnlyField(this, "edtReason", punch.reason));
    layout->addLayout(form);

    auto* dates = new QGroupBox(tr("Date Setting"), this);
    dates->setObjectName(QStringLiteral("gbDate"));
    auto* dateForm = new QFormLayout(dates);
    m_start = new QDateEdit(dates);
    m_start->setObjectName(QStringLiteral("picSDate"));
    m_end = new QDateEdit(dates);
    m_end->setObjectName(QStringLiteral("picEDate"));
    for (QDateEdit* edit : {m_start, m_end})
        qz::records::setupDateBox(edit);
    dateForm->addRow(tr("Start Date"), m_start);
    dateForm->addRow(tr("End Date"), m_end);
    layout->addWidget(dates);

    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("pnCtrl"));
    m_patch = new QPushButton(tr("Create Patch I/O Data"), this);
    m_patch->setObjectName(QStringLiteral("btnAddPatch"));
    // Buttons in a dialog answer Enter by default; switched off here, Enter in the time field
    // cannot start the patch.
    m_patch->setAutoDefault(false);
    m_patch->setEnabled(rights & 0x40);
    connect(m_patch, &QPushButton::clicked, this, &TfrmPatchIO::btnAddPatchClick);
    auto* close = new QPushButton(tr("Exit"), this);
    close->setObjectName(QStringLiteral("btnCloseNew"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_patch);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // The status field is read-only and no signal is connected to it, so its name is filled in by
    // this one call.
    edtIOStatusChange();
}

// The status text doubles as the message key. It is looked up only when it equals the decimal form
// of a listed code; otherwise the label stays empty.
void TfrmPatchIO::edtIOStatusChange()
{
    const QString status = m_status->text().trimmed();
    const bool known = std::any_of(std::begin(kPunchStatusCodes), std::end(kPunchStatusCodes),
                                   [&](int code) { return QString::number(code) == status; });
    m_statusName->setText(known ? messageText(status.toUtf8().constData()) : QString());
}

void TfrmPatchIO::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    firstShow(this, m_shown, [this] {
        // Opened on 17 March, the range becomes 1 to 17 March.
        const QDate today = QDate::currentDate();
        m_start->setDate(QDate(today.year(), today.month(), 1));
        m_end->setDate(today);
    });
}

void TfrmPatchIO::btnAddPatchClick()
{
    // Equal dates pass: they patch a single day.
    if (m_start->date() > m_end->date()) {
        playSound(qz::PlaySoundError);
        messageBox("InvalidDate", 16);
        return;
    }
    if (!normalisePunchTime(m_time->text())) {
        playSound(qz::PlaySoundError);
        messageBox("InvalidIOTime", 16);
        m_time->setFocus();
        return;
    }
    // Off while the write runs, so a second click cannot start another; on again before the
    // outcome is examined, so a failed patch can be retried.
    m_patch->setEnabled(false);
    PunchPatch patch = m_punch;
    patch.time = m_time->text();
    patch.from = m_start->date();
    patch.to = m_end->date();
    QString error;
    bool notYours = false;
    const std::optional<int> written = patchPunches(m_db, patch, &error, &notYours);
    m_patch->setEnabled(true);
    // Tested before the general failure, so a refused holder gets its own message and not
    // SaveError.
    if (notYours)
        return pickers::refuseHolders(kAttendanceSection, {patch.holderNo});
    if (!written) {
        qWarning("qz.attendance: punch patch: %s", qPrintable(error));
        playSound(qz::PlaySoundError);
        plugin::showSectionFailure(kAttendanceSection, "SaveError", error, 16);
        return;
    }
    // Zero is a success too, since only an empty optional means failure. The message also gets the
    // days not written: 1 to 10 March is a distance of 9 plus 1, so 10 days, and 7 written leave
    // 3.
    m_written = *written;
    // The manual punch window reminds of the re-analysis once, as it closes.
    showPunchesWritten(messageText("PatchIOOK"), *written,
                       static_cast<int>(patch.from.daysTo(patch.to)) + 1 - *written, AnalysisReminder::ByOpener);
    playSound(qz::PlaySoundClose);
    accept();
}

} // namespace qz::attendance
