#pragma once
// Event files of a GAVREL product's layout, 6,000 events of holder H1 at gate 7-1, 400 a day
// from 2026-03-01, each at its own time, with an index on the date and one on the holder; whole,
// or with their table disagreeing with an index in ways quick_check does not find.
#include "DamagedSqlite.h"

#include <QFile>
#include <QString>
#include <QStringList>

namespace qztest {

// How an event file disagrees with its indexes.
enum class EventDamage {
    None,
    Holder,  // one byte of event 1608's holder changed in the table (H1 to H2)
    Date,    // one byte of its date (2026-03-05 to 2026-03-06)
    Torn,    // a torn copy of an update: 50 events of the 5th moved to the 6th, 50 of the 10th
             // deleted, one table page as it was before
    Named,   // the date index named "IOData (by date)", two entries of the 5th under the 15th
    Viewed,  // IOData a view of the table IORows, an entry of its date index changed (1601 under the 15th)
    LateDay, // 20 events of the 5th written late, one every 111 rows among those of the 10th to
             // the 15th (the last 20 of the 5th left out): the date-index entry of the 11th of
             // them (4711) changed to the 15th
    HolderTwice, // event 1700's holder changed alike in the table and in the holder index (H1 to H2)
    Covered,     // IOData a view of the table Events, whose index over all its columns serves every
                 // read of the view: two of that index's entries of the 5th under the 15th
    CoveredHolder, // the same, one byte of the holder of that index's entry of event 1608 (H1 to H2)
};

// The bytes that the table row of event i holds: its date and time, its gate and its holder (its
// card number, 1, takes no byte of its own).
inline QByteArray eventRowBytes(int i)
{
    const QString time = QStringLiteral("%1:%2:%3")
                             .arg(6 + i % 12, 2, 10, QLatin1Char('0'))
                             .arg(i % 60, 2, 10, QLatin1Char('0'))
                             .arg((i / 60) % 60, 2, 10, QLatin1Char('0'));
    return QDate(2026, 3, 1).addDays((i - 1) / 400).toString(Qt::ISODate).toLatin1() + time.toLatin1() + "7-1H1";
}

// Writes the event file at path, damaged as damage says.
inline void writeEventFile(const QString& path, EventDamage damage)
{
    const bool covered = damage == EventDamage::Covered || damage == EventDamage::CoveredHolder;
    const QString table = damage == EventDamage::Viewed ? QStringLiteral("IORows")
                          : covered                     ? QStringLiteral("Events")
                                                        : QStringLiteral("IOData");
    const QString dateIndex = damage == EventDamage::Named ? QStringLiteral("\"IOData (by date)\"") : QStringLiteral("Events_Date");
    const QString columns = covered ? QStringLiteral("EvDate, EvTime, Gate, Card, Holder")
                                    : QStringLiteral("IODate, IOTime, IOGateNo, CardNo, HolderNo");
    const QString definition = covered ? QStringLiteral("EvDate TEXT, EvTime TEXT, Gate TEXT, Card INTEGER, Holder TEXT")
                                       : QStringLiteral("IODate TEXT, IOTime TEXT, IOGateNo TEXT, CardNo INTEGER, HolderNo TEXT");
    QStringList statements = {
        QStringLiteral("CREATE TABLE %1 (%2)").arg(table, definition),
        covered ? QStringLiteral("CREATE INDEX Events_Cover ON Events (%1)").arg(columns)
                : QStringLiteral("CREATE INDEX %1 ON %2 (IODate)").arg(dateIndex, table),
        covered ? QString() : QStringLiteral("CREATE INDEX Events_Holder ON %1 (HolderNo)").arg(table),
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) INSERT INTO %1 "
                       "SELECT date('2026-03-01', '+' || ((i - 1) / 400) || ' days'), printf('%02d:%02d:%02d', 6 + i % 12, "
                       "i % 60, (i / 60) % 60), '7-1', 1, 'H1' FROM n")
            .arg(table)};
    statements.removeAll(QString());
    if (damage == EventDamage::Viewed)
        statements << QStringLiteral("CREATE VIEW IOData AS SELECT * FROM IORows");
    if (covered)
        statements << QStringLiteral("CREATE VIEW IOData AS SELECT EvDate AS IODate, EvTime AS IOTime, Gate AS IOGateNo, "
                                     "Card AS CardNo, Holder AS HolderNo FROM Events");
    if (damage == EventDamage::LateDay)
        statements << QStringLiteral("DELETE FROM IOData WHERE rowid BETWEEN 1981 AND 2000")
                   << QStringLiteral("UPDATE IOData SET IODate = '2026-03-05' WHERE rowid BETWEEN 3601 AND 5710 AND "
                                     "(rowid - 3601) % 111 = 0");
    QFile::remove(path);
    runOnFile(path, statements);
    // The entry of event i in the index over all the columns of Events.
    const auto coveredEntry = [](int i) {
        const QByteArray row = eventRowBytes(i);
        return indexEntry({row.left(10), row.mid(10, 8), row.mid(18, 3), 1, row.mid(21)}, i);
    };
    switch (damage) {
    case EventDamage::None:
        break;
    case EventDamage::Holder:
        changeFileEntry(path, eventRowBytes(1608), 22, '2');
        break;
    case EventDamage::Date:
        changeFileEntry(path, eventRowBytes(1608), 9, '6');
        break;
    case EventDamage::Torn: {
        const QString updated = path + QStringLiteral(".updated");
        QFile::remove(updated);
        ASSERT_TRUE(QFile::copy(path, updated));
        runOnFile(updated, {QStringLiteral("UPDATE IOData SET IODate = '2026-03-06' WHERE rowid BETWEEN 1700 AND 1749"),
                            QStringLiteral("DELETE FROM IOData WHERE rowid BETWEEN 3700 AND 3749")});
        putBackTablePages(path, updated, path, 1);
        QFile::remove(updated);
        break;
    }
    case EventDamage::Named:
        for (const int rowid : {1700, 1701})
            changeFileEntry(path, textIndexEntry("2026-03-05", rowid), 3 + 8, '1');
        break;
    case EventDamage::Viewed:
        changeFileEntry(path, textIndexEntry("2026-03-05", 1601), 3 + 8, '1');
        break;
    case EventDamage::LateDay:
        changeFileEntry(path, textIndexEntry("2026-03-05", 4711), 3 + 8, '1');
        break;
    case EventDamage::HolderTwice:
        changeFileEntry(path, eventRowBytes(1700), 22, '2');
        changeFileEntry(path, textIndexEntry("H1", 1700), 3 + 1, '2');
        break;
    case EventDamage::Covered:
        for (const int rowid : {1700, 1701})
            changeFileEntry(path, coveredEntry(rowid), 7 + 8, '1');
        break;
    case EventDamage::CoveredHolder:
        changeFileEntry(path, coveredEntry(1608), 7 + 10 + 8 + 3 + 1, '2');
        break;
    }
}

} // namespace qztest
