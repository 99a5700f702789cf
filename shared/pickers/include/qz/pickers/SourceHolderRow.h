#pragma once
// The row above a picker that names the holder whose record a window copies to the chosen
// targets: a caption and the holder's number and name, read-only.
#include <QString>

class QBoxLayout;
class QLineEdit;
class QWidget;

namespace qz::pickers {

struct SourceHolderRow {
    QLineEdit* number = nullptr; // "edtHolderNo"
    QLineEdit* name = nullptr;   // "edtHolderName"
};

// Adds the row to layout, with parent as the owner of its widgets.
SourceHolderRow addSourceHolderRow(QWidget* parent, QBoxLayout* layout, const QString& caption);

} // namespace qz::pickers
