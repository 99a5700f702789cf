/*
 * Runs SQL on one connection, adds up the statements executed, and turns a failed prepare,
 * execution or key list into an SqlFailure thrown by fail.
 */
#include "engine/SqlSession.h"

#include "qz/DatabaseFailure.h"

#include <QSqlError>

namespace qz::attendance {

QSqlQuery SqlSession::prepare(const QString& sql)
{
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        fail(query.lastError(), sql);
    return query;
}

void SqlSession::exec(QSqlQuery& query, const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    // Counted before executing, so a statement that fails is in the count too.
    ++m_statements;
    if (!query.exec())
        fail(query.lastError(), query.lastQuery());
}

void SqlSession::fail(const QSqlError& error, const QString& sql)
{
    qz::noteFailure(m_db, error);
    throw SqlFailure(qz::describeFailure(error, sql).toStdString());
}

int SqlSession::storeKeys(const QStringList& keys)
{
    // The key lists keep a running count, so only its growth is added: 5 before and 7 after adds
    // 2, even when the store failed.
    const int counted = m_keyLists.statements();
    const int list = m_keyLists.store(keys);
    m_statements += m_keyLists.statements() - counted;
    if (list == -1)
        fail(m_keyLists.lastError(), m_keyLists.failedStatement());
    return list;
}

QSqlQuery SqlSession::run(const QString& sql, const QVariantList& values)
{
    QSqlQuery query = prepare(sql);
    exec(query, values);
    return query;
}

} // namespace qz::attendance
