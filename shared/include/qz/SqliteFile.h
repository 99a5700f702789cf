#pragma once
// SQLite database files: the kind of a file named as the main database, told before any driver
// opens it (SQLite opens any file and refuses one of another kind only at the first statement,
// as "file is not a database", which reads like a fault of the database); and the checks that
// an SQLite file read as an import's source can be read whole.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace qz {

// Whether an existing file can hold the suite's main database: an empty file (a database not yet
// written) or an SQLite database. False, with the reason for the user ("... is not a KELMAR-KTR
// database"), for a file of any other kind. A file that cannot be read is left to the opening.
bool isSqliteDatabaseFile(const QString& path, QString* reason);

// What keeps an SQLite file from being read, as a failed statement on it tells it.
enum class SqliteFault {
    None,
    InUse,            // another program keeps the file locked for longer than the busy wait
    Damaged,          // pages or records that cannot be read, or indexes that disagree with their table
    UnknownCollation, // an index or column sorts by a collation this program does not have
    Other,            // any other failure: a missing table or column, a file of another kind
};
SqliteFault faultOf(const QSqlError& error);

// The reason given for a database file that cannot be read whole: "PATH is damaged and cannot be
// read whole: WHY".
QString damagedFileReason(const QString& path, const QString& why);
// The reason given for the fault of a failed statement on the file at path: in use, damaged, a
// collation not known, or (Other) the database's own text after the path.
QString faultReason(SqliteFault fault, const QString& path, const QSqlError& error);

// The reason given for a failed read of a source on db: on an SQLite file the fault's reason,
// the file named, where the fault is one of the file; the database's own text otherwise.
QString readFailureReason(const QSqlDatabase& db, const QSqlError& error);

// Whether the SQLite database open on db (the file at path) can be read whole. A file cut short
// or with damaged pages may read as a shorter table, or a value cut, without any error; here it
// is told by the file ending inside a page, or by PRAGMA quick_check finding its pages and
// records out of order. Reads every page of the file. A file whose check needs a collation this
// program does not have (an index of another program's making) is checked table by table, for
// the tables read; only where one of those needs it is it refused, as UnknownCollation. Damaged,
// InUse or UnknownCollation with the reason for the user, or None.
SqliteFault isWholeSqliteDatabase(const QSqlDatabase& db, const QString& path, const QStringList& tables,
                                  QString* reason);

// Runs a read on a source (a statement or a PRAGMA), forward-only, the values bound to its
// placeholders in order; false with the failure in q.lastError().
bool execSourceRead(QSqlQuery& q, const QString& sql, const QVariantList& values = {});

// A read of one table of a source: SELECT columns FROM table WHERE condition order, the
// condition a range of one column's values (from rangeColumn >= from, before rangeColumn <
// before, each where given) and the filter. The values are bound to the placeholders of the
// filter, in order; the rest of the read has none.
struct TableRead {
    QString table;
    QString columns;
    QString filter;      // a condition over the table's own columns; empty: none
    QString order;       // "ORDER BY ..." or empty
    QVariantList values;
    QString rangeColumn = {}; // empty: no range
    QVariant from = {};       // invalid: the range has no lower end
    QVariant before = {};     // invalid: the range has no upper end

    // The condition, the range's and the filter's; empty for every row.
    QString condition() const;
    // The values of the condition's placeholders, in order: the range's, then the filter's.
    QVariantList boundValues() const;
    QString statement() const;
    // The same rows counted: SELECT COUNT(*) FROM table WHERE condition.
    QString countStatement() const;
};

// Whether the rows the read takes are read as the table holds them, so that the read finds the
// rows the table holds, with their values. A damaged table or index reads as fewer rows, or as
// rows with other values, and a table page older than its indexes (a file copied while it was
// written) as rows of an older state, without any error and with quick_check finding nothing.
// The indexes are those the schema gives the table (expressions and conditions of part of the
// table included), whichever of them SQLite's plan of the read goes through. The rows read, by
// the table's own values: every row, or those the condition takes; for a range of rangeColumn
// read through an index that starts with it, the table's rows beside the entries of the range
// and beside those just outside it. Each row read must be listed by every index (an index of
// part of the table where the row belongs to that part) under the values the table holds, byte
// for byte, and each index starting with the range column must list as many entries in the
// range as there are such rows; in a read of every row an index over columns is compared with
// the table by the sums of their entries. Every index must list as many entries as the table
// holds rows (of its part): counted once for each state of the file (a file unchanged since, by
// its identity, size, times and header and those of its log, is not counted again). So the cost
// grows with the rows read, plus one count of the table and each index a state. A read of a view
// proves every row of each table the view reads against that table's indexes. A table without
// rowid is left to SQLite's own integrity check of the table. Checks only SQLite connections
// (None on a server's); the file is named as the connection's database. Damaged, InUse,
// UnknownCollation or Other with the reason for the user, or None. Call it inside the read
// transaction the read then runs in, so that another program's writes come between neither.
SqliteFault checkTableRead(const QSqlDatabase& db, const TableRead& read, QString* reason);

// A read transaction on an SQLite source, from its construction to its end: the checks of its
// reads and the reads see the file in one state while another program writes to it. Nothing on
// a server's connection.
class SourceReadTransaction {
public:
    explicit SourceReadTransaction(QSqlDatabase db);
    ~SourceReadTransaction();
    SourceReadTransaction(const SourceReadTransaction&) = delete;
    SourceReadTransaction& operator=(const SourceReadTransaction&) = delete;

private:
    QSqlDatabase m_db;
    bool m_open = false;
};

} // namespace qz
