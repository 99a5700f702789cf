#pragma once
// The dialog that creates a user (the first administrator at the first start, or a new user of
// the user-right window) or sets a user's password. The password is typed twice; only its
// argon2id hash reaches the database.
#include "UserStore.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qz::userright {

class TfrmUserEdit : public QDialog {
    Q_OBJECT
public:
    enum class Mode { FirstAdministrator, NewUser, Password };

    // userId names the user whose password is set (Password mode). mayGrantAdministrator lets a
    // new user be made an administrator.
    TfrmUserEdit(Mode mode, UserStore& store, const QString& userId, bool mayGrantAdministrator,
                 QWidget* parent = nullptr);

    // The user as written, without the hash, once the dialog was accepted.
    const UserRecord& savedUser() const { return m_user; }

private slots:
    void btnOKClick();

private:
    Mode m_mode;
    UserStore& m_store;
    UserRecord m_user;

    QLabel* labUserID;
    QLineEdit* edtUserID;
    QLabel* labUserName;
    QLineEdit* edtUserName;
    QLabel* labPassword;
    QLineEdit* edtPassword;
    QLabel* labPasswordConfirm;
    QLineEdit* edtPasswordConfirm;
    QCheckBox* chkAdministrator;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};

} // namespace qz::userright
