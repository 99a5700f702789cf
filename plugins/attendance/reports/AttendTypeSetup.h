#pragma once
// The attend-type setup of the statistics: every attend type in AttendIndex order, which of its
// values the statistics show (time, count, both or none: Visible 1, 2, 3, 0), moved up and down
// by the user and saved as the new order 1..N. That order is also the precedence the analysis
// gives the codes of a day, so a save renumbers every type in one transaction or none.
#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <vector>

namespace qz::attendance {

struct SetupType {
    QString code; // AttendNo, trimmed
    QString name; // AttendName, trimmed
    // The switches of the time value and the count: 1 on, 0 off, -1 empty (a stored Visible
    // outside 0..3), which counts as off.
    int showTime = 0;
    int showCount = 0;
};

// Visible 0..3 as the two switches; any other value leaves both empty.
void setSwitches(SetupType& type, int visible);
// The Visible of the two switches: 3 both, 1 time only, 2 count only, 0 none.
int visibilityOf(const SetupType& type);

// The list of the setup: every attend type in AttendIndex order. nullopt with the reason in
// error when it cannot be read.
std::optional<std::vector<SetupType>> readSetupTypes(QSqlDatabase& db, QString* error = nullptr);

// Swaps the type at row with the one above (up) or below; false, with nothing changed, for the
// first row up, the last row down or a row outside the list.
bool moveSetupType(std::vector<SetupType>& types, int row, bool up);

// Writes AttendIndex (the list position, from 1) and Visible of every listed type in one
// transaction; false, with the database left as it was and the reason in error, when a write fails.
bool saveSetupTypes(QSqlDatabase& db, const std::vector<SetupType>& types, QString* error = nullptr);

} // namespace qz::attendance
