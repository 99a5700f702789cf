#pragma once
// The rows of the in/out data report: the punches and access events of IOData in a range of
// days, optionally within a daily time window (from the start minute through the end minute,
// its seconds included), narrowed by one filter. All and card number list statuses 11 to 50,
// also of holders the main database lacks; the holder, name, department and device filters
// list statuses 11 to 16 of holders whose department exists. Every value is bound.
#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <vector>

namespace qz::accessimport {

enum class InOutFilter { All, CardNo, Staff, Holder, Department, Device };

struct InOutRequest {
    QDate from;
    QDate to;
    bool timeWindow = false;
    QString startTime; // "HH:MM"
    QString endTime;
    InOutFilter filter = InOutFilter::All;
    QString value; // trimmed; a card number is compared as a number
};

struct InOutRow {
    QDate date;
    QString time;
    QString holderName; // empty when HolderData lacks the holder
    QString deviceName;
    int status = 0;
};

std::optional<std::vector<InOutRow>> readInOut(QSqlDatabase& db, const InOutRequest& request, QString* error);

// The message key of an event status ("StartWork", ...); empty for a status without one.
const char* statusKey(int status);

} // namespace qz::accessimport
