#include "qz/WriteTransaction.h"

#include "qz/SqlDialect.h"

#include <QSqlError>
#include <QSqlQuery>

namespace qz {

bool beginWriteTransaction(QSqlDatabase& db, QString* error)
{
    bool started = false;
    QString message;
    if (SqlDialect::of(db).kind() != SqlDialect::SQLite) {
        started = db.transaction();
        message = db.lastError().text();
    } else {
        // The driver's commit and rollback run COMMIT and ROLLBACK, so only the start differs.
        QSqlQuery begin(db);
        started = begin.exec(QStringLiteral("BEGIN IMMEDIATE"));
        message = begin.lastError().text();
    }
    if (!started && error)
        *error = message;
    return started;
}

WriteTransaction::WriteTransaction(QSqlDatabase& db)
    : m_db(db)
    , m_open(beginWriteTransaction(db, &m_error))
{
}

WriteTransaction::~WriteTransaction()
{
    rollback();
}

bool WriteTransaction::commit()
{
    if (!m_open)
        return false;
    if (m_db.commit()) {
        m_open = false;
        return true;
    }
    m_error = m_db.lastError().text();
    rollback();
    return false;
}

void WriteTransaction::rollback()
{
    if (m_open)
        m_db.rollback();
    m_open = false;
}

} // namespace qz
