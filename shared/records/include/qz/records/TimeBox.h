#pragma once
// The one way a time box is made: a line edit with a time mask ("99:99", "!90:00:00;_") that a
// click into it while it is empty leaves with the cursor at its start, so the digits typed next
// fill it from the first one ("085500" gives 08:55:00) wherever the click landed.
#include <QString>

class QLineEdit;

namespace qz::records {

void setTimeMask(QLineEdit* edit, const QString& mask);

} // namespace qz::records
