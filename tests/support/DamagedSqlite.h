#pragma once
// SQLite files damaged as import sources are met damaged, in ways PRAGMA quick_check does not
// find: a byte of an index entry or of a table row changed, and a table page older than the rest
// of the file, as a copy taken while its program wrote to it has it.
#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <gtest/gtest.h>

#include <tuple>

namespace qztest {

// The bytes of an entry of an index: its record header, its values (texts, and whole numbers from
// 0 to 127) and its rowid (a positive one, in the fewest bytes SQLite gives it).
inline QByteArray indexEntry(const QVariantList& values, qint64 rowid)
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
    QByteArray header;
    QByteArray body;
    for (const QVariant& value : values) {
        if (value.typeId() == QMetaType::Int) {
            const int number = value.toInt();
            header += char(number == 0 ? 8 : number == 1 ? 9 : 1); // 0 and 1 take no byte of their own
            if (number > 1)
                body += char(number);
        } else {
            const QByteArray text = value.toByteArray();
            header += char(text.size() * 2 + 13); // a text of this many bytes
            body += text;
        }
    }
    header += char(type);
    for (int i = bytes - 1; i >= 0; --i)
        body += char((rowid >> (8 * i)) & 0xFF);
    return char(header.size() + 1) + header + body; // the header leads with its own length
}

// The same of an index over one text column.
inline QByteArray textIndexEntry(const QByteArray& text, qint64 rowid)
{
    return indexEntry({text}, rowid);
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

// The bytes that the table row of punch i of punchDays holds from its holder to its status: the
// holder, date and time texts (its card number is NULL, its device and door, 1, take no byte of
// their own) and the status 11.
inline QByteArray punchRowBytes(int i)
{
    const QString time = QStringLiteral("%1:%2:%3")
                             .arg(6 + i % 12, 2, 10, QLatin1Char('0'))
                             .arg(i % 60, 2, 10, QLatin1Char('0'))
                             .arg((i / 60) % 60, 2, 10, QLatin1Char('0'));
    return "H" + QByteArray::number(i % 50) + QDate(2026, 3, 1).addDays((i - 1) / 400).toString(Qt::ISODate).toLatin1()
        + time.toLatin1() + char(11);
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

// Writes to torn the file after (without a write-ahead log) with those of its pages that taken
// names (by their number and bytes) as the file before has them, where they differ: all of them,
// or the first pages of them: a copy taken while the pages of before were written over to those
// of after. The file after holds the pages of before, and may hold more.
template <typename Taken>
inline void putBackPages(const QString& before, const QString& after, const QString& torn, Taken taken, int pages = -1)
{
    QFile oldFile(before);
    QFile newFile(after);
    ASSERT_TRUE(oldFile.open(QIODevice::ReadOnly));
    ASSERT_TRUE(newFile.open(QIODevice::ReadOnly));
    const QByteArray older = oldFile.readAll();
    QByteArray bytes = newFile.readAll();
    ASSERT_LE(older.size(), bytes.size());
    // The page size as the header gives it; 1 stands for 65536.
    const int stored = uchar(bytes.at(16)) << 8 | uchar(bytes.at(17));
    const qsizetype pageSize = stored == 1 ? 65536 : stored;
    int replaced = 0;
    for (qsizetype page = pageSize; page < older.size() && replaced != pages; page += pageSize) {
        if (taken(page / pageSize + 1, bytes.mid(page, pageSize)) && bytes.mid(page, pageSize) != older.mid(page, pageSize)) {
            bytes.replace(page, pageSize, older.mid(page, pageSize));
            ++replaced;
        }
    }
    ASSERT_GT(replaced, 0);
    QFile out(torn);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(bytes), bytes.size());
}

// The same of the table pages that hold rows (the leaf pages but the first, which holds the schema).
inline void putBackTablePages(const QString& before, const QString& after, const QString& torn, int pages = -1)
{
    constexpr char kTableLeaf = 0x0D;
    putBackPages(before, after, torn, [](qsizetype, const QByteArray& page) { return page.at(0) == kTableLeaf; }, pages);
}

// The same of the pages of the index named (its leaves and the pages above them), as the file
// after lays them out: a copy that holds an older state of the index than of its table.
inline void putBackIndexPages(const QString& before, const QString& after, const QString& torn, const QString& index)
{
    QList<qsizetype> indexPages;
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(after);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.prepare(QStringLiteral("SELECT pageno FROM dbstat WHERE name = ?")));
        q.addBindValue(index);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        while (q.next())
            indexPages << q.value(0).toLongLong();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    ASSERT_FALSE(indexPages.isEmpty());
    putBackPages(before, after, torn, [&](qsizetype number, const QByteArray&) { return indexPages.contains(number); });
}

// Writes to torn the file at path (without a write-ahead log) with the table pages that hold
// rows as they were before the rows that the statement selects were added: its tables miss those
// rows while its indexes hold them. The pages before are those of a copy from which the
// statement's rows are deleted, a delete within the pages there are (too few rows for a page of
// their own).
inline void writeTornCopy(const QString& path, const QString& rowsAdded, const QString& torn)
{
    const QString older = torn + QStringLiteral(".older");
    QFile::remove(older);
    ASSERT_TRUE(QFile::copy(path, older));
    QFile::setPermissions(older, QFile::ReadOwner | QFile::WriteOwner);
    runOnFile(older, {QStringLiteral("DELETE ") + rowsAdded});
    putBackTablePages(older, path, torn);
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
