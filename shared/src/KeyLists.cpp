#include "qz/KeyLists.h"

#include "qz/DatabaseFailure.h"
#include "qz/RowBatch.h"
#include "qz/SqlDialect.h"
#include "qz/TemplateSchema.h"

#include <QSqlQuery>

#include <atomic>

namespace qz {

namespace {

const QString kName = QStringLiteral("KeyList");

std::atomic<int> g_lastList{0};

} // namespace

KeyLists::KeyLists(QSqlDatabase db) : m_db(std::move(db)), m_table(SqlDialect::of(m_db).temporaryTable(kName)) {}

KeyLists::~KeyLists()
{
    // The rows of a transaction that rolled back are gone already (with the table, on SQLite,
    // when the transaction made it); a connection lost meanwhile took them all.
    if (m_lists.isEmpty() || !m_db.isOpen())
        return;
    QSqlQuery remove(m_db);
    if (remove.prepare(QStringLiteral("DELETE FROM ") + m_table + QStringLiteral(" WHERE ListNo = ?")))
        for (const QVariant& list : std::as_const(m_lists)) {
            remove.bindValue(0, list);
            remove.exec();
        }
}

bool KeyLists::run(const QString& sql)
{
    QSqlQuery query(m_db);
    ++m_statements;
    if (query.exec(sql))
        return true;
    m_error = query.lastError();
    m_failedStatement = sql;
    noteFailure(m_db, m_error);
    return false;
}

int KeyLists::store(const QStringList& keys)
{
    if (!m_tableMade) {
        const SqlDialect dialect = SqlDialect::of(m_db);
        const ColumnDef listNo{QStringLiteral("ListNo"), QStringLiteral("INTEGER"), {}, true, false, false};
        const ColumnDef key{QStringLiteral("K"), QStringLiteral("VARCHAR(255)"), {}, false, false, true};
        // Each list is read through its number and a key is looked up in it: a server joins a
        // single-table DELETE's IN list by looking each row's key up.
        for (const QString& sql : dialect.createTemporaryTable(
                 kName, {dialect.columnDefinition(listNo), dialect.columnDefinition(key)},
                 {QStringLiteral("ListNo"), QStringLiteral("K")}))
            if (!run(sql))
                return -1;
        m_tableMade = true;
    }
    const int list = ++g_lastList;
    RowBatch rows(m_db, m_table, {QStringLiteral("ListNo"), QStringLiteral("K")});
    bool written = true;
    for (const QString& key : keys)
        written = written && rows.add({list, key});
    written = written && rows.flush();
    m_statements += rows.statements();
    m_lists << list;
    if (!written) {
        m_error = rows.lastError();
        m_failedStatement = rows.failedStatement();
        return -1;
    }
    return list;
}

QString KeyLists::select(const QString& expression) const
{
    return QStringLiteral("SELECT ") + expression + QStringLiteral(" FROM ") + m_table
        + QStringLiteral(" L WHERE L.ListNo = ?");
}

} // namespace qz
