/*
 * Rewrites the text of a cell as it is painted, leaving the model's value as it is.
 */
#include "ShiftGridDelegate.h"

#include "ShiftTime.h"

namespace qz::shifts {

ShiftGridDelegate::ShiftGridDelegate(QSet<int> tickColumns, QObject* parent)
    : QStyledItemDelegate(parent), m_tickColumns(std::move(tickColumns))
{
}

void ShiftGridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    // The base call fills option->text from the model, so it has to come before the replacements
    // below.
    QStyledItemDelegate::initStyleOption(option, index);
    if (m_tickColumns.contains(index.column())) {
        option->text = index.data().toInt() == 1 ? QStringLiteral("\u2714") : QStringLiteral("\u2718");
        option->displayAlignment = Qt::AlignCenter;
    } else if (option->text.trimmed() == QLatin1String(":")) {
        option->text.clear();
    }
}

} // namespace qz::shifts
