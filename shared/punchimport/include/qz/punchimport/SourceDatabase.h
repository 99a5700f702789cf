#pragma once
// A source database of the punch import, opened on a connection of its own and only read:
// another main database of the suite as an SQLite file, or an Access .mdb file with the same
// tables, whose DeviceUnit, DoorUnit and IOData the reader program copies into a temporary SQLite
// file (see qz/mdb/ReaderProcess.h). The kind is told by the file's own signature. Either is read
// from a copy in a private folder: an SQLite file from a copy of one committed state of it
// (qz::copySqliteFile), which keeps the file locked only while the copy is made, not while its
// rows are read and the main database written.
#include "qz/SqliteFile.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace qz::punchimport {

enum class SourceOpenError {
    None,
    NotFound,         // no readable file at the location (also an empty location)
    Folder,           // the location is a folder, not a file
    NotDatabase,      // not an SQLite or Access database, or one without the tables of the suite
    Damaged,          // a database that cannot be read whole: cut short, or with damaged pages
    InUse,            // another program keeps the file locked for the whole busy wait
    UnknownCollation, // an index of a table read sorts by a collation this program does not have
    Changed,          // another program wrote the file without SQLite's locks while it was copied
    NotCopied,        // the private copy cannot be made (a full disk), or a write that a program left
                      // unfinished when it stopped cannot be undone on it
};

// The open error of a fault met reading an SQLite source (Other: NotDatabase).
SourceOpenError openError(SqliteFault fault);

class SourceDatabase {
public:
    // readerProgram: the path of the reader program that copies an Access file; tables: the
    // tables the source must hold (and that are copied from an Access file), by default those
    // of the punch import.
    explicit SourceDatabase(QString readerProgram, QStringList tables = punchTables());
    static QStringList punchTables();
    ~SourceDatabase();
    SourceDatabase(const SourceDatabase&) = delete;
    SourceDatabase& operator=(const SourceDatabase&) = delete;

    // Opens the file at path (taken as given, never put into a connection string). The
    // password is that of an Access file; SQLite files have none, and libmdb reads a Jet 3 or
    // Jet 4 file without checking it (see qz/mdb/MdbReader.h). A file that cannot be read whole
    // (an SQLite file cut short or failing its quick check, an Access file whose tables the
    // reader cannot read whole) is Damaged, and nothing of it is read; an Access file that the
    // reader cannot copy otherwise (or that makes it crash or pass its limits) is NotDatabase.
    // An SQLite file that another program keeps locked for the whole busy wait (5 s) is InUse.
    // An SQLite file that a program left amid a write when it stopped (its hot journal beside
    // it) is read as it was last committed, the write undone on the copy. The copy of an SQLite
    // file goes by the file's own name (db().databaseName()). error: the reason in plain words.
    SourceOpenError open(const QString& path, const QString& password, QString* error);
    void close();
    QSqlDatabase& db() { return m_db; }

private:
    QString m_readerProgram;
    QStringList m_tables;
    QString m_connection;
    QSqlDatabase m_db;
    std::unique_ptr<QTemporaryDir> m_copyFolder; // holds the copy of an Access or SQLite file while open
    std::unique_ptr<SourceCopyReads> m_reads;     // the state the copy holds, for the checks of its reads
};

} // namespace qz::punchimport
