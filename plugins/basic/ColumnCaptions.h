#pragma once
// Grid column titles from the field captions of the language files ([Tables]), in place of the
// column names a query model shows.
class QAbstractItemModel;

namespace qz::basic {

// Looks every column title up as a field name in the given language section; titles without a
// caption stay as they are. The titles stay when the model runs another statement.
void captionColumns(QAbstractItemModel& model, const char* section);

} // namespace qz::basic
