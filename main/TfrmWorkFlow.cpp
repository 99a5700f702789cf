/*
 * Shows the program tree beside a picture of the selected group, with buttons and labels laid over
 * it. A click turns the tree node into a program table entry and then its group, whose picture and
 * control positions come from the menu file; a double click on a program runs it through the
 * shell. The controls form a fixed pool that CreatePictureControls must make before a group can
 * show them, and each picture refills it from the first slot. Resizes place the visible controls
 * again from their stored design rectangles, and a short timer then settles which window state
 * sound to play.
 */
#include "TfrmWorkFlow.h"

#include "ShellCalls.h"
#include "ShellContext.h"

#include "qz/IniFile.h"
#include "qz/Jpeg.h"
#include "qz/TextUtil.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QFontMetrics>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>

namespace qzmain {

namespace {

constexpr int kProgramPanelWidth = 280;
constexpr int kStateDelayMs = 300;
// At most 29 keys per group are read, although 30 controls of each kind exist.
constexpr int kPictureKeysPerGroup = 29;
// Menu ini values are read through a buffer of 200 characters.
constexpr int kMenuValueLength = 199;
const QString kProgramSection = QStringLiteral("Program");

} // namespace

// Counts nodes in the order they stand in the full tree, starting at 0. With A holding A1 and A2,
// followed by B, the indexes are A 0, A1 1, A2 2 and B 3. tvProgramClick looks entries up by this
// number, so the tree must keep the node order that the program table has recorded. A null item or
// one outside a tree gives -1.
int treeAbsoluteIndex(const QTreeWidgetItem* item)
{
    if (!item || !item->treeWidget())
        return -1;
    // The iterator walks every node depth-first, also those below collapsed nodes.
    int index = 0;
    for (QTreeWidgetItemIterator it(item->treeWidget()); *it; ++it, ++index)
        if (*it == item)
            return index;
    return -1;
}

// Counts the parents: a top node is level 0, its child 1, a grandchild 2. A null item also gives
// 0, so callers must test for null themselves.
int treeLevel(const QTreeWidgetItem* item)
{
    int level = 0;
    for (const QTreeWidgetItem* node = item ? item->parent() : nullptr; node; node = node->parent())
        ++level;
    return level;
}

TfrmWorkFlow::TfrmWorkFlow(ShellContext& shell, QWidget* parent)
    : QWidget(parent)
    , m_shell(shell)
{
    setObjectName(QStringLiteral("frmWorkFlow"));
    setWindowTitle(QStringLiteral("WorkFlow"));
    resize(960, 740);

    m_pnProgram = new QFrame(this);
    m_pnProgram->setObjectName(QStringLiteral("pnProgram"));
    m_pnProgram->setFixedWidth(kProgramPanelWidth);

    auto* pnView = new QWidget(m_pnProgram);
    pnView->setObjectName(QStringLiteral("pnView"));
    m_lblView = new QLabel(QStringLiteral("View Mode:"), pnView);
    m_lblView->setObjectName(QStringLiteral("lblView"));
    m_cmbView = new QComboBox(pnView);
    m_cmbView->setObjectName(QStringLiteral("cmbView"));
    auto* viewLayout = new QHBoxLayout(pnView);
    viewLayout->setContentsMargins(4, 4, 4, 4);
    viewLayout->addWidget(m_lblView);
    viewLayout->addWidget(m_cmbView, 1);

    m_pnProgramList = new QLabel(QStringLiteral("Program List"), m_pnProgram);
    m_pnProgramList->setObjectName(QStringLiteral("pnProgramList"));
    m_pnProgramList->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_pnProgramList->setAlignment(Qt::AlignCenter);
    m_pnProgramList->setMinimumHeight(24);

    m_tvProgram = new QTreeWidget(m_pnProgram);
    m_tvProgram->setObjectName(QStringLiteral("tvProgram"));
    m_tvProgram->setHeaderHidden(true);
    m_tvProgram->setColumnCount(1);
    m_tvProgram->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tvProgram->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tvProgram->viewport()->setCursor(Qt::PointingHandCursor);

    // A caption wider than the panel scrolls instead of being cut off.
    m_tvProgram->setTextElideMode(Qt::ElideNone);
    m_tvProgram->header()->setStretchLastSection(false);
    m_tvProgram->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);

