#pragma once
// What the punch import benchmarks share: a statement run with its error printed, and the site
// their punches belong to (one device with an in and an out door, the holders with their rules).
#include "qz/RowBatch.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <cstdio>

namespace punchsite {

inline bool exec(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

// Writes the device, its doors and the given holders (numbered by holderNo) with their rules,
// within the caller's transaction.
template <typename HolderNo>
bool addSite(QSqlDatabase& db, int holderCount, HolderNo holderNo)
{
    bool ok = exec(db, QStringLiteral("INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID) VALUES (1, 'Gate', 1)"))
        && exec(db, QStringLiteral("INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (1, 'In', 1, 1)"))
        && exec(db, QStringLiteral("INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (2, 'Out', 1, 2)"));
    qz::RowBatch holders(db, QStringLiteral("HolderData"), {QStringLiteral("HolderNo"), QStringLiteral("HolderName")},
                         {{QStringLiteral("PunchCard"), QStringLiteral("1")}});
    qz::RowBatch rules(db, QStringLiteral("AttendRule"), {QStringLiteral("HolderNo")});
    for (int i = 0; ok && i < holderCount; ++i)
        ok = holders.add({holderNo(i), QStringLiteral("Holder %1").arg(i)}) && rules.add({holderNo(i)});
    return ok && holders.flush() && rules.flush();
}

} // namespace punchsite
