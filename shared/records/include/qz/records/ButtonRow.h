#pragma once
// The row of push buttons at the foot of a window: right-aligned, named and captioned as given,
// in the order given. The window connects them.
#include "qz/records/CommandBar.h"

#include <QList>

#include <initializer_list>

class QBoxLayout;
class QPushButton;
class QWidget;

namespace qz::records {

// Adds the row to layout, with parent as the owner of its buttons; returns the buttons in order.
QList<QPushButton*> addButtonRow(QWidget* parent, QBoxLayout* layout, std::initializer_list<CommandButton> buttons);

} // namespace qz::records
