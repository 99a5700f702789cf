#pragma once
// Answers the login dialogs of the user-right library as they open: fills user id, name and the
// password (twice where the dialog asks for it) by the fields' object names and presses OK.
// A dialog without OK is closed.
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QTimer>

namespace qztest {

class LoginDriver {
public:
    LoginDriver(QString userId, QString password, QString userName = QStringLiteral("Administrator"))
        : m_userId(std::move(userId)), m_password(std::move(password)), m_userName(std::move(userName))
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }

    // Object names of the dialogs answered, in order.
    QStringList dialogsSeen;

private:
    void poll()
    {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || dialog == m_last)
            return;
        m_last = dialog;
        dialogsSeen << dialog->objectName();
        auto set = [dialog](const char* name, const QString& text) {
            if (auto* edit = dialog->findChild<QLineEdit*>(QLatin1String(name)))
                edit->setText(text);
        };
        set("edtUserID", m_userId);
        set("edtUserName", m_userName);
        set("edtPassword", m_password);
        set("edtPasswordConfirm", m_password);
        if (auto* ok = dialog->findChild<QAbstractButton*>(QStringLiteral("btnOK")))
            QTimer::singleShot(0, ok, &QAbstractButton::click);
        else
            dialog->close();
    }

    QString m_userId;
    QString m_password;
    QString m_userName;
    QPointer<QWidget> m_last;
    QTimer m_timer;
};

} // namespace qztest
