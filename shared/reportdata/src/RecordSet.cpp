/*
 * Keeps a table of text rows under named fields, each with a width. A row holds one string per
 * field, in field order, so the index fieldIndex returns is also the column in a row; addField and
 * append keep the two in step. Values pass through cut on their way in, both in append and in
 * setValue. An unknown field or a row out of range makes setValue do nothing and value return an
 * empty string.
 */
#include "qz/reportdata/RecordSet.h"

#include "qz/WholeCharacters.h"

#include <QRegularExpression>

#include <algorithm>

namespace qz::reportdata {

bool RecordSet::isFieldName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

bool RecordSet::addField(const QString& name, int width, QString* error)
{
    QString reason;
    // The first check that fails gives the reason. The search for duplicates ignores case, so
    // "Name" is refused once "name" exists.
    if (!isFieldName(name))
        reason = QStringLiteral("invalid field name \"%1\"").arg(name);
    else if (fieldIndex(name) >= 0)
        reason = QStringLiteral("duplicate field name \"%1\"").arg(name);
    else if (width <= 0)
        reason = QStringLiteral("field \"%1\" needs a width above 0").arg(name);
    if (!reason.isEmpty()) {
        if (error)
            *error = reason;
        return false;
    }
    m_fields.push_back({name, width});
    // Rows already stored get an empty value for the new field; without it, reading that column
    // from them would run past their end.
    for (QStringList& row : m_rows)
        row.append(QString());
    return true;
}

int RecordSet::fieldIndex(const QString& name) const
{
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QString RecordSet::cut(int field, const QString& value) const
{
    const int width = m_fields[size_t(field)].width;
    return value.size() <= width ? value : leftCharacters(value, width);
}

void RecordSet::append(const QStringList& values)
{
    QStringList row;
    row.reserve(int(m_fields.size()));
    // With three fields, two values are padded with an empty string, and a fourth value is
    // dropped.
    for (int i = 0; i < int(m_fields.size()); ++i)
        row.append(i < values.size() ? cut(i, values.at(i)) : QString());
    m_rows.push_back(row);
}

void RecordSet::setValue(int row, const QString& field, const QString& value)
{
    const int column = fieldIndex(field);
    if (row < 0 || row >= rowCount() || column < 0)
        return;
    m_rows[size_t(row)][column] = cut(column, value);
}

QString RecordSet::value(int row, const QString& field) const
{
    const int column = fieldIndex(field);
    if (row < 0 || row >= rowCount() || column < 0)
        return QString();
    return m_rows[size_t(row)].at(column);
}

void RecordSet::sortBy(const QStringList& fieldNames)
{
    std::vector<int> columns;
    for (const QString& name : fieldNames) {
        const int column = fieldIndex(name);
        if (column >= 0)
            columns.push_back(column);
    }
    // Values compare as text, so "10" comes before "9". The sort is stable: rows equal in the
    // given columns keep their order, and with no known field name nothing moves.
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const QStringList& a, const QStringList& b) {
        for (int column : columns) {
            const int order = a.at(column).compare(b.at(column), Qt::CaseInsensitive);
            if (order != 0)
                return order < 0;
        }
        return false;
    });
}

} // namespace qz::reportdata
