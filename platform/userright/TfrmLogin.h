#pragma once
// The login dialog, also used to change the user and to confirm the logged-in user's password.
// It stays open until the typed user id and password are right or the user cancels.
#include "Session.h"
#include "UserStore.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qz::userright {

class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Login, ReLogin, Check };

    // In Check mode the user id is fixed to checkedUserId and cannot be edited.
    TfrmLogin(Mode mode, UserStore& store, const QString& checkedUserId, QWidget* parent = nullptr);

    // The user whose password was right, once the dialog was accepted.
    const LoginUser& acceptedUser() const { return m_user; }

private slots:
    void btnOKClick();

private:
    UserStore& m_store;
    LoginUser m_user;

    QLabel* labUserID;
    QLineEdit* edtUserID;
    QLabel* labPassword;
    QLineEdit* edtPassword;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};

} // namespace qz::userright
