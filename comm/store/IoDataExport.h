#pragma once
// The IO data export file: every punch the library stores from a controller is also written as
// one line of text into a file of the punch's day, so that other programs can pick it up.
// Section IODataExport of the program ini switches it on and sets the folder, the file naming,
// the fields, their order and widths and the delimiters; another program edits the section and
// sets IODataExportChang to 1 to make the library read it again.
//
// The file is opened, appended to and closed for each line. A line that cannot be written (a
// folder that cannot be made, a full disk) is kept and written again, in order, before the next
// punch's line and whenever writePending() runs; the punch itself is stored in IOData already.
#include "EventStore.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <array>
#include <functional>
#include <vector>

namespace qz::com {

// The settings of section IODataExport, as read from the program ini.
struct IoExportSettings {
    QString exportPath;
    bool subDir = true;
    bool validExport = false;
    QString fieldOrder; // one code per field, in line order
    bool dateTimeSpace = true;
    bool seconds = true;
    int cardNumber = 6;
    int deviceNoNumber = 4;
    int deviceIdNumber = 4;
    int channelNumber = 4;
    int exportYearNumber = 4;
    int ioStatusNumber = 5;
    bool ioStatusGavrel = false;
    QString firstChar, lastChar, spaceChar, fieldFirstChar, fieldLastChar;

    // Reads every key but AutoExport and IODataExportChang; a relative ExportPath is a folder
    // of the program folder.
    static IoExportSettings read(const QString& programIni, const QString& programFolder);
};

struct ExportResult {
    bool written = false;  // the punch's line went into its file
    int pending = 0;       // lines waiting to be written again
    QString notice;        // for the communication monitor when a write failed
};

class IoDataExport {
public:
    IoDataExport(QString programIni, QString programFolder);

    // Writes the line of a punch just stored; db serves the look-ups of the controller, door and
    // holder fields. With unlessWritten, a line its file already holds is not written again (a
    // punch whose line was pending when the program stopped).
    ExportResult exportPunch(QSqlDatabase& db, const StoredPunch& punch, bool unlessWritten = false);
    // Writes the lines kept after a failed write; the notice tells when they could be written
    // again.
    ExportResult writePending();
    int pendingLines() const { return int(m_pending.size()); }

    // The clock of a punch whose time text is not a time of day.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    // The line of a punch under the given settings, without its line end; empty when the punch
    // is not exported (ValidExport, or a code without a status text).
    static QString lineOf(const IoExportSettings& settings, const StoredPunch& punch, const QTime& time,
                          const QString& deviceId, const QString& channel, const QString& departmentNo,
                          const QString& definable1, const QString& definable2);
    // The file of a punch's day under the settings.
    static QString fileOf(const IoExportSettings& settings, const QDate& date);

private:
    struct Line {
        QString file;
        QString text;
    };
    bool write(const Line& line, QString* error) const;
    static bool holds(const Line& line);

    QString m_programIni;
    QString m_programFolder;
    IoExportSettings m_settings;
    bool m_read = false;
    std::vector<Line> m_pending;
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTime(); };
};

} // namespace qz::com
