#include "SharedWrite.h"

#include "qz/DatabaseFailure.h"
#include "qz/SqlDialect.h"
#include "qz/WriteTransaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace qz::worktime {

namespace {

bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

bool runSharedWrite(QSqlDatabase& db, const std::function<bool(QString* error)>& body, QString* error)
{
    const bool server = SqlDialect::of(db).kind() == SqlDialect::MySQL;
    return repeatOnce(db, [&] {
        if (server) {
            // Applies to the next transaction of the connection only.
            QSqlQuery level(db);
            if (!level.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ COMMITTED"))) {
                noteFailure(db, level.lastError());
                return fail(error, level.lastError().text());
            }
        }
        WriteTransaction transaction(db);
        if (!transaction.isOpen())
            return fail(error, transaction.error());
        if (!body(error))
            return false; // rolled back as the transaction goes out of scope
        return transaction.commit() || fail(error, transaction.error());
    });
}

} // namespace qz::worktime
