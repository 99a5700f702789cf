/*
 * Paints the shell's picture controls and turns mouse input on them into signals. TMapProgram
 * draws itself completely and fits its caption through fitWrappedText at each paint, so a new
 * size, font or text needs no stored state. The picture and label classes emit their signals
 * before calling the base handler, so a directly connected slot must not delete the sender at
 * once.
 */
#include "PictureControls.h"

#include <QMouseEvent>
#include <QPainter>

namespace qzmain {

namespace {

constexpr qreal kSmallestPointSize = 6.0;
constexpr qreal kPanelInset = 3.0;
constexpr int kTextMarginX = 5;
constexpr int kTextMarginY = 2;
constexpr int kTextFlags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;

} // namespace

QFont fitWrappedText(const QFont& font, const QString& text, const QSize& box)
{
    QFont fitted = font;
    // pointSizeF is -1 for a font set in pixels; QFontInfo then supplies the size in points.
    qreal size = font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF();
    // A 9-point font is measured at 9, 8.5 and so on down to 6.5, and 6 is then returned
    // unmeasured. A font that starts below 6 skips the loop and comes back at 6.
    while (size > kSmallestPointSize) {
        fitted.setPointSizeF(size);
        const QRect needed =
            QFontMetrics(fitted).boundingRect(QRect(QPoint(0, 0), box), kTextFlags, text);
        // Width needs its own test because a single word longer than the box cannot be wrapped.
        if (needed.width() <= box.width() && needed.height() <= box.height())
            return fitted;
        size -= 0.5;
    }
    fitted.setPointSizeF(kSmallestPointSize);
    return fitted;
}

TMapProgram::TMapProgram(QWidget* parent)
    : QToolButton(parent)
{
    setAutoRaise(true);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    // An explicit hide keeps the button hidden when its parent is shown, so the creator has to
    // call show.
    hide();
}

void TMapProgram::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = palette().color(QPalette::Active, QPalette::Highlight);
    const bool pressed = isDown() || isChecked();
    const bool hovered = underMouse() || hasFocus();
    QColor fill(255, 255, 255, hovered ? 240 : 190);
    QColor text = palette().color(QPalette::ButtonText);
    if (pressed) {
        fill = accent;
        text = palette().color(QPalette::HighlightedText);
    }
    // A framed light panel, so the button reads as one over any picture.
    painter.setPen(QPen(hovered || pressed ? accent : QColor(0, 0, 0, 110), hovered ? 2.0 : 1.0));
    painter.setBrush(fill);
    // Inset, so buttons placed edge to edge on the picture still stand apart.
    const QRectF panel = QRectF(rect()).adjusted(kPanelInset, kPanelInset, -kPanelInset, -kPanelInset);
    painter.drawRoundedRect(panel, 6, 6);

    // A 60 x 30 button has a 54 x 24 panel, which leaves 44 x 20 for the text.
    const QRect textBox = panel.toRect().adjusted(kTextMarginX, kTextMarginY, -kTextMarginX, -kTextMarginY);
    painter.setFont(fitWrappedText(font(), this->text(), textBox.size()));
    painter.setPen(text);
    painter.drawText(textBox, kTextFlags, this->text());
}

TLabelProgram::TLabelProgram(QWidget* parent)
    : QLabel(parent)
{
    // No background of its own, so the picture shows through around the text.
    setAutoFillBackground(false);
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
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
    // A release outside the widget emits nothing, so dragging away cancels a press.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

void PictureView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends the second release after this event, so a double click emits clicked twice, with
    // doubleClicked in between.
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
