// The site of one shift worked alike by every holder (BoundarySite.h).
#include "BoundarySite.h"

#include "ShiftTime.h"
#include "qz/RowBatch.h"
#include "qz/WriteTransaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace benchsupport {

namespace {

// The one source of the site's times: the ShiftType row, the shift number in every arranged day
// and the minute of each punch all derive from it, so the punches always fit the shift written.
struct ShiftShape {
    const char* no;
    int start, end; // minutes from the shift day's midnight
};

ShiftShape shapeOf(BoundaryShift shift)
{
    return shift == BoundaryShift::EveningBefore ? ShiftShape{"E0", 0, 8 * 60} : ShiftShape{"D8", 8 * 60, 16 * 60};
}

// Minutes may lie outside the day and wrap round it: C++ keeps the sign in %, so -5 stays -5,
// becomes 1435 with the added 1440, and reads "23:55". The date is lost here, so the caller must
// move it itself.
QString hm(int minutes)
{
    minutes = ((minutes % 1440) + 1440) % 1440;
    return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QChar(u'0')).arg(minutes % 60, 2, 10, QChar(u'0'));
}

// Only the first section carries times; the others are marked empty and switched off, so the shift
// has a single start and end.
qz::shifts::SectionThresholds thresholdsOf(const ShiftShape& shape)
{
    qz::shifts::ShiftSections sections;
    sections[0] = {hm(shape.start), hm(shape.end), true, true};
    for (size_t k = 1; k < sections.size(); ++k)
        sections[k] = {qz::shifts::kEmptyTime, qz::shifts::kEmptyTime, false, false};
    return qz::shifts::presetThresholds(sections, 0);
}

} // namespace

// Goes through the same thresholds as the EffectiveStartTime1 that writeBoundarySite stores, so
// both agree.
QString boundaryShiftOpening(BoundaryShift shift)
{
    return thresholdsOf(shapeOf(shift)).effectiveStart;
}

// Both pointers must be valid. *punches is set only once the fixed rows are in, and is the number
// of punches written only when the result is true. Each failure returns before the commit.
bool writeBoundarySite(QSqlDatabase& db, const BoundarySpec& spec, long* punches, QString* error)
{
    qz::WriteTransaction transaction(db);
    const ShiftShape shape = shapeOf(spec.shift);
    const qz::shifts::SectionThresholds t = thresholdsOf(shape);
    // Integer division: 250 holders give 2 departments, and fewer than 100 still give one.
    const int departments = qMax(1, spec.holders / 100);
    const QDate first(spec.month.year(), spec.month.month(), 1);
    const int days = first.daysInMonth();
    QStringList statements{
        "INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate')",
        "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (1, 'Door', 1, 1, 1)",
        QStringLiteral("INSERT INTO ShiftType (ShiftNo, ShiftName, TotalTime, StartTime1, EndTime1, StartCheck1, EndCheck1,"
                       " EffectiveStartTime1, LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, EffectiveEndTime1)"
                       " VALUES ('%1', 'Shift %1', %2, '%3', '%4', 1, 1, '%5', '%6', '%7', '%8', '%9', '%10')")
            .arg(QString::fromLatin1(shape.no))
            .arg(shape.end - shape.start)
            .arg(hm(shape.start), hm(shape.end), t.effectiveStart, t.laterLate, t.laterAbsent, t.advanceEarly,
                 t.advanceAbsent, t.effectiveEnd)};
    for (const QString& sql : statements) {
        QSqlQuery q(db);
        if (!q.exec(sql)) {
            *error = q.lastError().text();
            return false;
        }
    }
    QStringList dayColumns;
    for (int d = 1; d <= 31; ++d)
        dayColumns << QStringLiteral("Day%1").arg(d);
    qz::RowBatch department(db, "DepartmentData", {"DepartmentNo", "DepartmentName"});
    qz::RowBatch holder(db, "HolderData", {"HolderNo", "HolderName", "DepartmentNo", "PunchCard"});
    qz::RowBatch rule(db, "AttendRule", {"HolderNo", "OtNoArrange"});
    qz::RowBatch arrange(db, "ArrangeData", QStringList{"HolderNo", "YearNo", "MonthNo"} + dayColumns);
    qz::RowBatch punch(db, "IOData", {"HolderNo", "IODate", "IOTime", "DeviceNo", "DoorNo", "IOStatus", "ManualCard"});
    bool ok = true;
    for (int d = 1; d <= departments; ++d)
        ok = ok && department.add({QStringLiteral("D%1").arg(d, 3, 10, QChar(u'0')), QStringLiteral("Department %1").arg(d)});
    *punches = 0;
    for (int h = 1; h <= spec.holders && ok; ++h) {
        const QString no = QStringLiteral("H%1").arg(h, 6, 10, QChar(u'0'));
        // Holders go round the departments in turn: with 50 of them, holder 50 is in D050 and
        // holder 51 in D001 again.
        ok = holder.add({no, QStringLiteral("Holder %1").arg(h),
                         QStringLiteral("D%1").arg((h - 1) % departments + 1, 3, 10, QChar(u'0')), 1})
            && rule.add({no, 0});
        // The order must follow the columns of arrange: holder, year, month, then 31 days, where
        // days past the month's end stay empty.
        QVariantList cells{no, first.year(), first.month()};
        for (int d = 1; d <= 31; ++d)
            cells << (d <= days ? QString::fromLatin1(shape.no) : QString());
        ok = ok && arrange.add(cells);
        const int second = h % 60;
        for (int d = 1; d <= days && ok; ++d) {
            const QDate day(first.year(), first.month(), d);
            // Holder 2 is late on the 5th, 12th, 19th and 26th and has no leaving on the 5th, 16th
            // and 27th, so both can fall on one day.
            const bool late = (h + d) % 7 == 0;
            const bool noLeaving = (3 * h + d) % 11 == 0;
            const int arrival = late ? shape.start + 12 : shape.start - 5;
            const auto add = [&](int minute, int status) {
                // A negative minute belongs to the day before: for the shift from 00:00, the
                // punctual arrival of 1 March is dated the last of February, while a late one, at
                // 00:12, keeps its day.
                const QDate date = day.addDays(minute < 0 ? -1 : 0);
                ++*punches;
                return punch.add({no, date, hm(minute) + QStringLiteral(":%1").arg(second, 2, 10, QChar(u'0')), 1, 1,
                                  status, 0});
            };
            ok = add(arrival, 11) && (noLeaving || add(shape.end + 5, 12));
        }
    }
    // Flushed before the commit, so that rows still held in the batches join the same transaction.
    ok = ok && department.flush() && holder.flush() && rule.flush() && arrange.flush() && punch.flush();
    if (!ok) {
        for (const qz::RowBatch* batch : {&department, &holder, &rule, &arrange, &punch})
            if (batch->lastError().isValid())
                *error = batch->lastError().text();
        return false;
    }
    if (!transaction.commit()) {
        *error = transaction.error();
        return false;
    }
    return true;
}

} // namespace benchsupport
