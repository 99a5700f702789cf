#include "qz/records/ModeBar.h"

#include <QBoxLayout>
#include <QLabel>
#include <QStatusBar>

namespace qz::records {

ModeBar addModeBar(QWidget* window, QBoxLayout* layout, bool withInfo)
{
    auto* status = new QStatusBar(window);
    status->setObjectName(QStringLiteral("sbMain"));
    status->setSizeGripEnabled(false);
    ModeBar bar;
    bar.mode = new QLabel(status);
    bar.mode->setObjectName(QStringLiteral("sbMode"));
    bar.mode->setMinimumWidth(100);
    bar.mode->setAlignment(Qt::AlignCenter);
    status->addWidget(bar.mode);
    if (withInfo) {
        bar.info = new QLabel(status);
        bar.info->setObjectName(QStringLiteral("sbInfo"));
        status->addWidget(bar.info, 1);
    }
    layout->addWidget(status);
    return bar;
}

} // namespace qz::records
