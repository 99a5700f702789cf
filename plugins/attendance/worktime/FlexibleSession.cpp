/*
 * Makes session keys whose end can be recognised later, and removes the rows of sessions that have
 * ended. On the server a key is alive while some connection holds the lock named after it;
 * otherwise the key itself holds a host mark, a process id and a start time to compare with the
 * running process. A key is made first, held again before each write of its rows, and ended last.
 * The purge deletes only on a definite answer that a session is over, so an unknown one keeps its
 * rows.
 */
#include "FlexibleSession.h"

#include "SharedWrite.h"

#include "qz/DatabaseFailure.h"
#include "qz/SqlDialect.h"
#include "qz/records/RecordQueries.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QUuid>

namespace qz::attendance {

namespace {

// The purge both collects keys from these tables and deletes from them, so a table missing here
// would keep the rows of ended sessions.
const QStringList kTables = {QStringLiteral("FlexibleWT"), QStringLiteral("FlexibleWTSix"), QStringLiteral("FlexibleWTSum")};
// The first character tells the two key forms apart, so a key of the other form is answered as
// unknown.
const QChar kServerMark = u'm';
const QChar kFileMark = u's';

bool onServer(const QSqlDatabase& db)
{
    return SqlDialect::of(db).kind() == SqlDialect::MySQL;
}

// Lock names are shared by the whole server, so the prefix keeps these apart from other locks.
QString lockName(const QString& key)
{
    return QStringLiteral("qz.flexible.") + key;
}

// The keys each connection made (by its driver, which a reopened connection keeps): its
// session holds their locks.
QMutex g_ownKeysMutex;
// Read and changed only while g_ownKeysMutex is held.
QHash<const QSqlDriver*, QSet<QString>> g_ownKeys;

bool ownKey(const QSqlDatabase& db, const QString& key)
{
    const QMutexLocker lock(&g_ownKeysMutex);
    return g_ownKeys.value(db.driver()).contains(key);
}

// This host, as eight hex digits.
QString hostMark()
{
    return QStringLiteral("%1").arg(qHash(QSysInfo::machineHostName()) & 0xffffffffu, 8, 16, QChar(u'0'));
}

// When the process started, in clock ticks since boot (/proc/<pid>/stat, field 22); nullopt
// when there is no such process.
std::optional<qint64> processStart(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The command name may itself hold a parenthesis, so the last one is searched for. Skipping it
    // and the blank makes field 3 the first of the list, which puts field 22 at index 19.
    const QByteArray line = stat.readAll();
    // The fields after the command name in parentheses, which may hold blanks.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    bool ok = false;
    const qint64 start = fields.size() > 19 ? fields.at(19).toLongLong(&ok) : 0;
    return ok ? std::optional<qint64>(start) : std::nullopt;
}

} // namespace

QString newFlexibleSessionKey(QSqlDatabase& db)
{
    // 32 hex digits without dashes; with the mark in front a server key has the 33 characters that
    // flexibleSessionAlive checks.
    const QString random = QUuid::createUuid().toString(QUuid::Id128);
    if (onServer(db)) {
        const QString key = kServerMark + random;
        QSqlQuery lock(db);
        lock.prepare(QStringLiteral("SELECT GET_LOCK(?, 0)"));
        lock.addBindValue(lockName(key));
        if (!lock.exec())
            qWarning("qz.attendance: the flexible session keeps no lock: its rows may be taken for a killed program's");
        const QMutexLocker own(&g_ownKeysMutex);
        // The key is noted even when the lock request failed, so that holdFlexibleSession asks for
        // it again before a write.
        g_ownKeys[db.driver()].insert(key);
        return key;
    }
    const qint64 pid = QCoreApplication::applicationPid();
    // The mark and four parts joined by dots, such as s1a2b3c4d.4211.889012.9f03ac; the random end
    // tells apart several windows of one process.
    return QStringLiteral("%1%2.%3.%4.%5")
        .arg(kFileMark)
        .arg(hostMark())
        .arg(pid)
        .arg(processStart(pid).value_or(0))
        .arg(random.left(6));
}

bool holdFlexibleSession(QSqlDatabase& db, const QString& key, QString* error)
{
    // A key that has been ended is no longer among the connection's own, so its lock is not taken
    // again.
    if (!onServer(db) || !ownKey(db, key))
        return true;
    // A lock the session holds already is not taken a second time: the server would count it
    // twice, and the end of the session's window gives it back once.
    QSqlQuery hold(db);
    // On a reopened connection the lock is free or under another connection id; a free one gives
    // NULL, which IF treats as false, so GET_LOCK runs. Its timeout of 0 means it does not wait.
    if (!hold.prepare(QStringLiteral("SELECT IF(IS_USED_LOCK(?) = CONNECTION_ID(), 1, GET_LOCK(?, 0))"))) {
        noteFailure(db, hold.lastError());
        if (error)
            *error = hold.lastError().text();
        return false;
    }
    hold.addBindValue(lockName(key));
    hold.addBindValue(lockName(key));
    if (!hold.exec()) {
        noteFailure(db, hold.lastError());
        if (error)
            *error = hold.lastError().text();
        return false;
    }
    return true;
}

std::optional<bool> flexibleSessionAlive(QSqlDatabase& db, const QString& key)
{
    if (onServer(db)) {
        if (!key.startsWith(kServerMark) || key.size() != 33)
            return std::nullopt;
        QSqlQuery used(db);
        used.prepare(QStringLiteral("SELECT IS_USED_LOCK(?)"));
        used.addBindValue(lockName(key));
        // A failed query is unknown rather than over, because the purge would delete the rows of a
        // session reported as over.
        if (!used.exec() || !used.next())
            return std::nullopt;
        // IS_USED_LOCK gives the id of the holding connection, or NULL when the lock is free.
        return !used.value(0).isNull();
    }
    const QStringList parts = key.mid(1).split(u'.');
    // The process id means something only on the host that made the key, so another host's key is
    // left undecided.
    if (!key.startsWith(kFileMark) || parts.size() != 4 || parts.at(0) != hostMark())
        return std::nullopt;
    bool pidOk = false, startOk = false;
    const qint64 pid = parts.at(1).toLongLong(&pidOk);
    const qint64 start = parts.at(2).toLongLong(&startOk);
    if (!pidOk || !startOk)
        return std::nullopt;
    // A process of that id that started at another time is another program.
    return processStart(pid) == std::optional<qint64>(start);
}

std::optional<int> purgeEndedFlexibleSessions(QSqlDatabase& db, QString* error)
{
    // One session can have rows in several tables; the set has it tested and counted once.
    QSet<QString> keys;
    for (const QString& table : kTables) {
        QSqlQuery query(db);
        if (!records::runQuery(query, {QStringLiteral("SELECT DISTINCT SessionKey FROM ") + table, {}}, error))
            return std::nullopt;
        while (query.next())
            keys.insert(query.value(0).toString());
    }
    QStringList ended;
    // Comparing with a definite false leaves out unknown keys as well as live ones.
    for (const QString& key : keys)
        if (flexibleSessionAlive(db, key) == std::optional<bool>(false))
            ended << key;
    // With nothing to remove, no write is started.
    if (ended.isEmpty())
        return 0;
    QVariantList values;
    for (const QString& key : ended)
        values << key;
    // Each table gets the same IN list with one placeholder per key; the first failed delete stops
    // the rest.
    const bool removed = worktime::runSharedWrite(db, [&](QString* failure) {
        for (const QString& table : kTables)
            if (!records::execStatement(db, {QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE SessionKey IN (")
                                                 + records::placeholders(int(values.size())) + u')',
                                             values},
                                        failure))
                return false;
        return true;
    }, error);
    // Counts sessions, not deleted rows.
    return removed ? std::optional<int>(int(ended.size())) : std::nullopt;
}

void endFlexibleSession(QSqlDatabase& db, const QString& key)
{
    // A key without a lock has nothing to give back.
    if (!onServer(db))
        return;
    {
        // The key is forgotten before the release, so a later hold cannot take the lock again; the
        // inner block frees the mutex before the database is called.
        const QMutexLocker own(&g_ownKeysMutex);
        g_ownKeys[db.driver()].remove(key);
    }
    QSqlQuery release(db);
    release.prepare(QStringLiteral("SELECT RELEASE_LOCK(?)"));
    release.addBindValue(lockName(key));
    // The result is not checked, since the server frees the lock anyway when the connection ends.
    release.exec();
}

} // namespace qz::attendance
