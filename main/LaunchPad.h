#pragma once
// A launch pad: a small window of fixed buttons, each naming one program code that runs exactly
// as a menu choice would, and a check box deciding whether the pad shows at the next start. The
// start box and the quick-flow box are the two pads.
#include <QSize>
#include <QString>
#include <QWidget>

#include <span>

class QCheckBox;
class QLabel;
class QToolButton;

namespace qzmain {

class ShellContext;

// One button of a pad: object name, design caption, position on the pad's picture, program code.
struct LaunchButton {
    const char* name;
    const char* caption;
    int left;
    int top;
    const char* code;
};

struct LaunchPadLayout {
    const char* objectName;
    const char* caption;
    const char* title;         // caption of lblFlow
    const char* notRunCaption; // caption of chkNotRun
    const char* settingKey;    // key in [System] of QZMain.ini that chkNotRun writes
    QSize clientSize;
    QSize buttonSize;
    std::span<const LaunchButton> buttons;
};

class LaunchPad : public QWidget {
    Q_OBJECT
public:
    QCheckBox* chkNotRun() const { return m_chkNotRun; }
    // The pad's design size; it may be shown smaller, where the main window has less room.
    QSize sizeHint() const override;

    // A pad's setting shows the pad unless it is the number 0 (any other number, and a value
    // that is no number, shows it).
    static bool settingShowsPad(const QString& value);

    // Runs the program of the code; when there is none or it fails, plays the question sound
    // and shows the "NoProgram" box. The pad stays open either way.
    void programButtonClick(const QString& code);
    // Ticked writes "0" (do not show at the next start), unticked "1".
    void chkNotRunClick();

protected:
    LaunchPad(ShellContext& shell, const LaunchPadLayout& layout, QWidget* parent);

    // True when the pad's setting shows the pad (a missing key reads "1"); the check box is
    // unticked then and ticked otherwise.
    bool readShowSetting();
    // Closes the pad, through its MDI sub-window when it has one.
    void closeWindow();
    ShellContext& shell() const { return m_shell; }

private:
    QString programIniPath() const;

    ShellContext& m_shell;
    QString m_settingKey;
    QLabel* m_lblFlow;
    QCheckBox* m_chkNotRun;
    QSize m_designSize;
};

} // namespace qzmain
