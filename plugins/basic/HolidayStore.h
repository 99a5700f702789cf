#pragma once
// The holidays in HolidayData, without widgets: the statement of one year's list, the stored
// years, and the three writes of the holiday window. Every value is bound; the sort column of
// the list comes from a fixed list.
#include "qz/records/RecordQueries.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace qz::basic {

// The columns of the holiday list, in the statement's order; HolidayNo identifies the row.
extern const QStringList kHolidayColumns;

class HolidayStore {
public:
    explicit HolidayStore(QSqlDatabase db) : m_db(std::move(db)) {}

    // The holidays of a year, by date unless sortColumn (one of kHolidayColumns) says otherwise.
    static records::Statement yearStatement(int year, const QString& sortColumn = {}, bool descending = false);

    // The earliest and latest stored years (both empty when there is no holiday). False when
    // the rows cannot be read.
    bool storedYears(std::optional<int>& earliest, std::optional<int>& latest, QString* error = nullptr);

    enum class Result {
        Done,
        DateTaken, // adding: the date has a holiday already (stored meanwhile elsewhere)
        Missing,   // renaming or deleting: the holiday is gone (deleted meanwhile elsewhere)
        Changed,   // renaming: the name was changed meanwhile elsewhere; nothing was written
        Failed,    // the database refused; nothing was changed
    };

    // Adds a holiday on a date; the name is stored trimmed and may be empty.
    Result add(const QDate& date, const QString& name, QString* error = nullptr);
    // Gives the holiday with this number a new name, provided its name is still the one read
    // (readName, as the row held it); its date stays.
    Result rename(int holidayNo, const QVariant& readName, const QString& name, QString* error = nullptr);
    Result remove(int holidayNo, QString* error = nullptr);

private:
    QSqlDatabase m_db;
};

} // namespace qz::basic
