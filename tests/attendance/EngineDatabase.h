#pragma once
// A copy of the template database for one test, with helpers to run SQL scripts and to read
// query results as text rows.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace qztest {

// Runs the statements of a script (separated by ";" at the end of a line); false and the
// failing statement in *error on the first failure.
bool runScript(QSqlDatabase& db, const QString& script, QString* error = nullptr);
// Each row of the query as its values joined by "|"; blanks shown as "_", NULL as "NULL".
QStringList queryRows(QSqlDatabase& db, const QString& sql, QString* error = nullptr);
QString readTextFile(const QString& path);
// Checks a golden case's expected rows against db: expectedFile holds "> <SELECT>" lines, each
// followed by the rows it must return ("|" between columns); "#" lines are comments. With print,
// what each statement returned is printed too.
void expectGoldenRows(QSqlDatabase& db, const QString& expectedFile, bool print = false);
// Everything the analysis writes, without the auto-numbers, as statements and their rows.
QStringList analysisTables(QSqlDatabase& db);
// The script of a site in March 2024 whose odd holders (H0001, H0003, ...) work a shift from 00:00
// to 08:00 whose arrival window opens at 23:00 on the evening before, and whose even holders work
// 08:00 to 16:00, every day; all punched on time from the evening of the 12th to the 16th (23:55
// and 08:05, 07:55 and 16:05). With padded, the punches of two in three holders carry the key with
// a blank after it; with everyHolderInTheEvening every holder works the shift from 00:00. Plain
// SQL for both databases.
QString eveningBeforeSite(int holders, bool padded, bool everyHolderInTheEvening = false);
// The script of the shifts where a night and a day shift meet: the night N23 23:00-07:00 (valid
// from 22:00 to 08:00, late after 5 minutes and absent from midnight, early from 06:55 and absent
// before 06:00) and the day shift D7 07:00-11:00 and 12:00-16:00 (each valid from an hour before
// its start, up to the break's middle or an hour after its end, late and early by 5 minutes,
// absent by an hour). Plain SQL for both databases.
QString meetingShifts();

class EngineDatabase {
public:
    EngineDatabase();
    ~EngineDatabase();
    EngineDatabase(const EngineDatabase&) = delete;
    EngineDatabase& operator=(const EngineDatabase&) = delete;

    bool open(); // a fresh copy of the template QZSource.db
    QSqlDatabase& db() { return m_db; }
    QString fileName() const { return m_file; }

private:
    QTemporaryDir m_dir;
    QString m_file;
    QString m_connection;
    QSqlDatabase m_db;
};

} // namespace qztest
