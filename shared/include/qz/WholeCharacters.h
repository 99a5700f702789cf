#pragma once
// Texts counted and cut by characters, as the databases count them for a column's length (a
// character outside the basic plane is one, not two UTF-16 units), and never cut inside what a
// reader sees as one character.
#include <QString>

namespace qz {

// The number of characters of a text.
qsizetype characterCount(const QString& text);

// The text cut to at most count characters. A character that would not fit whole is left out
// whole: a character outside the basic plane, a letter with its combining marks, an emoji
// sequence or a flag.
QString leftCharacters(const QString& text, qsizetype count);

} // namespace qz
