#include "DayPanel.h"

#include <QMouseEvent>

namespace qz::basic {

DayPanel::DayPanel(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setAutoFillBackground(true);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
}

void DayPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QLabel::mousePressEvent(event);
}

void DayPanel::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Not passed on: the default handling would take the second press for another click.
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
    event->accept();
}

} // namespace qz::basic
