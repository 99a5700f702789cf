#pragma once
// One day of the holiday calendar: a panel that answers a click and a double-click.
#include <QLabel>

namespace qz::basic {

class DayPanel : public QLabel {
    Q_OBJECT
public:
    explicit DayPanel(QWidget* parent = nullptr);

    // Shows a text on at most two lines that fit the panel, broken between words where it can
    // and within a word where it must; what does not fit ends in "…".
    void setCaption(const QString& text);
    // The panel of the current holiday is sunk in a thick frame.
    void setCurrent(bool current);

signals:
    void clicked();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

} // namespace qz::basic
