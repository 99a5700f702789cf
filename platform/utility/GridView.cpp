/*
 * Moves column layouts between a grid's header and the GridLayout table. Columns are identified by
 * name plus occurrence instead of by index, so captureLayout and applyLayout both start from
 * columnNames. A layout lists its columns in visual order, and applying it first arranges the
 * sections and then sets visibility and width. Loading and storing deal only with the JSON text
 * under a key.
 */
#include "GridView.h"

#include "qz/WriteTransaction.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QTreeView>

namespace qz::utility {

namespace {
constexpr int kMaxKeyLength = 100; // GridLayout.LayoutKey
} // namespace

QHeaderView* horizontalHeaderOf(QWidget* grid)
{
    if (auto* table = qobject_cast<QTableView*>(grid))
        return table->horizontalHeader();
    if (auto* tree = qobject_cast<QTreeView*>(grid))
        return tree->header();
    if (!qobject_cast<QAbstractItemView*>(grid))
        return nullptr;
    // Other item views offer no common access to a header, so the first horizontal one among the
    // child widgets is taken.
    for (QHeaderView* header : grid->findChildren<QHeaderView*>())
        if (header->orientation() == Qt::Horizontal)
            return header;
    return nullptr;
}

QStringList columnNames(const QHeaderView& header)
{
    QStringList names;
    const QAbstractItemModel* model = header.model();
    if (!model)
        return names;
    const auto* query = qobject_cast<const QSqlQueryModel*>(model);
    const QSqlRecord record = query ? query->record() : QSqlRecord();
    // Sections beyond the record's fields, and models without a record, fall back to the header
    // text. Either way there is one name per section, which lets callers index the list by logical
    // index.
    for (int i = 0; i < header.count(); ++i)
        names << (i < record.count() ? record.fieldName(i)
                                     : model->headerData(i, Qt::Horizontal).toString());
    return names;
}

ColumnLayout captureLayout(const QHeaderView& header)
{
    const QStringList names = columnNames(header);
    ColumnLayout layout;
    for (int visual = 0; visual < header.count(); ++visual) {
        const int logical = header.logicalIndex(visual);
        // A column without a name could not be matched again when the layout is applied.
        if (names[logical].isEmpty())
            continue;
        const bool hidden = header.isSectionHidden(logical);
        // A hidden column is stored with width 0, and applyLayout resizes only for widths above 0.
        layout.push_back({names[logical], occurrenceOf(names, logical),
                          hidden ? 0 : header.sectionSize(logical), hidden});
    }
    return layout;
}

void applyLayout(QHeaderView& header, const ColumnLayout& layout)
{
    const QStringList names = columnNames(header);
    std::vector<int> current;
    for (int visual = 0; visual < header.count(); ++visual)
        current.push_back(header.logicalIndex(visual));
    const std::vector<int> order = arrangedOrder(layout, names, current);
    // Positions are settled from left to right. A section is fetched from further right, so the
    // ones already placed stay put. With A B C on screen and C A B wanted, moving C from 2 to 0
    // settles all three and the later steps move nothing.
    for (int visual = 0; visual < int(order.size()); ++visual)
        if (header.visualIndex(order[visual]) != visual)
            header.moveSection(header.visualIndex(order[visual]), visual);

    const std::vector<int> logical = matchColumns(layout, names);
    for (size_t i = 0; i < layout.size(); ++i) {
        // A negative index marks a stored column that this header does not have.
        if (logical[i] < 0)
            continue;
        header.setSectionHidden(logical[i], layout[i].hidden);
        if (!layout[i].hidden && layout[i].width > 0)
            header.resizeSection(logical[i], layout[i].width);
    }
}

QString normalisedLayoutKey(const QString& key)
{
    const QString trimmed = key.trimmed();
    // A key of 100 characters passes and one of 101 becomes empty. Cutting it instead could make
    // two long keys share one row.
    return trimmed.size() <= kMaxKeyLength ? trimmed : QString();
}

std::optional<ColumnLayout> loadLayout(QSqlDatabase& db, const QString& key)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT Layout FROM GridLayout WHERE LayoutKey = ?"));
    query.addBindValue(key);
    // A database error and a key without a row give the same answer: no layout.
    if (!query.exec() || !query.next())
        return std::nullopt;
    return layoutFromJson(query.value(0).toString().toUtf8());
}

bool storeLayout(QSqlDatabase& db, const QString& key, const ColumnLayout& layout)
{
    // The caller may already be inside a transaction of its own; then ours is part of it.
    const bool ownTransaction = qz::beginWriteTransaction(db);
    QSqlQuery query(db);
    // Deleting first makes the insert work whether or not the key had a row; a delete that finds
    // nothing still succeeds.
    query.prepare(QStringLiteral("DELETE FROM GridLayout WHERE LayoutKey = ?"));
    query.addBindValue(key);
    bool ok = query.exec();
    if (ok) {
        query.prepare(QStringLiteral("INSERT INTO GridLayout (LayoutKey, Layout) VALUES (?, ?)"));
        query.addBindValue(key);
        query.addBindValue(QString::fromUtf8(layoutToJson(layout)));
        ok = query.exec();
    }
    // Inside the caller's transaction nothing is committed or rolled back here, so the caller has
    // to act on a false result.
    if (!ownTransaction)
        return ok;
    if (ok && db.commit())
        return true;
    // Also reached when the commit fails. The rollback brings back the row deleted above.
    db.rollback();
    return false;
}

} // namespace qz::utility
