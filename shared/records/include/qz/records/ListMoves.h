#pragma once
// How the lists of the windows answer the mouse wheel and a click on a column title.
#include <QString>
#include <QWheelEvent>

namespace qz::records {

// The rows of a mouse-wheel turn over a grid: 1 (the next row) for a turn toward the user, -1
// for one away from the user, 0 for none.
inline int wheelRowStep(const QWheelEvent* wheel)
{
    const int delta = wheel->angleDelta().y();
    return delta < 0 ? 1 : delta > 0 ? -1 : 0;
}

// The ORDER BY text after a click on the title of field: descending first, and ascending when
// the sort in force is a descending one.
inline QString titleClickSort(const QString& currentSort, const QString& field)
{
    return currentSort.contains(QStringLiteral("DESC")) ? field : field + QStringLiteral(" DESC");
}

} // namespace qz::records
