#pragma once
// A grid's column layout as it is stored: the columns in visual order, each identified by its
// field (or header) name, so that a query with more, fewer or reordered columns still finds its
// columns again.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qz::utility {

struct ColumnState {
    QString name;
    int occurrence = 0; // 0 for the first column of that name, 1 for the second, ...
    int width = 0;      // 0 when unknown (a hidden column has no width of its own)
    bool hidden = false;

    bool operator==(const ColumnState&) const = default;
};

using ColumnLayout = std::vector<ColumnState>;

QByteArray layoutToJson(const ColumnLayout& layout);
// Nullopt for text that is not a layout written by layoutToJson.
std::optional<ColumnLayout> layoutFromJson(const QByteArray& json);

// The logical column (index into names) of every stored column, or -1 for a stored column that
// the grid no longer has. Names compare case-insensitively; repeated names match by occurrence.
std::vector<int> matchColumns(const ColumnLayout& layout, const QStringList& names);

// The grid's logical columns in the visual order the layout asks for. currentOrder holds the
// logical columns in their present visual order; the stored columns take the places of stored
// columns in stored order, while columns the layout does not know keep their places.
std::vector<int> arrangedOrder(const ColumnLayout& layout, const QStringList& names,
                               const std::vector<int>& currentOrder);

// The occurrence of names[index] among the names before it (see ColumnState::occurrence).
int occurrenceOf(const QStringList& names, int index);

} // namespace qz::utility
