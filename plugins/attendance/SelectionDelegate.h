#pragma once
// Draws a 0/1 column of a grid as a tick (1) or a cross (other values), centred in the cell.
#include <QStyledItemDelegate>

namespace qz::attendance {

class SelectionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace qz::attendance
