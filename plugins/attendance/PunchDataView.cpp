/*
 * Selects punches from the database and prepares them for showing and printing.
 * punchViewStatement() turns a request into SQL with bound values, readPunchView() runs it into
 * rows, reducePunches() thins those per holder and day, and punchReportRecords() lays rows out as
 * report fields. The steps share no state, but they depend on order: the reduction works only on
 * rows sorted as the statement sorts them.
 */
#include "PunchDataView.h"

#include "qz/KeyText.h"

#include <QSqlError>
#include <QSqlQuery>

namespace qz::attendance {

namespace {

// The length is tested after trimming and before the conversion: " 7 " gives 7, while "007" is
// refused although its value would fit. With highest 23, "24" is refused by range.
std::optional<int> numberIn(const QString& text, int highest)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 2)
        return std::nullopt;
    bool ok = false;
    const int value = trimmed.toInt(&ok);
    if (!ok || value < 0 || value > highest)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<QString> clockOf(const QString& hour, const QString& minute)
{
    const std::optional<int> h = numberIn(hour, 23);
    const std::optional<int> m = numberIn(minute, 59);
    if (!h || !m)
        return std::nullopt;
    // Padding to two digits makes 7 and 5 into "07:05". Times compared as text need it, since
    // "9:00" would sort after "10:00".
    return QStringLiteral("%1:%2").arg(*h, 2, 10, QLatin1Char('0')).arg(*m, 2, 10, QLatin1Char('0'));
}

// Values are bound by position, so each condition must append its text and its values in the same
// order. A condition put into the middle of the WHERE text needs its value at the same place in
// the list.
records::Statement punchViewStatement(const PunchViewRequest& request)
{
    const bool accessEvents = request.filter == PunchFilter::All || request.filter == PunchFilter::CardNo;
    records::Statement statement;
    statement.sql = QStringLiteral(
        "SELECT DeviceUnit.DeviceName, IOData.HolderNo, IOData.IODate, IOData.IOTime, IOData.IOStatus, "
        "HolderData.HolderName, HolderData.DepartmentNo, DepartmentData.DepartmentName "
        "FROM ((IOData INNER JOIN DeviceUnit ON IOData.DeviceNo = DeviceUnit.DeviceNo) "
        "INNER JOIN HolderData ON HolderData.HolderNo = IOData.HolderNo) "
        "INNER JOIN DepartmentData ON HolderData.DepartmentNo = DepartmentData.DepartmentNo "
        "WHERE IOData.IOStatus >= 11 AND IOData.IOStatus <= ? AND IOData.IODate >= ? AND IOData.IODate <= ?");
    statement.values << (accessEvents ? 50 : 16) << request.from << request.to;
    // The start needs no seconds: as text "08:00" sorts before "08:00:00", so a punch at that very
    // second is included. A window of 08:00 to 09:30 binds "08:00" and "09:30:59".
    if (request.timeWindow) {
        // Stored times are HH:MM:SS: the end minute counts up to its last second.
        statement.sql += QStringLiteral(" AND IOData.IOTime >= ? AND IOData.IOTime <= ?");
        statement.values << request.timeFrom << request.timeTo + QStringLiteral(":59");
    }
    const QString value = request.value.trimmed();
    switch (request.filter) {
    case PunchFilter::All:
        break;
    case PunchFilter::CardNo:
        // Compared as a number: "0001" is card 1.
        statement.sql += QStringLiteral(" AND IOData.CardNo = ?");
        statement.values << value.toDouble();
        break;
    case PunchFilter::Staff:
        statement.sql += QStringLiteral(" AND IOData.HolderNo = ?");
        statement.values << value;
        break;
    case PunchFilter::Holder:
        statement.sql += QStringLiteral(" AND HolderData.HolderName = ?");
        statement.values << value;
        break;
    case PunchFilter::Department:
        statement.sql += QStringLiteral(" AND DepartmentData.DepartmentName = ?");
        statement.values << value;
        break;
    case PunchFilter::Device:
        statement.sql += QStringLiteral(" AND DeviceUnit.DeviceName = ?");
        statement.values << value;
        break;
    case PunchFilter::Reason:
        statement.sql += QStringLiteral(" AND IOData.Reason = ?");
        statement.values << value;
        break;
    }
    // Adds one mark per department, so three departments give three marks and three values. An
    // empty restriction must skip the condition altogether, as an IN list without entries would
    // not mean every department.
    if (!request.restriction.isEmpty()) {
        statement.sql += QStringLiteral(" AND HolderData.DepartmentNo IN (%1)")
                             .arg(records::placeholders(int(request.restriction.size())));
        for (const QString& department : request.restriction)
            statement.values << department;
    }
    // reducePunches() relies on this order: the rows of a holder-day must stand together with
    // their times ascending.
    statement.sql += QStringLiteral(" ORDER BY IOData.IODate, IOData.HolderNo, IOData.IOTime, HolderData.DepartmentNo");
    return statement;
}

std::optional<std::vector<PunchViewRow>> readPunchView(QSqlDatabase& db, const PunchViewRequest& request, QString* error)
{
    const records::Statement statement = punchViewStatement(request);
    QSqlQuery query(db);
    // The rows are read once from first to last, so the driver need not keep earlier ones for
    // moving back.
    query.setForwardOnly(true);
    bool done = query.prepare(statement.sql);
    if (done) {
        for (const QVariant& value : statement.values)
            query.addBindValue(value);
        done = query.exec();
    }
    if (!done) {
        if (error)
            *error = query.lastError().text();
        return std::nullopt;
    }
    std::vector<PunchViewRow> rows;
    while (query.next()) {
        PunchViewRow row;
        // Columns are read by position, so these numbers must follow the SELECT list of
        // punchViewStatement().
        row.deviceName = query.value(0).toString().trimmed();
        row.holderNo = query.value(1).toString().trimmed();
        row.date = query.value(2).toDate();
        row.time = query.value(3).toString().trimmed();
        row.status = query.value(4).toInt();
        row.holderName = query.value(5).toString().trimmed();
        row.departmentNo = query.value(6).toString().trimmed();
        row.departmentName = query.value(7).toString().trimmed();
        rows.push_back(std::move(row));
    }
    return rows;
}

// Walks the rows run by run, with first and last as the ends of one holder-day. For one holder's
// punches at 08:00, 12:00 and 17:30 on a day, first is 0 and last becomes 2: EarliestAndLatest
// keeps 08:00 and 17:30, EarliestOnly keeps 08:00. Unsorted rows would split a holder-day into
// several runs.
std::vector<PunchViewRow> reducePunches(const std::vector<PunchViewRow>& rows, PunchReduction reduction)
{
    if (reduction == PunchReduction::Every)
        return rows;
    std::vector<PunchViewRow> kept;
    size_t first = 0;
    while (first < rows.size()) {
        size_t last = first;
        while (last + 1 < rows.size() && rows[last + 1].date == rows[first].date
               && sameKey(rows[last + 1].holderNo, rows[first].holderNo))
            ++last;
        kept.push_back(rows[first]);
        // A day with a single punch, or whose punches all have the same time, yields one row and
        // not a repeated one.
        if (reduction == PunchReduction::EarliestAndLatest && rows[last].time != rows[first].time)
            kept.push_back(rows[last]);
        first = last + 1;
    }
    return kept;
}

// Cells are matched to fields by position, so the list given to append() must keep the order of
// the addField() calls.
reportdata::RecordSet punchReportRecords(const std::vector<PunchViewRow>& rows,
                                         const std::function<QString(const QDate&)>& dateText,
                                         const std::function<QString(int)>& statusText)
{
    reportdata::RecordSet records;
    records.addField(QStringLiteral("IOTime"), 30);
    records.addField(QStringLiteral("HolderNo"), 20);
    records.addField(QStringLiteral("HolderName"), 20);
    records.addField(QStringLiteral("DeviceName"), 20);
    records.addField(QStringLiteral("IOStatus"), 20);
    records.addField(QStringLiteral("DepartmentName"), 30);
    records.addField(QStringLiteral("DepartmentNo"), 20);
    for (const PunchViewRow& row : rows)
        records.append({dateText(row.date).trimmed() + QStringLiteral("    ") + row.time, row.holderNo, row.holderName,
                        row.deviceName, statusText(row.status).trimmed(), row.departmentName, row.departmentNo});
    return records;
}

// The All and CardNo filters can return codes 17 to 20 and 28 to 50, which have no key here, so
// callers must be ready for nullptr.
const char* punchStatusKey(int code)
{
    switch (code) {
    case 11: return "StartWork";
    case 12: return "FinishWork";
    case 13: return "LeaveOnDuty";
    case 14: return "BackForDuty";
    case 15: return "StartOvertime";
    case 16: return "FinishOvertime";
    case 21: return "DisableCard";
    case 22: return "InvalidCard";
    case 23: return "InvalidDoor";
    case 24: return "InvalidTimeZone";
    case 25: return "ReEntry";
    case 26: return "ReExit";
    case 27: return "InvalidPIN";
    default: return nullptr;
    }
}

} // namespace qz::attendance
