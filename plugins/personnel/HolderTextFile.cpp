#include "HolderTextFile.h"

#include "qz/KeyText.h"
#include "qz/SqlDialect.h"
#include "qz/WriteTransaction.h"

#include <QIODevice>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <algorithm>

namespace qz::personnel {

namespace {

struct FieldInfo {
    const char* column;
    int width; // characters of the column; 0 for dates
};

// By code - 1.
constexpr FieldInfo kFields[kHolderFieldCount] = {
    {"HolderNo", 20},  {"HolderName", 40}, {"Email", 30},      {"Birthday", 0},    {"StartDate", 0},
    {"ExpiredDate", 0}, {"Definable1", 20}, {"Definable2", 20}, {"Description", 40},
};

// The widest text value of the file.
constexpr int widestHolderText()
{
    int widest = 0;
    for (const FieldInfo& field : kFields)
        widest = std::max(widest, field.width);
    return widest;
}

bool validCode(int code)
{
    return code >= 1 && code <= kHolderFieldCount;
}

bool isBlank(QChar c)
{
    return c.unicode() <= 0x20;
}

// A value that would not read back alone goes between double quotes.
QString quotedValue(const QString& value)
{
    bool plain = true;
    for (const QChar c : value)
        if (isBlank(c) || c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char(':')
            || c == QLatin1Char('"'))
            plain = false;
    if (plain)
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QDate storedDate(const QVariant& value)
{
    if (value.isNull())
        return {};
    if (value.metaType().id() == QMetaType::QDate || value.metaType().id() == QMetaType::QDateTime)
        return value.toDate();
    return QDate::fromString(value.toString().trimmed().left(10), Qt::ISODate);
}

QString codeDigits(const QString& order, qsizetype index)
{
    return order.mid(index, 1);
}

// The file is read in blocks of this size.
constexpr qint64 kReadBlock = 64 * 1024;

} // namespace

QString holderFieldColumn(int code)
{
    return validCode(code) ? QString::fromLatin1(kFields[code - 1].column) : QString();
}

bool isHolderDateField(int code)
{
    return validCode(code) && kFields[code - 1].width == 0;
}

HolderFieldList::HolderFieldList()
{
    for (int i = 0; i < kHolderFieldCount; ++i) {
        m_codes[size_t(i)] = i + 1;
        m_included[size_t(i)] = true;
    }
}

int HolderFieldList::positionOf(int code) const
{
    for (int i = 0; i < kHolderFieldCount; ++i)
        if (m_codes[size_t(i)] == code)
            return i;
    return -1;
}

bool HolderFieldList::moveUp(int code)
{
    const int at = positionOf(code);
    if (at <= 0)
        return false;
    std::swap(m_codes[size_t(at)], m_codes[size_t(at - 1)]);
    return true;
}

bool HolderFieldList::moveDown(int code)
{
    const int at = positionOf(code);
    if (at < 0 || at >= kHolderFieldCount - 1)
        return false;
    std::swap(m_codes[size_t(at)], m_codes[size_t(at + 1)]);
    return true;
}

QString HolderFieldList::orderString() const
{
    QString order;
    for (const int code : m_codes)
        if (included(code))
            order += QString::number(code);
    return order;
}

QString holderExportLine(const QSqlRecord& row, const QString& order)
{
    QStringList values;
    for (qsizetype i = 0; i < order.size(); ++i) {
        const int code = codeDigits(order, i).toInt();
        if (!validCode(code))
            continue;
        const QVariant value = row.value(holderFieldColumn(code));
        if (isHolderDateField(code)) {
            const QDate date = storedDate(value);
            values << (date.isValid() ? date.toString(Qt::ISODate) : QString());
        } else {
            values << quotedValue(value.toString().trimmed());
        }
    }
    return values.join(QLatin1Char(','));
}

QStringList splitHolderLine(const QString& line, QChar separator, bool* unclosed)
{
    if (unclosed)
        *unclosed = false;
    QStringList parts;
    const qsizetype end = line.size();
    qsizetype i = 0;
    while (i < end && isBlank(line.at(i)))
        ++i;
    while (i < end) {
        QString part;
        if (line.at(i) == QLatin1Char('"')) {
            ++i;
            bool closed = false;
            while (i < end && !closed) {
                const QChar c = line.at(i++);
                if (c != QLatin1Char('"')) {
                    part += c;
                } else if (i < end && line.at(i) == QLatin1Char('"')) {
                    part += c;
                    ++i;
                } else {
                    closed = true;
                }
            }
            if (unclosed)
                *unclosed = !closed;
        } else {
            const qsizetype start = i;
            while (i < end && !isBlank(line.at(i)) && line.at(i) != separator)
                ++i;
            part = line.mid(start, i - start);
        }
        parts << part;
        while (i < end && isBlank(line.at(i)))
            ++i;
        if (i < end && line.at(i) == separator) {
            if (i + 1 == end)
                parts << QString();
            ++i;
            while (i < end && isBlank(line.at(i)))
                ++i;
        }
    }
    return parts;
}

std::optional<QDate> parseHolderDate(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QDate();
    QDate date = QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid()) {
        // The system's short format, read with a four-digit year when one is written.
        QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
        if (!format.contains(QLatin1String("yyyy")))
            format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
        date = QLocale::system().toDate(trimmed, format);
    }
    if (!date.isValid())
        return std::nullopt;
    // Files of the older program carry 30 December 1899, its zero date, where a date is empty;
    // read as a date it would, for one, expire every holder of the file.
    if (date == QDate(1899, 12, 30))
        return QDate();
    return date;
}

bool HolderLine::hasUnreadableDate() const
{
    return std::any_of(dates.cbegin(), dates.cend(), [](const std::optional<QDate>& date) { return !date; });
}

HolderLine readHolderLine(const QString& text, const QString& order, QChar separator)
{
    HolderLine holder;
    holder.dates.fill(QDate());
    const QString line = text.trimmed();
    if (line.isEmpty())
        return holder;
    holder.kind = HolderLine::Kind::Refused;
    if (text.size() > kMaxHolderLineChars)
        return holder;
    // A quote that the text ends inside leaves its value cut: what the value held is not known.
    bool unclosed = false;
    const QStringList parts = splitHolderLine(line, separator, &unclosed);
    if (unclosed || order.isEmpty() || parts.size() != order.size())
        return holder;
    for (qsizetype i = 0; i < order.size(); ++i) {
        const int code = codeDigits(order, i).toInt();
        if (!validCode(code))
            continue;
        const QString value = parts[i].trimmed();
        if (isHolderDateField(code))
            holder.dates[size_t(code)] = parseHolderDate(value);
        else if (value.size() > kFields[code - 1].width)
            return holder;
        else
            holder.texts[size_t(code)] = value;
    }
    if (!holder.texts[1].isEmpty())
        holder.kind = HolderLine::Kind::Holder;
    return holder;
}

HolderFileReader::HolderFileReader(QIODevice& device)
    : m_device(device)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    char block[kReadBlock];
    for (;;) {
        const qint64 read = m_device.read(block, kReadBlock);
        if (read < 0)
            m_failed = true;
        if (read <= 0)
            break;
        // The decoder checks the bytes as it turns them into text.
        const QString text = utf8.decode(QByteArrayView(block, read));
        if (utf8.hasError()) {
            m_latin1 = true;
            break;
        }
    }
    // A file that ends inside a character leaves the decoder waiting for the rest of it: a line
    // feed is no continuation of a character, so it then makes an error.
    if (!m_failed && !m_latin1) {
        [[maybe_unused]] const QString afterEnd = utf8.decode(QByteArrayView("\n", 1));
        m_endsInsideCharacter = utf8.hasError();
    }
    if (!m_failed)
        rewind();
}

