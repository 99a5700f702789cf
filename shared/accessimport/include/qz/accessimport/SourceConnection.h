#pragma once
// The source database of an import build, opened on a connection of its own and only read.
// PELVA: the PostgreSQL server of the settings, through Qt's PostgreSQL driver, with the login
// passed through the driver's setters. GAVREL and TORMIX: the Access file of the settings,
// whose named tables the reader program copies into a temporary SQLite file (an SQLite file
// laid out like the product's tables is read from a copy of one committed state of it, which
// keeps the file locked only while the copy is made: qz/punchimport/SourceDatabase.h). Every
// reader of source rows works on db() alike. Opening checks that the source holds the tables and columns the caller's import
// reads, so that a source of another layout is refused at once and with the missing names.
#include "qz/accessimport/ImportBuild.h"
#include "qz/accessimport/SourceSettings.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <QVector>

#include <memory>

namespace qz::accessimport {

// A table of the source and the columns an import reads from it.
struct SourceTable {
    SourceTable(QString table, QStringList read = {}) : name(std::move(table)), columns(std::move(read)) {}
    SourceTable(const char* table) : name(QLatin1String(table)) {}
    QString name;
    QStringList columns;
};
using SourceTables = QVector<SourceTable>;

class SourceConnection {
public:
    virtual ~SourceConnection() = default;
    // Opens the source; false with the reason when it cannot be read. The reason never holds
    // the password.
    virtual bool open(QString* error) = 0;
    virtual void close() = 0;
    virtual QSqlDatabase& db() = 0;
};

// The source of the build. readerProgram: the path of the reader program of Access files;
// tables: the tables and columns the source must hold (those the caller reads; an Access file's
// copy holds these tables only).
std::unique_ptr<SourceConnection> makeSourceConnection(Build build, const SourceSettings& settings,
                                                       const QString& readerProgram, const SourceTables& tables);

// The tables and columns each kind of import reads from the build's source.
SourceTables deviceTables(Build build);
SourceTables dataTables(Build build);
SourceTables eventTables(Build build);

// Whether db holds the tables with their columns (names compared case-insensitively); false
// with the missing names, or with the reason a table could not be read for another cause (a file
// in use, a server gone), which names nothing missing.
bool checkSourceTables(const QSqlDatabase& db, const SourceTables& tables, QString* error);

} // namespace qz::accessimport
