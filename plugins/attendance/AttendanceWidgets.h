#pragma once
// Widget helpers of the attendance windows: the department box ("ALL : All Department" and the
// departments the user may see), attend-type pictures from their blob column, and the sky-blue
// and white marks of grid columns.
#include <QPixmap>
#include <QSqlDatabase>
#include <QStringList>

#include <optional>

class QComboBox;
class QSqlQuery;

namespace qz::attendance {

// How the items of a code-and-name box read: "code : name", or the name alone.
enum class ComboItems { CodeAndName, NameOnly };

// Appends one item per row of rows (positioned before its first row; code and name trimmed)
// to the box and its code to codes, item for item; what the box and codes held stays. A box
// that starts with an empty or an "ALL" item gives codes a first entry of its own for it.
void fillCodeNameCombo(QComboBox* box, QStringList& codes, QSqlQuery& rows, int codeColumn, int nameColumn,
                       ComboItems items = ComboItems::CodeAndName);

// Fills the box with "ALL : " + the "All Department" text and one "code : name" item per
// department the logged-in user may see, and codes (cleared first) with "All" and the
// department numbers, item for item; selects item 0. False when the departments cannot be read
// (the box then holds the "ALL" item alone).
bool fillDepartmentBox(QComboBox* box, QStringList& codes, QSqlDatabase& db);

// The departments of the logged-in user (UserRightDept); empty: every department; nullopt when
// they cannot be read (a list must then show nothing rather than every department).
std::optional<QStringList> loginUserDepartments(QSqlDatabase& db);

// A picture from the bytes of a blob column: a JPEG through the suite's decoder, else any
// picture format the program reads; a null pixmap for an empty, unreadable or oversized blob.
QPixmap loadJpegFromBlob(const QByteArray& blob);

} // namespace qz::attendance
