#include "qz/SqliteFile.h"

#include <QByteArray>
#include <QFile>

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

} // namespace qz
