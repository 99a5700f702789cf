/*
 * Collects rows and inserts many of them with one multi-row INSERT, prepared once for each row
 * count it meets. A full batch runs from add() itself, so the caller has to call flush() after the
 * last row to write the rest. A failed run leaves its error and statement text behind.
 */
#include "qz/RowBatch.h"

#include "qz/DatabaseFailure.h"

#include <utility>

namespace qz {

// Constants go into the row as literals and take no placeholder, so only columns count toward the
// limit: 7 columns allow 100 rows, 12 allow 999 / 12 = 83.
RowBatch::RowBatch(QSqlDatabase db, const QString& table, const QStringList& columns,
                   const QList<QPair<QString, QString>>& constants, Statements* kept)
    : m_db(std::move(db)), m_columns(int(columns.size())), m_perStatement(qMin(100, 999 / qMax(1, m_columns))),
      m_kept(kept)
{
    QStringList names = columns;
    QStringList row(columns.size(), QStringLiteral("?"));
    for (const auto& [column, literal] : constants) {
        names << column;
        row << literal;
    }
    m_prefix = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + names.join(u", ") + QStringLiteral(") VALUES ");
    m_row = u'(' + row.join(u", ") + u')';
}

bool RowBatch::add(const QVariantList& row)
{
    m_values += row;
    return m_values.size() < qsizetype(m_perStatement) * m_columns || flush();
}

bool RowBatch::flush()
{
    const int rows = m_columns > 0 ? int(m_values.size() / m_columns) : 0;
    if (rows == 0)
        return true;
    // Taken out before the run, so the rows of a failed statement are not sent again by the next
    // flush.
    const QVariantList values = std::exchange(m_values, {});
    auto it = m_prepared.find(rows);
    if (it == m_prepared.end()) {
        const QString sql = m_prefix + QStringList(rows, m_row).join(QStringLiteral(",\n"));
        // Looked up by SQL text, so batches given the same map reuse one prepared statement.
        const auto kept = m_kept ? m_kept->find(sql) : Statements::iterator{};
        if (m_kept && kept != m_kept->end()) {
            it = m_prepared.emplace(rows, kept->second).first;
        } else {
            QSqlQuery query(m_db);
            if (!query.prepare(sql)) {
                m_error = query.lastError();
                m_failedStatement = sql;
                noteFailure(m_db, m_error);
                return false;
            }
            if (m_kept)
                m_kept->emplace(sql, query);
            it = m_prepared.emplace(rows, std::move(query)).first;
        }
    }
    QSqlQuery& query = it->second;
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    ++m_statements;
    if (!query.exec()) {
        m_error = query.lastError();
        m_failedStatement = query.lastQuery();
        noteFailure(m_db, m_error);
        return false;
    }
    return true;
}

} // namespace qz
