#include "FlexibleExport.h"

#include "FlexibleTables.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

namespace qz::attendance {

namespace {

bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

// A title row of captions, then every row of the statement as texts.
std::optional<SheetRows> sheetOf(QSqlDatabase& db, const records::Statement& statement, const QStringList& titleKeys,
                                 const reportdata::CaptionLookup& caption, QString* error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!records::runQuery(query, statement, error))
        return std::nullopt;
    SheetRows rows;
    QStringList titles;
    for (const QString& key : titleKeys)
        titles << caption(key);
    rows.push_back(titles);
    const int columns = query.record().count();
    while (query.next()) {
        QStringList row;
        for (int column = 0; column < columns; ++column)
            row << query.value(column).toString().trimmed();
        rows.push_back(row);
    }
    return rows;
}

} // namespace

std::optional<SheetRows> flexibleDaySheet(QSqlDatabase& db, const QString& sessionKey, FlexibleStages stages,
                                          const QString& totalText, const reportdata::CaptionLookup& caption, QString* error)
{
    std::optional<SheetRows> rows =
        sheetOf(db, flexibleDayExport(stages, sessionKey), flexibleDayTitleKeys(stages), caption, error);
    if (rows) {
        QStringList total(int(flexibleDayColumns(stages).size()));
        total.back() = totalText;
        rows->push_back(total);
    }
    return rows;
}

std::optional<SheetRows> flexibleSumSheet(QSqlDatabase& db, const QString& sessionKey,
                                          const reportdata::CaptionLookup& caption, QString* error)
{
    return sheetOf(db, flexibleSumExport(sessionKey), {"HolderNo", "StartDate", "EndDate", "SumHr", "SumMin"}, caption,
                   error);
}

bool saveSheet(const SheetRows& rows, const QString& path, QString* error)
{
    reportdata::Workbook workbook;
    workbook.addSheet();
    for (int row = 0; row < int(rows.size()); ++row)
        for (int column = 0; column < rows[size_t(row)].size(); ++column)
            if (!rows[size_t(row)].at(column).isEmpty())
                workbook.setText(row, column, rows[size_t(row)].at(column));

    // A name of its own in the target's folder, so the rename stays on one file system.
    const QFileInfo target(path);
    QTemporaryFile reserved(target.absolutePath() + QStringLiteral("/.") + target.completeBaseName()
                            + QStringLiteral("-XXXXXX.xlsx"));
    if (!reserved.open())
        return fail(error, QStringLiteral("cannot create a temporary file in %1: %2").arg(target.absolutePath(), reserved.errorString()));
    const QString temporary = reserved.fileName();
    reserved.close();
    if (!workbook.save(temporary, error))
        return false; // the reserved file goes with it
    std::error_code code;
    std::filesystem::rename(temporary.toStdString(), target.absoluteFilePath().toStdString(), code);
    if (code)
        return fail(error, QStringLiteral("cannot rename %1 to %2: %3")
                               .arg(temporary, target.absoluteFilePath(), QString::fromStdString(code.message())));
    reserved.setAutoRemove(false); // renamed: nothing left to remove
    return true;
}

} // namespace qz::attendance
