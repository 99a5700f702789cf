#pragma once
// The work-flow window: the program tree with its view-mode choice on the left, and on the right
// the picture of the chosen menu group with picture buttons and labels placed on it from the
// menu ini. The main window builds the tree, fills the view list and creates the picture
// controls; this window reacts to clicks, double-clicks, resizes and window-state changes.
#include "PictureControls.h"

#include <QWidget>

#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace qzmain {

class ShellContext;

// Position of a node in a depth-first walk over the whole tree from the first top-level node,
// collapsed nodes included (the tree index the program table keeps).
int treeAbsoluteIndex(const QTreeWidgetItem* item);
// Depth of a node: 0 for a top-level node (main group), 1 for a sub group, 2 for a program.
int treeLevel(const QTreeWidgetItem* item);

class TfrmWorkFlow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPictureControlCount = 30;

    explicit TfrmWorkFlow(ShellContext& shell, QWidget* parent = nullptr);

    QTreeWidget* tvProgram() const { return m_tvProgram; }
    // Widens the program panel for the longest caption of the tree (within half the window;
    // beyond it the tree scrolls sideways), once the tree is filled and whenever the window
    // changes its size.
    void fitProgramList();
    QComboBox* cmbView() const { return m_cmbView; }
    PictureView* imgWorkFlow() const { return m_imgWorkFlow; }

    // Creates the 30 picture buttons and 30 picture labels on the picture panel, hidden at
    // (0, 0); a click on a button goes to ShellContext::ProgramButtonClick. Runs once.
    void CreatePictureControls();
    bool pictureControlsCreated() const { return !m_buttons.empty(); }
    // Bold language font on every picture control; the first label white and 4 points larger,
    // the other labels in the active-caption colour.
    void ApplyPictureFonts();

    const std::vector<TMapProgram*>& mapButtons() const { return m_buttons; }
    const std::vector<TLabelProgram*>& mapLabels() const { return m_labels; }
    int buttonCount() const { return m_buttonCount; }
    int labelCount() const { return m_labelCount; }
    // Program-table index of the group whose picture is on show, -1 for the idle picture.
    int shownGroup() const { return m_shownGroup; }

    // Shows the picture of the selected node's group with its buttons and labels.
    void tvProgramClick();
    // Runs the selected program node (third tree level) by its caption.
    void tvProgramDblClick();
    // Takes the chosen view mode, stores it and rebuilds the tree.
    void cmbViewCloseUp();
    // Shows the idle picture; the main window calls it on every refresh.
    void imgWorkFlowDblClick();
    // Places the visible picture controls on the picture's new size.
    void FormResize();
    // Plays the sound of a changed window state once a burst of resizes is over.
    void tmrStateTimer();
    QTimer* tmrState() const { return m_tmrState; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showGroupPicture(int group);
    bool loadPicture(const QString& fileName);
    void hidePictureControls();
    Qt::WindowState windowStateNow() const;

    ShellContext& m_shell;
    QFrame* m_pnProgram;
    QLabel* m_lblView;
    QComboBox* m_cmbView;
    QLabel* m_pnProgramList;
    QTreeWidget* m_tvProgram;
    QFrame* m_pnWorkFlow;
    PictureView* m_imgWorkFlow;
    QTimer* m_tmrState;
    QWidget* m_watchedSubWindow = nullptr;

    std::vector<TMapProgram*> m_buttons;
    std::vector<TLabelProgram*> m_labels;
    int m_buttonCount = 0;
    int m_labelCount = 0;
    int m_shownGroup = -1;
    Qt::WindowState m_lastWindowState = Qt::WindowNoState;
};

} // namespace qzmain
