/*
 * Asks for a user id and password and checks them against the user store. The constructor builds
 * one form for all three modes and then adjusts its title and, in Check mode, the id field. Each
 * press of OK takes the password out of its field, looks the user up and verifies the hash; a
 * failure shows a message and leaves the dialog open. Only a match fills m_user and accepts, so
 * acceptedUser() has meaning only after that.
 */
#include "TfrmLogin.h"

#include "PasswordHash.h"
#include "Texts.h"

#include "qz/CharacterLimit.h"
#include "qz/TitleWidth.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qz::userright {

namespace {
constexpr int kUserIdLength = 20;
constexpr int kPasswordLength = 128;
} // namespace

TfrmLogin::TfrmLogin(Mode mode, UserStore& store, const QString& checkedUserId, QWidget* parent)
    : QDialog(parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Login"));
    setModal(true);

    labUserID = new QLabel(QStringLiteral("User ID"), this);
    labUserID->setObjectName(QStringLiteral("labUserID"));
    edtUserID = new QLineEdit(this);
    edtUserID->setObjectName(QStringLiteral("edtUserID"));
    qz::holdToCharacters(edtUserID, kUserIdLength);
    labPassword = new QLabel(QStringLiteral("Password"), this);
    labPassword->setObjectName(QStringLiteral("labPassword"));
    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    qz::holdToCharacters(edtPassword, kPasswordLength);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* fields = new QFormLayout;
    fields->addRow(labUserID, edtUserID);
    fields->addRow(labPassword, edtPassword);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(btnOK, QDialogButtonBox::AcceptRole);
    buttons->addButton(btnCancel, QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(buttons);

    connect(btnOK, &QPushButton::clicked, this, &TfrmLogin::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Runs once all object names are set, since texts are found by them, and before the mode
    // titles below, which would otherwise be overwritten.
    localize(this);
    if (mode == Mode::ReLogin)
        setWindowTitle(formText("ReLoginCaption", "Switch User"));
    if (mode == Mode::Check) {
        setWindowTitle(formText("UserCheckCaption", "Confirm Password"));
        edtUserID->setText(checkedUserId);
        edtUserID->setReadOnly(true);
        edtPassword->setFocus();
    }
    // Comes last because the width depends on the final title.
    qz::fitWidthToTitle(this);
}

void TfrmLogin::btnOKClick()
{
    const QString id = edtUserID->text().trimmed();
    // Taken before any check, so every failed attempt leaves the password field empty.
    const SecretBytes password = takePassword(edtPassword);
    if (id.isEmpty()) {
        showMessage("UserIDEmpty", BoxError);
        edtUserID->setFocus();
        return;
    }
    // The returned bool tells whether the lookup worked; an empty optional after success means
    // there is no such user.
    std::optional<UserRecord> user;
    if (!m_store.findUser(id, user)) {
        showMessage("DatabaseError", BoxError);
        return;
    }
    if (!user)
        verifyAgainstNothing(password);
    if (!user || !verifyPassword(user->passwordHash, password)) {
        // One message for an unknown user and a wrong password, so ids cannot be probed.
        showMessage("LoginError", BoxError);
        edtPassword->setFocus();
        return;
    }
    // Keeps the id as stored, not as typed.
    m_user = {user->id, user->name, user->administrator};
    accept();
}

} // namespace qz::userright
