/*
 * Lets the user edit four sender values kept in one settings file. The constructor builds the
 * fields and fills them through readSenderSettings; done collects them again, has senderProblem
 * check them and hands them to writeSenderSettings. Both directions use the same m_file, fixed at
 * construction. The dialog closes only once the write has succeeded.
 */
#include "TfrmSenderSetting.h"

#include "WindowSupport.h"

#include "qz/Binders.h"
#include "qz/CharacterLimit.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qz::parameters {

namespace {

// qz::GetProgramPath is a function pointer that may be unset. Without it, or when it gives an
// empty path, the folder of the running executable is taken.
QString programFolder()
{
    const QString path = qz::GetProgramPath ? QString::fromUtf8(qz::GetProgramPath()) : QString();
    return path.isEmpty() ? QCoreApplication::applicationDirPath() : path;
}

} // namespace

TfrmSenderSetting::TfrmSenderSetting(QWidget* parent)
    : QDialog(parent), m_file(senderSettingsFile(programFolder()))
{
    // Qt deletes the dialog once it has closed, so it has to be created with new, and a plain
    // pointer to it must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmSenderSetting"));
    setWindowTitle(tr("Sender Setting"));
    setModal(true);
    auto* layout = new QGridLayout(this);
    const auto edit = [this](const char* name, int maxLength) {
        auto* field = new QLineEdit(this);
        field->setObjectName(QLatin1String(name));
        qz::holdToCharacters(field, maxLength);
        return field;
    };
    edtID = edit("edtID", 64);
    edtHost = edit("edtHost", 128);
    edtSenderName = edit("edtSenderName", 64);
    edtSubject = edit("edtSubject", 128);
    const auto caption = [this](const char* name, const QString& text) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QLatin1String(name));
        return label;
    };
    auto* address = new QHBoxLayout;
    address->addWidget(edtID, 1);
    address->addWidget(caption("lblAt", QStringLiteral("@")));
    address->addWidget(edtHost, 1);
    layout->addWidget(caption("lblSenderAddress", tr("Sender Address:")), 0, 0);
    layout->addLayout(address, 0, 1);
    layout->addWidget(caption("lblSenderName", tr("Sender Name:")), 1, 0);
    layout->addWidget(edtSenderName, 1, 1);
    layout->addWidget(caption("lblSubject", tr("Subject:")), 2, 0);
    layout->addWidget(edtSubject, 2, 1);
    auto* exit = new QPushButton(tr("Exit"), this);
    exit->setObjectName(QStringLiteral("btnExit"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(exit);
    layout->addLayout(buttons, 3, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    resize(460, 160);
    connect(exit, &QPushButton::clicked, this, &TfrmSenderSetting::btnExitClick);

    if (qz::SetupFormLanguage)
        qz::SetupFormLanguage(this, kLanguageSection);
    const SenderSettings settings = readSenderSettings(m_file);
    edtID->setText(settings.id);
    edtHost->setText(settings.host);
    edtSenderName->setText(settings.senderName);
    edtSubject->setText(settings.subject);
}

// QDialog leads close(), Escape and the title bar's close button through reject() to this method.
// An early return skips QDialog::done, so the dialog stays visible with the typed text still in
// its fields.
void TfrmSenderSetting::done(int result)
{
    const SenderSettings settings{edtID->text(), edtHost->text(), edtSenderName->text(), edtSubject->text()};
    if (const char* problem = senderProblem(settings)) {
        playSound(qz::PlaySoundError);
        showMessage(problem, 64);
        return;
    }
    if (!writeSenderSettings(m_file, settings)) {
        playSound(qz::PlaySoundError);
        showMessage("SenderNotWritten", 16);
        return;
    }
    QDialog::done(result);
}

} // namespace qz::parameters
