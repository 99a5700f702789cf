/*
 * Shows one month's statement in a grid and lays titles, colours and the selected day over its
 * rows. open keeps the connection and statement, and reopen runs them and passes the result to
 * QSqlQueryModel, so open has to come first. Titles, captions and selected day are held apart from
 * the rows, which lets them outlive a reopen.
 */
#include "MonthModel.h"

#include "BufferedRows.h"
#include "qz/SqlDialect.h"

#include <QBrush>
#include <QColor>
#include <QSqlError>
#include <QSqlQuery>

namespace qz::attendance {

namespace {

constexpr int kFirstDayColumn = 3; // DataNo, HolderNo, HolderName, then Day1..Day31

const QColor kWeekend(255, 0, 255);   // fuchsia
const QColor kHoliday(255, 0, 0);     // red
const QColor kWorkday(255, 255, 0);   // yellow
const QColor kSelected(166, 202, 240); // sky blue

} // namespace

bool MonthModel::open(QSqlDatabase& db, const records::Statement& statement, QString* error)
{
    m_db = db;
    m_statement = statement;
    return reopen(error);
}

bool MonthModel::reopen(QString* error)
{
    QSqlQuery reader(m_db);
    reader.setForwardOnly(true);
    bool ok = reader.prepare(m_statement.sql);
    // Values bind by position, so their order must match the question marks in the SQL.
    for (const QVariant& value : m_statement.values)
        reader.addBindValue(value);
    ok = ok && reader.exec();
    if (!ok) {
        if (error)
            *error = reader.lastError().text();
        // Drops the rows of the earlier run, so that a failure does not leave another month's data
        // in the grid.
        clear();
        return false;
    }
    // On the embedded file the rows are read as the grid shows them. A server's rows are taken
    // in full at once, as its scrollable results always were: a driver may keep the connection
    // busy until a forward-only result is read out, and the window's next statement needs it.
    const bool readAll = SqlDialect::of(m_db).kind() != SqlDialect::SQLite;
    // The query takes ownership of the BufferedRows object; reader is moved from here and must not
    // be used afterwards.
    setQuery(QSqlQuery(new BufferedRows(std::move(reader), readAll)));
    if (lastError().isValid()) {
        if (error)
            *error = lastError().text();
        return false;
    }
    return true;
}

void MonthModel::setTitles(const std::array<DayTitle, 32>& titles)
{
    m_titles = titles;
    emit headerDataChanged(Qt::Horizontal, 0, qMax(0, columnCount() - 1));
}

void MonthModel::setSelectedDay(int day)
{
    const int before = dayColumn(m_selectedDay);
    m_selectedDay = day;
    // Repaints the column left and the one entered: from day 1 to day 5, columns 3 and 7. Day 0
    // maps to -1 and is skipped.
    for (const int column : {before, dayColumn(day)})
        if (column >= 0 && rowCount() > 0)
            emit dataChanged(index(0, column), index(rowCount() - 1, column), {Qt::BackgroundRole});
}

void MonthModel::setFixedCaptions(const QString& number, const QString& name)
{
    m_numberCaption = number;
    m_nameCaption = name;
}

int MonthModel::dayColumn(int day) const
{
    return day >= 1 && day <= 31 ? kFirstDayColumn + day - 1 : -1;
}

int MonthModel::dayOf(int column) const
{
    // Column 3 gives day 1 and column 33 day 31; column 2 computes to 0 and column 34 to 32, so
    // both return 0.
    const int day = column - kFirstDayColumn + 1;
    return day >= 1 && day <= 31 ? day : 0;
}

QVariant MonthModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QSqlQueryModel::headerData(section, orientation, role);
    const int day = dayOf(section);
    if (role == Qt::DisplayRole) {
        if (section == 1)
            return m_numberCaption;
        if (section == 2)
            return m_nameCaption;
        if (day > 0)
            return m_titles[day].exists ? QString::number(day) : QString();
    }
    // Holiday is tested first, so a holiday on a Sunday is red.
    if (role == Qt::BackgroundRole && day > 0 && m_titles[day].exists)
        return QBrush(m_titles[day].holiday ? kHoliday : m_titles[day].weekend ? kWeekend : kWorkday);
    return QSqlQueryModel::headerData(section, orientation, role);
}

QVariant MonthModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::BackgroundRole && m_selectedDay > 0 && index.column() == dayColumn(m_selectedDay))
        return QBrush(kSelected);
    return QSqlQueryModel::data(index, role);
}

} // namespace qz::attendance
