#include "qz/records/ModeBar.h"

#include <QBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QStatusBar>

#include <algorithm>

namespace qz::records {

namespace {

// The information panel: its text wraps, and its least height is that of its text at its width,
// so that the status bar grows to show every line (a status bar keeps the height of the least
// its panels need).
class WrappingPanel : public QLabel {
public:
    explicit WrappingPanel(QWidget* parent) : QLabel(parent) { setWordWrap(true); }

    QSize minimumSizeHint() const override
    {
        QSize least = QLabel::minimumSizeHint();
        if (width() > 0)
            least.setHeight(std::max(least.height(), heightForWidth(width())));
        return least;
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        if (event->size().width() != event->oldSize().width())
            updateGeometry();
    }
};

} // namespace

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
        bar.info = new WrappingPanel(status);
        bar.info->setObjectName(QStringLiteral("sbInfo"));
        status->addWidget(bar.info, 1);
    }
    layout->addWidget(status);
    return bar;
}

} // namespace qz::records
