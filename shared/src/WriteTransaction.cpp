#include "qz/WriteTransaction.h"

#include "qz/DatabaseFailure.h"
#include "qz/SqlDialect.h"

#include <QSqlError>
#include <QSqlQuery>

namespace qz {

namespace {

bool begin(QSqlDatabase& db, QString* message)
{
    if (SqlDialect::of(db).kind() != SqlDialect::SQLite) {
        // These servers commit an open transaction when a new one begins; SQLite refuses the
        // nested BEGIN itself.
        if (writeTransactionOpen(db)) {
            *message = QStringLiteral("A write transaction is already open");
            return false;
        }
        if (db.transaction())
            return true;
        *message = db.lastError().text();
        noteFailure(db, db.lastError());
        return false;
    }
    // The driver's commit and rollback run COMMIT and ROLLBACK, so only the start differs.
    QSqlQuery start(db);
    if (start.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return true;
    *message = start.lastError().text();
    return false;
}

} // namespace

bool beginWriteTransaction(QSqlDatabase& db, QString* error)
{
    // A write transaction starts an action: a start that finds the connection lost (since the
    // last action, or a reopening that failed then) runs once more on a reopened one.
    QString message;
    const bool started = repeatOnce(db, [&] { return begin(db, &message); });
    if (!started && error)
        *error = message.isEmpty() ? lastFailure(db).text() : message;
    return started;
}

WriteTransaction::WriteTransaction(QSqlDatabase& db)
    : m_db(db)
    , m_open(beginWriteTransaction(db, &m_error))
{
    if (m_open)
        setWriteTransactionOpen(m_db, true);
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
        setWriteTransactionOpen(m_db, false);
        return true;
    }
    m_error = m_db.lastError().text();
    noteFailure(m_db, m_db.lastError());
    rollback();
    return false;
}

void WriteTransaction::rollback()
{
    if (!m_open)
        return;
    // On a lost connection the server has rolled the transaction back already; the failed
    // ROLLBACK only confirms the loss, which the next statement then mends.
    if (!m_db.rollback() && lastFailure(m_db).type() == QSqlError::NoError)
        noteFailure(m_db, m_db.lastError());
    m_open = false;
    setWriteTransactionOpen(m_db, false);
}

} // namespace qz
