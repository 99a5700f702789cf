#pragma once
// The rows of one month in a grid: the result rows or the arrangement rows of the month view
// (DataNo, HolderNo, HolderName, Day1..Day31). Rows are read as the grid needs them, so the
// first rows show without reading the whole month. Day columns are titled by their day number,
// coloured for weekends (fuchsia), holidays (red) and other days (yellow); the selected day's
// column is sky blue.
#include "MonthViewQueries.h"

#include <QSqlQueryModel>

namespace qz::attendance {

class MonthModel : public QSqlQueryModel {
public:
    using QSqlQueryModel::QSqlQueryModel;

    // Runs the statement; only the first rows are read. False, emptied, when it fails.
    bool open(QSqlDatabase& db, const records::Statement& statement, QString* error = nullptr);
    // Runs the last statement again.
    bool reopen(QString* error = nullptr);

    void setTitles(const std::array<DayTitle, 32>& titles);
    void setSelectedDay(int day);
    void setFixedCaptions(const QString& number, const QString& name);
    // The column of Day<day> (1..31), or -1; the day of a column, or 0.
    int dayColumn(int day) const;
    int dayOf(int column) const;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QSqlDatabase m_db;
    records::Statement m_statement;
    std::array<DayTitle, 32> m_titles{};
    int m_selectedDay = 0;
    QString m_numberCaption = QStringLiteral("No");
    QString m_nameCaption = QStringLiteral("Name");
};

} // namespace qz::attendance
