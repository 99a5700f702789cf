#pragma once
// The holder text file: one holder per line, the chosen fields in the chosen order, written
// with "," between values and read with ",", ";" or ":" between them. A value that holds a
// separator, a blank or a double quote is written between double quotes (a double quote inside
// doubled), so that it is read back whole; a plain file without quotes reads as before. Dates
// are written as YYYY-MM-DD and an empty date as an empty value.
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QSqlRecord;

namespace qz::personnel {

// The nine fields of the file by their codes 1..9.
inline constexpr int kHolderFieldCount = 9;
// The HolderData column of a field code; empty for another number.
QString holderFieldColumn(int code);
bool isHolderDateField(int code);

// The field list of the window: the nine fields in their positions from top to bottom, each
// included or not.
class HolderFieldList {
public:
    HolderFieldList(); // codes 1 to 9 in order, all included

    int codeAt(int position) const { return m_codes[size_t(position)]; }
    int positionOf(int code) const;
    bool included(int code) const { return m_included[size_t(code - 1)]; }
    void setIncluded(int code, bool included) { m_included[size_t(code - 1)] = included; }
    // Swap the field with its neighbour above (below); false at the top (bottom).
    bool moveUp(int code);
    bool moveDown(int code);
    // The code digits of the included fields from top to bottom ("123456789" at first).
    QString orderString() const;

private:
    std::array<int, kHolderFieldCount> m_codes{};
    std::array<bool, kHolderFieldCount> m_included{};
};

// One line of the file for a HolderData row (without the line break).
QString holderExportLine(const QSqlRecord& row, const QString& order);

// The values of a line: the separator and runs of blanks separate them, blanks around a value
// are dropped, a value in double quotes keeps separators and blanks (a doubled quote is one),
// an empty value between two separators counts, and a separator at the end adds an empty one.
QStringList splitHolderLine(const QString& line, QChar separator);

// A date of the file: the empty text is no date (a null QDate); nullopt when the text is not a
// date (YYYY-MM-DD, or the system's short date format).
std::optional<QDate> parseHolderDate(const QString& text);

// One holder read from the file.
struct HolderLine {
    int lineNo = 0;
    std::array<QString, kHolderFieldCount + 1> texts;  // by field code; texts of dates unused
    std::array<QDate, kHolderFieldCount + 1> dates;    // by field code; null: no date
};

// What a file holds before anything is written: the holders to write, in file order, the
// refused lines (another number of values than fields, no holder number, a value longer than
// its column) and the lines imported with a date that could not be read (that date is left
// empty). Line numbers count from 1; empty lines are passed over.
struct HolderImportPlan {
    QString order;
    std::vector<HolderLine> holders;
    std::vector<int> refusedLines;
    std::vector<int> badValueLines;
};
HolderImportPlan planHolderImport(const QStringList& lines, const QString& order, QChar separator);

// The lines of a file's text: a line ends at a carriage return, a line feed or both.
QStringList holderFileLines(const QString& text);

struct HolderImportResult {
    int added = 0;
    int overwritten = 0;
    int skipped = 0; // holders that exist, not overwritten
};

// Writes the planned holders in one transaction: a new number adds a holder (not on service,
// without department, title or type: the holder window assigns them); an existing one is
// overwritten in the columns the file carries when overwrite is set, else skipped. progress is
// called after each holder with the number done. nullopt, with the data as it was and the
// database's message in error, when a write failed.
std::optional<HolderImportResult> importHolders(QSqlDatabase& db, const HolderImportPlan& plan, bool overwrite,
                                                const std::function<void(int)>& progress = {},
                                                QString* error = nullptr);

} // namespace qz::personnel
