#pragma once
// The look of the shift plug-in's grids: a punch or switch column as a tick (1) or a cross (any
// other value), centred; an empty shift time ("  :  ") blank.
#include <QSet>
#include <QStyledItemDelegate>

namespace qz::shifts {

class ShiftGridDelegate : public QStyledItemDelegate {
public:
    // tickColumns: the model columns drawn as tick or cross.
    ShiftGridDelegate(QSet<int> tickColumns, QObject* parent);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QSet<int> m_tickColumns;
};

} // namespace qz::shifts