bool HolderFileReader::rewind()
{
    if (!m_device.seek(0)) {
        m_failed = true;
        return false;
    }
    m_decoder.emplace(QStringDecoder::Utf8);
    m_text.clear();
    m_pos = 0;
    m_atStart = true;
    m_linesRead = 0;
    m_ended = false;
    m_pending.clear();
    m_lineNo = 0;
    m_lastLineNo = 0;
    m_cut = false;
    return true;
}

// Decodes the next block of the device into m_text; false at the end and when reading failed.
bool HolderFileReader::fill()
{
    m_text.clear();
    m_pos = 0;
    QByteArray block(kReadBlock, Qt::Uninitialized);
    while (m_text.isEmpty() && !m_failed) {
        const qint64 read = m_device.read(block.data(), kReadBlock);
        if (read < 0)
            m_failed = true;
        if (read <= 0)
            break;
        const QByteArrayView bytes(block.constData(), read);
        m_text = m_latin1 ? QString::fromLatin1(bytes) : QString(m_decoder->decode(bytes));
        if (m_atStart && !m_text.isEmpty()) {
            m_atStart = false;
            if (m_text.startsWith(QChar(0xFEFF)))
                m_text.remove(0, 1);
        }
    }
    return !m_text.isEmpty();
}

std::optional<HolderFileReader::FileLine> HolderFileReader::nextLine()
{
    if (!m_pending.empty()) {
        FileLine line = std::move(m_pending.front());
        m_pending.pop_front();
        return line;
    }
    FileLine line;
    bool started = false;
    while (m_pos < m_text.size() || fill()) {
        qsizetype end = m_pos;
        while (end < m_text.size() && m_text.at(end) != QLatin1Char('\r') && m_text.at(end) != QLatin1Char('\n'))
            ++end;
        // A line longer than any holder line keeps only what shows that it is too long.
        const qsizetype room = kMaxHolderLineChars + 1 - line.text.size();
        line.text += QStringView(m_text).mid(m_pos, std::min(end - m_pos, std::max<qsizetype>(room, 0)));
        started = started || end > m_pos;
        if (end < m_text.size()) {
            line.lineBreak = m_text.at(end);
            m_pos = end + 1;
            // The line feed of a carriage return may begin the next block.
            if (line.lineBreak == QLatin1String("\r") && (m_pos < m_text.size() || fill())
                && m_text.at(m_pos) == QLatin1Char('\n')) {
                line.lineBreak += QLatin1Char('\n');
                ++m_pos;
            }
            line.number = ++m_linesRead;
            return line;
        }
        m_pos = end;
    }
    // The last line has no line break; the bytes of a character cut by the file's end are a line
    // too, when nothing else is left of it.
    if (m_failed || m_ended || (!started && !m_endsInsideCharacter))
        return std::nullopt;
    m_ended = true;
    line.cut = m_endsInsideCharacter;
    line.number = ++m_linesRead;
    return line;
}

