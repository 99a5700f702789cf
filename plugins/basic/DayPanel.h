#pragma once
// One day of the holiday calendar: a panel that answers a click and a double-click.
#include <QLabel>

namespace qz::basic {

class DayPanel : public QLabel {
    Q_OBJECT
public:
    explicit DayPanel(QWidget* parent = nullptr);

signals:
    void clicked();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

} // namespace qz::basic
