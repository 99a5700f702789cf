#pragma once
// The holder text file: one holder per line, the chosen fields in the chosen order, written
// with "," between values and read with ",", ";" or ":" between them. A value that holds a
// separator, a blank, a line break or a double quote is written between double quotes (a double
// quote inside doubled), so that it is read back whole, line breaks included; a plain file
// without quotes reads as before. Dates are written as YYYY-MM-DD and an empty date as an empty
// value.
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QIODevice;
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
// are dropped, a value in double quotes keeps separators, blanks and line breaks (a doubled
// quote is one), an empty value between two separators counts, and a separator at the end adds
// an empty one. A quoted value that the line ends before its closing quote runs to the end;
// unclosed, when given, tells whether the last value was such a one.
QStringList splitHolderLine(const QString& line, QChar separator, bool* unclosed = nullptr);

// A date of the file: the empty text is no date (a null QDate); nullopt when the text is not a
// date (YYYY-MM-DD, or the system's short date format).
std::optional<QDate> parseHolderDate(const QString& text);

// The longest line a holder file can hold; a longer line is refused, and only this much of it
// is kept while it is read.
inline constexpr qsizetype kMaxHolderLineChars = 4096;

// What one line of the file gives.
struct HolderLine {
    enum class Kind {
        Empty,   // passed over
        Refused, // another number of values than fields, no holder number, a value too long, a
                 // quote not closed, a line the file ends inside a character of
        Holder,
    };
    Kind kind = Kind::Empty;
    std::array<QString, kHolderFieldCount + 1> texts; // by field code; texts of dates unused
    // By field code: a null QDate is no date (or a field the line does not carry), nullopt a
    // text that is not a date.
    std::array<std::optional<QDate>, kHolderFieldCount + 1> dates;

    bool hasUnreadableDate() const;
};
HolderLine readHolderLine(const QString& line, const QString& order, QChar separator);

// A holder file read one line at a time, so that a large file is never held whole. The text is
// UTF-8 as the export writes it; a file that is not UTF-8 (an older system's single-byte code
// page) is read as Latin-1 rather than with its letters replaced. A line ends at a carriage
// return, a line feed or both. A UTF-8 file that ends inside a character was cut there: its last
// line is cut, and is read as such even when nothing but the cut character is left of it.
class HolderFileReader {
public:
    // Reads the device through once to tell its encoding, then stands at the first line.
    explicit HolderFileReader(QIODevice& device);

    // Back to the first line; false when the device cannot go back.
    bool rewind();
    // The next line without its line break (at most kMaxHolderLineChars + 1 characters of it);
    // nullopt at the end of the file and when reading failed.
    std::optional<QString> readLine();
    // The next holder line: a line, joined with the lines after it, line breaks included, while
    // a value in double quotes is still open at its end. A quote that no later line closes
    // within the length of the widest value does not join lines: the line is then read alone,
    // as are the lines after it. nullopt as for readLine.
    std::optional<QString> readHolderText(QChar separator);
    // The next holder of the file: its holder text read as a line of the field order
    // (readHolderLine), refused when the file ends inside a character of it. nullopt as for
    // readLine.
    std::optional<HolderLine> readHolder(const QString& order, QChar separator);
    // The number of the line read last (of the first of a joined holder line), counting from 1.
    int lineNo() const { return m_lineNo; }
    // The number of the last line of the text read last: lineNo() but for a joined holder line.
    int lastLineNo() const { return m_lastLineNo; }
    bool failed() const { return m_failed; }

private:
    struct FileLine {
        QString text;
        QString lineBreak; // the characters that ended it; empty at the end of the file
        int number = 0;
        bool cut = false; // the file ends inside a character of this line
    };
    std::optional<FileLine> nextLine();
    bool fill();

    QIODevice& m_device;
    bool m_latin1 = false;
    bool m_failed = false;
    bool m_endsInsideCharacter = false;
    bool m_ended = false; // the last line has been read
    std::optional<QStringDecoder> m_decoder;
    QString m_text; // the decoded block being read
    qsizetype m_pos = 0;
    bool m_atStart = true;
    int m_linesRead = 0;
    std::deque<FileLine> m_pending; // lines read ahead for a quote that was not closed
    int m_lineNo = 0;
    int m_lastLineNo = 0;
    bool m_cut = false; // the text read last is cut: the file ends inside one of its characters
};

// What a file holds before anything is written, from one reading of it: the number of holders
// to write, the refused lines and the lines with a date that could not be read (a new holder
// gets no date there, an existing one keeps its stored date). Line numbers count from 1; empty
// lines are passed over. nullopt when the file cannot be read.
struct HolderImportPlan {
    QString order;
    QChar separator;
    int holders = 0;
    std::vector<int> refusedLines;
    std::vector<int> badValueLines;
};
std::optional<HolderImportPlan> planHolderImport(HolderFileReader& file, const QString& order, QChar separator);

// The holders an import may reach. Without departments every holder, and a new holder gets no
// department (the holder window assigns one). With them, as for a user limited to those
// departments: only holders of those departments, and a new holder goes into
// newHolderDepartment, or is refused when that is empty.
struct HolderImportScope {
    QStringList departments;
    QString newHolderDepartment;
};

struct HolderImportResult {
    int added = 0;
    int overwritten = 0;
    int skipped = 0; // holders that exist, not overwritten
    std::vector<int> outsideLines; // lines of holders the scope does not reach, not written
    // Lines of holders the scope reached when they were looked up, but whose update changed no
    // row: another workstation moved the holder out of the scope or deleted it meanwhile.
    std::vector<int> unwrittenLines;
    // Lines whose number the database's collation takes for a holder stored under a different
    // number (é1 for É1 on a server), not written: the line would have overwritten that holder.
    struct TakenLine {
        int line = 0;
        QString number;       // as the line has it
        QString holderNo;     // the holder's number as stored
        QString holderName;
        bool operator==(const TakenLine&) const = default;
    };
    std::vector<TakenLine> takenLines;
};

// Reads the file again from its first line and writes its holders in one transaction, each as
// its line is read: a new number adds a holder (not on service, without title or type, in the
// scope's department for new holders: the holder window assigns the rest); an existing one is
// overwritten in the columns the file carries when overwrite is set, else skipped. A holder
// outside the scope is neither added nor written: its line is counted in outsideLines. A number
// that finds a holder stored under a different number (not the same key, qz/KeyText.h) is
// neither added nor written either: its line is named in takenLines with that holder. An overwrite whose update reaches no row
// (another workstation moved the holder out of the scope or deleted it after it was looked up)
// is not counted as overwritten: its line is counted in unwrittenLines.
// progress is called after each holder with the number done. nullopt, with the data as it was
// and the reason in error, when a write failed or the file no longer reads as it was planned.
std::optional<HolderImportResult> importHolders(QSqlDatabase& db, HolderFileReader& file, const HolderImportPlan& plan,
                                                bool overwrite, const HolderImportScope& scope,
                                                const std::function<void(int)>& progress = {},
                                                QString* error = nullptr);

} // namespace qz::personnel
