#pragma once
// The departments the logged-in user may see: the user's UserRightDept rows, or every
// department when the user has none.
#include "qz/records/DepartmentTreeKeeper.h"
#include "qz/records/RecordQueries.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QTreeWidget;

namespace qz::pickers {

struct DepartmentEntry {
    QString number; // DepartmentNo, trimmed
    QString name;   // DepartmentName, trimmed
};

struct PermittedDepartments {
    QStringList restriction; // the user's rows in UserRightDept; empty: every department
    std::vector<DepartmentEntry> departments; // in DepartmentNo order
};

// The logged-in user's id ("" when nobody is logged in or the library is not bound).
QString loginUserId();

// The user's departments; nullopt when the tables cannot be read.
std::optional<PermittedDepartments> loadPermittedDepartments(QSqlDatabase& db, const QString& userId);

// The logged-in user's departments for a window whose texts live in languageSection. When they
// cannot be read the user hears the error sound and the box "DepartmentRightError" says that no
// department is listed; nullopt then, as above.
std::optional<PermittedDepartments> loadLoginUserDepartments(QSqlDatabase& db, const char* languageSection);

// The restriction to keep lists to: the user's departments, or, when the rights could not be
// read, a department no row has, so unreadable rights show nothing rather than everything.
QStringList restrictionOf(const std::optional<PermittedDepartments>& permitted);

// The logged-in user's restriction (as restrictionOf) read from UserRightDept at this moment.
// Windows read it at each use, so that a department taken from the user meanwhile leaves their
// lists, runs and printouts at once.
QStringList loginUserRestriction(QSqlDatabase db);

// Whether the logged-in user may see the department now (see loginUserRestriction): a window
// that keeps a list of departments asks it before it acts on the one chosen.
bool loginUserMaySee(QSqlDatabase db, const QString& departmentNo);
// The same, nullopt when the rights cannot be read: for a window that tells a failed read apart.
std::optional<bool> loginUserMaySeeChecked(QSqlDatabase db, const QString& departmentNo);

// Whether the logged-in user may see the holder's department now: a window that keeps a list of
// holders asks it before it reads from or writes to the one chosen. A holder no row names is not
// seen.
bool loginUserMaySeeHolder(QSqlDatabase db, const QString& holderNo);

// Whether a copy window may read from its source holder now (loginUserMaySeeHolder). When not,
// the user hears the error sound and the box "CopySourceNotYours" of languageSection says that
// nothing is copied.
bool mayCopyFrom(QSqlDatabase db, const QString& holderNo, const char* languageSection);

// Fills a department tree: a root "all" item (number "") holding one item per permitted
// department, the number under numberRole; expanded, with the root current.
void fillDepartmentTree(QTreeWidget* tree, const QString& allText, int numberRole,
                        const std::optional<PermittedDepartments>& permitted);

// Keeps a tree filled by fillDepartmentTree to the logged-in user's departments as they are at
// each click on it (see records::DepartmentTreeKeeper); a window with a Refresh calls the
// keeper's removeTakenDepartments there.
records::DepartmentTreeKeeper* keepToLoginUserDepartments(QTreeWidget* tree, int numberRole, QSqlDatabase db);

// " AND <column> IN (?, ...)" with its values for a restriction; empty for none.
records::Statement departmentCondition(const QString& column, const QStringList& restriction);

} // namespace qz::pickers
