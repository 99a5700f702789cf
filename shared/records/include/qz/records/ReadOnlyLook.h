#pragma once
// The one look of a control that takes input and of one that does not (an edit or spin box set
// read-only, a combo box or date picker disabled, a label that shows a stored value): read-only
// controls are sky blue with text in the normal text colour, whatever their kind and whether
// they are read-only or disabled.
class QWidget;

namespace qz::records {

void paintEditable(QWidget* control, bool editable);

} // namespace qz::records
