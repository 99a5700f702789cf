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
};

// Writes the event file at path, damaged as damage says.
inline void writeEventFile(const QString& path, EventDamage damage)
{
    const QString table = damage == EventDamage::Viewed ? QStringLiteral("IORows") : QStringLiteral("IOData");
    const QString dateIndex = damage == EventDamage::Named ? QStringLiteral("\"IOData (by date)\"") : QStringLiteral("Events_Date");
    QStringList statements = {
        QStringLiteral("CREATE TABLE %1 (IODate TEXT, IOTime TEXT, IOGateNo TEXT, CardNo INTEGER, HolderNo TEXT)").arg(table),
        QStringLiteral("CREATE INDEX %1 ON %2 (IODate)").arg(dateIndex, table),
        QStringLiteral("CREATE INDEX Events_Holder ON %1 (HolderNo)").arg(table),
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) INSERT INTO %1 "
                       "SELECT date('2026-03-01', '+' || ((i - 1) / 400) || ' days'), printf('%02d:%02d:%02d', 6 + i % 12, "
                       "i % 60, (i / 60) % 60), '7-1', 1, 'H1' FROM n")
            .arg(table)};
    if (damage == EventDamage::Viewed)
        statements << QStringLiteral("CREATE VIEW IOData AS SELECT * FROM IORows");
    QFile::remove(path);
    runOnFile(path, statements);
    // Event 1608 in the table: its date and time, its gate and its holder (its card number, 1,
    // takes no byte of its own). Its time is in no index.
    const QByteArray row = "2026-03-0506:48:267-1H1";
    switch (damage) {
    case EventDamage::None:
        break;
    case EventDamage::Holder:
        changeFileEntry(path, row, 22, '2');
        break;
    case EventDamage::Date:
        changeFileEntry(path, row, 9, '6');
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
    }
}

} // namespace qztest
