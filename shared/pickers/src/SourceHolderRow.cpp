/*
 * Adds a line with a caption and two read-only fields for a holder's number and name to a layout,
 * and returns the fields so that the caller can fill them; the widgets belong to parent.
 */
#include "qz/pickers/SourceHolderRow.h"

#include "qz/records/ReadOnlyLook.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace qz::pickers {

SourceHolderRow addSourceHolderRow(QWidget* parent, QBoxLayout* layout, const QString& caption)
{
    SourceHolderRow row;
    auto* line = new QHBoxLayout;
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QStringLiteral("lblHolderNo"));
    row.number = new QLineEdit(parent);
    row.number->setObjectName(QStringLiteral("edtHolderNo"));
    row.name = new QLineEdit(parent);
    row.name->setObjectName(QStringLiteral("edtHolderName"));
    for (QLineEdit* edit : {row.number, row.name}) {
        edit->setReadOnly(true);
        records::paintEditable(edit, false);
    }
    // The number stops at 140 pixels, and the name, the only item with a stretch factor, takes the
    // width left over.
    row.number->setMaximumWidth(140);
    line->addWidget(label);
    line->addWidget(row.number);
    line->addWidget(row.name, 1);
    layout->addLayout(line);
    return row;
}

} // namespace qz::pickers
