#pragma once
// A source database of the record collection: a main database of the suite (SQLite), made from
// the template of the built program folder.
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <gtest/gtest.h>

namespace leavetest {

// A main database of the suite at path holding the statements' rows.
inline void makeSuiteSource(const QString& path, const QStringList& statements)
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(QZ_TEST_APP_DIR "/QZSource.db"), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase source = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        source.setDatabaseName(path);
        ASSERT_TRUE(source.open());
        for (const QString& sql : statements) {
            QSqlQuery q(source);
            ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        }
        source.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// A branch database: controller ID 21 with doors on channels 1 and 2; a punch of holder H1; two
// punches of card 9999, which no holder has (HolderNo NULL and empty, as collectors store it);
// and punches of holder H5's card 555, the first before H5 was deleted with his card, the later
// ones after it, without a holder.
inline const QStringList kBranchWithCardsOfNoHolder = {
    "INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID) VALUES (1, 'Gate', 21)",
    "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (1, 'In', 1, 1), (2, 'Out', 1, 2)",
    "INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES "
    "('H1', 1001, '2026-03-02', '08:00:00', 1, 1, 11), "
    "(NULL, 9999, '2026-03-02', '09:00:00', 1, 1, 11), ('', 9999, '2026-03-03', '09:00:00', 1, 1, 11), "
    "('H5', 555, '2026-03-02', '07:58:00', 1, 1, 11), (NULL, 555, '2026-03-03', '07:59:00', 1, 1, 11), "
    "(NULL, 555, '2026-03-03', '17:02:00', 1, 2, 12)",
};

} // namespace leavetest