std::optional<QString> HolderFileReader::readLine()
{
    std::optional<FileLine> line = nextLine();
    if (!line)
        return std::nullopt;
    m_lineNo = line->number;
    m_lastLineNo = line->number;
    m_cut = line->cut;
    return std::move(line->text);
}

std::optional<QString> HolderFileReader::readHolderText(QChar separator)
{
    const std::optional<FileLine> first = nextLine();
    if (!first)
        return std::nullopt;
    m_lineNo = first->number;
    m_lastLineNo = first->number;
    m_cut = first->cut;
    if (!first->text.contains(QLatin1Char('"')))
        return first->text;
    QString text = first->text;
    QString lineBreak = first->lineBreak;
    std::vector<FileLine> joined;
    bool open = false;
    for (;;) {
        const QStringList parts = splitHolderLine(text, separator, &open);
        // A value longer than the widest one is refused anyway: its quote does not join more lines.
        if (!open || parts.constLast().size() > widestHolderText() || text.size() > kMaxHolderLineChars
            || lineBreak.isEmpty())
            break;
        std::optional<FileLine> next = nextLine();
        if (!next)
            break;
        text += lineBreak + next->text;
        lineBreak = next->lineBreak;
        joined.push_back(std::move(*next));
    }
    if (!open || joined.empty()) {
        if (!joined.empty()) {
            m_lastLineNo = joined.back().number;
            m_cut = joined.back().cut;
        }
        return text;
    }
    // The quote stays open: the first line goes alone and the others are read again.
    m_pending.insert(m_pending.begin(), std::make_move_iterator(joined.begin()), std::make_move_iterator(joined.end()));
    return first->text;
}

std::optional<HolderLine> HolderFileReader::readHolder(const QString& order, QChar separator)
{
    const std::optional<QString> text = readHolderText(separator);
    if (!text)
        return std::nullopt;
    HolderLine holder = readHolderLine(*text, order, separator);
    // The file was cut inside a character of the text: its last value is not whole.
    if (m_cut)
        holder.kind = HolderLine::Kind::Refused;
    return holder;
}

std::optional<HolderImportPlan> planHolderImport(HolderFileReader& file, const QString& order, QChar separator)
{
    HolderImportPlan plan;
    plan.order = order;
    plan.separator = separator;
    if (!file.rewind())
        return std::nullopt;
    while (const std::optional<HolderLine> holder = file.readHolder(order, separator)) {
        // Every line of a refused holder text is named: a quote that a later line closed takes
        // the lines between into it.
        if (holder->kind == HolderLine::Kind::Refused)
            for (int line = file.lineNo(); line <= file.lastLineNo(); ++line)
                plan.refusedLines.push_back(line);
        if (holder->kind != HolderLine::Kind::Holder)
            continue;
        ++plan.holders;
        if (holder->hasUnreadableDate())
            plan.badValueLines.push_back(file.lineNo());
    }
    if (file.failed())
        return std::nullopt;
    return plan;
}

