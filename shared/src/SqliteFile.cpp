#include "qz/SqliteFile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace qz {

bool isSqliteDatabaseFile(const QString& path, QString* reason)
{
    // Every SQLite database file starts with these 16 bytes.
    static const QByteArray kSqliteHeader("SQLite format 3\0", 16);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray head = file.read(kSqliteHeader.size());
    if (head.isEmpty() || head == kSqliteHeader)
        return true;
    *reason = QStringLiteral("The file %1 is not a KELMAR-KTR database.").arg(path);
    return false;
}

QString damagedFileReason(const QString& path, const QString& why)
{
    return QStringLiteral("%1 is damaged and cannot be read whole: %2").arg(path, why);
}

bool isWholeSqliteDatabase(const QSqlDatabase& db, const QString& path, QString* reason)
{
    const auto damaged = [&](const QString& why) {
        *reason = damagedFileReason(path, why);
        return false;
    };
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("PRAGMA page_size")) || !query.next())
        return damaged(query.lastError().databaseText());
    // SQLite writes its file in whole pages, with a write-ahead log as without one.
    const qint64 pageSize = query.value(0).toLongLong();
    const qint64 size = QFileInfo(path).size();
    if (pageSize <= 0 || size % pageSize != 0)
        return damaged(QStringLiteral("the file ends inside a page (%1 bytes in pages of %2): it was cut short.")
                           .arg(size)
                           .arg(pageSize));
    // One row "ok", or one row per fault found.
    if (!query.exec(QStringLiteral("PRAGMA quick_check")) || !query.next())
        return damaged(query.lastError().databaseText());
    const QString result = query.value(0).toString();
    if (result == QLatin1String("ok"))
        return true;
    // The first fault found tells enough; "*** in database main ***" heads the list.
    QString fault = result;
    for (const QString& line : result.split(QLatin1Char('\n')))
        if (!line.startsWith(QLatin1String("***"))) {
            fault = line;
            break;
        }
    return damaged(fault.simplified());
}

} // namespace qz
