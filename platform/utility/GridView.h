#pragma once
// Column layouts of grids: read from and put on a grid's horizontal header, stored in the
// GridLayout table of the main database under a layout key.
#include "ColumnLayout.h"

#include <QString>

#include <optional>

class QHeaderView;
class QSqlDatabase;
class QWidget;

namespace qz::utility {

// The horizontal header of a grid (an item view), or null when the widget is none.
QHeaderView* horizontalHeaderOf(QWidget* grid);

// The names of the header's columns by logical index: the data set's field names, or the header
// texts when the model is no query model.
QStringList columnNames(const QHeaderView& header);

ColumnLayout captureLayout(const QHeaderView& header);
// Puts a stored layout on the header; columns it does not know keep their place and state.
void applyLayout(QHeaderView& header, const ColumnLayout& layout);

// A layout key as stored: trimmed; empty when it is empty or too long for the table.
QString normalisedLayoutKey(const QString& key);
std::optional<ColumnLayout> loadLayout(QSqlDatabase& db, const QString& key);
// Replaces the layout stored under the key in one transaction; false on a database error.
bool storeLayout(QSqlDatabase& db, const QString& key, const ColumnLayout& layout);

} // namespace qz::utility
