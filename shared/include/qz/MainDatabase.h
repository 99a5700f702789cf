#pragma once
// Start-up of the main database: open it from the [Database] settings of the program ini and
// lend it to the five modules, bring its tables up to the template database, hand the key row
// to the communication library, and localise default rows after a change of language.
#include <QSqlDatabase>
#include <QString>

#include <array>

namespace qz {

struct MainDatabaseSettings;

inline constexpr char kMainConnectionName[] = "qz_main";
inline constexpr char kTemplateConnectionName[] = "qz_template";

// Opens *connection from the [Database] settings (type 0 SQLite file, 1 SQL Server through
// ODBC/FreeTDS, 2 MariaDB/MySQL) and hands it to SetADOConnection of the five modules.
// False when the settings are unusable, the database does not open or cannot be written, or a
// module refuses; then reason (when given) says which, for the user.
// A relative DatabasePath is a file of the program folder; a new SQLite file is owner-only.
bool OpenMainDatabase(QSqlDatabase* connection, QString* reason = nullptr);

// Makes *connection a connection of that name to the database the settings name, not yet opened
// (the setup tool tests with it what the main program opens). False for settings that cannot be
// used; badKey then names the [Database] key at fault.
bool ConfigureDatabaseConnection(QSqlDatabase* connection, const QString& connectionName, MainDatabaseSettings& settings,
                                 const char** badKey);

// The host and port of a [Database] DatabaseIP value: "host", "host:port" or "host,port"; an
// IPv6 address stands alone ("::1") or in brackets ("[::1]", "[::1]:3306"). port is -1 when the
// value names none (the driver's default port). False, with *host the whole value and *port -1,
// for a port that is not 1 to 65535 and for a bracket that is not closed or is followed by more
// than a port.
bool splitServerAddress(const QString& address, QString* host, int* port);
// A port typed alone: digits only, 1 to 65535. False for anything else (*port is then 0).
bool readServerPort(const QString& digits, int* port);
// The DatabaseIP value of a host and a port (-1: none): an IPv6 address with a port goes in
// brackets, so splitServerAddress reads the same host and port back.
QString joinServerAddress(const QString& host, int port);

// A [Database] value stored encoded: empty stays empty, else the decoded text. False for a value
// that does not decode to readable text under the machine's key.
bool decodeSetting(const QString& stored, QString* plain);

// Opens the template database QZSource.db of the program folder, read-only.
QSqlDatabase OpenTemplateDatabase(const QString& programPath);

struct SyncReport {
    int tablesCreated = 0;
    int rowsCopied = 0;
    int columnsAdded = 0;
    int errors = 0;
};

// Creates the template's tables that the main database lacks (with keys, indexes and rows) and
// adds missing columns by name; errors are counted, not shown. Then sets the QZ key from the
// QZKey row. Always true.
bool SyncDatabase(const QSqlDatabase& templateDb, QSqlDatabase& mainDb, SyncReport* report = nullptr);

// The QZ key groups of a KeyData text: eight 3-character numbers cut at the positions
// 1, 4, 7, 10, 13, 16, 19 and 21 (the eighth overlaps the seventh); all zero when the text is
// too short or a group is not a number.
std::array<int, 8> parseQZKeyData(const QString& keyData);

// Replaces the texts of the default rows named in [DatabaseDefault] by their language texts,
// once after a change of language ([System] ChangeLanguage other than "0"). True when it ran.
bool LocalizeDefaults(QSqlDatabase& mainDb);

} // namespace qz
