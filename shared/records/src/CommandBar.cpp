/*
 * Builds a left-aligned bar of flat tool buttons from a list of specs and adds it to the given
 * layout. No click is connected here; a caller can find each button through its object name. A
 * spec with a null name makes a gap of 8 pixels instead.
 */
#include "qz/records/CommandBar.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QToolButton>

namespace qz::records {

QWidget* addCommandBar(QWidget* parent, QBoxLayout* layout, std::span<const CommandButton> buttons,
                       QSize minimumButtonSize)
{
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("tbMain"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(2, 2, 2, 2);
    barLayout->setSpacing(1);
    for (const CommandButton& spec : buttons) {
        if (!spec.name) {
            barLayout->addSpacing(8);
            continue;
        }
        auto* button = new QToolButton(bar);
        button->setObjectName(QLatin1String(spec.name));
        button->setText(spec.caption);
        button->setAutoRaise(true);
        button->setMinimumSize(minimumButtonSize);
        barLayout->addWidget(button);
    }
    barLayout->addStretch();
    layout->addWidget(bar);
    return bar;
}

} // namespace qz::records
