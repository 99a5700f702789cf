#pragma once
// Grid column titles from the field captions of the language files ([Tables]), in place of the
// column names a query model shows.
#include <QString>

class QAbstractItemModel;

namespace qz::records {

// The caption of a table column in the given language section; the column's name when none.
QString fieldCaption(const char* section, const QString& column);

// Titles every column of the model by its caption (a query model's columns by their field
// names); titles without a caption stay as they are. Run it again after the model runs another
// statement.
void captionColumns(QAbstractItemModel& model, const char* section);

} // namespace qz::records
