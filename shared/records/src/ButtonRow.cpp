/*
 * Appends a right-aligned row of push buttons to a layout and returns them in the order given, so
 * the caller can connect them; the parent widget owns the buttons.
 */
#include "qz/records/ButtonRow.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QPushButton>

namespace qz::records {

QList<QPushButton*> addButtonRow(QWidget* parent, QBoxLayout* layout, std::initializer_list<CommandButton> buttons)
{
    QList<QPushButton*> added;
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (const CommandButton& button : buttons) {
        auto* push = new QPushButton(button.caption, parent);
        push->setObjectName(QLatin1String(button.name));
        row->addWidget(push);
        added << push;
    }
    layout->addLayout(row);
    return added;
}

} // namespace qz::records
