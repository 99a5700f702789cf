#include "engine/SqlSession.h"

#include "qz/DatabaseFailure.h"

#include <QSqlError>

namespace qz::attendance {

QSqlQuery SqlSession::prepare(const QString& sql)
{
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        qz::noteFailure(m_db, query.lastError());
        throw SqlFailure((query.lastError().text() + QLatin1String(" [") + sql + u']').toStdString());
    }
    return query;
}

void SqlSession::exec(QSqlQuery& query, const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    ++m_statements;
    if (!query.exec()) {
        qz::noteFailure(m_db, query.lastError());
        throw SqlFailure((query.lastError().text() + QLatin1String(" [") + query.lastQuery() + u']')
                             .toStdString());
    }
}

QSqlQuery SqlSession::run(const QString& sql, const QVariantList& values)
{
    QSqlQuery query = prepare(sql);
    exec(query, values);
    return query;
}

} // namespace qz::attendance
