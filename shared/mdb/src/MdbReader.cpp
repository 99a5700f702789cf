/*
 * Lists the user tables of an Access file and copies chosen ones, row by row, into SQLite. Both
 * entry points go through openFile, which checks the signature, sets the text formats and loads
 * the catalogue that userTables then filters. For a copy, copyTable checks page positions, creates
 * the table and carries each row from libmdb's text buffers through valueOf into a prepared
 * INSERT. The internal helpers write to error unconditionally, so the entry points pass them a
 * local message and hand it on only when the caller gave a pointer.
 */
#include "qz/mdb/MdbReader.h"

#include "qz/SqliteFile.h"
#include "qz/WriteTransaction.h"

#include <mdbtools.h>

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>
#include <vector>

namespace qz::mdb {

namespace {

// Every Jet 3 and Jet 4 file (and an Access 2007 one) starts with one of these signatures after
// four bytes of page type; libmdb is handed only files that carry one, so that other files fail
// with a plain message.
bool hasJetSignature(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1 cannot be opened: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray head = file.read(20);
    // The signature fills bytes 4 to 18. A file shorter than that yields a shorter or empty piece
    // and so fails the comparison below.
    const QByteArray signature = head.mid(4, 15);
    if (signature != QByteArrayLiteral("Standard Jet DB") && signature != QByteArrayLiteral("Standard ACE DB")) {
        *error = QStringLiteral("%1 is not an Access database.").arg(path);
        return false;
    }
    return true;
}

struct HandleCloser {
    void operator()(MdbHandle* handle) const { mdb_close(handle); }
};
using Handle = std::unique_ptr<MdbHandle, HandleCloser>;

struct TableFree {
    void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};
using Table = std::unique_ptr<MdbTableDef, TableFree>;

Handle openFile(const QString& path, QString* error)
{
    if (!hasJetSignature(path, error))
        return {};
    Handle handle(mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS));
    if (!handle) {
        *error = QStringLiteral("%1 cannot be read as an Access database.").arg(path);
        return {};
    }
    // valueOf depends on these formats: it recognises midnight by its exact text, and it parses
    // yes/no values as numbers, so words in their place would all become 0.
    mdb_set_date_fmt(handle.get(), "%Y-%m-%d %H:%M:%S");
    mdb_set_shortdate_fmt(handle.get(), "%Y-%m-%d");
    mdb_set_boolean_fmt_numbers(handle.get());
    if (!mdb_read_catalog(handle.get(), MDB_TABLE)) {
        *error = QStringLiteral("%1 holds no readable table list.").arg(path);
        return {};
    }
    return handle;
}

// The entries belong to the handle and are valid only while it stays open.
std::vector<MdbCatalogEntry*> userTables(MdbHandle* handle)
{
    std::vector<MdbCatalogEntry*> tables;
    for (unsigned int i = 0; i < handle->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(handle->catalog, i));
        if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry))
            tables.push_back(entry);
    }
    return tables;
}

// kindOf sorts a libmdb type into one of these; sqlType and valueOf must then agree on it, so a
// new kind needs a case in both.
enum class Kind { Integer, Real, Date, Text, Skipped };

Kind kindOf(int type)
{
    switch (type) {
    case MDB_BOOL:
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
        return Kind::Integer;
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_NUMERIC:
        return Kind::Real;
    case MDB_DATETIME:
        return Kind::Date;
    case MDB_TEXT:
    case MDB_MEMO:
    case MDB_REPID:
        return Kind::Text;
    default:
        return Kind::Skipped;
    }
}

const char* sqlType(Kind kind)
{
    switch (kind) {
    case Kind::Integer:
        return "INTEGER";
    case Kind::Real:
        return "REAL";
    case Kind::Date:
    case Kind::Text:
        return "TEXT";
    case Kind::Skipped:
        break;
    }
    return "BLOB";
}

