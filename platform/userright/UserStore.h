#pragma once
// Users, rights masks, department rows and the run log in the main database. Every value is a
// bound parameter and every statement runs unchanged on SQLite and MariaDB; key texts are trimmed
// on write and compared case-insensitively by the columns' collation. Writes of several rows run
// in one transaction. Each call returns false on a database error and leaves the text in
// lastError().
#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <optional>
#include <vector>

namespace qz::userright {

// Every bit a rights mask may carry: Add, Search, Edit, Delete, OK, Cancel, Print.
constexpr int kAllRights = 0x7F;

struct UserRecord {
    QString id;
    QString name;
    QByteArray passwordHash; // left empty by listUsers()
    bool administrator = false;
};

struct ProgramRight {
    QString code;
    int mask = 0;
};

// A program code or a department with its name, for choice lists.
struct NamedCode {
    QString code;
    QString name;
};

// Why a change to a user was refused.
enum class UserChange { Done, NotFound, Exists, IsActingUser, LastAdministrator, Failed };

class UserStore {
public:
    explicit UserStore(const QSqlDatabase& db);

    const QString& lastError() const { return m_error; }

    bool countUsers(int& result);
    bool findUser(const QString& id, std::optional<UserRecord>& user);
    bool listUsers(std::vector<UserRecord>& users);

    UserChange addUser(const UserRecord& user);
    // Renames a user and sets the administrator flag. The acting user cannot take the flag from
    // himself, and the last administrator keeps it.
    UserChange updateUser(const QString& id, const QString& name, bool administrator,
                          const QString& actingUserId);
    UserChange setPasswordHash(const QString& id, const QByteArray& passwordHash);
    // Whether the user may be deleted: Done when so, else why not (the acting user and the last
    // administrator are never deleted). The window asks this before it asks the user.
    UserChange checkDelete(const QString& id, const QString& actingUserId);
    // Deletes a user with the user's rights and department rows (one transaction) after
    // checkDelete. The run log keeps the user's entries.
    UserChange deleteUser(const QString& id, const QString& actingUserId);

    // The stored mask of the user for the code (0 without a row), limited to kAllRights.
    bool rightMask(const QString& userId, const QString& programCode, int& mask);
    bool userRights(const QString& userId, std::vector<ProgramRight>& rights);
    bool userDepartments(const QString& userId, QStringList& departments);
    // Replaces the rights and department rows of an existing user in one transaction; masks of
    // 0 are not stored, codes and department numbers are trimmed and kept once regardless of case.
    bool saveAccess(const QString& userId, const std::vector<ProgramRight>& rights,
                    const QStringList& departments);

    // The program codes of table ProgramCode, ordered by code; empty when the table is missing.
    bool programCodes(std::vector<NamedCode>& programs);
    // The departments of table DepartmentData; available is false when that table is missing.
    bool departmentChoices(std::vector<NamedCode>& departments, bool& available);


private:
    bool fail(const QString& error);
    bool hasTable(const QString& name) const;
    // Prepares sql, binds the values in order and runs it.
    bool run(QSqlQuery& query, const QString& sql, std::initializer_list<QVariant> values);
    bool count(const QString& sql, int& result);
    bool countAdministrators(int& result);

    QSqlDatabase m_db;
    QString m_error;
};

} // namespace qz::userright
