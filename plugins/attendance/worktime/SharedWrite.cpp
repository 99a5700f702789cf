#include "SharedWrite.h"

#include "qz/DatabaseFailure.h"
#include "qz/SqlDialect.h"
#include "qz/WriteTransaction.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

namespace qz::worktime {

namespace {

// How often a transaction that the server rolled back for a conflict with another workstation
// runs in all before its failure is reported.
constexpr int kAttempts = 5;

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
    const auto attempt = [&] {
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
    };
    forgetFailure(db.driver());
    for (int attempts = 1;; ++attempts) {
        if (attempt())
            return true;
        if (attempts == kAttempts || !mayRepeat(db))
            return false;
        // Workstations whose transactions met start again at different moments, each a little
        // later than the time before.
        QThread::msleep(QRandomGenerator::global()->bounded(10u, 60u) * unsigned(attempts));
    }
}

} // namespace qz::worktime