namespace {

// The writes of one import: the holder lookup and the insert and update for the columns the
// file carries, each prepared once, all kept to the scope's departments.
class HolderWriter {
public:
    HolderWriter(QSqlDatabase& db, const QString& order, const HolderImportScope& scope)
        : m_db(db), m_scope(scope), m_find(db), m_insert(db), m_update(db), m_current(db)
    {
        for (const QChar digit : order) {
            const int code = digit.digitValue();
            if (validCode(code) && code != 1)
                m_carried.push_back(code);
        }
        // Whether the holder exists, under which number, and whether it belongs to the scope's
        // departments.
        m_find.prepare(QStringLiteral("SELECT HolderNo, %1, HolderName FROM HolderData WHERE HolderNo = ?")
                           .arg(limited() ? QStringLiteral("CASE WHEN DepartmentNo IN (%1) THEN 1 ELSE 0 END")
                                                .arg(placeholders(m_scope.departments.size()))
                                          : QStringLiteral("1")));
        // A new holder is not on service until the holder window puts it there.
        QStringList columns{QStringLiteral("HolderNo"), QStringLiteral("PunchCard")};
        if (!m_scope.newHolderDepartment.isEmpty())
            columns << QStringLiteral("DepartmentNo");
        for (const int code : m_carried)
            columns << holderFieldColumn(code);
        m_insert.prepare(QStringLiteral("INSERT INTO HolderData (%1) VALUES (%2)")
                             .arg(columns.join(QStringLiteral(", ")), placeholders(columns.size())));
        prepareUpdate(m_update, m_carried);
        // Whether the holder is in the scope now, as committed: the lookup above may have read an
        // earlier state of the table (a server's transaction reads its first snapshot).
        m_current.prepare(QStringLiteral("SELECT 1 FROM HolderData WHERE HolderNo = ?") + inScope()
                          + SqlDialect::of(db).currentRowsLock());
    }

    // Adds, overwrites or skips the holder of a line, or counts it outside the scope, or as not
    // written when its update changed no row; false, with the database's message in error(),
    // when the database refused.
    bool write(const HolderLine& holder, int lineNo, bool overwrite, HolderImportResult& result)
    {
        const QString& number = holder.texts[1];
        bindDepartments(m_find);
        m_find.addBindValue(number);
        if (!m_find.exec())
            return fail(m_find);
        const bool exists = m_find.next();
        const QString stored = exists ? m_find.value(0).toString() : QString();
        const QString storedName = exists ? m_find.value(2).toString() : QString();
        const bool reached = exists ? m_find.value(1).toInt() == 1 : !limited() || !m_scope.newHolderDepartment.isEmpty();
        m_find.finish();
        if (!reached) {
            result.outsideLines.push_back(lineNo);
            return true;
        }
        // A server's collation may take the number for another holder's (é1 for É1).
        if (exists && !sameKey(number, stored)) {
            result.takenLines.push_back({lineNo, number, stored.trimmed(), storedName.trimmed()});
            return true;
        }
        if (exists && !overwrite) {
            ++result.skipped;
            return true;
        }
        if (exists) {
            bool written = false;
            if (!overwriteHolder(holder, written))
                return false;
            if (written)
                ++result.overwritten;
            else
                result.unwrittenLines.push_back(lineNo);
            return true;
        }
        ++result.added;
        m_insert.addBindValue(number);
        m_insert.addBindValue(0);
        if (!m_scope.newHolderDepartment.isEmpty())
            m_insert.addBindValue(m_scope.newHolderDepartment);
        for (const int code : m_carried)
            m_insert.addBindValue(valueOf(holder, code));
        return m_insert.exec() || fail(m_insert);
    }

    QString error() const { return m_error; }

private:
    static QString placeholders(qsizetype count)
    {
        QStringList marks;
        for (qsizetype i = 0; i < count; ++i)
            marks << QStringLiteral("?");
        return marks.join(QStringLiteral(", "));
    }

    bool limited() const { return !m_scope.departments.isEmpty(); }