    auto* programLayout = new QVBoxLayout(m_pnProgram);
    programLayout->setContentsMargins(0, 0, 0, 0);
    programLayout->setSpacing(0);
    programLayout->addWidget(pnView);
    programLayout->addWidget(m_pnProgramList);
    programLayout->addWidget(m_tvProgram, 1);

    // The picture fills the bevelled panel inside its 2-pixel border; the panel's resize
    // handler places it, so the design-space inset holds exactly.
    m_pnWorkFlow = new QFrame(this);
    m_pnWorkFlow->setObjectName(QStringLiteral("pnWorkFlow"));
    m_pnWorkFlow->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pnWorkFlow->setLineWidth(kPictureInset);
    m_pnWorkFlow->installEventFilter(this);
    m_imgWorkFlow = new PictureView(m_pnWorkFlow);
    m_imgWorkFlow->setObjectName(QStringLiteral("imgWorkFlow"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pnProgram);
    layout->addWidget(m_pnWorkFlow, 1);

    m_tmrState = new QTimer(this);
    m_tmrState->setObjectName(QStringLiteral("tmrState"));
    m_tmrState->setSingleShot(true);
    // Each start() begins the wait again, so a stream of resize events ends in a single check 300
    // ms after the last one.
    m_tmrState->setInterval(kStateDelayMs);

    connect(m_tvProgram, &QTreeWidget::itemClicked, this, [this] { tvProgramClick(); });
    connect(m_tvProgram, &QTreeWidget::itemDoubleClicked, this, [this] { tvProgramDblClick(); });
    // The activated signal comes from a user's choice and not from setCurrentIndex, so setting the
    // box from code neither writes the setting nor rebuilds the tree.
    connect(m_cmbView, &QComboBox::activated, this, [this] { cmbViewCloseUp(); });
    connect(m_imgWorkFlow, &PictureView::doubleClicked, this, &TfrmWorkFlow::imgWorkFlowDblClick);
    connect(m_tmrState, &QTimer::timeout, this, &TfrmWorkFlow::tmrStateTimer);
}

void TfrmWorkFlow::CreatePictureControls()
{
    // Makes repeated calls harmless; a second pool would otherwise be appended to the first.
    if (pictureControlsCreated())
        return;
    for (int i = 0; i < kPictureControlCount; ++i) {
        // The parent is the panel, not the picture, so controls and picture are siblings and the
        // stacking order decides what is seen.
        auto* button = new TMapProgram(m_pnWorkFlow);
        connect(button, &QToolButton::clicked, this, [this, button] { m_shell.ProgramButtonClick(button); });
        m_buttons.push_back(button);
    }
    for (int i = 0; i < kPictureControlCount; ++i)
        m_labels.push_back(new TLabelProgram(m_pnWorkFlow));
}

// Gives the pool the language's font in bold. A missing library function, an empty name or a size
// of 0 keeps the widget's own value. It works on the controls that exist, so it has to run after
// CreatePictureControls to have an effect.
void TfrmWorkFlow::ApplyPictureFonts()
{
    QFont font = this->font();
    if (qz::GetLanguageFontName) {
        const QString name = QString::fromUtf8(qz::GetLanguageFontName());
        if (!name.isEmpty())
            font.setFamily(name);
    }
    const int size = qz::GetLanguageFontSize ? qz::GetLanguageFontSize() : 0;
    if (size > 0)
        font.setPointSize(size);
    font.setBold(true);

    for (TMapProgram* button : m_buttons)
        button->setFont(font);

    // The active caption's colour of Windows is the highlight colour of a Qt palette.
    const QColor captionColour = palette().color(QPalette::Active, QPalette::Highlight);
    for (size_t i = 0; i < m_labels.size(); ++i) {
        TLabelProgram* label = m_labels[i];
        QFont labelFont = font;
        QPalette colours = label->palette();
        // Slot 0 receives the first label of a group and is set apart as white and 4 points
        // larger: with a language size of 9 it gets 13. A font sized in pixels reports a point
        // size of -1, hence the test before adding.
        if (i == 0) {
            if (labelFont.pointSize() > 0)
                labelFont.setPointSize(labelFont.pointSize() + 4);
            colours.setColor(QPalette::WindowText, Qt::white);
        } else {
            colours.setColor(QPalette::WindowText, captionColour);
        }
        label->setFont(labelFont);
        label->setPalette(colours);
    }
}

void TfrmWorkFlow::tvProgramClick()
{
    const QTreeWidgetItem* node = m_tvProgram->currentItem();
    if (!node)
        return;
    const ProgramTable& table = m_shell.programTable();
    const int entry = table.findByTreeIndex(treeAbsoluteIndex(node));
    if (entry < 0)
        return;
    const int group = table.groupOf(entry);
    // Clicking another program of the group already on show leaves the picture alone, which avoids
    // reading the files again.
    if (group < 0 || group == m_shownGroup)
        return;
    showGroupPicture(group);
}

// Replaces the current picture and its controls with those of the given group, which must be a
// valid index into the table's entries. Old controls are hidden before the load, so a failed load
// cannot leave them over the new state. m_shownGroup is set in that case too.
void TfrmWorkFlow::showGroupPicture(int group)
{
    const ProgramEntry entry = m_shell.programTable().entries()[size_t(group)];
    m_shownGroup = group;
    const DesignScale scale = designScale(m_imgWorkFlow->size());
    hidePictureControls();
    // Without its picture the group shows nothing, not controls floating on a blank panel.
    if (!loadPicture(entry.pictureOrFile) || !pictureControlsCreated())
        return;

    const qz::IniFile menu(m_shell.programPath() + QStringLiteral("QZMenuKTR.ini"));
    const auto read = [&](const QString& kind, int n) {
        return parsePictureValue(
            menu.value(kProgramSection, pictureKey(kind, entry.main, entry.sub, n)).left(kMenuValueLength));
    };

    // Keys are numbered from 1 and the first one without a usable value ends the list: if key 3 is
    // missing, key 4 is not read.
    for (int n = 1; n <= kPictureKeysPerGroup; ++n) {
        const std::optional<PictureValue> value = read(QStringLiteral("Map"), n);
        if (!value)
            break;
        // The slot follows m_buttonCount, not n. If the code of key 2 is unknown, key 1 fills slot
        // 0 and key 3 fills slot 1. The count grows by at most one per key, so it stays within the
        // pool.
        TMapProgram* button = m_buttons[size_t(m_buttonCount)];
        button->setCode(value->code);
        button->setDesign(value->rect);
        const int index = m_shell.FindProgramByCode(value->code);
        // A code the program table does not hold shows no button; the next key reuses the slot.
        if (index < 0)
            continue;
        button->setText(qz::programCaption(value->code));
        button->setProgramIndex(index);
        button->setGeometry(placeInPicture(value->rect, scale));
        button->raise();
        button->show();
        ++m_buttonCount;
    }

    for (int n = 1; n <= kPictureKeysPerGroup; ++n) {
        const std::optional<PictureValue> value = read(QStringLiteral("Label"), n);
        if (!value)
            break;
        TLabelProgram* label = m_labels[size_t(m_labelCount)];
        label->setCode(value->code);
        label->setDesign(value->rect);
        label->setText(qz::programCaption(value->code));
        label->setGeometry(placeInPicture(value->rect, scale));
        // Labels are raised after the buttons, so a label lies on top where the two overlap.
        label->raise();
        label->show();
        ++m_labelCount;
    }
}

void TfrmWorkFlow::hidePictureControls()
{
    for (TMapProgram* button : m_buttons)
        button->hide();
    for (TLabelProgram* label : m_labels)
        label->hide();
    // The counts are the next free slots, so resetting them here makes the next picture start
    // again at slot 0.
    m_buttonCount = 0;
    m_labelCount = 0;
}

bool TfrmWorkFlow::loadPicture(const QString& fileName)
{
    // The name comes from the menu file: it may name a picture of the Image folder only.
    const QString path = qz::pathInsideFolder(m_shell.programPath() + QStringLiteral("Image"), fileName);
    // An empty path means the name was refused, and it is treated like an unreadable file.
    const QImage image = path.isEmpty() ? QImage() : qz::loadJpegFile(path);
    if (image.isNull())
        qWarning("work-flow picture %s is missing or not a readable JPEG; the panel stays empty",
                 qUtf8Printable(path));
    // The image is set even when it is null, so the previous group's picture does not remain. The
    // result tells showGroupPicture whether to place controls.
    m_imgWorkFlow->setImage(image);
    return !image.isNull();
}

void TfrmWorkFlow::tvProgramDblClick()
{
    const QTreeWidgetItem* node = m_tvProgram->currentItem();
    // Programs sit on the third level of the tree; double clicks on the two levels above start
    // nothing here.
    if (!node || treeLevel(node) != 2)
        return;
    if (!m_shell.RunProgramByCaption(node->text(0)))
        playSound(qz::PlaySoundQuestion);
}

void TfrmWorkFlow::cmbViewCloseUp()
{
    const int mode = m_cmbView->currentIndex();
    if (mode < 0)
        return;
    playSound(qz::PlaySoundOk);
    // The mode is stored in the shell before the tree is rebuilt, so that the rebuild can use the
    // new value; the ini file keeps it for later runs.
    m_shell.setViewMode(mode);
    selectShellLanguage(this);
    qz::IniFile::write(m_shell.programPath() + QStringLiteral("QZMain.ini"), QStringLiteral("System"),
                       QStringLiteral("PorgramViewMode"), QString::number(mode));
    m_shell.BuildProgramTree();
}

// Returns the panel to the general picture for the language, such as "AboutKTREnglish.jpg", with
// no controls on it.
void TfrmWorkFlow::imgWorkFlowDblClick()
{
    for (TMapProgram* button : m_buttons)
        button->move(0, 0);
    for (TLabelProgram* label : m_labels)
        label->move(0, 0);
    hidePictureControls();
    const QString language = qz::GetSystemLanguage ? QString::fromUtf8(qz::GetSystemLanguage())
                                                   : QStringLiteral("English");
    loadPicture(QStringLiteral("AboutKTR") + language + QStringLiteral(".jpg"));
    // Without this reset, a click on the group shown before would count as already displayed and
    // its picture would not come back.
    m_shownGroup = -1;
}

// Computes each position from the stored design rectangle and not from the current geometry, so
// rounding does not build up over many resizes. The picture must already have its new size,
// because the scale is taken from it.
void TfrmWorkFlow::FormResize()
{
    if (m_shell.isClosing() || !pictureControlsCreated())
        return;
    const DesignScale scale = designScale(m_imgWorkFlow->size());
    for (TMapProgram* button : m_buttons)
        if (!button->isHidden())
            button->setGeometry(placeInPicture(button->design(), scale));
    for (TLabelProgram* label : m_labels)
        if (!label->isHidden())
            label->setGeometry(placeInPicture(label->design(), scale));
    m_tmrState->start();
}

Qt::WindowState TfrmWorkFlow::windowStateNow() const
{
    // Inside the main window's MDI area the state belongs to the sub-window frame.
    const QWidget* frame = m_watchedSubWindow ? m_watchedSubWindow : window();
    const Qt::WindowStates state = frame->windowState();
    // Minimised is tested first because both flags can be set at once: a maximised window that is
    // then minimised counts as minimised here.
    if (state & Qt::WindowMinimized)
        return Qt::WindowMinimized;
    if (state & Qt::WindowMaximized)
        return Qt::WindowMaximized;
    return Qt::WindowNoState;
}

void TfrmWorkFlow::tmrStateTimer()
{
    m_tmrState->stop();
    const Qt::WindowState state = windowStateNow();
    // An ordinary resize also starts the timer; comparing with the last state keeps it silent.
    if (state == m_lastWindowState)
        return;
    if (state == Qt::WindowMaximized)
        playSound(qz::PlaySoundMaximize);
    else if (state == Qt::WindowMinimized)
        playSound(qz::PlaySoundMinimize);
    else
        playSound(qz::PlaySoundOpen);
    m_lastWindowState = state;
}

void TfrmWorkFlow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        setupShellLanguage(this);
}

