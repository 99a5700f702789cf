#pragma once
// The controls placed on the shell's pictures: the work-flow picture buttons and labels, which
// keep their program code and design rectangle, a picture stretched over its widget, and a
// label that reports clicks.
#include "DesignSpace.h"

#include <QImage>
#include <QLabel>
#include <QToolButton>
#include <QWidget>

namespace qzmain {

// The largest font, from `font` down to a floor of 6 points, in which `text` wrapped at word
// boundaries fits into `box`; the floor when none does.
QFont fitWrappedText(const QFont& font, const QString& text, const QSize& box);

// A picture button of the work-flow window that runs the program of its code: a light framed
// panel over the picture that lights up under the mouse, its caption wrapped to the panel.
class TMapProgram : public QToolButton {
    Q_OBJECT
public:
    explicit TMapProgram(QWidget* parent = nullptr);

    const QString& code() const { return m_code; }
    void setCode(const QString& code) { m_code = code; }
    // Index of the program in the program table, -1 before one was found.
    int programIndex() const { return m_programIndex; }
    void setProgramIndex(int index) { m_programIndex = index; }
    const DesignRect& design() const { return m_design; }
    void setDesign(const DesignRect& design) { m_design = design; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_code;
    int m_programIndex = -1;
    DesignRect m_design;
};

// A caption placed on the work-flow picture.
class TLabelProgram : public QLabel {
    Q_OBJECT
public:
    explicit TLabelProgram(QWidget* parent = nullptr);

    const QString& code() const { return m_code; }
    void setCode(const QString& code) { m_code = code; }
    const DesignRect& design() const { return m_design; }
    void setDesign(const DesignRect& design) { m_design = design; }

private:
    QString m_code;
    DesignRect m_design;
};

// A picture stretched over the whole widget; an empty image leaves the widget blank.
class PictureView : public QWidget {
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent = nullptr);

    const QImage& image() const { return m_image; }
    void setImage(const QImage& image);

signals:
    void clicked();
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QImage m_image;
};

// A label that reports a left-button click.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickLabel(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace qzmain
