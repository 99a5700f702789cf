#pragma once
// The holder window's data rules without widgets: the lookup lists and the repairs made when
// the window opens, the filter statements, the field search and the delete with the cards.
#include "qz/records/RecordQueries.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qz::personnel {

// One lookup list: numbers and names at the same positions, in number order.
struct CodeList {
    QStringList numbers;
    QStringList names;
};

// The default names of the rows added to an empty lookup table ("<text> #1").
struct DefaultNames {
    QString department;
    QString title;
    QString type;
};

struct HolderLookups {
    CodeList departments;
    CodeList titles;
    CodeList types;
};

// Reads the three lookup tables. An empty table first gets the row "1" with its default name;
// holders without department, title or type get the first one, and holders without birthday or
// start date get today. Each table is done in a transaction of its own; a table that cannot be
// read or repaired keeps its list empty (or as read) and the others are still done.
HolderLookups prepareHolderLookups(QSqlDatabase& db, const DefaultNames& names, const QDate& today);

// The departments of a list that are among visibleDepartments (all when it is empty).
CodeList visibleDepartmentsOf(const CodeList& departments, const QStringList& visibleDepartments);

// The three lookup lists as they are now, without repairs: the departments limited to
// visibleDepartments (empty: every department). nullopt when a table cannot be read.
std::optional<HolderLookups> readHolderLookups(QSqlDatabase& db, const QStringList& visibleDepartments);

// The grid's statement for a department filter (empty or "ALL": all) and the on-service check,
// limited to the departments the user may see (empty: every department).
records::Statement holderFilterStatement(const QString& departmentNo, bool onService,
                                         const QStringList& visibleDepartments = {});

// The columns the field search offers, sorted.
QStringList fieldSearchColumns();

// The field search: nullopt when the column is not one of fieldSearchColumns() or either text
// is empty. Equal compares the whole value, Like looks for it anywhere (its % and _ match
// themselves).
std::optional<records::Statement> fieldSearchStatement(const QString& column, const QString& value, bool like,
                                                       const QStringList& visibleDepartments = {});

// The columns of HolderData the grid query reads (all but the photo, which is read per row).
QString holderGridColumns();

// Deletes a holder. removeCards: the holder's cards are deleted from CardData, and cardDelete is
// called for each card and every enabled controller (its answer is not needed: a controller that
// is not reachable must not keep the card in the database). The device library sends nothing
// while no program has opened the controller links, and no program of the suite opens them: the
// controllers keep the cards, as the window's question says. Otherwise the cards are kept
// unassigned. The database changes run in one transaction; false with the database's message
// when it failed, the data then being as it was. A holder outside the logged-in user's
// departments at that moment is not deleted (false, notYours set; qz/pickers/HolderRights.h).
using CardDeleteFunction = int (*)(int deviceNo, int cardNo);
bool deleteHolder(QSqlDatabase& db, const QString& holderNo, bool removeCards, CardDeleteFunction cardDelete,
                  QString* error = nullptr, bool* notYours = nullptr);

// How many cards a holder carries; nullopt when CardData cannot be read.
std::optional<int> cardCount(QSqlDatabase& db, const QString& holderNo);

} // namespace qz::personnel
