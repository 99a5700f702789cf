/*
 * Turns a grid's column layout into JSON and back, and fits a stored layout to the columns a grid
 * has now. Matching by name and occurrence yields logical indexes, from which arrangedOrder()
 * builds the new visual order.
 */
#include "ColumnLayout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace qz::utility {

namespace {
const QString kColumns = QStringLiteral("columns");
const QString kName = QStringLiteral("name");
const QString kOccurrence = QStringLiteral("occurrence");
const QString kWidth = QStringLiteral("width");
const QString kHidden = QStringLiteral("hidden");
} // namespace

QByteArray layoutToJson(const ColumnLayout& layout)
{
    QJsonArray columns;
    for (const ColumnState& column : layout) {
        QJsonObject entry{{kName, column.name}, {kWidth, column.width}, {kHidden, column.hidden}};
        // Left out when 0, which is also what layoutFromJson() reads for a missing entry.
        if (column.occurrence > 0)
            entry.insert(kOccurrence, column.occurrence);
        columns.append(entry);
    }
    return QJsonDocument(QJsonObject{{kColumns, columns}}).toJson(QJsonDocument::Compact);
}

std::optional<ColumnLayout> layoutFromJson(const QByteArray& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    const QJsonValue columns = document.object().value(kColumns);
    // Unparsable text ends here too, as it gives an empty object without columns. An empty array
    // is a valid, empty layout.
    if (!columns.isArray())
        return std::nullopt;
    ColumnLayout layout;
    for (const QJsonValue& value : columns.toArray()) {
        const QJsonObject entry = value.toObject();
        const QString name = entry.value(kName).toString();
        // One entry without a name rejects the whole layout.
        if (name.isEmpty())
            return std::nullopt;
        layout.push_back({name, std::max(0, entry.value(kOccurrence).toInt()),
                          std::max(0, entry.value(kWidth).toInt()), entry.value(kHidden).toBool()});
    }
    return layout;
}

// index must be valid in names. For a, b, A and index 2 the result is 1.
int occurrenceOf(const QStringList& names, int index)
{
    int occurrence = 0;
    for (int i = 0; i < index; ++i)
        if (names[i].compare(names[index], Qt::CaseInsensitive) == 0)
            ++occurrence;
    return occurrence;
}

std::vector<int> matchColumns(const ColumnLayout& layout, const QStringList& names)
{
    std::vector<int> logical;
    logical.reserve(layout.size());
    for (const ColumnState& column : layout) {
        int found = -1;
        // seen advances only on a name match: for names A, B, a and a stored A with occurrence 1,
        // found becomes 2.
        for (int i = 0, seen = 0; i < names.size() && found < 0; ++i)
            if (names[i].compare(column.name, Qt::CaseInsensitive) == 0 && seen++ == column.occurrence)
                found = i;
        // A column listed twice in a damaged layout counts once.
        if (std::find(logical.begin(), logical.end(), found) != logical.end())
            found = -1;
        logical.push_back(found);
    }
    return logical;
}

std::vector<int> arrangedOrder(const ColumnLayout& layout, const QStringList& names,
                               const std::vector<int>& currentOrder)
{
    std::vector<int> stored;
    for (const int logical : matchColumns(layout, names))
        if (logical >= 0)
            stored.push_back(logical);
    std::vector<int> order = currentOrder;
    auto next = stored.begin();
    // With names A, B, C, current order 0, 1, 2 and stored C, A, stored is 2, 0 and the result 2,
    // 1, 0; B stays put. currentOrder must hold each column once, or next would run past the end
    // of stored.
    for (int& slot : order)
        if (std::find(stored.begin(), stored.end(), slot) != stored.end())
            slot = *next++;
    return order;
}

} // namespace qz::utility