    void bindDepartments(QSqlQuery& query) const
    {
        for (const QString& department : m_scope.departments)
            query.addBindValue(department);
    }

    // The condition that a holder row is in the scope's departments (bound by bindDepartments).
    QString inScope() const
    {
        return limited() ? QStringLiteral(" AND DepartmentNo IN (%1)").arg(placeholders(m_scope.departments.size()))
                         : QString();
    }

    // The update names the scope's departments too, so that it never reaches another holder,
    // whatever changed since the lookup.
    bool prepareUpdate(QSqlQuery& query, const std::vector<int>& codes) const
    {
        QStringList assignments;
        for (const int code : codes)
            assignments << holderFieldColumn(code) + QStringLiteral(" = ?");
        return query.prepare(QStringLiteral("UPDATE HolderData SET %1 WHERE HolderNo = ?%2")
                                 .arg(assignments.join(QStringLiteral(", ")), inScope()));
    }

    static QVariant valueOf(const HolderLine& holder, int code)
    {
        if (isHolderDateField(code)) {
            const QDate date = holder.dates[size_t(code)].value_or(QDate());
            return date.isValid() ? QVariant(date) : QVariant(QMetaType::fromType<QDate>());
        }
        // An empty text is stored as such, not as NULL.
        const QString& text = holder.texts[size_t(code)];
        return QVariant(text.isNull() ? QStringLiteral("") : text);
    }

    // The carried columns of an existing holder; a date the line could not read keeps the stored
    // one. written tells whether the update reached the holder: it did not when another
    // workstation moved the holder out of the scope or deleted it since the lookup.
    bool overwriteHolder(const HolderLine& holder, bool& written)
    {
        written = true;
        std::vector<int> codes;
        for (const int code : m_carried)
            if (!isHolderDateField(code) || holder.dates[size_t(code)])
                codes.push_back(code);
        if (codes.empty())
            return true;
        QSqlQuery other(m_db);
        QSqlQuery& update = codes.size() == m_carried.size() ? m_update : other;
        if (&update == &other && !prepareUpdate(other, codes))
            return fail(other);
        for (const int code : codes)
            update.addBindValue(valueOf(holder, code));
        update.addBindValue(holder.texts[1]);
        bindDepartments(update);
        if (!update.exec())
            return fail(update);
        if (update.numRowsAffected() > 0)
            return true;
        // A server counts the rows an update changed, not those it found: a holder that holds
        // the line's values already is found all the same.
        m_current.addBindValue(holder.texts[1]);
        bindDepartments(m_current);
        if (!m_current.exec())
            return fail(m_current);
        written = m_current.next();
        m_current.finish();
        return true;
    }

    bool fail(const QSqlQuery& query)
    {
        m_error = query.lastError().text();
        return false;
    }

    QSqlDatabase& m_db;
    const HolderImportScope& m_scope;
    std::vector<int> m_carried; // the columns the file carries, beside the number
    QSqlQuery m_find;
    QSqlQuery m_insert;
    QSqlQuery m_update;
    QSqlQuery m_current;
    QString m_error;
};

} // namespace

std::optional<HolderImportResult> importHolders(QSqlDatabase& db, HolderFileReader& file, const HolderImportPlan& plan,
                                                bool overwrite, const HolderImportScope& scope,
                                                const std::function<void(int)>& progress, QString* error)
{
    HolderImportResult result;
    QString failure;
    const bool done = inWriteTransaction(db, [&] {
        HolderWriter writer(db, plan.order, scope);
        if (!file.rewind()) {
            failure = QStringLiteral("the file could not be read again");
            return false;
        }
        // One line in memory at a time: each holder is written as its line is read.
        int count = 0;
        while (const std::optional<HolderLine> holder = file.readHolder(plan.order, plan.separator)) {
            if (holder->kind != HolderLine::Kind::Holder)
                continue;
            if (!writer.write(*holder, file.lineNo(), overwrite, result)) {
                failure = writer.error();
                return false;
            }
            ++count;
            if (progress)
                progress(count);
        }
        // The file was changed after it was checked: what was asked is not what it holds now.
        if (file.failed() || count != plan.holders) {
            failure = QStringLiteral("the file changed or could not be read while it was imported");
            return false;
        }
        return true;
    });
    if (!done) {
        if (error)
            *error = failure.isEmpty() ? QStringLiteral("the transaction could not be completed") : failure;
        return std::nullopt;
    }
    return result;
}

} // namespace qz::personnel
