#pragma once
// SQLite database files: the kind of a file named as the main database, told before any driver
// opens it (SQLite opens any file and refuses one of another kind only at the first statement,
// as "file is not a database", which reads like a fault of the database); the private copy of
// one committed state of an SQLite file that an import reads, made while the file's program may
// write it; and the checks that such a file can be read whole.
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

// Reads the first size bytes of the file at path (all of it where it is shorter) into bytes,
// through SQLite's own file layer. On POSIX systems, closing any descriptor of a file ends every
// lock the process holds on that file, so a file read with a descriptor of its own would lose
// the locks of any SQLite connection of this process that has it open (a read under way then no
// longer keeps another program from writing); SQLite's layer keeps such a descriptor until those
// locks are gone. False, with the system's reason in error, where the file cannot be read.
bool readFileStart(const QString& path, int size, QByteArray* bytes, QString* error);

// Whether bytes, the first of a file, are those that every SQLite database file starts with.
bool startsAsSqliteDatabase(const QByteArray& bytes);

// What tells one committed state of the SQLite file at path from another, what its write-ahead
// log holds included: the file's and the log's identity, size and modification time and the
// headers of the file, its log and the log's index as SQLite reads them, looked at through a
// read-only connection of its own. Any commit gives another state. Empty where the file cannot
// be told.
QByteArray sqliteFileState(const QString& path);

// What keeps an SQLite file from being read, as a failed statement on it, or its copy, tells it.
enum class SqliteFault {
    None,
    InUse,            // another program keeps the file locked for longer than the busy wait
    Damaged,          // pages or records that cannot be read, or indexes that disagree with their table
    UnknownCollation, // an index or column sorts by a collation this program does not have
    Changed,          // the file changed while it was copied for reading, written without SQLite's locks
    NotCopied,        // the private copy it is read from cannot be made (a full disk, for one)
    Other,            // any other failure: a missing table or column, a file of another kind
};
SqliteFault faultOf(const QSqlError& error);

// The reason given for a database file that cannot be read whole: "PATH is damaged and cannot be
// read whole: WHY".
QString damagedFileReason(const QString& path, const QString& why);
// The reason given for the fault of a failed statement on the file at path: in use, damaged, a
// collation not known, or (any other) the database's own text after the path.
QString faultReason(SqliteFault fault, const QString& path, const QSqlError& error);

// The reason given for a failed read of a source on db: on an SQLite file the fault's reason,
// the file named, where the fault is one of the file; the database's own text otherwise.
QString readFailureReason(const QSqlDatabase& db, const QSqlError& error);

// Whether the SQLite database open on db (the file at path, or a private copy of it that
// copySqliteFile made) can be read whole. A file cut short or with damaged pages may read as a
// shorter table, or a value cut, without any error; here it is told by the file ending inside a
// page, or by PRAGMA quick_check finding its pages and records out of order. Reads every page of
// the file, once for each settled state of it (see SourceCopyReads). A file whose check needs a
// collation this program does not have (an index of another program's making) is checked table
// by table, for the tables read, at each call; only where one of those needs it is it refused, as
// UnknownCollation. Damaged, InUse or UnknownCollation with the reason for the user, or None.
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

// Whether the tables the read reads hold what their indexes hold, so that the read finds the rows
// the table holds, with their values, whichever way SQLite goes through them. A damaged table or
// index reads as fewer rows, or as rows with other values, and a table page older than its
// indexes (a file copied while it was written) as rows of an older state, without any error and
// with quick_check finding nothing. The tables read are those whose pages, or an index's of
// them, the program SQLite makes of the read opens (a view's tables too, also where an index
// alone serves the read). Each is proven whole against every index the schema gives it
// (expressions and conditions of part of the table included): one pass over the table and one
// over each index (run at once, each index's on a connection of its own, where db reads a private
// copy that SourceCopyReads names), which must list the entries the table's rows make, as many
// and the same (by the sums of their hashes), each sorting after the one before it as the index
// compares them. A table without rowid, or with an index that SQLite does not pass over alone, is
// left to SQLite's integrity check of the table. A table is proven once for each state of the
// file: its proof holds for every later read of that state, which SourceCopyReads tells; without
// it, each check proves anew, one pass after another. So no read depends on which rows it takes
// or where they lie, and every read of one state has one verdict. Checks only SQLite connections
// (None on a server's); the file is named as the connection's database. A read SQLite cannot make
// (a table or column the file lacks) is left to the read. Damaged, InUse, UnknownCollation or
// Other with the reason for the user, or None.
SqliteFault checkTableRead(const QSqlDatabase& db, const TableRead& read, QString* reason);

// How long a read of a source waits for another program that keeps the file locked.
inline constexpr int kSourceBusyWaitMs = 5000;

// A file whose last write lies this many seconds back has settled: every later write gives it a
// later change time, even where the file system keeps times coarsely (FAT: in steps of 2 s).
inline constexpr int kSourceSettleSeconds = 3;

// The state of an SQLite file that a private copy of it holds: the file copied (as SQLite opened
// it) and the key of its state, under which what is proven of the copy holds for the file. The
// key is the state's identity where the file had settled (its last write some seconds before) and
// did not change while its copy began, so that later copies of the same state need no proof of
// their own; otherwise one of the copy's own.
struct SqliteCopyState {
    QString file;
    QByteArray key;
    bool ownKey = true;
};

// Copies the SQLite file at path into copy (a new file in a private folder), in one committed
// state, holding SQLite's read lock on path only for as long as the copy takes, so that the
// program that writes the file waits for no read of the rows, no proof of them and no write of
// the main database. The copy is made by SQLite's own backup, on a read-only connection to path
// inside one read transaction, in which the state's key, the file's size against its pages (a file
// cut short is Damaged) and every page are read: another program's commit waits for it in
// rollback-journal mode and goes on beside it in WAL mode, and the copy holds what the log held.
// Two kinds of file SQLite cannot read where they lie are copied byte for byte through SQLite's
// file layer, under the read lock SQLite takes on the file (never a descriptor of this program's
// own, whose closing would end the locks of SQLite's other connections to it): a file in WAL mode
// without its shared-memory index beside it in a folder this user may not write (with its log),
// and a file that a program left amid a write when it stopped (with its journal, a hot journal,
// whose write the copy's first read then undoes, as the program would on opening the file again;
// the file itself is left as it is); one of them written meanwhile without SQLite's locks
// (copied over, for one) is Changed. InUse, Damaged, Changed, NotCopied or Other with the reason
// for the user (the file named), or None with the state copied.
SqliteFault copySqliteFile(const QString& path, const QString& copy, SqliteCopyState* state, QString* reason);

// The state of an SQLite file this program made for itself (the copy of an Access file's tables):
// a key of its own.
SqliteCopyState privateFileState(const QString& file);

// Reads on db, an open connection to a private copy of an SQLite file, from construction to
// destruction: the checks of its reads take the state the copy holds (its file and key) as the
// state they prove, and run the passes of a proof at once, on connections of their own to the
// copy, which nothing else writes. Nothing on a server's connection.
class SourceCopyReads {
public:
    SourceCopyReads(QSqlDatabase db, const SqliteCopyState& state);
    ~SourceCopyReads();
    SourceCopyReads(const SourceCopyReads&) = delete;
    SourceCopyReads& operator=(const SourceCopyReads&) = delete;

private:
    QSqlDatabase m_db;
    bool m_named = false;
};

} // namespace qz
