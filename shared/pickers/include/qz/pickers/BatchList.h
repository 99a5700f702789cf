#pragma once
// The holder batch list that the batch picker hands to the reports and the card labels through
// QZMain.ini: the text "( ", then every holder number as a quoted item followed by a comma, and
// the closing "'')" (two holders H1 and H2 give "( 'H1','H2','')", no holder "( '')").
//
// The list is data, never SQL: a reader parses it strictly and binds each number. An apostrophe
// inside a number is written doubled, so any number round-trips; a text that does not have
// exactly this form is refused as a whole rather than read in part.
#include <QString>
#include <QStringList>

#include <optional>

namespace qz::pickers {

// The stored form of the holder numbers, in the order given.
QString formatBatchList(const QStringList& holderNos);

// The holder numbers of a stored list, in order, without the final empty item. An empty or
// blank text (no picker confirmed yet) is an empty list; a text of any other form is nullopt.
std::optional<QStringList> parseBatchList(const QString& text);

// "<column> IN (?,?,...)" with one placeholder per number, for the caller to bind in order; a
// condition matching nothing ("1 = 0") for an empty list.
QString batchCondition(const QString& column, qsizetype count);

} // namespace qz::pickers
