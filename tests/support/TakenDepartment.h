#pragma once
// A department taken from a window's user while the window is open (the user's UserRightDept
// row deleted by the rights program or another desktop): the fixture of the tests of the rule
// that a command writes, deletes, confirms, prints or exports nothing of a holder outside the
// user's departments as they are at the press, and says so; on SQLite and, built with
// QZ_TEST_MARIADB, on the test MariaDB server (EitherDatabase.h).
#include "EitherDatabase.h"

namespace qztest {

class TakenDepartmentTest : public EitherDatabaseTest {
protected:
    explicit TakenDepartmentTest(QString library) : EitherDatabaseTest(std::move(library)) {}

    // Logs in the user "clerk" with the rights given, in the departments given.
    void logInClerk(const std::vector<std::pair<QString, int>>& rights, const QStringList& departments)
    {
        logInUser(QStringLiteral("clerk"), rights);
        for (const QString& department : departments)
            put(QStringLiteral("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('clerk', ?)"), {department});
    }

    // The department taken from the clerk, as the rights program or another desktop does it.
    void take(const QString& department)
    {
        put(QStringLiteral("DELETE FROM UserRightDept WHERE UserID = 'clerk' AND DepartmentNo = ?"), {department});
    }
    void give(const QString& department)
    {
        put(QStringLiteral("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('clerk', ?)"), {department});
    }
};

} // namespace qztest
