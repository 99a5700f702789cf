#pragma once
// Copying one stored leave or overtime record to many holders on the same date, through the
// department/holder picker's run: one transaction for the whole copy, which a failure or a
// Cancel in the progress box rolls back. A holder that already has a record of the kind on that
// date starting at the same time (of any type, confirmed or not) is left untouched. A copied
// row takes every value of the source record, its count ratio included, is unconfirmed, and
// its holder-day is queued for re-analysis. The copy's target set is pickers::onServiceTargets.
#include "qz/leave/LeaveRecords.h"
#include "qz/pickers/OnServiceHolders.h"
#include "qz/pickers/TargetRun.h"
#include "qz/records/RecordQueries.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>

namespace qz::leave {

struct CopySource {
    RecordKind kind = RecordKind::Leave;
    QString holderNo; // the source record's holder, trimmed
    QDate date;
    QString fromTime;
    QStringList columns; // the copied columns besides HolderNo and the date
    QVariantList values; // their stored values, in the same order
};

struct SourceRead {
    bool found = false; // false: the record is gone
    CopySource source;
};

// The stored record DataNo of the kind; nullopt when the table cannot be read.
std::optional<SourceRead> readCopySource(QSqlDatabase& db, RecordKind kind, qint64 dataNo, QString* error = nullptr);

// Called for every row added (holder number trimmed): by the copy inside its transaction, by
// the patch after its commit.
using CopyWritten = std::function<void(const QString& holderNo, const QDate& date)>;

// The writer of one target row for pickers::runOverTargets.
pickers::RowWriter copyWriter(QSqlDatabase& db, const CopySource& source, CopyWritten written = {});

// Repeating one stored record of a holder over a date range, both ends included, in one
// transaction. A day is left out when the holder's arrangement row of that month leaves the
// day's cell empty (a month without a row, a shift or the day-off mark "**" is patched), or when
// the holder already has a record of the kind on that day starting at the same time. Each added
// row takes the source's values with the day as its date and queues its holder-day.
struct PatchRange {
    QDate from;
    QDate to;
    // Overtime only: whether the added rows become patch holiday. Unticked, they carry no patch
    // minutes; ticked, the source's patch minutes.
    bool becomePatch = false;
};

// NotYours: the holder is not in the logged-in user's departments; nothing is added.
enum class PatchOutcome { Done, BadRange, NotYours, Failed };

struct PatchResult {
    PatchOutcome outcome = PatchOutcome::Failed;
    int added = 0;
    QString error;
};

PatchResult patchOverRange(QSqlDatabase& db, const CopySource& source, const PatchRange& range,
                           CopyWritten written = {});

} // namespace qz::leave
