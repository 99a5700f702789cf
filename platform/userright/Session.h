#pragma once
// The state one instance of the library keeps for the whole process: the connection lent by the
// main program and the logged-in user, whom every module of the suite asks about.
#include <QSqlDatabase>
#include <QString>

#include <mutex>
#include <optional>

namespace qz::userright {

struct LoginUser {
    QString id;
    QString name;
    bool administrator = false;
};

class Session {
public:
    static Session& instance();

    // The main program keeps ownership of the connection; it is never closed here.
    void setConnection(QSqlDatabase* connection);
    // The lent connection while it is open, else null.
    QSqlDatabase* connection() const;

    std::optional<LoginUser> user() const;
    void logIn(const LoginUser& user);
    void logOut();
    // Keeps the shown name in step when the logged-in user is renamed.
    void renamed(const QString& id, const QString& name);

private:
    Session() = default;

    mutable std::mutex m_mutex;
    QSqlDatabase* m_connection = nullptr;
    std::optional<LoginUser> m_user;
};

} // namespace qz::userright
