/*
 * Reads a session's flexible working-time rows into a table of typed cells and saves such a table
 * as a workbook. The day and sum functions each hand sheetOf a statement, its title keys and the
 * positions of its date and number columns, and pass on nullopt when the statement fails.
 * saveSheet picks the kind of each cell from the value's type alone, so the type sheetOf gives a
 * value decides how it is written.
 */
#include "FlexibleExport.h"

#include "FlexibleTables.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace qz::attendance {

namespace {

// A title row of captions, then every row of the statement: the columns of dateColumns as
// dates, those of numberColumns as whole numbers, the rest (and what does not read as its kind)
// as trimmed texts.
std::optional<SheetRows> sheetOf(QSqlDatabase& db, const records::Statement& statement, const QStringList& titleKeys,
                                 const reportdata::CaptionLookup& caption, const QList<int>& dateColumns,
                                 const QList<int>& numberColumns, QString* error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!records::runQuery(query, statement, error))
        return std::nullopt;
    SheetRows rows;
    QVariantList titles;
    for (const QString& key : titleKeys)
        titles << caption(key);
    rows.push_back(titles);
    const int columns = query.record().count();
    while (query.next()) {
        QVariantList row;
        for (int column = 0; column < columns; ++column) {
            const QVariant value = query.value(column);
            const QString text = value.toString().trimmed();
            // A date that comes as text is read from its first ten characters, so "2024-03-05
            // 00:00:00" gives 2024-03-05; a text that is no ISO date gives an invalid date and
            // stays text.
            const QDate date = !dateColumns.contains(column)             ? QDate()
                : value.typeId() == QMetaType::QDate                   ? value.toDate()
                : value.typeId() == QMetaType::QDateTime               ? value.toDateTime().date()
                                                                       : QDate::fromString(text.left(10), Qt::ISODate);
            bool isNumber = false;
            const qint64 number = text.toLongLong(&isNumber);
            // Only the listed columns are converted: a holder number "0042" keeps its zeros
            // because its column is in neither list.
            if (date.isValid())
                row << date;
            else if (numberColumns.contains(column) && isNumber)
                row << number;
            else
                row << text;
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace

std::optional<SheetRows> flexibleDaySheet(QSqlDatabase& db, const QString& sessionKey, FlexibleStages stages,
                                          const QString& totalText, const reportdata::CaptionLookup& caption, QString* error)
{
    // Column 1 is FDate in both stage layouts; no column is listed as a number, so clock texts
    // such as "08:30" stay texts.
    std::optional<SheetRows> rows =
        sheetOf(db, flexibleDayExport(stages, sessionKey), flexibleDayTitleKeys(stages), caption, {1}, {}, error);
    if (rows) {
        // The row starts with null values, which saveSheet skips; the last one is under SumTotal,
        // index 11 with three stages and 17 with six.
        QVariantList total(flexibleDayColumns(stages).size());
        total.back() = totalText;
        rows->push_back(total);
    }
    return rows;
}

std::optional<SheetRows> flexibleSumSheet(QSqlDatabase& db, const QString& sessionKey,
                                          const reportdata::CaptionLookup& caption, QString* error)
{
    return sheetOf(db, flexibleSumExport(sessionKey), {"HolderNo", "HolderName", "StartDate", "EndDate", "SumHr", "SumMin"},
                   caption, {2, 3}, {4, 5}, error);
}

bool saveSheet(const SheetRows& rows, const QString& path, QString* error)
{
    reportdata::Workbook workbook;
    workbook.addSheet();
    for (int row = 0; row < int(rows.size()); ++row) {
        const QVariantList& cells = rows[size_t(row)];
        for (int column = 0; column < cells.size(); ++column) {
            const QVariant& cell = cells.at(column);
            // Numbers are tested before the empty-text check, so a 0 is still written as a number
            // cell.
            if (cell.typeId() == QMetaType::QDate)
                workbook.setDate(row, column, cell.toDate());
            else if (cell.typeId() == QMetaType::LongLong || cell.typeId() == QMetaType::Int || cell.typeId() == QMetaType::Double)
                workbook.setNumber(row, column, cell.toDouble());
            else if (!cell.toString().isEmpty())
                workbook.setText(row, column, cell.toString());
        }
    }
    return workbook.save(path, error);
}

} // namespace qz::attendance
