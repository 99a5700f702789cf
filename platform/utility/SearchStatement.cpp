/*
 * Turns a base SELECT and a list of conditions into one parameterised statement.
 * buildSearchStatement tidies the base, lets hoistOrderBy split off a movable ORDER BY with the
 * help of topLevelMask, then adds one clause and one bound value per condition. likePattern
 * prepares the values for LIKE, typedValue those for comparisons. Typed values reach the SQL only
 * through placeholders, while column names come from the record and are quoted by the driver.
 */
#include "SearchStatement.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlField>

#include <array>
#include <utility>

namespace qz::utility {

namespace {

// The first six codes go into the SQL as they stand; the last two are mere identifiers, which
// buildSearchStatement turns into LIKE.
constexpr std::array<std::pair<SearchOperator, const char*>, 8> kOperatorCodes = {{
    {SearchOperator::Equal, "="},
    {SearchOperator::NotEqual, "<>"},
    {SearchOperator::Less, "<"},
    {SearchOperator::LessOrEqual, "<="},
    {SearchOperator::Greater, ">"},
    {SearchOperator::GreaterOrEqual, ">="},
    {SearchOperator::Contains, "contains"},
    {SearchOperator::StartsWith, "startswith"},
}};

// LIKE patterns escape their wildcards with '!': a backslash would itself need escaping in
// MariaDB string literals, '!' means the same on every database.
constexpr QChar kLikeEscape = u'!';

// For every character of sql: true when it lies outside quotes, comments and parentheses.
std::vector<bool> topLevelMask(const QString& sql)
{
    // Delimiters count as not top-level too: in "a (b) c" only "a " and " c" are true.
    std::vector<bool> mask(sql.size(), false);
    int depth = 0;
    QChar quote;            // the closing character of the quoted name or literal we are in
    bool lineComment = false;
    bool blockComment = false;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        const QChar next = i + 1 < sql.size() ? sql[i + 1] : QChar();
        if (lineComment) {
            lineComment = c != u'\n';
        } else if (blockComment) {
            if (c == u'*' && next == u'/') {
                blockComment = false;
                ++i;
            }
        } else if (!quote.isNull()) {
            // A doubled quote needs no special case: in 'it''s' the second quote closes the
            // literal and the third reopens it at once, so all of it stays masked.
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"' || c == u'`') {
            quote = c;
        } else if (c == u'[') {
            quote = u']';
        } else if (c == u'-' && next == u'-') {
            lineComment = true;
        } else if (c == u'/' && next == u'*') {
            blockComment = true;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else {
            mask[i] = depth == 0;
        }
    }
    return mask;
}

QString unquoted(const QString& name)
{
    // Testing the opening character is enough, as hoistOrderBy's pattern has already matched the
    // closing one.
    if (name.size() >= 2 && (name.front() == u'"' || name.front() == u'`' || name.front() == u'['))
        return name.mid(1, name.size() - 2);
    return name;
}

// Splits a trailing top-level "ORDER BY" off base when each of its terms is a field of the
// record, optionally qualified, with ASC or DESC. Returns the base without it and the outer
// clause built from quoted field names, or the base unchanged and an empty clause.
std::pair<QString, QString> hoistOrderBy(const QString& base, const QSqlRecord& record,
                                         const QSqlDriver& driver)
{
    static const QRegularExpression orderBy(QStringLiteral("\\bORDER\\s+BY\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QString name = QStringLiteral("(?:[A-Za-z_][A-Za-z0-9_]*|\"[^\"]+\"|`[^`]+`|\\[[^\\]]+\\])");
    // Group 1 is the bare field, group 2 the direction. A qualifier is matched but dropped, as
    // table names inside the derived table are unknown outside it. Expressions, column numbers and
    // trailing words such as LIMIT 5 do not match, so such a clause stays inside, where the limit
    // still picks its rows by that order.
    static const QRegularExpression term(
        QStringLiteral("^\\s*(?:%1\\s*\\.\\s*)?(%1)(?:\\s+(ASC|DESC))?\\s*$").arg(name),
        QRegularExpression::CaseInsensitiveOption);

    const std::vector<bool> mask = topLevelMask(base);
    qsizetype start = -1;
    qsizetype clauseStart = -1;
    // The last top-level match wins; an ORDER BY in a subquery, an OVER (...) or a literal is
    // masked out.
    for (auto it = orderBy.globalMatch(base); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (mask[m.capturedStart()]) {
            start = m.capturedStart();
            clauseStart = m.capturedEnd();
        }
    }
    if (start < 0)
        return {base, {}};

    QStringList outerTerms;
    qsizetype termStart = clauseStart;
    // Runs one past the end so that the last term is handled like one before a comma; the size
    // test comes first to keep mask[i] in range.
    for (qsizetype i = clauseStart; i <= base.size(); ++i) {
        if (i < base.size() && !(mask[i] && base[i] == u','))
            continue;
        const QRegularExpressionMatch m = term.match(base.mid(termStart, i - termStart));
        const int field = m.hasMatch() ? record.indexOf(unquoted(m.captured(1))) : -1;
        // One unusable term leaves the whole clause in place, since moving only some terms would
        // change the order.
        if (field < 0)
            return {base, {}};
        QString outer = driver.escapeIdentifier(record.fieldName(field), QSqlDriver::FieldName);
        if (!m.captured(2).isEmpty())
            outer += u' ' + m.captured(2).toUpper();
        outerTerms << outer;
        termStart = i + 1;
    }
    return {base.left(start).trimmed(), QStringLiteral(" ORDER BY ") + outerTerms.join(QStringLiteral(", "))};
}

// The typed text as a value of the field's type when it parses as one, else the text itself.
QVariant typedValue(const QSqlField& field, const QString& text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    switch (field.metaType().id()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        // Parsing is signed, so an unsigned value above 9223372036854775807 fails here and is
        // bound as text.
        const qlonglong number = trimmed.toLongLong(&ok);
        if (ok)
            return number;
        break;
    }
    case QMetaType::Float:
    case QMetaType::Double: {
        // C notation goes first, then the default locale: "1,5" fails the first and gives 1.5
        // under a decimal-comma locale, whereas "1.234" is taken as 1.234 even there.
        double number = trimmed.toDouble(&ok);
        if (!ok)
            number = QLocale().toDouble(trimmed, &ok);
        if (ok)
            return number;
        break;
    }
    case QMetaType::QDate: {
        const QDate date = QDate::fromString(trimmed, Qt::ISODate);
        if (date.isValid())
            return date;
        break;
    }
    case QMetaType::QDateTime: {
        const QDateTime moment = QDateTime::fromString(trimmed, Qt::ISODate);
        if (moment.isValid())
            return moment;
        break;
    }
    default:
        break;
    }
    return text;
}

// "50%" becomes "50!%%", or "%50!%%" with anywhere set: the typed % is literal, the final one a
// wildcard. The escape character is itself escaped, so "a!b" gives "a!!b%".
QString likePattern(const QString& text, bool anywhere)
{
    QString escaped;
    for (const QChar c : text) {
        if (c == kLikeEscape || c == u'%' || c == u'_')
            escaped += kLikeEscape;
        escaped += c;
    }
    return (anywhere ? QStringLiteral("%") : QString()) + escaped + u'%';
}

} // namespace

QString operatorCode(SearchOperator op)
{
    for (const auto& [value, code] : kOperatorCodes)
        if (value == op)
            return QString::fromLatin1(code);
    return {};
}

std::optional<SearchOperator> operatorFromCode(const QString& code)
{
    // The match is exact and case-sensitive: "Contains" yields nullopt.
    for (const auto& [value, text] : kOperatorCodes)
        if (code == QLatin1String(text))
            return value;
    return std::nullopt;
}

QSqlRecord searchableFields(const QSqlRecord& record, const QStringList& excluded)
{
    QSqlRecord fields;
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        if (field.metaType().id() != QMetaType::QByteArray
            && !excluded.contains(field.name(), Qt::CaseInsensitive))
            fields.append(field);
    }
    return fields;
}

// With a driver that uses double quotes, the base "SELECT id, name FROM t ORDER BY name;" and the
// condition id > 5 on an integer field give SELECT * FROM (SELECT id, name FROM t) Q WHERE ("id" >
// ?) ORDER BY "name", with the value 5. The error text is set on failure but not cleared on
// success.
std::optional<SearchStatement> buildSearchStatement(const QString& base, const QSqlRecord& record,
                                                    const std::vector<SearchCondition>& conditions,
                                                    const QSqlDriver& driver, QString& error)
{
    // A semicolon would end the statement inside the parentheses added below; the loop also copes
    // with "; ;".
    QString inner = base.trimmed();
    while (inner.endsWith(u';'))
        inner = inner.chopped(1).trimmed();
    const auto [body, orderClause] = hoistOrderBy(inner, record, driver);

    SearchStatement statement;
    QString where;
    for (const SearchCondition& condition : conditions) {
        const int index = record.indexOf(condition.field);
        if (condition.field.isEmpty() || index < 0) {
            error = QStringLiteral("The field \"%1\" is not part of the data.").arg(condition.field);
            return std::nullopt;
        }
        const QSqlField field = record.field(index);
        const QString column = driver.escapeIdentifier(field.name(), QSqlDriver::FieldName);
        // Nothing precedes the first condition, so its join is ignored. Conditions are not
        // grouped, so SQL precedence applies: a OR b AND c means a OR (b AND c).
        if (!where.isEmpty())
            where += condition.join == SearchJoin::Or ? QStringLiteral(" OR ") : QStringLiteral(" AND ");
        switch (condition.op) {
        case SearchOperator::Contains:
        case SearchOperator::StartsWith:
            where += QStringLiteral("(%1 LIKE ? ESCAPE '%2')").arg(column, kLikeEscape);
            statement.values << likePattern(condition.value, condition.op == SearchOperator::Contains);
            break;
        default:
            where += QStringLiteral("(%1 %2 ?)").arg(column, operatorCode(condition.op));
            statement.values << typedValue(field, condition.value);
            break;
        }
    }
    // Joined with + because arg() would take text such as %1 in the base, say in LIKE '%1%', for a
    // place marker.
    statement.sql = QStringLiteral("SELECT * FROM (") + body + QStringLiteral(") Q");
    if (!where.isEmpty())
        statement.sql += QStringLiteral(" WHERE ") + where;
    statement.sql += orderClause;
    return statement;
}

} // namespace qz::utility
