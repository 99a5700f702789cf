#pragma once
// The one way a date box is set up: a calendar drop-down, the ISO display format (yyyy-MM-dd) in
// every window, and typing that takes a whole date: digits typed over the selected text fill the
// date from its first section, and a "-" typed right after the digits that filled a section (and
// so already moved on to the next one) is passed over, so "1990-05-17" gives that date.
// Dates shown as text (labels, report data and report variables) take the same format.
#include <QString>

class QDate;
class QDateEdit;

namespace qz::records {

void setupDateBox(QDateEdit* box);

// A date as the windows and reports show it: yyyy-MM-dd, as in the date boxes.
QString dateText(const QDate& date);

} // namespace qz::records