// Makes a name from the file usable as an SQL identifier: inner quotes are doubled, so a"b becomes
// "a""b".
QString quoted(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

QVariant valueOf(Kind kind, const char* text, int length)
{
    // length is what libmdb stored for the current row; without this test an empty number would be
    // parsed to 0 instead of staying NULL.
    if (length <= 0)
        return kind == Kind::Text ? QVariant(QString()) : QVariant();
    const QString value = QString::fromUtf8(text, length);
    switch (kind) {
    case Kind::Integer:
        return value.toLongLong();
    case Kind::Real:
        return value.toDouble();
    case Kind::Date:
        // 2024-03-05 00:00:00 is stored as 2024-03-05, while 2024-03-05 08:30:00 keeps its time.
        return value.endsWith(QLatin1String(" 00:00:00")) ? value.left(10) : value;
    case Kind::Text:
        return value;
    case Kind::Skipped:
        break;
    }
    return {};
}

// libmdb takes a page it cannot read whole for the end of a table: a file cut short, or a page
// lost, reads as fewer rows without an error. damaged is set for such a file.
bool copyTable(const QString& path, MdbCatalogEntry* entry, QSqlDatabase& target, QString* error, bool* damaged)
{
    QString name = QString::fromUtf8(entry->object_name);
    const auto cut = [&](const QString& why) {
        *damaged = true;
        *error = damagedFileReason(path, why);
        return false;
    };
    MdbHandle* mdb = entry->mdb;
    const qint64 pageSize = mdb->fmt->pg_size;
    const qint64 fileSize = QFileInfo(path).size();
    // Pages count from 0, so page 3 of 4096 bytes needs a file of at least 16384 bytes. A page
    // that is only partly there counts as beyond the end too.
    const auto beyondEnd = [&](qint64 page) { return (page + 1) * pageSize > fileSize; };
    const auto pageLost = [&](qint64 page) {
        return cut(QStringLiteral("page %1 of the table %2 lies beyond the end of the file: it was cut short.")
                       .arg(page)
                       .arg(name));
    };
    // The table's definition.
    if (beyondEnd(qint64(entry->table_pg)))
        return pageLost(qint64(entry->table_pg));
    Table table(mdb_read_table(entry));
    if (!table || !mdb_read_columns(table.get())) {
        *error = QStringLiteral("The table %1 cannot be read.").arg(name);
        return false;
    }
    name = QString::fromUtf8(table->name);
    // Every data page that the table's page map names.
    for (gint32 page = 0; (page = mdb_map_find_next(mdb, table->usage_map, static_cast<unsigned int>(table->map_sz),
                                                     static_cast<guint32>(page)))
         > 0;)
        if (beyondEnd(page))
            return pageLost(page);
    struct Column {
        QString name;
        Kind kind;
        std::vector<char> buffer;
        int length = 0;
    };
    // Sized once, before binding: libmdb keeps pointers to each buffer and length and writes every
    // fetched row through them, so growing the vector later would leave those pointers dangling.
    std::vector<Column> columns(table->num_cols);
    QStringList definitions;
    QStringList names;
    const size_t bindSize = entry->mdb->bind_size;
    for (unsigned int i = 0; i < table->num_cols; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        Column& column = columns[i];
        column.name = QString::fromUtf8(col->name);
        column.kind = kindOf(col->col_type);
        definitions << quoted(column.name) + QLatin1Char(' ') + QLatin1String(sqlType(column.kind));
        names << quoted(column.name);
        if (column.kind != Kind::Skipped) {
            column.buffer.assign(bindSize + 1, '\0');
            // libmdb numbers columns from 1, while the vector and the bindValue positions below
            // count from 0.
            mdb_bind_column(table.get(), static_cast<int>(i + 1), column.buffer.data(), &column.length);
        }
    }
    QSqlQuery create(target);
    // Both texts go into one arg() call, so a sequence such as %2 inside a table name is not taken
    // for a placeholder.
    if (!create.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(name), definitions.join(QLatin1String(", "))))) {
        *error = create.lastError().text();
        return false;
    }
    QSqlQuery insert(target);
    const QString marks = QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(','));
    if (!insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(quoted(name), names.join(QLatin1Char(',')), marks))) {
        *error = insert.lastError().text();
        return false;
    }
    mdb_rewind_table(table.get());
    // Compared with num_rows after the loop, where a difference either way fails the copy: 118
    // rows fetched of 120 defined is reported as damaged.
    unsigned int read = 0;
    while (mdb_fetch_row(table.get())) {
        ++read;
        for (size_t i = 0; i < columns.size(); ++i) {
            const Column& column = columns[i];
            insert.bindValue(static_cast<int>(i), column.kind == Kind::Skipped
                                                      ? QVariant()
                                                      : valueOf(column.kind, column.buffer.data(), column.length));
        }
        if (!insert.exec()) {
            *error = insert.lastError().text();
            return false;
        }
    }
    // The table's definition counts its rows.
    if (read != table->num_rows)
        return cut(QStringLiteral("the table %1 holds %2 rows, and %3 of them could be read.")
                       .arg(name)
                       .arg(table->num_rows)
                       .arg(read));
    return true;
}

} // namespace

bool tableNames(const QString& path, QStringList* names, QString* error)
{
    QString message;
    Handle handle = openFile(path, &message);
    if (!handle) {
        if (error)
            *error = message;
        return false;
    }
    // Cleared only once the file has opened, so a failed call leaves the caller's list as it was.
    names->clear();
    for (MdbCatalogEntry* entry : userTables(handle.get()))
        *names << QString::fromUtf8(entry->object_name);
    return true;
}

bool copyTables(const QString& path, const QStringList& tables, QSqlDatabase& target, QString* error, bool* damaged)
{
    // copyTable sets this only when a table could not be read whole; an SQL error fails the copy
    // with it still false.
    bool cut = false;
    if (damaged)
        *damaged = false;
    QString message;
    Handle handle = openFile(path, &message);
    const auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (!handle)
        return fail(message);
    const std::vector<MdbCatalogEntry*> present = userTables(handle.get());
    std::vector<MdbCatalogEntry*> chosen;
    // Every name is looked up before anything is written. The inner search runs on after a match,
    // so among names differing only in case the last in the catalogue wins. A table requested
    // twice is chosen twice and fails at its second CREATE TABLE.
    for (const QString& wanted : tables) {
        MdbCatalogEntry* found = nullptr;
        for (MdbCatalogEntry* entry : present)
            if (QString::fromUtf8(entry->object_name).compare(wanted, Qt::CaseInsensitive) == 0)
                found = entry;
        if (!found)
            return fail(QStringLiteral("%1 has no table %2.").arg(path, wanted));
        chosen.push_back(found);
    }
    // One transaction spans all the tables: when the third one fails, the return skips commit(),
    // so the first two do not stay in target either.
    WriteTransaction transaction(target);
    if (!transaction.isOpen())
        return fail(transaction.error());
    for (MdbCatalogEntry* entry : chosen)
        if (!copyTable(path, entry, target, &message, &cut)) {
            if (damaged)
                *damaged = cut;
            return fail(message);
        }
    if (!transaction.commit())
        return fail(transaction.error());
    return true;
}

} // namespace qz::mdb
