/*
 * Paints the cell in two layers: the style draws the item with its text removed, then a green tick
 * or red cross is drawn by hand on top, sized to the row height.
 */
#include "SelectionDelegate.h"

#include <QApplication>
#include <QPainter>

namespace qz::attendance {

void SelectionDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The cell's background and selection without its number.
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    plain.text.clear();
    const QWidget* widget = option.widget;
    (widget ? widget->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &plain, painter, widget);
    // A null or non-numeric value converts to 0 and so gets the cross.
    const bool on = index.data().toInt() == 1;
    // A row 20 pixels high gives a side of 14; from 22 pixels up it stays at 16.
    const int side = qMin(option.rect.height() - 6, 16);
    const QRect box(option.rect.center().x() - side / 2, option.rect.center().y() - side / 2, side, side);
    // The painter goes on to other cells, so the pen and the antialiasing hint must not outlast
    // this one.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(on ? QColor(0, 128, 0) : QColor(192, 0, 0), 2.5));
    if (on) {
        painter->drawPolyline(QPolygonF({QPointF(box.left(), box.center().y()),
                                         QPointF(box.left() + side * 0.4, box.bottom()),
                                         QPointF(box.right(), box.top())}));
    } else {
        painter->drawLine(box.topLeft(), box.bottomRight());
        painter->drawLine(box.topRight(), box.bottomLeft());
    }
    painter->restore();
}

} // namespace qz::attendance
