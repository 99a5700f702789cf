#pragma once
// SQLite files damaged as import sources are met damaged, in ways PRAGMA quick_check does not
// find: a byte of an index entry changed, and a table whose newest page is older than the rest
// of the file, as a copy taken while its program wrote to it has it.
#include <QByteArray>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <gtest/gtest.h>

#include <tuple>

namespace qztest {

// The bytes of an entry of an index over one text column: its record header, the text and the
// rowid (a positive one, in the fewest bytes SQLite gives it).
inline QByteArray textIndexEntry(const QByteArray& text, qint64 rowid)
{
    int bytes = 1;
    int type = 1;
    for (const auto& [limit, size, serialType] : {std::tuple{0x7FLL, 1, 1}, {0x7FFFLL, 2, 2}, {0x7FFFFFLL, 3, 3},
                                                  {0x7FFFFFFFLL, 4, 4}, {0x7FFFFFFFFFFFLL, 6, 5}}) {
        bytes = size;
        type = serialType;
        if (rowid <= limit)
            break;
    }
    QByteArray entry;
    entry += char(3);                        // the header's own length
    entry += char(text.size() * 2 + 13);     // a text of this many bytes
    entry += char(type);
    entry += text;
    for (int i = bytes - 1; i >= 0; --i)
        entry += char((rowid >> (8 * i)) & 0xFF);
    return entry;
}

// Changes the byte at offset at of entry, found once in the file, to to.
inline void changeFileEntry(const QString& path, const QByteArray& entry, int at, char to)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const qsizetype found = bytes.indexOf(entry);
    ASSERT_GE(found, 0) << "the entry is not in the file";
    ASSERT_EQ(bytes.indexOf(entry, found + 1), -1) << "the entry is in the file twice";
    bytes[found + at] = to;
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The punches first to last (their DataNo) of a source laid out as the suite's databases, 400 a
// day from 2026-03-01 at device 1 and door 1, each of its own holder, day and time.
inline QString punchDays(int first, int last)
{
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) ")
               .arg(first)
               .arg(last)
        + QStringLiteral("INSERT INTO IOData (DataNo, HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) "
                         "SELECT i, 'H' || (i % 50), date('2026-03-01', '+' || ((i - 1) / 400) || ' days'), "
                         "printf('%02d:%02d:%02d', 6 + i % 12, i % 60, (i / 60) % 60), 1, 1, 11 FROM n");
}

// Runs the statements on the SQLite file at path, in rollback-journal mode, so that the file
// holds everything when the connection closes.
inline void runOnFile(const QString& path, const QStringList& statements)
{
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA journal_mode = DELETE")));
        for (const QString& sql : statements)
            ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// Writes to torn the file at path (without a write-ahead log) with the table pages that hold
// rows (the leaf pages but the first, which holds the schema) as they were before the rows that
// the statement selects were added: its tables miss those rows while its indexes hold them. The
// pages before are those of a copy from which the statement's rows are deleted, a delete within
// the pages there are (too few rows for a page of their own).
inline void writeTornCopy(const QString& path, const QString& rowsAdded, const QString& torn)
{
    const QString older = torn + QStringLiteral(".older");
    QFile::remove(older);
    ASSERT_TRUE(QFile::copy(path, older));
    QFile::setPermissions(older, QFile::ReadOwner | QFile::WriteOwner);
    runOnFile(older, {QStringLiteral("DELETE ") + rowsAdded});
    QFile oldFile(older);
    QFile newFile(path);
    ASSERT_TRUE(oldFile.open(QIODevice::ReadOnly));
    ASSERT_TRUE(newFile.open(QIODevice::ReadOnly));
    const QByteArray before = oldFile.readAll();
    QByteArray after = newFile.readAll();
    ASSERT_EQ(before.size(), after.size());
    // The page size as the header gives it; 1 stands for 65536.
    const int stored = uchar(after.at(16)) << 8 | uchar(after.at(17));
    const qsizetype pageSize = stored == 1 ? 65536 : stored;
    int replaced = 0;
    for (qsizetype page = pageSize; page < after.size(); page += pageSize) {
        constexpr char kTableLeaf = 0x0D;
        if (after.at(page) == kTableLeaf && after.mid(page, pageSize) != before.mid(page, pageSize)) {
            after.replace(page, pageSize, before.mid(page, pageSize));
            ++replaced;
        }
    }
    ASSERT_GT(replaced, 0);
    QFile out(torn);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(after), after.size());
    oldFile.close();
    QFile::remove(older);
}

// The first line of the file's PRAGMA quick_check or integrity_check.
inline QString checkOfFile(const QString& path, const char* pragma)
{
    const QString name = QUuid::createUuid().toString();
    QString result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            result = q.exec(QLatin1String(pragma)) && q.next() ? q.value(0).toString().section(QLatin1Char('\n'), 0, 0)
                                                              : q.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

} // namespace qztest
