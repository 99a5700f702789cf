#include "PictureControls.h"

#include <QMouseEvent>
#include <QPainter>

namespace qzmain {

TMapProgram::TMapProgram(QWidget* parent)
    : QToolButton(parent)
{
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    hide();
}

TLabelProgram::TLabelProgram(QWidget* parent)
    : QLabel(parent)
{
    // No background of its own, so the picture shows through around the text.
    setAutoFillBackground(false);
    setAlignment(Qt::AlignCenter);
    hide();
}

PictureView::PictureView(QWidget* parent)
    : QWidget(parent)
{
}

void PictureView::setImage(const QImage& image)
{
    m_image = image;
    update();
}

void PictureView::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), m_image);
}

void PictureView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

void PictureView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
    QWidget::mouseDoubleClickEvent(event);
}

ClickLabel::ClickLabel(QWidget* parent)
    : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

} // namespace qzmain
