#include "qz/accessimport/InOutReport.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace qz::accessimport {

std::optional<std::vector<InOutRow>> readInOut(QSqlDatabase& db, const InOutRequest& request, QString* error)
{
    const bool events = request.filter == InOutFilter::All || request.filter == InOutFilter::CardNo;
    QString sql = events
        ? QStringLiteral("SELECT T1.IODate, T1.IOTime, T3.HolderName, T2.DeviceName, T1.IOStatus "
                         "FROM IOData T1 JOIN DeviceUnit T2 ON T1.DeviceNo = T2.DeviceNo "
                         "LEFT JOIN HolderData T3 ON T3.HolderNo = T1.HolderNo "
                         "WHERE T1.IOStatus >= 11 AND T1.IOStatus <= 50")
        : QStringLiteral("SELECT T1.IODate, T1.IOTime, T3.HolderName, T2.DeviceName, T1.IOStatus "
                         "FROM IOData T1 JOIN DeviceUnit T2 ON T1.DeviceNo = T2.DeviceNo "
                         "JOIN HolderData T3 ON T3.HolderNo = T1.HolderNo "
                         "JOIN DepartmentData T4 ON T4.DepartmentNo = T3.DepartmentNo "
                         "WHERE T1.IOStatus >= 11 AND T1.IOStatus <= 16");
    QVariantList values;
    sql += QStringLiteral(" AND T1.IODate >= ? AND T1.IODate <= ?");
    values << request.from << request.to;
    if (request.timeWindow) {
        // Times are stored "HH:MM:SS" (older rows "HH:MM"): the end minute's last second bounds
        // the window, so that a punch at 23:59:30 is inside 00:00-23:59.
        sql += QStringLiteral(" AND T1.IOTime >= ? AND T1.IOTime <= ?");
        values << request.startTime << request.endTime + QStringLiteral(":59");
    }
    switch (request.filter) {
    case InOutFilter::All:
        break;
    case InOutFilter::CardNo:
        sql += QStringLiteral(" AND T1.CardNo = ?");
        values << request.value.toDouble();
        break;
    case InOutFilter::Staff:
        sql += QStringLiteral(" AND T1.HolderNo = ?");
        values << request.value;
        break;
    case InOutFilter::Holder:
        sql += QStringLiteral(" AND T3.HolderName = ?");
        values << request.value;
        break;
    case InOutFilter::Department:
        sql += QStringLiteral(" AND T4.DepartmentName = ?");
        values << request.value;
        break;
    case InOutFilter::Device:
        sql += QStringLiteral(" AND T2.DeviceName = ?");
        values << request.value;
        break;
    }
    sql += QStringLiteral(" ORDER BY T1.IODate, T1.IOTime");
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        *error = q.lastError().text();
        return std::nullopt;
    }
    for (const QVariant& value : values)
        q.addBindValue(value);
    if (!q.exec()) {
        *error = q.lastError().text();
        return std::nullopt;
    }
    std::vector<InOutRow> rows;
    while (q.next()) {
        const QVariant date = q.value(0);
        rows.push_back({date.metaType().id() == QMetaType::QDate ? date.toDate()
                                                                   : QDate::fromString(date.toString().left(10), Qt::ISODate),
                        q.value(1).toString().trimmed(), q.value(2).toString().trimmed(),
                        q.value(3).toString().trimmed(), q.value(4).toInt()});
    }
    return rows;
}

const char* statusKey(int status)
{
    static const char* const kKeys[] = {"StartWork",     "FinishWork",   "LeaveOnDuty",  "BackForDuty",
                                        "StartOvertime", "FinishOvertime", nullptr,      nullptr,
                                        nullptr,         nullptr,        "DisableCard",  "InvalidCard",
                                        "InvalidDoor",   "InvalidTimeZone", "ReEntry",   "ReExit",
                                        "InvalidPIN"};
    const int index = status - 11;
    if (index < 0 || index >= int(std::size(kKeys)) || !kKeys[index])
        return "";
    return kKeys[index];
}

} // namespace qz::accessimport
