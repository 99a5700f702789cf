#pragma once
// The source database of an import build, opened on a connection of its own and only read.
// PELVA: the PostgreSQL server of the settings, through Qt's PostgreSQL driver, with the login
// passed through the driver's setters. GAVREL and TORMIX: the Access file of the settings,
// whose named tables the reader program copies into a temporary SQLite file (an SQLite file
// laid out like the product's tables is opened as it is). Every reader of source rows works on
// db() alike.
#include "qz/accessimport/ImportBuild.h"
#include "qz/accessimport/SourceSettings.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>

namespace qz::accessimport {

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
// tables: the tables an Access file must hold (those the caller reads).
std::unique_ptr<SourceConnection> makeSourceConnection(Build build, const SourceSettings& settings,
                                                       const QString& readerProgram, const QStringList& tables);

// The tables each kind of import reads from the build's source.
QStringList deviceTables(Build build);
QStringList dataTables(Build build);
QStringList eventTables(Build build);

} // namespace qz::accessimport
