#include "HolderTextFile.h"

#include "qz/WriteTransaction.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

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

QStringList splitHolderLine(const QString& line, QChar separator)
{
    QStringList parts;
    const qsizetype end = line.size();
    qsizetype i = 0;
    while (i < end && isBlank(line.at(i)))
        ++i;
    while (i < end) {
        QString part;
        if (line.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < end) {
                const QChar c = line.at(i++);
                if (c != QLatin1Char('"')) {
                    part += c;
                } else if (i < end && line.at(i) == QLatin1Char('"')) {
                    part += c;
                    ++i;
                } else {
                    break;
                }
            }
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

QStringList holderFileLines(const QString& text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    return text.split(lineBreak);
}

HolderImportPlan planHolderImport(const QStringList& lines, const QString& order, QChar separator)
{
    HolderImportPlan plan;
    plan.order = order;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString line = lines[n].trimmed();
        if (line.isEmpty())
            continue;
        const int lineNo = int(n + 1);
        const QStringList parts = splitHolderLine(line, separator);
        if (order.isEmpty() || parts.size() != order.size()) {
            plan.refusedLines.push_back(lineNo);
            continue;
        }
        HolderLine holder;
        holder.lineNo = lineNo;
        bool refused = false;
        bool badValue = false;
        for (qsizetype i = 0; i < order.size(); ++i) {
            const int code = codeDigits(order, i).toInt();
            if (!validCode(code))
                continue;
            const QString value = parts[i].trimmed();
            if (isHolderDateField(code)) {
                const std::optional<QDate> date = parseHolderDate(value);
                if (date)
                    holder.dates[size_t(code)] = *date;
                else
                    badValue = true;
            } else if (value.size() > kFields[code - 1].width) {
                refused = true;
            } else {
                holder.texts[size_t(code)] = value;
            }
        }
        if (refused || holder.texts[1].isEmpty()) {
            plan.refusedLines.push_back(lineNo);
            continue;
        }
        if (badValue)
            plan.badValueLines.push_back(lineNo);
        plan.holders.push_back(std::move(holder));
    }
    return plan;
}

std::optional<HolderImportResult> importHolders(QSqlDatabase& db, const HolderImportPlan& plan, bool overwrite,
                                                const std::function<void(int)>& progress, QString* error)
{
    // The columns the file carries, beside the number.
    std::vector<int> carried;
    for (const QChar digit : plan.order) {
        const int code = digit.digitValue();
        if (validCode(code) && code != 1)
            carried.push_back(code);
    }
    const auto valueOf = [](const HolderLine& holder, int code) {
        if (isHolderDateField(code)) {
            const QDate date = holder.dates[size_t(code)];
            return date.isValid() ? QVariant(date) : QVariant(QMetaType::fromType<QDate>());
        }
        // An empty text is stored as such, not as NULL.
        const QString& text = holder.texts[size_t(code)];
        return QVariant(text.isNull() ? QStringLiteral("") : text);
    };

    HolderImportResult result;
    QString failure;
    const bool done = inWriteTransaction(db, [&] {
        QSqlQuery find(db);
        find.prepare(QStringLiteral("SELECT HolderNo FROM HolderData WHERE HolderNo = ?"));
        int count = 0;
        for (const HolderLine& holder : plan.holders) {
            const QString number = holder.texts[1];
            find.addBindValue(number);
            if (!find.exec()) {
                failure = find.lastError().text();
                return false;
            }
            const bool exists = find.next();
            find.finish();
            QSqlQuery write(db);
            if (exists && !overwrite) {
                ++result.skipped;
            } else if (exists) {
                if (!carried.empty()) {
                    QStringList assignments;
                    for (const int code : carried)
                        assignments << holderFieldColumn(code) + QStringLiteral(" = ?");
                    write.prepare(QStringLiteral("UPDATE HolderData SET %1 WHERE HolderNo = ?")
                                      .arg(assignments.join(QStringLiteral(", "))));
                    for (const int code : carried)
                        write.addBindValue(valueOf(holder, code));
                    write.addBindValue(number);
                    if (!write.exec()) {
                        failure = write.lastError().text();
                        return false;
                    }
                }
                ++result.overwritten;
            } else {
                // A new holder is not on service until the holder window puts it there.
                QStringList columns{QStringLiteral("HolderNo"), QStringLiteral("PunchCard")};
                for (const int code : carried)
                    columns << holderFieldColumn(code);
                QStringList marks;
                for (qsizetype i = 0; i < columns.size(); ++i)
                    marks << QStringLiteral("?");
                write.prepare(QStringLiteral("INSERT INTO HolderData (%1) VALUES (%2)")
                                  .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
                write.addBindValue(number);
                write.addBindValue(0);
                for (const int code : carried)
                    write.addBindValue(valueOf(holder, code));
                if (!write.exec()) {
                    failure = write.lastError().text();
                    return false;
                }
                ++result.added;
            }
            if (progress)
                progress(++count);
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