void TfrmWorkFlow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The tree is filled before the window has its size, so the panel is fitted again here.
    fitProgramList();
}

bool TfrmWorkFlow::event(QEvent* event)
{
    // A minimised MDI sub-window hides this widget instead of resizing it, so its state
    // changes are watched on the frame itself.
    if (event->type() == QEvent::ParentChange) {
        // The filter is taken off the old frame before the new one is watched, so a frame this
        // widget has left no longer triggers its timer. A parent that is not an MDI sub-window
        // gives null, and windowStateNow then falls back to window().
        if (m_watchedSubWindow)
            m_watchedSubWindow->removeEventFilter(this);
        m_watchedSubWindow = qobject_cast<QMdiSubWindow*>(parentWidget());
        if (m_watchedSubWindow)
            m_watchedSubWindow->installEventFilter(this);
    }
    return QWidget::event(event);
}

bool TfrmWorkFlow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pnWorkFlow && event->type() == QEvent::Resize) {
        // The picture gets its geometry before FormResize reads its size. With a panel of 800 by
        // 600 and an inset of 2, it is placed at (2, 2) with 796 by 596.
        m_imgWorkFlow->setGeometry(m_pnWorkFlow->rect().adjusted(kPictureInset, kPictureInset, -kPictureInset,
                                                                 -kPictureInset));
        FormResize();
    } else if (watched == m_watchedSubWindow && event->type() == QEvent::WindowStateChange
               && !m_shell.isClosing() && pictureControlsCreated()) {
        m_tmrState->start();
    }
    return QWidget::eventFilter(watched, event);
}

// Widens the program panel to fit the longest caption, counting collapsed nodes too, so that
// opening a branch does not need a new fit.
void TfrmWorkFlow::fitProgramList()
{
    int widest = 0;
    const QFontMetrics metrics(m_tvProgram->font());
    for (QTreeWidgetItemIterator it(m_tvProgram); *it; ++it) {
        // One is added because top nodes are indented as well: a node at level 2 with an
        // indentation of 20 starts at 60.
        const int depth = treeLevel(*it) + 1;
        widest = std::max(widest, depth * m_tvProgram->indentation() + m_tvProgram->iconSize().width()
                                      + metrics.horizontalAdvance((*it)->text(0)) + 16);
    }
    const int frame = 2 * m_tvProgram->frameWidth() + m_tvProgram->verticalScrollBar()->sizeHint().width();
    // The wanted width is capped at half the window, but the minimum of 280 wins over the cap. If
    // 420 is wanted, a window of 960 gives 420, one of 700 gives 350 and one of 500 gives 280.
    m_pnProgram->setFixedWidth(std::max(kProgramPanelWidth, std::min(widest + frame, width() / 2)));
}

} // namespace qzmain
