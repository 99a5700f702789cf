/*
 * Loads the attend types into an ordered vector, swaps neighbours in it and writes positions and
 * switches back to AttendType. The order being edited lives in the vector alone: moves do not
 * touch the database until saveSetupTypes runs. setSwitches and visibilityOf translate between the
 * stored Visible and the two switches on the way in and out. A save finds its rows by code, so a
 * type missing from the vector keeps its old AttendIndex.
 */
#include "AttendTypeSetup.h"

#include "qz/records/RecordQueries.h"

#include <QSqlQuery>
#include <QVariant>

#include <utility>

namespace qz::attendance {

void setSwitches(SetupType& type, int visible)
{
    if (visible < 0 || visible > 3) {
        type.showTime = type.showCount = -1;
        return;
    }
    type.showTime = (visible == 1 || visible == 3) ? 1 : 0;
    type.showCount = (visible == 2 || visible == 3) ? 1 : 0;
}

int visibilityOf(const SetupType& type)
{
    // An empty switch (-1) fails the test like an off one, so a stored Visible of 7, read as -1
    // and -1, goes back as 0 with the next save.
    const bool time = type.showTime > 0;
    const bool count = type.showCount > 0;
    return time && count ? 3 : time ? 1 : count ? 2 : 0;
}

std::optional<std::vector<SetupType>> readSetupTypes(QSqlDatabase& db, QString* error)
{
    // AttendNo breaks ties as the analysis breaks them, so a save keeps the precedence it had.
    QSqlQuery query(db);
    if (!records::runQuery(query, {QStringLiteral("SELECT AttendNo, AttendName, Visible FROM AttendType"
                                                  " ORDER BY AttendIndex, AttendNo"),
                                   {}},
                           error))
        return std::nullopt;
    std::vector<SetupType> types;
    while (query.next()) {
        SetupType type{query.value(0).toString().trimmed(), query.value(1).toString().trimmed()};
        // A NULL Visible converts to 0, so both switches read as off, not as empty.
        setSwitches(type, query.value(2).toInt());
        types.push_back(type);
    }
    return types;
}

bool moveSetupType(std::vector<SetupType>& types, int row, bool up)
{
    const int other = up ? row - 1 : row + 1;
    if (row < 0 || other < 0 || size_t(row) >= types.size() || size_t(other) >= types.size())
        return false;
    std::swap(types[size_t(row)], types[size_t(other)]);
    return true;
}

bool saveSetupTypes(QSqlDatabase& db, const std::vector<SetupType>& types, QString* error)
{
    qz::WriteTransaction transaction(db);
    if (!transaction.isOpen()) {
        if (error)
            *error = transaction.error();
        return false;
    }
    // A failed update returns before the commit below, so a partly renumbered order is never
    // committed.
    for (size_t i = 0; i < types.size(); ++i) {
        const records::Statement update{QStringLiteral("UPDATE AttendType SET AttendIndex = ?, Visible = ? WHERE AttendNo = ?"),
                                        {int(i) + 1, visibilityOf(types[i]), types[i].code}};
        if (!records::execStatement(db, update, error))
            return false;
    }
    if (!transaction.commit()) {
        if (error)
            *error = transaction.error();
        return false;
    }
    return true;
}

} // namespace qz::attendance
