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

// Runs the tries of a shared write; attempt answers Written, Busy (no more tries) or Failed.
TurnWrite repeatShared(QSqlDatabase& db, const std::function<TurnWrite()>& attempt)
{
    forgetFailure(db.driver());
    for (int attempts = 1;; ++attempts) {
        const TurnWrite result = attempt();
        if (result != TurnWrite::Failed || attempts == kAttempts || !mayRepeat(db))
            return result;
        // Workstations whose transactions met start again at different moments, each a little
        // later than the time before.
        QThread::msleep(QRandomGenerator::global()->bounded(10u, 60u) * unsigned(attempts));
    }
}

// One try of the transaction.
bool writeOnce(QSqlDatabase& db, const std::function<bool(QString* error)>& body, QString* error)
{
    if (SqlDialect::of(db).kind() == SqlDialect::MySQL) {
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
}

} // namespace

bool runSharedWrite(QSqlDatabase& db, const std::function<bool(QString* error)>& body, QString* error)
{
    return repeatShared(db, [&] { return writeOnce(db, body, error) ? TurnWrite::Written : TurnWrite::Failed; })
        == TurnWrite::Written;
}

TurnWrite runSharedWriteInTurn(QSqlDatabase& db, const QString& turn, const ServerLock::Wait& wait,
                               const std::function<bool(QString* error)>& body, QString* error)
{
    return repeatShared(db, [&] {
        // Given back after the transaction has ended.
        const ServerLock lock(db, turn, wait);
        if (lock.state() == ServerLock::State::Busy)
            return TurnWrite::Busy;
        if (!lock.held()) {
            fail(error, lock.error());
            return TurnWrite::Failed;
        }
        return writeOnce(db, body, error) ? TurnWrite::Written : TurnWrite::Failed;
    });
}

} // namespace qz::worktime
