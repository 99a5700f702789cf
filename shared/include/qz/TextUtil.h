#pragma once
#include <QString>
#include <QStringList>

namespace qz {

// Splits a comma text the way the original settings were written: items are separated by
// commas or blanks, an item in double quotes keeps its commas and blanks ("" is a quote),
// and a comma at the very end adds an empty item.
QStringList splitCommaText(const QString& text);

// The comma text of items that splitCommaText reads back: an item holding a blank, a control
// character, a comma or a double quote is written in double quotes with each inner quote
// doubled; a list of one empty item is written as two double quotes.
QString joinCommaText(const QStringList& items);

// The absolute path of a file named by a setting, when it lies inside folder (after "..",
// links and a leading "/" are resolved); empty when it would leave the folder.
QString pathInsideFolder(const QString& folder, const QString& name);

} // namespace qz
