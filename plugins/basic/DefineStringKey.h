#pragma once
// The key of a user-defined string: the prefix of the function it serves followed by the
// identifier the user typed, trimmed. Readers select a function's phrases by the first letter
// of the key (LIKE 'L%'), so a common phrase whose identifier starts with L, O or M is offered by
// those readers as well.
#include <QString>

namespace qz::basic {

enum class StringFunction { Common, Overtime, Leave, MailMark };

// "O" overtime reason, "L" leave reason, "M" mail mark, nothing for a common string.
QString functionPrefix(StringFunction function);

// Example: Leave and " 01 " give "L01".
QString stringKey(StringFunction function, const QString& identifier);

} // namespace qz::basic
