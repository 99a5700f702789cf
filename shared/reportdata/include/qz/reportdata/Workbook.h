#pragma once
// Excel workbooks (.xlsx) for the export buttons of the report windows: sheets of text and
// number cells, a header row of captions looked up by key, filled from a record set or a query.
// Cells are collected in memory and the file is written only by save(), so a failed export
// leaves no half-written workbook behind.
#include "qz/reportdata/RecordSet.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <utility>
#include <vector>

class QSqlQuery;

namespace qz::reportdata {

// Turns a language key into the caption of a header cell.
using CaptionLookup = std::function<QString(const QString& key)>;
// The field caption of the language library (GetTableNameString); the key itself while the
// language library is not bound.
QString tableCaption(const QString& key);
// The message text of the language library (GetMessageString); the key while it is not bound.
QString messageCaption(const QString& key);

class Workbook {
public:
    // Starts a new sheet and makes it the one the writes below go to. An empty name leaves
    // the default ("Sheet1", ...). Names are cut to 31 characters and stripped of []:*?/\ .
    void addSheet(const QString& name = QString());

    // Rows and columns count from 0; row 0 is the header row of the helpers below.
    void setText(int row, int column, const QString& text);
    void setNumber(int row, int column, double value);
    // A date cell (a number shown as yyyy-mm-dd); an invalid date leaves the cell empty.
    void setDate(int row, int column, const QDate& date);

    // Row 0 of the current sheet: one caption per key.
    void writeHeader(const QStringList& keys, const CaptionLookup& caption = tableCaption);
    // Header from headerKeys (the field names when empty), then one row per record from row 1,
    // every cell as text.
    void writeRecords(const RecordSet& records, const QStringList& headerKeys = {},
                      const CaptionLookup& caption = tableCaption);
    // Header from headerKeys (the column names when empty), then the query's rows from its
    // current position on; numeric columns become number cells when numbers is set, every
    // other value is text. Returns the number of rows written.
    int writeQuery(QSqlQuery& query, const QStringList& headerKeys = {},
                   const CaptionLookup& caption = tableCaption, bool numbers = false);

    // Writes the workbook to path (an empty workbook gets one empty sheet), replacing a file of
    // that name only once the new one is complete. False, with the reason in error, when the
    // file cannot be written; a file of that name is then left as it was.
    bool save(const QString& path, QString* error = nullptr) const;

private:
    struct Sheet {
        QString name;
        std::map<std::pair<int, int>, QVariant> cells; // text as QString, numbers as double, dates as QDate
    };
    Sheet& current();

    std::vector<Sheet> m_sheets;
};

} // namespace qz::reportdata
