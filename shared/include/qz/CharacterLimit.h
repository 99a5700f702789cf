#pragma once
// A text box held to its column's length in characters, as the databases count them
// (qz/WholeCharacters.h).
class QLineEdit;

namespace qz {

// Holds a text box to count characters, its column's length, in place of QLineEdit's maximum
// length, which counts UTF-16 units and so cuts a pasted character outside the basic plane in
// half. What is typed or pasted beyond the length is cut where it was inserted, between whole
// characters; what the box held stays. A validator the box already has (set before this call)
// still judges the text.
void holdToCharacters(QLineEdit* box, int count);

} // namespace qz
