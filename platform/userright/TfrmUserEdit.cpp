/*
 * Creates a user or replaces a user's password, with one form whose fields are preset, disabled or
 * hidden by mode. OK checks the id, then that the password is not empty and matches its
 * repetition, then hashes it and hands the hash to the store. The dialog closes only when the
 * store reports Done; any other result shows a message and keeps it open. m_user is filled before
 * the write, so savedUser() counts only after acceptance.
 */
#include "TfrmUserEdit.h"

#include "PasswordHash.h"
#include "Texts.h"

#include "qz/CharacterLimit.h"
#include "qz/TitleWidth.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qz::userright {

namespace {
constexpr int kUserIdLength = 20;
constexpr int kUserNameLength = 50;
constexpr int kPasswordLength = 128;

// Names the widget and returns the same pointer, so creation and naming fit in one assignment.
// localize() finds the texts by these names.
template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}
} // namespace

TfrmUserEdit::TfrmUserEdit(Mode mode, UserStore& store, const QString& userId,
                           bool mayGrantAdministrator, QWidget* parent)
    : QDialog(parent)
    , m_mode(mode)
    , m_store(store)
{
    setObjectName(QStringLiteral("frmUserEdit"));
    setWindowTitle(QStringLiteral("New user"));
    setModal(true);

    labUserID = named(new QLabel(QStringLiteral("User ID"), this), "labUserID");
    edtUserID = named(new QLineEdit(this), "edtUserID");
    qz::holdToCharacters(edtUserID, kUserIdLength);
    labUserName = named(new QLabel(QStringLiteral("User name"), this), "labUserName");
    edtUserName = named(new QLineEdit(this), "edtUserName");
    qz::holdToCharacters(edtUserName, kUserNameLength);
    labPassword = named(new QLabel(QStringLiteral("Password"), this), "labPassword");
    edtPassword = named(new QLineEdit(this), "edtPassword");
    labPasswordConfirm =
        named(new QLabel(QStringLiteral("Password again"), this), "labPasswordConfirm");
    edtPasswordConfirm = named(new QLineEdit(this), "edtPasswordConfirm");
    for (QLineEdit* edit : {edtPassword, edtPasswordConfirm}) {
        edit->setEchoMode(QLineEdit::Password);
        qz::holdToCharacters(edit, kPasswordLength);
    }
    chkAdministrator =
        named(new QCheckBox(QStringLiteral("Administrator"), this), "chkAdministrator");
    btnOK = named(new QPushButton(QStringLiteral("OK"), this), "btnOK");
    btnOK->setDefault(true);
    btnCancel = named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");

    auto* fields = new QFormLayout;
    fields->addRow(labUserID, edtUserID);
    fields->addRow(labUserName, edtUserName);
    fields->addRow(labPassword, edtPassword);
    fields->addRow(labPasswordConfirm, edtPasswordConfirm);
    fields->addRow(nullptr, chkAdministrator);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(btnOK, QDialogButtonBox::AcceptRole);
    buttons->addButton(btnCancel, QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(buttons);

    connect(btnOK, &QPushButton::clicked, this, &TfrmUserEdit::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Must precede the mode titles, because it sets the window's texts too.
    localize(this);
    switch (mode) {
    case Mode::FirstAdministrator:
        // The first user is the administrator; there is no built-in one.
        setWindowTitle(formText("FirstAdministratorCaption", "Create the Administrator"));
        // A disabled box still reports its state, so btnOKClick reads true here and the user
        // cannot untick it.
        chkAdministrator->setChecked(true);
        chkAdministrator->setEnabled(false);
        break;
    case Mode::NewUser:
        // Without the permission the box stays unticked and disabled, and the new user is written
        // as a non-administrator.
        chkAdministrator->setEnabled(mayGrantAdministrator);
        break;
    case Mode::Password:
        setWindowTitle(formText("PasswordCaption", "Set Password"));
        edtUserID->setText(userId);
        edtUserID->setReadOnly(true);
        // The casts give the braced list a single element type, which the range-for needs to
        // deduce it.
        for (QWidget* hidden : {static_cast<QWidget*>(labUserName), static_cast<QWidget*>(edtUserName),
                                static_cast<QWidget*>(chkAdministrator)})
            hidden->hide();
        edtPassword->setFocus();
        break;
    }
    qz::fitWidthToTitle(this);
}

void TfrmUserEdit::btnOKClick()
{
    const QString id = edtUserID->text().trimmed();
    // Both fields are emptied before the checks, so after any failure the password has to be typed
    // twice again.
    const SecretBytes password = takePassword(edtPassword);
    const SecretBytes confirmation = takePassword(edtPasswordConfirm);
    if (id.isEmpty()) {
        showMessage("UserIDEmpty", BoxError);
        edtUserID->setFocus();
        return;
    }
    if (password.isEmpty()) {
        showMessage("PasswordEmpty", BoxError);
        edtPassword->setFocus();
        return;
    }
    if (!password.equals(confirmation)) {
        showMessage("PasswordMismatch", BoxError);
        edtPassword->setFocus();
        return;
    }
    const std::optional<QByteArray> hash = hashPassword(password);
    // No write was tried yet, so there is no database reason to show and the plain message is
    // used.
    if (!hash) {
        showMessage("SaveError", BoxError);
        return;
    }

    UserChange change = UserChange::Failed;
    if (m_mode == Mode::Password) {
        // Only the id is known in this mode; name and administrator flag stay unset in
        // savedUser().
        m_user = {id, {}, {}, false};
        change = m_store.setPasswordHash(id, *hash);
    } else {
        const QString name = edtUserName->text().trimmed();
        // A blank name becomes the id: id "anna" with no name is stored with the name "anna".
        m_user = {id, name.isEmpty() ? id : name, {}, chkAdministrator->isChecked()};
        // The hash goes into a copy, so that m_user, which callers can read, stays without it.
        UserRecord stored = m_user;
        stored.passwordHash = *hash;
        change = m_store.addUser(stored);
    }
    switch (change) {
    case UserChange::Done:
        accept();
        return;
    case UserChange::Exists:
        showMessage("UserIDExists", BoxError);
        edtUserID->setFocus();
        return;
    default:
        showFailure("SaveError", m_store.lastError());
        return;
    }
}

} // namespace qz::userright
