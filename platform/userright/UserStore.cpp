/*
 * Reads and writes users, their rights masks and their departments through SQL on one database
 * handle. The public calls funnel into run(), which binds the values and records a failure through
 * fail(), so a false return goes with a text kept in m_error. Ids and codes pass through key()
 * before they reach a statement. Calls that must check and then write, or write several rows, do
 * so inside a Transaction and reach commit() only when each step before it succeeded.
 */
#include "UserStore.h"

#include "qz/KeyText.h"
#include "qz/WriteTransaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <map>

namespace qz::userright {

namespace {

using Transaction = qz::WriteTransaction;

QString key(const QString& text)
{
    return text.trimmed();
}

// Compares ids in memory the way the columns' collation does in SQL, so " Bob" and "BOB" count as
// one user. A plain == would let a user logged in under another spelling slip past the acting-user
// checks.
bool sameKey(const QString& a, const QString& b)
{
    return key(a).compare(key(b), Qt::CaseInsensitive) == 0;
}

} // namespace

UserStore::UserStore(const QSqlDatabase& db)
    : m_db(db)
{
}

// Returns false in every case, so a caller can record the error and leave in one expression, as in
// exec() || fail(...). Success does not clear m_error; the text is meaningful only right after a
// call that returned false.
bool UserStore::fail(const QString& error)
{
    m_error = error;
    return false;
}

// Lets optional tables be told apart from database errors: callers ask here first instead of
// running a SELECT that would fail. Case is ignored because databases differ in how they report
// table names.
bool UserStore::hasTable(const QString& name) const
{
    return m_db.tables().contains(name, Qt::CaseInsensitive);
}

// Values must be listed in the order of the ? marks in sql, since binding is by position. The
// query belongs to the caller, who reads the rows or the affected count from it afterwards.
bool UserStore::run(QSqlQuery& query, const QString& sql, std::initializer_list<QVariant> values)
{
    if (!query.prepare(sql))
        return fail(query.lastError().text());
    for (const QVariant& value : values)
        // A null text would bind as NULL; the text columns are NOT NULL and take '' instead.
        query.addBindValue(value.typeId() == QMetaType::QString && value.toString().isNull()
                               ? QVariant(QStringLiteral(""))
                               : value);
    return query.exec() || fail(query.lastError().text());
}

bool UserStore::count(const QString& sql, int& result)
{
    QSqlQuery query(m_db);
    // A COUNT query yields one row, so a missing row is treated as a failure too. On failure
    // result keeps the value the caller gave it.
    if (!run(query, sql, {}) || !query.next())
        return fail(query.lastError().text());
    result = query.value(0).toInt();
    return true;
}

bool UserStore::countUsers(int& result)
{
    return count(QStringLiteral("SELECT COUNT(*) FROM UserData"), result);
}

bool UserStore::countAdministrators(int& result)
{
    return count(QStringLiteral("SELECT COUNT(*) FROM UserData WHERE Administrator <> 0"), result);
}

// The return value and user answer different questions: false means the query failed, while true
// with an empty user means that no such id exists. Callers have to test both.
bool UserStore::findUser(const QString& id, std::optional<UserRecord>& user)
{
    // Cleared first, so a failed query cannot leave a user from an earlier call in place.
    user.reset();
    QSqlQuery query(m_db);
    if (!run(query,
             QStringLiteral("SELECT UserID, UserName, PasswordHash, Administrator FROM UserData "
                            "WHERE UserID = ?"),
             {key(id)}))
        return false;
    if (query.next())
        user = UserRecord{query.value(0).toString().trimmed(), query.value(1).toString().trimmed(),
                          query.value(2).toString().toLatin1(), query.value(3).toInt() != 0};
    return true;
}

bool UserStore::listUsers(std::vector<UserRecord>& users)
{
    users.clear();
    QSqlQuery query(m_db);
    if (!run(query,
             QStringLiteral("SELECT UserID, UserName, Administrator FROM UserData ORDER BY UserID"),
             {}))
        return false;
    while (query.next())
        users.push_back({query.value(0).toString().trimmed(), query.value(1).toString().trimmed(),
                         {}, query.value(2).toInt() != 0});
    return true;
}

UserChange UserStore::addUser(const UserRecord& user)
{
    std::optional<UserRecord> existing;
    // A blank id is refused before any query runs. Looking the id up first lets a duplicate be
    // reported as Exists; left to the INSERT, it could only come back as Failed.
    if (key(user.id).isEmpty() || !findUser(user.id, existing))
        return UserChange::Failed;
    if (existing)
        return UserChange::Exists;
    QSqlQuery query(m_db);
    if (!run(query,
             QStringLiteral("INSERT INTO UserData (UserID, UserName, PasswordHash, Administrator) "
                            "VALUES (?, ?, ?, ?)"),
             {key(user.id), user.name.trimmed(), QString::fromLatin1(user.passwordHash),
              user.administrator ? 1 : 0}))
        return UserChange::Failed;
    return UserChange::Done;
}

// The lookup, the administrator count and the UPDATE share one transaction, so the rule about the
// last administrator is judged on the same state that is then changed. The early returns leave
// without commit().
UserChange UserStore::updateUser(const QString& id, const QString& name, bool administrator,
                                 const QString& actingUserId)
{
    Transaction transaction(m_db);
    std::optional<UserRecord> user;
    int administrators = 0;
    if (!transaction.isOpen() || !findUser(id, user) || !countAdministrators(administrators))
        return UserChange::Failed;
    if (!user)
        return UserChange::NotFound;
    // Only taking the flag away needs these checks; a plain rename or a promotion passes. With one
    // administrator left, demoting that user from another account gives LastAdministrator, while
    // demoting oneself gives IsActingUser whatever the count is.
    if (user->administrator && !administrator) {
        if (sameKey(id, actingUserId))
            return UserChange::IsActingUser;
        if (administrators <= 1)
            return UserChange::LastAdministrator;
    }
    QSqlQuery query(m_db);
    if (!run(query,
             QStringLiteral("UPDATE UserData SET UserName = ?, Administrator = ? WHERE UserID = ?"),
             {name.trimmed(), administrator ? 1 : 0, key(id)}))
        return UserChange::Failed;
    return transaction.commit() ? UserChange::Done : UserChange::Failed;
}

UserChange UserStore::setPasswordHash(const QString& id, const QByteArray& passwordHash)
{
    QSqlQuery query(m_db);
    if (!run(query, QStringLiteral("UPDATE UserData SET PasswordHash = ? WHERE UserID = ?"),
             {QString::fromLatin1(passwordHash), key(id)}))
        return UserChange::Failed;
    return query.numRowsAffected() > 0 ? UserChange::Done : UserChange::NotFound;
}

// Changes nothing and opens no transaction of its own, so it can be called alone or inside the one
// of deleteUser(). The acting user is tested before the count: a sole administrator deleting
// himself gets IsActingUser, not LastAdministrator.
UserChange UserStore::checkDelete(const QString& id, const QString& actingUserId)
{
    std::optional<UserRecord> user;
    int administrators = 0;
    if (!findUser(id, user) || !countAdministrators(administrators))
        return UserChange::Failed;
    if (!user)
        return UserChange::NotFound;
    if (sameKey(id, actingUserId))
        return UserChange::IsActingUser;
    if (user->administrator && administrators <= 1)
        return UserChange::LastAdministrator;
    return UserChange::Done;
}

UserChange UserStore::deleteUser(const QString& id, const QString& actingUserId)
{
    Transaction transaction(m_db);
    if (!transaction.isOpen())
        return UserChange::Failed;
    // Checked again here although the window may have asked before, because users can change
    // between that answer and the deletion.
    if (const UserChange allowed = checkDelete(id, actingUserId); allowed != UserChange::Done)
        return allowed;
    // Dependent rows go first and the user row last, so no statement leaves rights or departments
    // behind without their user.
    for (const char* sql : {"DELETE FROM UserRight WHERE UserID = ?",
                            "DELETE FROM UserRightDept WHERE UserID = ?",
                            "DELETE FROM UserData WHERE UserID = ?"}) {
        QSqlQuery query(m_db);
        if (!run(query, QString::fromLatin1(sql), {key(id)}))
            return UserChange::Failed;
    }
    return transaction.commit() ? UserChange::Done : UserChange::Failed;
}

bool UserStore::rightMask(const QString& userId, const QString& programCode, int& mask)
{
    mask = 0;
    QSqlQuery query(m_db);
    if (!run(query,
             QStringLiteral("SELECT RightMask FROM UserRight WHERE UserID = ? AND ProgramCode = ?"),
             {key(userId), key(programCode)}))
        return false;
    // Masking drops bits outside kAllRights: a stored 0x83 is returned as 0x03. Without a row,
    // mask keeps the 0 set above, which means no rights.
    if (query.next())
        mask = query.value(0).toInt() & kAllRights;
    return true;
}

bool UserStore::userRights(const QString& userId, std::vector<ProgramRight>& rights)
{
    rights.clear();
    QSqlQuery query(m_db);
    if (!run(query,
             QStringLiteral("SELECT ProgramCode, RightMask FROM UserRight WHERE UserID = ? "
                            "ORDER BY ProgramCode"),
             {key(userId)}))
        return false;
    while (query.next())
        rights.push_back({query.value(0).toString().trimmed(), query.value(1).toInt() & kAllRights});
    return true;
}

bool UserStore::userDepartments(const QString& userId, QStringList& departments)
{
    departments.clear();
    QSqlQuery query(m_db);
    if (!run(query,
             QStringLiteral("SELECT DepartmentNo FROM UserRightDept WHERE UserID = ? "
                            "ORDER BY DepartmentNo"),
             {key(userId)}))
        return false;
    while (query.next())
        departments << query.value(0).toString().trimmed();
    return true;
}

// Input is reduced to one entry per key before the transaction opens, then the old rows are
// deleted and the new ones inserted. An empty list therefore removes all rows of its kind.
bool UserStore::saveAccess(const QString& userId, const std::vector<ProgramRight>& rights,
                           const QStringList& departments)
{
    // The last mask given for a code wins; codes count once regardless of case, department
    // numbers once per key (foldedKey).
    std::map<QString, ProgramRight> masks;
    // Given "ab" with mask 3 and then "AB " with mask 5, one row AB with mask 5 results. If the
    // later mask is 0, the code ends up without a row.
    for (const ProgramRight& right : rights)
        if (!key(right.code).isEmpty())
            masks[key(right.code).toCaseFolded()] = {key(right.code), right.mask & kAllRights};
    std::map<QString, QString> numbers;
    for (const QString& number : departments)
        if (!key(number).isEmpty())
            numbers.try_emplace(qz::foldedKey(number), key(number));

    Transaction transaction(m_db);
    if (!transaction.isOpen())
        return fail(m_db.lastError().text());
    // Rows carry the id as the user's row spells it, whatever case the caller used.
    std::optional<UserRecord> user;
    if (!findUser(userId, user))
        return false;
    if (!user)
        return fail(QStringLiteral("no user %1").arg(key(userId)));
    QSqlQuery query(m_db);
    // Clearing first removes codes missing from the new lists and keeps the inserts from meeting
    // old rows for the same code.
    if (!run(query, QStringLiteral("DELETE FROM UserRight WHERE UserID = ?"), {user->id})
        || !run(query, QStringLiteral("DELETE FROM UserRightDept WHERE UserID = ?"), {user->id}))
        return false;
    // A mask of 0 needs no row, since rightMask() reads a missing row as 0.
    for (const auto& [folded, right] : masks)
        if (right.mask != 0
            && !run(query,
                    QStringLiteral("INSERT INTO UserRight (UserID, ProgramCode, RightMask) "
                                   "VALUES (?, ?, ?)"),
                    {user->id, right.code, right.mask}))
            return false;
    for (const auto& [folded, number] : numbers)
        if (!run(query,
                 QStringLiteral("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES (?, ?)"),
                 {user->id, number}))
            return false;
    return transaction.commit() || fail(m_db.lastError().text());
}

// A missing table is a valid state and gives true with an empty list; false is left for a failed
// query.
bool UserStore::programCodes(std::vector<NamedCode>& programs)
{
    programs.clear();
    if (!hasTable(QStringLiteral("ProgramCode")))
        return true;
    QSqlQuery query(m_db);
    if (!run(query,
             QStringLiteral("SELECT ProgramCode, ProgramName FROM ProgramCode ORDER BY ProgramCode"),
             {}))
        return false;
    while (query.next())
        programs.push_back({query.value(0).toString().trimmed(), query.value(1).toString().trimmed()});
    return true;
}

// With available false the empty list means there is no table to choose from; with available true
// it means the table has no rows.
bool UserStore::departmentChoices(std::vector<NamedCode>& departments, bool& available)
{
    departments.clear();
    available = hasTable(QStringLiteral("DepartmentData"));
    if (!available)
        return true;
    QSqlQuery query(m_db);
    if (!run(query,
             QStringLiteral(
                 "SELECT DepartmentNo, DepartmentName FROM DepartmentData ORDER BY DepartmentNo"),
             {}))
        return false;
    while (query.next())
        departments.push_back(
            {query.value(0).toString().trimmed(), query.value(1).toString().trimmed()});
    return true;
}

} // namespace qz::userright
