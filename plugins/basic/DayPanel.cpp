#include "DayPanel.h"

#include <QFontMetrics>
#include <QMouseEvent>

namespace qz::basic {

namespace {
constexpr int kCurrentFrame = 3;
} // namespace

DayPanel::DayPanel(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(true);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
}

void DayPanel::setCaption(const QString& text)
{
    const QFontMetrics metrics(font());
    // Room inside the thickest frame a panel gets (the current day's).
    const int width = this->width() - 2 * (kCurrentFrame + margin()) - 2;
    QStringList lines;
    QString rest = text.simplified();
    while (!rest.isEmpty() && lines.size() < 2) {
        if (lines.size() == 1) {
            lines << metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        // The longest start of the rest that fits, ended at a blank when there is one.
        int length = rest.size();
        while (length > 1 && metrics.horizontalAdvance(rest.left(length)) > width)
            --length;
        if (length < rest.size()) {
            const int blank = rest.lastIndexOf(QLatin1Char(' '), length);
            if (blank > 0)
                length = blank;
        }
        lines << rest.left(length).trimmed();
        rest = rest.mid(length).trimmed();
    }
    setText(lines.join(QLatin1Char('\n')));
}

void DayPanel::setCurrent(bool current)
{
    setFrameShadow(current ? QFrame::Sunken : QFrame::Raised);
    setLineWidth(current ? kCurrentFrame : 1);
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
