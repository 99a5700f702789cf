/*
 * Runs the shift arrangement window: a department tree and a month choice decide which holders
 * appear in two grids, one with a column per day of the month and one with a weekday rule per
 * holder. The tree, the month buttons, the year box and the holder box each change part of the
 * scope (m_year, m_month, m_search, current node) and end in loadArrangementLists, which reads
 * both grids again. Edits go through m_store, whose Outcome or StoreResult decides between a
 * reload, a refusal sound and a message. Nothing is loaded before showEvent has set m_shown. Host
 * functions such as qz::ShowMessageBox are pointers that may be unset, so they are tested before
 * the call.
 */
#include "TfrmTimeAttendanceShiftArrange.h"

#include "ShiftGridDelegate.h"
#include "ShiftPlugin.h"
#include "ShiftStore.h"
#include "TfrmTimeAttendanceShiftArrangeCopy.h"
#include "TfrmTimeAttendanceShiftArrangeR.h"

#include "qz/Binders.h"
#include "qz/CharacterLimit.h"
#include "qz/IniFile.h"
#include "qz/KeyText.h"
#include "qz/attendance/AttendRules.h"
#include "qz/pickers/HolderRights.h"
#include "qz/pickers/PermittedDepartments.h"
#include "qz/records/ColumnCaptions.h"
#include "qz/records/RecordQueries.h"
#include "qz/records/WindowPlacement.h"
#include "qz/reportdata/ReportParameters.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDate>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace qz::shifts {

namespace {

// Columns of both grids: number and name first, then the days (arrangement) or the weekdays
// and the two switches (week rule).
constexpr int kFirstDayColumn = 2;
// The weekdays take columns 2 to 8 (kFirstDayColumn plus seven), so the switches follow at 9 and
// 10. The handlers turn a grid column into a WeekColumn by subtracting kFirstDayColumn; moving a
// column in the week rule statement means changing these constants as well.
constexpr int kVacationColumn = 9;
constexpr int kKeepColumn = 10;
// Used by loadArrangementLists for a day column whose width is below 10 or above 80.
constexpr int kDefaultDayWidth = 28;
// The role of a department node's DepartmentNo ("" for the root).
constexpr int kNumberRole = Qt::UserRole;

// Without the host's lookup function the key itself is shown, so a caption is never empty for that
// reason.
QString text(const char* key)
{
    return qz::GetMessageString ? QString::fromUtf8(qz::GetMessageString(key)) : QString::fromLatin1(key);
}

// The path and the file name are joined without a separator, so GetProgramPath has to supply the
// trailing one. Without the function the name is relative to the working directory.
QString programIni()
{
    return (qz::GetProgramPath ? QString::fromUtf8(qz::GetProgramPath()) : QString()) + QStringLiteral("QZMain.ini");
}

// A size setting of the program ini; a value that is not a whole number in range gives the default.
int sizeSetting(const qz::IniFile& ini, const char* key, int fallback)
{
    // toInt clears ok for empty or non-numeric text, so a missing entry takes the fallback too.
    // "1200" gives 1200, while "150" is below the lower bound of 200 and gives the fallback.
    bool ok = false;
    const int value = ini.value(QStringLiteral("ShiftArrangeFormSet"), QLatin1String(key)).trimmed().toInt(&ok);
    return ok && value >= 200 && value <= 10000 ? value : fallback;
}

} // namespace

// Builds the widgets, runs the store's opening steps and connects the signals, but reads no list:
// that waits for showEvent. The order matters near the end, because the tree is filled before its
// change signal is connected.
TfrmTimeAttendanceShiftArrange::TfrmTimeAttendanceShiftArrange(QSqlDatabase db, int rights, QWidget* parent)
    : QWidget(parent), m_db(std::move(db)), m_rights(rights), m_store(m_db, [](const QString& detail) {
          // The host's log function is tested when a detail is written, not when the store is
          // made, so a store built before the host sets it still logs later.
          if (qz::AddProgramRunEdit)
              qz::AddProgramRunEdit(kArrangeProgram, detail.toUtf8().constData());
      })
{
    setObjectName(QStringLiteral("frmTimeAttendanceShiftArrange"));
    setWindowTitle(tr("Arrange System"));
    // Closing destroys the window, so a caller must not keep using its pointer after close.
    setAttribute(Qt::WA_DeleteOnClose);
    if (qz::SelectLanguage)
        qz::SelectLanguage(kShiftSection);

    auto* layout = new QHBoxLayout(this);
    auto* splitter = new QSplitter(this);
    layout->addWidget(splitter);
    m_tree = new QTreeWidget(splitter);
    m_tree->setObjectName(QStringLiteral("trvDepartment"));
    m_tree->setHeaderHidden(true);
    m_tree->setItemsExpandable(false);
    m_tree->setRootIsDecorated(false);
    m_tree->setMinimumWidth(170);
    m_tree->setMaximumWidth(280);

    auto* right = new QWidget(splitter);
    auto* column = new QVBoxLayout(right);
    column->setContentsMargins(0, 0, 0, 0);

    auto* choice = new QHBoxLayout;
    auto* yearLabel = new QLabel(tr("Year"), right);
    yearLabel->setObjectName(QStringLiteral("lblYear"));
    m_yearBox = new QSpinBox(right);
    m_yearBox->setObjectName(QStringLiteral("edtYear"));
    m_yearBox->setRange(0, 3000);
    // The year is taken on Enter and on the arrows, never halfway through typing it.
    m_yearBox->setKeyboardTracking(false);
    // The spin box and its inner line edit both get the filter, and eventFilter accepts a loss of
    // focus from either of them, so an unfinished year is put back whichever of the two reports
    // it.
    m_yearBox->installEventFilter(this);
    if (auto* yearText = m_yearBox->findChild<QLineEdit*>())
        yearText->installEventFilter(this);
    choice->addWidget(yearLabel);
    choice->addWidget(m_yearBox);
    // A button group is exclusive by default: checking one month unchecks the one before. A click
    // therefore moves the mark before the month has been read, which is why chooseMonth checks the
    // old button again when the read fails.
    auto* months = new QButtonGroup(this);
    for (int month = 1; month <= 12; ++month) {
        auto* button = new QPushButton(QString::number(month), right);
        button->setObjectName(QStringLiteral("btnMonth%1").arg(month));
        button->setCheckable(true);
        button->setMaximumWidth(36);
        months->addButton(button, month);
        // The filter notes a mouse press on the button in m_monthPressed, which ensureMonthRows
        // reads to decide whether to show its message.
        button->installEventFilter(this);
        connect(button, &QPushButton::clicked, this, [this, month] { btnMonthClick(month); });
        // Indexed by the month number itself, 1 to 12, so slot 0 holds no button and m_month = 0
        // must be tested before it is used as an index.
        m_monthButtons[size_t(month)] = button;
        choice->addWidget(button);
    }
    auto* holderLabel = new QLabel(tr("Holder No"), right);
    holderLabel->setObjectName(QStringLiteral("lblHolderNo"));
    m_holderBox = new QLineEdit(right);
    m_holderBox->setObjectName(QStringLiteral("edtHolderNo"));
    qz::holdToCharacters(m_holderBox, 20);
    m_holderBox->setMaximumWidth(120);
    connect(m_holderBox, &QLineEdit::returnPressed, this, &TfrmTimeAttendanceShiftArrange::edtHolderNoKeyPress);
    choice->addSpacing(12);
    choice->addWidget(holderLabel);
    choice->addWidget(m_holderBox);
    choice->addStretch();
    column->addLayout(choice);

    m_shiftGrid = new QTableView(right);
    m_shiftGrid->setObjectName(QStringLiteral("dbgDepartShift"));
    m_shiftGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_shiftGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_shiftGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_shiftGrid->setModel(&m_shifts);
    m_shiftGrid->setMaximumHeight(150);
    m_shiftGrid->setItemDelegate(new ShiftGridDelegate({}, m_shiftGrid));
    connect(m_shiftGrid, &QTableView::doubleClicked, this, &TfrmTimeAttendanceShiftArrange::dbgDepartShiftDblClick);
    column->addWidget(m_shiftGrid);

    m_pages = new QTabWidget(right);
    m_pages->setObjectName(QStringLiteral("pgcArrange"));
    column->addWidget(m_pages, 1);

    // Holder Arrange page.
    auto* arrangePage = new QWidget;
    arrangePage->setObjectName(QStringLiteral("tbsArrange"));
    auto* arrangeLayout = new QVBoxLayout(arrangePage);
    // The page's commands in two rows, so that every caption reads whole in a window no wider
    // than a main window smaller than the screen: moving and arranging, then clearing.
    auto* arrangeBar = toolRow(arrangePage, arrangeLayout);
    auto* arrangeClear = toolRow(arrangePage, arrangeLayout);
    addNavigation(arrangeBar, "btnArrangeFirst", "btnArrangePre", "btnArrangeNext", "btnArrangeLast");
    // The list gathers the buttons that change data, so that the constructor can enable or disable
    // them together by mayChange(). Their place in the window comes from the row passed to
    // toolButton, and within a row from the order of the calls; Copy is listed last but stands in
    // the upper row.
    m_changeControls << toolButton(arrangeBar, "btnArrange", tr("Arrange"), &TfrmTimeAttendanceShiftArrange::btnWeekRuleArrangeClick)
                     << toolButton(arrangeBar, "btnArrangeAll", tr("Arrange All"), &TfrmTimeAttendanceShiftArrange::btnWeekRuleArrangeAllClick)
                     << toolButton(arrangeClear, "btnArrangeClearDay", tr("Clear Day"), &TfrmTimeAttendanceShiftArrange::btnArrangeClearDayClick)
                     << toolButton(arrangeClear, "btnArrangeClearDayAll", tr("Clear Day All"), &TfrmTimeAttendanceShiftArrange::btnArrangeClearDayAllClick)
                     << toolButton(arrangeClear, "btnArrangeClearHolder", tr("Clear Holder"), &TfrmTimeAttendanceShiftArrange::btnArrangeClearHolderClick)
                     << toolButton(arrangeClear, "btnArrangeClearHolderAll", tr("Clear All"), &TfrmTimeAttendanceShiftArrange::btnArrangeClearHolderAllClick)
                     << toolButton(arrangeBar, "btnArrangeCopy", tr("Arrange Copy"), &TfrmTimeAttendanceShiftArrange::btnArrangeCopyClick);
    // Kept out of both lists: the column width is no data, so the button stays enabled whatever
    // the rights.
    toolButton(arrangeBar, "btnWidth", tr("Width"), &TfrmTimeAttendanceShiftArrange::btnWidthClick);
    m_printControls << toolButton(arrangeBar, "btnArrangeOutput", tr("Print"), &TfrmTimeAttendanceShiftArrange::btnArrangeOutputClick)
                    << toolButton(arrangeBar, "btnAPShiftPrint", tr("Shift List"), &TfrmTimeAttendanceShiftArrange::btnAPShiftPrintClick);
    // layout() returns a plain QLayout, which has no addStretch. The cast holds because toolRow
    // gives its row a QHBoxLayout; another layout type there would break it.
    static_cast<QHBoxLayout*>(arrangeBar->layout())->addStretch();
    static_cast<QHBoxLayout*>(arrangeClear->layout())->addStretch();
    m_holderName = new QLabel(arrangePage);
    m_holderName->setObjectName(QStringLiteral("labHolderName"));
    arrangeLayout->addWidget(m_holderName);
    m_arrangeGrid = new QTableView(arrangePage);
    m_arrangeGrid->setObjectName(QStringLiteral("dgdArrange"));
    m_arrangeGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_arrangeGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_arrangeGrid->setModel(&m_arrangement);
    m_arrangeGrid->installEventFilter(this);
    m_arrangeGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* copy = new QAction(tr("Copy"), m_arrangeGrid);
    copy->setObjectName(QStringLiteral("mnuCopy"));
    copy->setShortcut(QKeySequence::Copy);
    // The shortcut works only while the grid itself has the focus, so Ctrl+C and Ctrl+V in the
    // holder and year boxes keep their usual meaning. The same holds for Paste below.
    copy->setShortcutContext(Qt::WidgetShortcut);
    copy->setToolTip(tr("Copy selected shift"));
    connect(copy, &QAction::triggered, this, &TfrmTimeAttendanceShiftArrange::CopyClick);
    auto* paste = new QAction(tr("Paste"), m_arrangeGrid);
    paste->setObjectName(QStringLiteral("mnuPaste"));
    paste->setShortcut(QKeySequence::Paste);
    paste->setShortcutContext(Qt::WidgetShortcut);
    paste->setToolTip(tr("Paste copied shift"));
    connect(paste, &QAction::triggered, this, &TfrmTimeAttendanceShiftArrange::PasteClick);
    m_arrangeGrid->addAction(copy);
    m_arrangeGrid->addAction(paste);
    connect(m_arrangeGrid, &QTableView::doubleClicked, this, &TfrmTimeAttendanceShiftArrange::dgdArrangeDblClick);
    // The other grid is moved to the same holder, because the arrange commands take their holder
    // from the week rule grid even when this page is in front.
    connect(m_arrangeGrid, &QTableView::clicked, this, [this] {
        syncOtherList(m_arrangeGrid, m_weekGrid, m_weekRules);
        showHolderName();
    });
    arrangeLayout->addWidget(m_arrangeGrid, 1);
    m_pages->addTab(arrangePage, tr("Holder Arrange"));

    // Week Rule page.
    auto* weekPage = new QWidget;
    weekPage->setObjectName(QStringLiteral("tbsWeekRule"));
    auto* weekLayout = new QVBoxLayout(weekPage);
    auto* weekBar = toolRow(weekPage, weekLayout);
    auto* weekClear = toolRow(weekPage, weekLayout);
    addNavigation(weekBar, "btnWeekRuleFirst", "btnWeekRulePre", "btnWeekRuleNext", "btnWeekRuleLast");
    // Arrange and Arrange All call the same handlers as their namesakes on the first page; only
    // the clear and copy commands have handlers of their own for each page.
    m_changeControls << toolButton(weekBar, "btnWeekRuleArrange", tr("Arrange"), &TfrmTimeAttendanceShiftArrange::btnWeekRuleArrangeClick)
                     << toolButton(weekBar, "btnWeekRuleArrangeAll", tr("Arrange All"), &TfrmTimeAttendanceShiftArrange::btnWeekRuleArrangeAllClick)
                     << toolButton(weekClear, "btnWeekRuleClearDay", tr("Clear Day"), &TfrmTimeAttendanceShiftArrange::btnWeekRuleClearDayClick)
                     << toolButton(weekClear, "btnWeekRuleClearDayAll", tr("Clear Day All"), &TfrmTimeAttendanceShiftArrange::btnWeekRuleClearDayAllClick)
                     << toolButton(weekClear, "btnWeekRuleClearHolder", tr("Clear Holder"), &TfrmTimeAttendanceShiftArrange::btnWeekRuleClearHolderClick)
                     << toolButton(weekClear, "btnWeekRuleClearHolderAll", tr("Clear All"), &TfrmTimeAttendanceShiftArrange::btnWeekRuleClearHolderAllClick)
                     << toolButton(weekBar, "btnWeekRuleCopy", tr("Week Rule Copy"), &TfrmTimeAttendanceShiftArrange::btnWeekRuleCopyClick);
    m_printControls << toolButton(weekBar, "btnWeekRuleOutput", tr("Print"), &TfrmTimeAttendanceShiftArrange::btnWeekRuleOutputClick);
    static_cast<QHBoxLayout*>(weekBar->layout())->addStretch();
    static_cast<QHBoxLayout*>(weekClear->layout())->addStretch();
    m_weekGrid = new QTableView(weekPage);
    m_weekGrid->setObjectName(QStringLiteral("dgdAttendRule"));
    m_weekGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_weekGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_weekGrid->setModel(&m_weekRules);
    // Key presses arrive at the view itself, wheel events at its viewport. That is why the two
    // lower grids carry the filter here and again on the viewport at the end of the constructor.
    m_weekGrid->installEventFilter(this);
    m_weekGrid->setItemDelegate(new ShiftGridDelegate({kVacationColumn, kKeepColumn}, m_weekGrid));
    connect(m_weekGrid, &QTableView::doubleClicked, this, &TfrmTimeAttendanceShiftArrange::dgdAttendRuleDblClick);
    connect(m_weekGrid, &QTableView::clicked, this, &TfrmTimeAttendanceShiftArrange::dgdAttendRuleCellClick);
    weekLayout->addWidget(m_weekGrid, 1);
    m_pages->addTab(weekPage, tr("Week Rule"));

    auto* close = new QPushButton(tr("Close"), right);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    column->addWidget(close, 0, Qt::AlignRight);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({190, 880});

    // The steps are those navigate understands: -2 first row, -1 back, 1 forward, 2 last row. The
    // buttons are found by the object names given in addNavigation, so a name changed there has to
    // be changed here too.
    for (const auto& [name, step] : {std::pair{"btnArrangeFirst", -2}, std::pair{"btnArrangePre", -1},
                                     std::pair{"btnArrangeNext", 1}, std::pair{"btnArrangeLast", 2},
                                     std::pair{"btnWeekRuleFirst", -2}, std::pair{"btnWeekRulePre", -1},
                                     std::pair{"btnWeekRuleNext", 1}, std::pair{"btnWeekRuleLast", 2}}) {
        // A plain copy, because a structured binding cannot be captured by a lambda before C++20.
        const int move = step;
        connect(findChild<QPushButton*>(QLatin1String(name)), &QPushButton::clicked, this, [this, move] { navigate(move); });
    }
    // The rights are applied once, when the window is built. Printing depends on its own bit, 0x40
    // of m_rights, so a user may be able to print without being able to change, and the reverse.
    for (QWidget* control : m_changeControls)
        control->setEnabled(mayChange());
    for (QWidget* control : m_printControls)
        control->setEnabled((m_rights & 0x40) != 0);

    // Opening: the attend types of the leave mark, the user's departments, the tree, the purge of
    // rows of holders that are gone and the missing week rules.
    m_store.ensureAttendTypes();
    // A temporary store that lives for this one statement. It is separate from m_store because its
    // log entries go under kShiftSetupProgram and not under kArrangeProgram.
    ShiftStore(m_db, [](const QString& detail) {
        if (qz::AddProgramRunEdit)
            qz::AddProgramRunEdit(kShiftSetupProgram, detail.toUtf8().constData());
    }).ensureDefaultShift(text("GeneralShift"));
    // Rights that cannot be read list no department and no holder.
    const std::optional<pickers::PermittedDepartments> permitted =
        pickers::loadLoginUserDepartments(m_db, kShiftSection);
    m_store.purgeOrphans();
    m_store.createMissingWeekRules();
    pickers::fillDepartmentTree(m_tree, text("All Department"), kNumberRole, permitted);
    // A department taken from the user leaves the tree at the next click on it.
    pickers::keepToLoginUserDepartments(m_tree, kNumberRole, m_db);
    // Connected only after the tree is filled, so that building it does not start a change. Even
    // then trvDepartmentChange loads nothing until m_shown is set.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { trvDepartmentChange(); });
    // With a month on show a new year reads the grid again through chooseMonth; before that the
    // year is only remembered. When the read fails, chooseMonth puts the old year back under a
    // signal blocker, so this handler does not run a second time.
    connect(m_yearBox, &QSpinBox::valueChanged, this, [this](int value) {
        if (m_shown && m_month > 0)
            chooseMonth(value, m_month);
        else
            m_year = value;
    });
    // The week rule page is in front only until a month has been read: chooseMonth turns to the
    // arrangement page, but after a failed first read this page stays.
    m_pages->setCurrentIndex(1);
    // The wheel over a grid moves its list by a row instead of scrolling.
    for (QTableView* view : {m_shiftGrid, m_arrangeGrid, m_weekGrid})
        view->viewport()->installEventFilter(this);

    // The counterpart of closeEvent, which stores width and height under the same section and
    // keys. A first start without these entries opens at 1063 by 775.
    const qz::IniFile ini(programIni());
    resize(sizeSetting(ini, "FormWidth", 1063), sizeSetting(ini, "FormHeight", 775));
}

TfrmTimeAttendanceShiftArrange::~TfrmTimeAttendanceShiftArrange() = default;

// handler may be null: the arrow buttons pass none, since their click needs a step argument, and
// the constructor connects them to navigate afterwards. The bar must already have a layout, as
// toolRow provides.
QPushButton* TfrmTimeAttendanceShiftArrange::toolButton(QWidget* bar, const char* name, const QString& caption,
                                                        void (TfrmTimeAttendanceShiftArrange::*handler)())
{
    auto* button = new QPushButton(caption, bar);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    if (handler)
        connect(button, &QPushButton::clicked, this, handler);
    bar->layout()->addWidget(button);
    return button;
}

// The row is returned as a QWidget, but its layout must stay a QHBoxLayout, because the
// constructor casts to that type to add the stretch.
QWidget* TfrmTimeAttendanceShiftArrange::toolRow(QWidget* page, QVBoxLayout* pageLayout)
{
    auto* row = new QWidget(page);
    auto* tools = new QHBoxLayout(row);
    tools->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(row);
    return row;
}

void TfrmTimeAttendanceShiftArrange::addNavigation(QWidget* bar, const char* first, const char* prev, const char* next,
                                                   const char* last)
{
    // Narrow arrow buttons leave the tool bar's width to the commands.
    const std::pair<const char*, QString> buttons[] = {{first, tr("First")}, {prev, tr("Prev")},
                                                       {next, tr("Next")}, {last, tr("Last")}};
    // Runs parallel to the list above: entry i is the caption of button i, whose word goes into
    // the tool tip. Both lists must keep the same order and length as the loop.
    const QString arrows[] = {QStringLiteral("|<"), QStringLiteral("<"), QStringLiteral(">"), QStringLiteral(">|")};
    for (int i = 0; i < 4; ++i) {
        QPushButton* button = toolButton(bar, buttons[i].first, arrows[i], nullptr);
        button->setToolTip(buttons[i].second);
        button->setMaximumWidth(36);
    }
}

// Empty both for the root and when no node is current. Callers read an empty result as "no single
// department", so the scope is then set by the user's departments alone.
QString TfrmTimeAttendanceShiftArrange::nodeDepartment() const
{
    const QTreeWidgetItem* item = m_tree->currentItem();
    return item ? item->data(0, kNumberRole).toString() : QString();
}

// Runs its opening part once, at the first show; a later show, for instance after minimising or
// hiding, returns early and leaves the chosen month, department and selection as they were.
void TfrmTimeAttendanceShiftArrange::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    if (qz::SetupFormLanguage)
        qz::SetupFormLanguage(this, kShiftSection);
    // The three grid names are the ones closeEvent passes to SetDBGridView; a name changed in one
    // place must be changed in the other.
    if (qz::GetDBGridView) {
        qz::GetDBGridView(m_shiftGrid, "QZTimeAttendanceShiftOfDepartShift");
        qz::GetDBGridView(m_arrangeGrid, "QZTimeAttendanceShiftOfArrange");
        qz::GetDBGridView(m_weekGrid, "QZTimeAttendanceShiftOfAttendRule");
    }
    // Selecting the root while m_shown is still false makes trvDepartmentChange clear the search
    // and stop, so the lists are not read before a month is set.
    m_tree->setCurrentItem(m_tree->topLevelItem(0));
    // Cleared so that rows created for the current month during opening do not bring up the
    // message of ensureMonthRows.
    m_monthPressed = false;
    const QDate today = QDate::currentDate();
    m_year = today.year();
    m_month = today.month();
    // Must be set before the year box changes below: its valueChanged handler calls chooseMonth
    // only when m_shown is true and m_month is above 0.
    m_shown = true;
    m_monthButtons[size_t(m_month)]->setChecked(true);
    // setValue sends valueChanged only when the value differs. If the box already holds this year
    // no signal would come and the grid would stay empty, so the month is then chosen directly.
    // Either way chooseMonth runs once.
    if (m_yearBox->value() == m_year)
        btnMonthClick(m_month);
    else
        m_yearBox->setValue(m_year);
    if (qz::PlaySoundOpen)
        qz::PlaySoundOpen();
}

void TfrmTimeAttendanceShiftArrange::closeEvent(QCloseEvent* event)
{
    // The file is loaded again just before the two values are set, and saved only when that
    // worked. Otherwise the save could replace the other settings of the ini with these two
    // values.
    qz::IniFile ini(programIni());
    if (ini.load(programIni())) {
        ini.setValue(QStringLiteral("ShiftArrangeFormSet"), QStringLiteral("FormWidth"), QString::number(width()));
        ini.setValue(QStringLiteral("ShiftArrangeFormSet"), QStringLiteral("FormHeight"), QString::number(height()));
        ini.save();
    }
    if (qz::SetDBGridView) {
        qz::SetDBGridView(m_shiftGrid, "QZTimeAttendanceShiftOfDepartShift");
        qz::SetDBGridView(m_arrangeGrid, "QZTimeAttendanceShiftOfArrange");
        qz::SetDBGridView(m_weekGrid, "QZTimeAttendanceShiftOfAttendRule");
    }
    if (qz::PlaySoundClose)
        qz::PlaySoundClose();
    event->accept();
}

// Month choice --------------------------------------------------------------------------------

void TfrmTimeAttendanceShiftArrange::btnMonthClick(int month)
{
    // Uses m_year, the year of the grid, and not the text in the box: a year typed without Enter
    // is dropped when a month button is clicked.
    chooseMonth(m_year, month);
}

// Reads first and changes the window's state only when both reads have succeeded, so m_year,
// m_month, m_holidays and the grid stay in step. It serves the month buttons, the year box and the
// first show alike.
void TfrmTimeAttendanceShiftArrange::chooseMonth(int year, int month)
{
    // The holidays and the holders still without a row are read first: when a read fails the
    // window says so and stays at the month it shows (a lost connection is opened again by the
    // read, and by the next action when the server was still away).
    const std::optional<HolidayFlags> holidays = m_store.holidays(year);
    // A failed holiday read skips this one and leaves missing empty, so the single test below
    // covers both failures. A result of 0 is a value and not a failure: it means no row has to be
    // created.
    const std::optional<int> missing = holidays ? m_store.missingMonthRows(year, month) : std::nullopt;
    if (!missing) {
        // The exclusive button group has already moved the mark to the clicked month, so the month
        // still on show is checked again.
        if (m_month > 0)
            m_monthButtons[size_t(m_month)]->setChecked(true);
        // Without the blocker, putting the old year back would send valueChanged and start
        // chooseMonth again, right after a failed read.
        const QSignalBlocker blocker(m_yearBox);
        m_yearBox->setValue(m_year);
        reportReadFailure();
        return;
    }
    m_pages->setCurrentIndex(0);
    m_year = year;
    m_month = month;
    m_monthButtons[size_t(month)]->setChecked(true);
    {
        // The box shows the year of the grid, also after a year typed without Enter.
        const QSignalBlocker blocker(m_yearBox);
        m_yearBox->setValue(m_year);
    }
    // The holidays must be in place before loadArrangementLists, which colours the day titles from
    // them, and the rows must be created before it, or holders without a row for the month would
    // be absent from the list.
    m_holidays = *holidays;
    ensureMonthRows(*missing);
    loadShiftList();
    loadArrangementLists();
}

// missing is the number chooseMonth has just read with missingMonthRows. The rows are created for
// m_year and m_month, so both must already hold the new month when this is called.
void TfrmTimeAttendanceShiftArrange::ensureMonthRows(int missing)
{
    if (missing == 0)
        return;
    // The flag is false until a month button is pressed with the mouse, so the rows created while
    // the window opens come without this message.
    if (m_monthPressed)
        messageBox("Notifiaction", 64);
    if (qz::SelectFormLanguage)
        qz::SelectFormLanguage(this, kShiftSection);
    // The progress box is optional: without the host function the handle is 0, and the steps below
    // test their own function pointers.
    const int progress = qz::ShowProcessFormNoCancel ? qz::ShowProcessFormNoCancel(0, 2, text("DataInitial").toUtf8().constData()) : 0;
    const StoreResult result = m_store.createMonthRows(m_year, m_month);
    if (qz::IncProcessFormPosition)
        qz::IncProcessFormPosition(progress, 1);
    if (qz::CloseProcessForm)
        qz::CloseProcessForm(progress);
    // A failure is reported but does not stop chooseMonth: the lists are still read and show the
    // rows that exist.
    if (!result.ok)
        reportFailure(m_store);
}

// Clearing m_search gives the tree the say again. m_search has three states: unset means the
// selected node counts, a holder number means that holder alone, and an empty text means every
// department the user may see.
void TfrmTimeAttendanceShiftArrange::trvDepartmentChange()
{
    m_search.reset();
    if (!m_shown)
        return;
    loadShiftList();
    loadArrangementLists();
}

// Lists the shifts that can be put into a cell, in one of three ways: those offered to the
// selected department, every shift type when the root is selected and userDepartments is empty, or
// those offered to at least one of the user's departments.
void TfrmTimeAttendanceShiftArrange::loadShiftList()
{
    const QString columns = QStringLiteral(
        "ShiftType.ShiftNo, ShiftType.ShiftName, ShiftType.StartTime1, ShiftType.EndTime1, ShiftType.StartTime2, "
        "ShiftType.EndTime2, ShiftType.StartTime3, ShiftType.EndTime3, ShiftType.StartTime4, ShiftType.EndTime4, "
        "ShiftType.StartTime5, ShiftType.EndTime5, ShiftType.StartTime6, ShiftType.EndTime6");
    const QString join = QStringLiteral(
        " FROM (DepartmentData INNER JOIN DepartmentShift ON DepartmentData.DepartmentNo = DepartmentShift.DepartmentNo) "
        "INNER JOIN ShiftType ON DepartmentShift.ShiftNo = ShiftType.ShiftNo WHERE DepartmentShift.ShiftSelect = 1");
    const QString department = nodeDepartment();
    // The user's departments as they are now: a department node taken from the user meanwhile
    // offers no shift.
    const QStringList userDepartments = pickers::loginUserRestriction(m_db);
    const records::Statement permitted = pickers::departmentCondition(QStringLiteral("DepartmentData.DepartmentNo"), userDepartments);
    records::Statement statement;
    // The values must follow the order of the question marks in the text: the department first,
    // then those of the permitted condition. That condition is joined straight onto the WHERE
    // part, so it has to bring its own leading AND.
    if (!department.isEmpty()) {
        statement = {QStringLiteral("SELECT ") + columns + join + QStringLiteral(" AND DepartmentShift.DepartmentNo = ?")
                         + permitted.sql + QStringLiteral(" ORDER BY ShiftType.ShiftNo"),
                     QVariantList{department} + permitted.values};
    } else if (userDepartments.isEmpty()) {
        // Taken from ShiftType alone, so a shift that no department offers is listed as well.
        statement = {QStringLiteral("SELECT %1 FROM ShiftType ORDER BY ShiftType.ShiftNo").arg(columns), {}};
    } else {
        // The join gives one row per department and shift, so without DISTINCT a shift offered by
        // three of the departments would be listed three times.
        statement = {QStringLiteral("SELECT DISTINCT ") + columns + join + permitted.sql
                         + QStringLiteral(" ORDER BY ShiftType.ShiftNo"),
                     permitted.values};
    }
    records::openModel(m_shifts, m_db, statement);
    records::captionColumns(m_shifts, kShiftSection);
    m_shiftGrid->resizeColumnsToContents();
    // Opening the model drops the current row. The first one is selected so that chosenShift has a
    // shift to give without a click in this grid.
    if (m_shifts.rowCount() > 0)
        m_shiftGrid->setCurrentIndex(m_shifts.index(0, 0));
}

// Gives a piece of SQL that starts with AND, to be joined to a statement with an open WHERE, and
// its values in the order of the question marks. A typed holder wins over the node: with node 10
// selected and a holder typed, the condition on department 10 is left out. holderColumn differs
// because the two lists take the holder number from different tables.
records::Statement TfrmTimeAttendanceShiftArrange::scopeCondition(const QString& holderColumn) const
{
    records::Statement scope;
    if (m_search && !m_search->isEmpty()) {
        // The typed holder, whatever the selected department.
        scope = {QStringLiteral(" AND ") + attendance::holderKeyIs(m_db, holderColumn), attendance::holderKeyValues(*m_search)};
    } else if (const QString department = m_search ? QString() : nodeDepartment(); !department.isEmpty()) {
        scope = {QStringLiteral(" AND DepartmentData.DepartmentNo = ?"), {department}};
    }
    // Always within the user's departments as they are now: one taken from the user since the
    // tree was built lists nobody.
    const records::Statement permitted =
        pickers::departmentCondition(QStringLiteral("HolderData.DepartmentNo"), pickers::loginUserRestriction(m_db));
    // Text and values are extended together and in the same order; a condition added to one
    // without the other would bind values to the wrong question marks.
    scope.sql += permitted.sql;
    scope.values += permitted.values;
    return scope;
}

// The common end of nearly every change: both grids are read again with the same scope, each
// keeping its holder and column where it can, and the titles are set anew because the days and
// holidays depend on the month.
void TfrmTimeAttendanceShiftArrange::loadArrangementLists()
{
    // 0 means that no month has been chosen yet, so there is nothing to list.
    if (m_month == 0)
        return;
    m_arrangeStatement = monthListStatement(m_db, m_year, m_month, scopeCondition(QStringLiteral("ArrangeData.HolderNo")));
    keepPosition(m_arrangeGrid, m_arrangement, m_arrangeStatement);
    keepPosition(m_weekGrid, m_weekRules, weekRuleStatement());

    // Titles: the day number of the days the month has, holidays in red; the weekdays and switches.
    records::captionColumns(m_arrangement, kShiftSection);
    // The grid keeps all its day columns in every month. For 30 February dayExists is false, so
    // that title becomes empty and gets no colour.
    for (int day = 1; day <= kMonthDays; ++day) {
        const int column = kFirstDayColumn + day - 1;
        const bool exists = dayExists(m_year, m_month, day);
        m_arrangement.setHeaderData(column, Qt::Horizontal, exists ? QString::number(day) : QString());
        const QDate date(m_year, m_month, day);
        QVariant colour; // the header's own colour on working days
        // dayOfWeek gives 6 for Saturday and 7 for Sunday. The holiday test comes after this one
        // and overwrites the colour, so a holiday that falls on a Saturday ends up red and not
        // magenta.
        if (exists && date.dayOfWeek() >= 6)
            colour = QColor(Qt::magenta);
        if (exists && m_holidays.isHoliday(m_month, day))
            colour = QColor(Qt::red);
        m_arrangement.setHeaderData(column, Qt::Horizontal, colour, Qt::ForegroundRole);
        // A width from 10 to 80 is left as the user set it: 60 stays, while 5 or 100 becomes 28.
        if (m_arrangeGrid->columnWidth(column) > 80 || m_arrangeGrid->columnWidth(column) < 10)
            m_arrangeGrid->setColumnWidth(column, kDefaultDayWidth);
    }
    // Monday comes first, so it heads column 2 and Sunday column 8. The order has to match the
    // columns of the week rule statement. These titles replace those captionColumns has just
    // given, hence the order of the two steps.
    const char* weekdays[] = {"Mon", "Tues", "Wed", "Thr", "Fri", "Sat", "Sun"};
    records::captionColumns(m_weekRules, kShiftSection);
    for (int w = 0; w < 7; ++w)
        m_weekRules.setHeaderData(kFirstDayColumn + w, Qt::Horizontal, text(weekdays[w]));
    showHolderName();
}

// Used by the grid and by btnWeekRuleOutputClick, so the printed report covers the same holders as
// the list under the current scope.
records::Statement TfrmTimeAttendanceShiftArrange::weekRuleStatement() const
{
    return weekRuleListStatement(m_db, scopeCondition(QStringLiteral("AttendRule.HolderNo")));
}

// Opening the model resets the grid's current cell, so holder, column and row are noted first. The
// holder is then looked up by number, because rows may have moved: a holder on row 7 that is now
// on row 5 is selected on row 5. A holder no longer listed leaves the selection on row 0.
void TfrmTimeAttendanceShiftArrange::keepPosition(QTableView* grid, QSqlQueryModel& model, const records::Statement& statement)
{
    const QString holder = currentHolder(grid, model);
    const int column = std::max(0, grid->currentIndex().column());
    const int row = grid->currentIndex().row();
    records::openModel(model, m_db, statement);
    int target = 0;
    for (int r = 0; r < model.rowCount(); ++r)
        if (sameKey(model.record(r).value(0).toString(), holder)) {
            target = r;
            break;
        }
    // Applies when the old current row had no holder number to look up: the row number is kept
    // instead, cut to the last row. With row 9 and a new list of 4 rows, row 3 is selected.
    if (holder.isEmpty() && row > 0)
        target = std::min(row, model.rowCount() - 1);
    // The test also covers the empty list, for which the line above may have given -1. The column
    // is cut to the last one the model has.
    if (model.rowCount() > 0)
        grid->setCurrentIndex(model.index(target, std::min(column, model.columnCount() - 1)));
}

void TfrmTimeAttendanceShiftArrange::reloadLists()
{
    loadArrangementLists();
}

void TfrmTimeAttendanceShiftArrange::edtHolderNoKeyPress()
{
    // The box's holder, whatever the department; an empty box lists every holder on service that
    // the user may see.
    m_search = m_holderBox->text().trimmed();
    loadArrangementLists();
}

// Relies on the holder number being the first column of both statements. Without a current row the
// result is empty.
QString TfrmTimeAttendanceShiftArrange::currentHolder(const QTableView* grid, const QSqlQueryModel& model) const
{
    const QModelIndex index = grid->currentIndex();
    return index.isValid() ? model.record(index.row()).value(0).toString().trimmed() : QString();
}

// model has to be m_arrangement or m_weekRules, since those are what the reload fills. The reload
// may also change the current cell, so a caller that needs the day or weekday column must take it
// before calling.
QStringList TfrmTimeAttendanceShiftArrange::listedHoldersNow(const QSqlQueryModel& model)
{
    // The lists are read again first: a department taken from the user since they were read
    // leaves them, and the command that acts on every listed holder leaves its holders alone.
    loadArrangementLists();
    QStringList holders;
    for (int r = 0; r < model.rowCount(); ++r)
        holders << model.record(r).value(0).toString().trimmed();
    return holders;
}

// from must be one of the two lower grids; it decides which model the holder is read from. A
// holder missing from the other list leaves that grid's selection alone. setCurrentIndex does not
// send clicked, so the two grids cannot set each other off in a circle.
void TfrmTimeAttendanceShiftArrange::syncOtherList(QTableView* from, QTableView* to, QSqlQueryModel& toModel)
{
    const QString holder = currentHolder(from, from == m_arrangeGrid ? m_arrangement : m_weekRules);
    for (int r = 0; r < toModel.rowCount(); ++r)
        if (sameKey(toModel.record(r).value(0).toString(), holder)) {
            to->setCurrentIndex(toModel.index(r, std::max(0, to->currentIndex().column())));
            return;
        }
}

// The name comes from the arrangement grid only, so after a move in the week rule grid
// syncOtherList has to run first; otherwise the label would show the previous holder.
void TfrmTimeAttendanceShiftArrange::showHolderName()
{
    const QModelIndex index = m_arrangeGrid->currentIndex();
    if (!index.isValid()) {
        m_holderName->clear();
        return;
    }
    const QSqlRecord row = m_arrangement.record(index.row());
    m_holderName->setText(row.value(0).toString().trimmed() + QStringLiteral(" : ") + row.value(1).toString().trimmed());
}

// Moves both grids, each from its own current row, so they stay on the same holder as long as they
// list the same holders in the same order.
void TfrmTimeAttendanceShiftArrange::navigate(int step)
{
    for (auto [grid, model] : {std::pair{m_arrangeGrid, &m_arrangement}, std::pair{m_weekGrid, &m_weekRules}}) {
        const int rows = model->rowCount();
        if (rows == 0)
            continue;
        const int current = std::max(0, grid->currentIndex().row());
        // An empty list was skipped above because clamp needs an upper bound not below the lower
        // one. With 20 rows and row 19 current, a step of 1 gives 20, which is cut back to 19.
        const int row = step == -2 ? 0 : step == 2 ? rows - 1 : std::clamp(current + step, 0, rows - 1);
        grid->setCurrentIndex(model->index(row, std::max(0, grid->currentIndex().column())));
    }
    showHolderName();
}

QString TfrmTimeAttendanceShiftArrange::chosenShift() const
{
    const QModelIndex index = m_shiftGrid->currentIndex();
    return index.isValid() ? m_shifts.record(index.row()).value(0).toString().trimmed() : QString();
}

// Column 2 is day 1 and column 32 is day 31. The number and name columns, and a grid without a
// current cell (column -1), give 0, which the callers take as "no day chosen".
int TfrmTimeAttendanceShiftArrange::currentDay() const
{
    const int column = m_arrangeGrid->currentIndex().column();
    return column >= kFirstDayColumn ? column - kFirstDayColumn + 1 : 0;
}

int TfrmTimeAttendanceShiftArrange::messageBox(const char* key, int flags)
{
    if (qz::SelectFormLanguage)
        qz::SelectFormLanguage(this, kShiftSection);
    return qz::ShowMessageBox ? qz::ShowMessageBox(key, "SystemMessage", flags) : 0;
}

// Only an answer of 1 counts as consent. Without the host's message box messageBox returns 0, so a
// command that needs confirming is then not carried out.
bool TfrmTimeAttendanceShiftArrange::ask(const char* key)
{
    if (qz::PlaySoundQuestion)
        qz::PlaySoundQuestion();
    return messageBox(key, 33) == 1;
}

void TfrmTimeAttendanceShiftArrange::refused()
{
    if (qz::PlaySoundError)
        qz::PlaySoundError();
}

void TfrmTimeAttendanceShiftArrange::reportFailure(const ArrangeStore& store)
{
    refused();
    records::showWriteFailure(kShiftSection, "SaveError", m_db, store.lastError());
}

// True means that the user was told and the lists have already been read again, so the caller only
// has to return. An empty list of holders gives false and the caller goes on as usual.
bool TfrmTimeAttendanceShiftArrange::toldNotYours(const QStringList& holders)
{
    if (holders.isEmpty())
        return false;
    pickers::refuseHolders(kShiftSection, holders);
    loadArrangementLists();
    return true;
}

// True only for Done. In the other cases the user has already been told, by message or by sound,
// and for NotYours the lists have been reloaded too, so callers return without more to do.
// Outcomes such as NoRow or NotKept end in the sound alone.
bool TfrmTimeAttendanceShiftArrange::written(Outcome outcome, const QString& holderNo)
{
    switch (outcome) {
    case Outcome::Done:
        return true;
    case Outcome::NotYours:
        toldNotYours({holderNo});
        return false;
    case Outcome::Failed:
        reportFailure(m_store);
        return false;
    default:
        refused();
        return false;
    }
}

void TfrmTimeAttendanceShiftArrange::reportReadFailure()
{
    refused();
    if (qz::SelectFormLanguage)
        qz::SelectFormLanguage(this, kShiftSection);
    // showDatabaseFailure returns false when it had nothing to show; the general message then
    // makes sure that the failed read does not pass unnoticed.
    if (!records::showDatabaseFailure(kShiftSection, m_db))
        messageBox("ReadError", 16);
}

// Arrange ---------------------------------------------------------------------------------------

void TfrmTimeAttendanceShiftArrange::btnWeekRuleArrangeClick()
{
    if (!mayChange())
        return;
    if (!ask("ArrangeByBaseShift") || m_weekRules.rowCount() == 0)
        return;
    // The holder comes from the week rule grid even when the button on the arrangement page was
    // pressed. That works because a click, a wheel step or an arrow button moves both grids.
    const QString holder = currentHolder(m_weekGrid, m_weekRules);
    // Each refusal returns before the page is turned. NotKept gets a message and a suggestion of
    // its own, Failed the store's error, NoRow only the sound.
    switch (m_store.arrangeHolder(holder, m_year, m_month, m_holidays)) {
    case Outcome::NotKept:
        refused();
        messageBox("NonSetArrangeByWeekRule", 16);
        messageBox("NonSetArrangeSuggestion", 64);
        return;
    case Outcome::Failed:
        return reportFailure(m_store);
    case Outcome::NoRow:
        return refused();
    case Outcome::NotYours:
        // written tells the user and reloads the lists. Its bool is cast to void because this
        // handler returns nothing.
        return void(written(Outcome::NotYours, holder));
    default:
        break;
    }
    // The arranged months are what the user wants to see next.
    m_pages->setCurrentIndex(0);
    loadArrangementLists();
    if (qz::PlaySoundOk)
        qz::PlaySoundOk();
}

void TfrmTimeAttendanceShiftArrange::btnWeekRuleArrangeAllClick()
{
    if (!mayChange())
        return;
    if (!ask("ArrangeAllByBaseShift") || m_weekRules.rowCount() == 0)
        return;
    // Taken after the question, not before, so the run covers the holders the user may see at the
    // moment of consent. The list may have become empty meanwhile, hence the test that follows.
    const QStringList holders = listedHoldersNow(m_weekRules);
    if (holders.isEmpty())
        return;
    if (qz::SelectFormLanguage)
        qz::SelectFormLanguage(this, kShiftSection);
    // The whole run is one transaction; Cancel in the progress box leaves every month as it was.
    const int progress = qz::ShowProcessForm ? qz::ShowProcessForm(0, int(holders.size()), text("DataInitial").toUtf8().constData()) : 0;
    // The callback moves the progress by one step, matching a range of one step per holder, and
    // returns true to go on. It returns false only when CancelProcessForm exists and reports a
    // cancel.
    const StoreResult result = m_store.arrangeAll(holders, m_year, m_month, m_holidays, [progress](int) {
        if (qz::IncProcessFormPosition)
            qz::IncProcessFormPosition(progress, 1);
        return !(qz::CancelProcessForm && qz::CancelProcessForm(progress));
    });
    if (qz::CloseProcessForm)
        qz::CloseProcessForm(progress);
    // Tested before ok, so that a cancel brings its own message and not the report of a failed
    // write. The progress box is closed by then and does not stand over the message.
    if (result.cancelled) {
        messageBox("ArrangeCancelled", 64);
        return;
    }
    if (!result.ok)
        return reportFailure(m_store);
    // The arranged months are what the user wants to see next.
    m_pages->setCurrentIndex(0);
    // toldNotYours has reloaded the lists when it returns true, so the handler ends there, without
    // the sound of a complete run.
    if (toldNotYours(result.notYours))
        return;
    loadArrangementLists();
    if (qz::PlaySoundOk)
        qz::PlaySoundOk();
}

// Reports ---------------------------------------------------------------------------------------

namespace {

// Joins the shift types into one line for the report, each followed by two spaces: shifts 01 Day
// and 02 Night give "[01]Day  [02]Night  ". A failed query leaves the text empty and the report is
// still opened.
QString shiftLegend(QSqlDatabase& db)
{
    QString legend;
    QSqlQuery query(db);
    query.exec(QStringLiteral("SELECT ShiftNo, ShiftName FROM ShiftType ORDER BY ShiftNo"));
    while (query.next())
        legend += QLatin1Char('[') + query.value(0).toString().trimmed() + QLatin1Char(']')
            + query.value(1).toString().trimmed() + QStringLiteral("  ");
    return legend;
}

void addVariable(const QString& name, const QString& value)
{
    if (qz::AddReportVariable)
        qz::AddReportVariable(name.toUtf8().constData(), value.toUtf8().constData());
}

} // namespace

void TfrmTimeAttendanceShiftArrange::btnAPShiftPrintClick()
{
    if (qz::SelectReportLanguage)
        qz::SelectReportLanguage(kShiftSection);
    // Prints the whole ShiftType table, whatever department is selected, unlike the shift grid in
    // the window.
    if (qz::ShowReport)
        qz::ShowReport("ShiftList.frf", " SELECT * From ShiftType Order By ShiftNo ");
}

void TfrmTimeAttendanceShiftArrange::btnWeekRuleOutputClick()
{
    addVariable(QStringLiteral("varShiftType"), shiftLegend(m_db));
    // The report lists the holders of the week-rule list, within the user's departments as they
    // are now; its values go as parameters.
    const records::Statement statement = weekRuleStatement();
    QString sql = statement.sql;
    // Turns the positional marks into named ones: "A = ? AND B = ?" becomes "A = :p1 AND B = :p2".
    // Each pass replaces the first mark left, so values and marks must agree in number and order,
    // and the statement must not contain a question mark inside a literal.
    for (int i = 0; i < statement.values.size(); ++i) {
        const QString name = QStringLiteral("p%1").arg(i + 1);
        sql.replace(sql.indexOf(QLatin1Char('?')), 1, QLatin1Char(':') + name);
        qz::reportdata::addReportParameter(name, statement.values[i].toString());
    }
    if (qz::SelectReportLanguage)
        qz::SelectReportLanguage(kShiftSection);
    if (qz::ShowReport)
        qz::ShowReport("AttendRule.frf", sql.toUtf8().constData());
}

void TfrmTimeAttendanceShiftArrange::btnArrangeOutputClick()
{
    // The conditions below are joined on with AND, so this statement has to end in an open WHERE,
    // and ORDER BY can be added only after the last of them. T1 and T3 are aliases defined in it.
    QString sql = arrangeReportStatement(m_db, m_year, m_month);
    const QString department = nodeDepartment();
    // Read from the box as it stands, entered or not. If a department node is selected as well,
    // both conditions apply together.
    const QString holder = m_holderBox->text().trimmed();
    if (!department.isEmpty()) {
        sql += QStringLiteral(" AND T3.DepartmentNo = :department");
        qz::reportdata::addReportParameter(QStringLiteral("department"), department);
    }
    if (!holder.isEmpty())
        keepToHolder(m_db, sql, holder);
    keepToUserDepartments(m_db, sql); // a typed holder and a department node included
    sql += QStringLiteral(" ORDER BY T3.DepartmentNo, T1.YearNo, T1.MonthNo, T1.HolderNo");
    // Indexed below with day - 1 for every day column, so the list must have kMonthDays entries
    // even for a shorter month.
    const QStringList codes = reportDayCodes(m_year, m_month, m_holidays);
    for (int day = 1; day <= kMonthDays; ++day) {
        addVariable(QStringLiteral("lab%1").arg(day), QString::number(day));
        addVariable(QStringLiteral("labDay%1").arg(day), codes[day - 1]);
    }
    addVariable(QStringLiteral("varShiftType"), shiftLegend(m_db));
    // The month has no leading zero: March 2030 is passed as "2030/3".
    addVariable(QStringLiteral("SEDate"), QStringLiteral("%1/%2").arg(m_year).arg(m_month));
    if (qz::SelectReportLanguage)
        qz::SelectReportLanguage(kShiftSection);
    if (qz::ShowReport)
        qz::ShowReport("ArrangePrint.frf", sql.toUtf8().constData());
}

// Copies and width --------------------------------------------------------------------------------

void TfrmTimeAttendanceShiftArrange::btnArrangeCopyClick()
{
    if (!mayChange())
        return;
    // The source holder and the copy month are taken together, now.
    ArrangeCopyDialog copy(ArrangeCopyDialog::Kind::Month, m_db, currentHolder(m_arrangeGrid, m_arrangement), m_year,
                           m_month, this);
    records::placeDialog(&copy);
    copy.exec();
    // The dialog's result is not asked for: the lists are read again however it was closed, since
    // copies may have been made while it was open.
    loadArrangementLists();
}

void TfrmTimeAttendanceShiftArrange::btnWeekRuleCopyClick()
{
    if (!mayChange())
        return;
    // The same dialog as for the month copy. The kind tells it what to copy, and here the source
    // holder comes from the week rule grid.
    ArrangeCopyDialog copy(ArrangeCopyDialog::Kind::WeekRule, m_db, currentHolder(m_weekGrid, m_weekRules), m_year,
                           m_month, this);
    records::placeDialog(&copy);
    copy.exec();
    loadArrangementLists();
}

void TfrmTimeAttendanceShiftArrange::btnWidthClick()
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("frmWidthSetting"));
    dialog.setWindowTitle(tr("Width Setting"));
    auto* layout = new QHBoxLayout(&dialog);
    auto* label = new QLabel(tr("Width :"), &dialog);
    label->setObjectName(QStringLiteral("lblWidth"));
    auto* width = new QSpinBox(&dialog);
    width->setObjectName(QStringLiteral("udWidth"));
    width->setRange(0, 100);
    // The first day column stands for all of them, since closing the dialog gives every day column
    // the same width.
    width->setValue(m_arrangeGrid->columnWidth(kFirstDayColumn));
    auto* close = new QPushButton(tr("Close"), &dialog);
    close->setObjectName(QStringLiteral("btnExitNew"));
    connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    layout->addWidget(label);
    layout->addWidget(width);
    layout->addWidget(close);
    if (qz::SetupFormLanguage)
        qz::SetupFormLanguage(&dialog, kShiftSection);
    records::placeDialog(&dialog);
    dialog.exec();
    // Closing by any means sets the width of the 31 day columns.
    for (int day = 1; day <= kMonthDays; ++day)
        m_arrangeGrid->setColumnWidth(kFirstDayColumn + day - 1, width->value());
    if (qz::PlaySoundClose)
        qz::PlaySoundClose();
}

// Cell editing ----------------------------------------------------------------------------------

bool TfrmTimeAttendanceShiftArrange::eventFilter(QObject* watched, QEvent* event)
{
    // One wheel event moves the current row by one, however large its delta: downwards to the next
    // row, otherwise to the one before. Returning true keeps the view from scrolling as well. Over
    // an empty list the event is passed on as usual.
    if (event->type() == QEvent::Wheel) {
        for (QTableView* view : {m_shiftGrid, m_arrangeGrid, m_weekGrid}) {
            if (watched != view->viewport() || view->model()->rowCount() == 0)
                continue;
            const int step = static_cast<QWheelEvent*>(event)->angleDelta().y() < 0 ? 1 : -1;
            const QModelIndex current = view->currentIndex();
            // Without a current row the index is -1, so a step down gives row 0 and a step up is
            // cut to 0 too. At the last row a step down stays there.
            const int row = std::clamp(current.row() + step, 0, view->model()->rowCount() - 1);
            view->setCurrentIndex(view->model()->index(row, std::max(0, current.column())));
            // The shift grid has no partner to bring along; the two lower grids follow each other
            // by holder, before the name label is set from the arrangement grid.
            if (view != m_shiftGrid)
                syncOtherList(view, view == m_arrangeGrid ? m_weekGrid : m_arrangeGrid,
                              view == m_arrangeGrid ? m_weekRules : m_arrangement);
            showHolderName();
            return true;
        }
    }
    if (event->type() == QEvent::FocusOut && (watched == m_yearBox || watched->parent() == m_yearBox)) {
        // A year typed without Enter is not chosen: the box shows the year of the grid again.
        const QSignalBlocker blocker(m_yearBox);
        m_yearBox->setValue(m_year);
    }
    // The press is only noted; the event goes on to the button, which needs it for its click.
    if (event->type() == QEvent::MouseButtonPress) {
        for (int month = 1; month <= 12; ++month)
            if (watched == m_monthButtons[size_t(month)])
                m_monthPressed = true;
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool handled = key == Qt::Key_Space || key == Qt::Key_Delete || key == Qt::Key_F6;
        // The key is taken only with a day column current. On the number or name column it goes on
        // to the grid's own handling.
        if (watched == m_arrangeGrid && handled && currentDay() > 0) {
            handleArrangeKey(key);
            return true;
        }
        const int column = m_weekGrid->currentIndex().column();
        // F6 has no meaning in the week rule, and only columns 2 to 8 are accepted, so Space or
        // Delete on a switch column does not reach handleWeekRuleKey.
        if (watched == m_weekGrid && key != Qt::Key_F6 && handled && column >= kFirstDayColumn && column < kVacationColumn) {
            handleWeekRuleKey(key);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmTimeAttendanceShiftArrange::handleArrangeKey(int key)
{
    if (!mayChange() || m_arrangement.rowCount() == 0)
        return;
    const QString holder = currentHolder(m_arrangeGrid, m_arrangement);
    const int day = currentDay();
    // F6 sets the leave mark, while Space and Delete both clear the cell. eventFilter lets no
    // other key through.
    const Outcome outcome = key == Qt::Key_F6 ? m_store.markLeave(holder, m_year, m_month, day)
                                              : m_store.clearCell(holder, m_year, m_month, day);
    if (!written(outcome, holder))
        return;
    loadArrangementLists();
}

// The key needs no name: both keys that get here, Space and Delete, do the same and store an empty
// shift for the weekday.
void TfrmTimeAttendanceShiftArrange::handleWeekRuleKey(int)
{
    if (!mayChange() || m_weekRules.rowCount() == 0)
        return;
    const int column = m_weekGrid->currentIndex().column();
    const QString holder = currentHolder(m_weekGrid, m_weekRules);
    if (!written(m_store.setWeekCell(holder, WeekColumn(column - kFirstDayColumn), QString()), holder))
        return;
    loadArrangementLists();
}

void TfrmTimeAttendanceShiftArrange::dgdArrangeDblClick()
{
    const QString shift = chosenShift();
    if (shift.isEmpty() || !mayChange())
        return;
    // A missing shift or missing right ended quietly above; a double click on the number or name
    // column is answered with the refusal sound.
    if (currentDay() == 0 || m_arrangement.rowCount() == 0 || m_shifts.rowCount() == 0)
        return refused();
    const QString holder = currentHolder(m_arrangeGrid, m_arrangement);
    const Outcome outcome = m_store.setCell(holder, m_year, m_month, currentDay(), shift, shift);
    // Only these two outcomes stop here. After any other the lists are read again, so the grid
    // shows what is stored, whether or not the cell was changed.
    if (outcome == Outcome::Failed || outcome == Outcome::NotYours)
        return void(written(outcome, holder));
    loadArrangementLists();
}

void TfrmTimeAttendanceShiftArrange::dbgDepartShiftDblClick()
{
    if (!mayChange())
        return;
    // A double click on a shift puts it into the current cell of the page in front: a day on the
    // first page, a weekday on the other. Double clicking the cell itself does the same from the
    // other side.
    if (m_pages->currentIndex() == 0) {
        if (m_shifts.rowCount() == 0 || currentDay() == 0 || m_arrangement.rowCount() == 0)
            return refused();
        const QString holder = currentHolder(m_arrangeGrid, m_arrangement);
        const Outcome outcome = m_store.setCell(holder, m_year, m_month, currentDay(), chosenShift(), holder);
        if (outcome == Outcome::Failed || outcome == Outcome::NotYours)
            return void(written(outcome, holder));
    } else {
        const int column = m_weekGrid->currentIndex().column();
        // The switch columns 9 and 10 are refused here, since they hold no shift.
        if (m_shifts.rowCount() == 0 || column < kFirstDayColumn || column >= kVacationColumn || m_weekRules.rowCount() == 0)
            return refused();
        const QString holder = currentHolder(m_weekGrid, m_weekRules);
        if (!written(m_store.setWeekCell(holder, WeekColumn(column - kFirstDayColumn), chosenShift()), holder))
            return;
    }
    loadArrangementLists();
}

void TfrmTimeAttendanceShiftArrange::dgdAttendRuleDblClick()
{
    const QString shift = chosenShift();
    if (shift.isEmpty() || !mayChange())
        return;
    const int column = m_weekGrid->currentIndex().column();
    // The same bounds as in dbgDepartShiftDblClick: only columns 2 to 8 take a shift.
    if (column < kFirstDayColumn || column >= kVacationColumn || m_weekRules.rowCount() == 0 || m_shifts.rowCount() == 0)
        return refused();
    const QString holder = currentHolder(m_weekGrid, m_weekRules);
    if (!written(m_store.setWeekCell(holder, WeekColumn(column - kFirstDayColumn), shift), holder))
        return;
    loadArrangementLists();
}

void TfrmTimeAttendanceShiftArrange::dgdAttendRuleCellClick(const QModelIndex& index)
{
    // Comes before the test of the rights, so a user who may only look can still move both grids
    // by a click here.
    syncOtherList(m_weekGrid, m_arrangeGrid, m_arrangement);
    showHolderName();
    if (!index.isValid() || (index.column() != kVacationColumn && index.column() != kKeepColumn) || !mayChange())
        return;
    // Reached only for column 9 or 10, so whatever is not the vacation column is the keep column.
    const WeekColumn column = index.column() == kVacationColumn ? WeekColumn::VacationArrange : WeekColumn::KeepArrange;
    const QString holder = currentHolder(m_weekGrid, m_weekRules);
    const Outcome outcome = m_store.toggleSwitch(holder, column);
    if (outcome == Outcome::NotYours)
        return void(written(outcome, holder));
    if (outcome != Outcome::Done)
        return reportFailure(m_store);
    loadArrangementLists();
    // Moves the current cell from the switch to the number column of the same row. Clear Day then
    // refuses until another cell is chosen, and later reloads keep this column.
    m_weekGrid->setCurrentIndex(m_weekRules.index(m_weekGrid->currentIndex().row(), 0));
}

void TfrmTimeAttendanceShiftArrange::CopyClick()
{
    const QModelIndex index = m_arrangeGrid->currentIndex();
    // Replaces the earlier copy in every case. With no current cell it becomes empty, and Paste
    // then does nothing.
    m_copiedCell = index.isValid() ? index.data().toString().trimmed() : QString();
    if (m_copiedCell == kLeaveMark) {
        messageBox("ShiftCan'tCopy", 16);
        // The leave mark cannot be copied. Emptying the copy also drops the shift copied before,
        // so a Paste after the message does not put in an older value.
        m_copiedCell.clear();
    }
}

void TfrmTimeAttendanceShiftArrange::PasteClick()
{
    if (m_copiedCell.isEmpty() || m_copiedCell == kLeaveMark || !mayChange())
        return;
    if (currentDay() == 0 || m_arrangement.rowCount() == 0 || m_shifts.rowCount() == 0)
        return refused();
    const QString holder = currentHolder(m_arrangeGrid, m_arrangement);
    // What is written is the copied text, not the shift selected in the upper grid. The copy stays
    // in place, so it can be pasted into several cells.
    const Outcome outcome = m_store.setCell(holder, m_year, m_month, currentDay(), m_copiedCell, chosenShift());
    if (outcome == Outcome::Failed || outcome == Outcome::NotYours)
        return void(written(outcome, holder));
    loadArrangementLists();
}

void TfrmTimeAttendanceShiftArrange::btnArrangeClearDayClick()
{
    if (currentDay() == 0 || m_arrangement.rowCount() == 0)
        return refused();
    if (!ask("ClearDayMonthArrangeRecord"))
        return;
    const QString holder = currentHolder(m_arrangeGrid, m_arrangement);
    // A single holder goes through the same call as the whole list, with a list of one. An answer
    // about the user's rights therefore comes back in notYours and not as an Outcome.
    const StoreResult result = m_store.clearDayForAll({holder}, m_year, m_month, currentDay());
    if (!result.ok)
        return reportFailure(m_store);
    if (toldNotYours(result.notYours))
        return;
    loadArrangementLists();
}

void TfrmTimeAttendanceShiftArrange::btnArrangeClearDayAllClick()
{
    if (currentDay() == 0 || m_arrangement.rowCount() == 0)
        return refused();
    // Noted before listedHoldersNow reads the lists again, because the reload may leave the grid
    // without a current cell, and currentDay would then give 0.
    const int day = currentDay();
    if (!ask("ClearDayAllMonthArrangeRecord"))
        return;
    const StoreResult result = m_store.clearDayForAll(listedHoldersNow(m_arrangement), m_year, m_month, day);
    if (!result.ok)
        return reportFailure(m_store);
    if (toldNotYours(result.notYours))
        return;
    loadArrangementLists();
}

void TfrmTimeAttendanceShiftArrange::btnArrangeClearHolderClick()
{
    if (m_arrangement.rowCount() == 0)
        return refused();
    if (!ask("ClearMonthArrangeRecord"))
        return;
    const QString holder = currentHolder(m_arrangeGrid, m_arrangement);
    const Outcome outcome = m_store.clearMonth(holder, m_year, m_month);
    // As for a single cell, only these two outcomes are reported; the others go on to the reload.
    if (outcome == Outcome::Failed || outcome == Outcome::NotYours)
        return void(written(outcome, holder));
    loadArrangementLists();
}

void TfrmTimeAttendanceShiftArrange::btnArrangeClearHolderAllClick()
{
    if (m_arrangement.rowCount() == 0)
        return refused();
    if (!ask("ClearAllMonthArrangeRecord"))
        return;
    // "All" means the holders listed under the current scope: with a department node selected only
    // its holders are cleared, with a typed holder only that one.
    const StoreResult result = m_store.clearMonthForAll(listedHoldersNow(m_arrangement), m_year, m_month);
    if (!result.ok)
        return reportFailure(m_store);
    if (toldNotYours(result.notYours))
        return;
    loadArrangementLists();
}

void TfrmTimeAttendanceShiftArrange::btnWeekRuleClearDayClick()
{
    const int column = m_weekGrid->currentIndex().column();
    // There is no upper bound here, unlike in the double-click handlers, so the switch columns
    // pass this test as well as the weekdays.
    if (column < kFirstDayColumn || m_weekRules.rowCount() == 0)
        return refused();
    if (!ask("ClearDayArrangeRecord"))
        return;
    const StoreResult result =
        m_store.clearWeekColumnForAll({currentHolder(m_weekGrid, m_weekRules)}, WeekColumn(column - kFirstDayColumn));
    if (!result.ok)
        return reportFailure(m_store);
    if (toldNotYours(result.notYours))
        return;
    loadArrangementLists();
}

void TfrmTimeAttendanceShiftArrange::btnWeekRuleClearDayAllClick()
{
    // Taken before the question and before listedHoldersNow, whose reload may change the current
    // cell. The weekday cleared is the one that was current when the button was pressed.
    const int column = m_weekGrid->currentIndex().column();
    if (column < kFirstDayColumn || m_weekRules.rowCount() == 0)
        return refused();
    if (!ask("ClearAllDayArrangeRecord"))
        return;
    const StoreResult result =
        m_store.clearWeekColumnForAll(listedHoldersNow(m_weekRules), WeekColumn(column - kFirstDayColumn));
    if (!result.ok)
        return reportFailure(m_store);
    if (toldNotYours(result.notYours))
        return;
    loadArrangementLists();
}

void TfrmTimeAttendanceShiftArrange::btnWeekRuleClearHolderClick()
{
    if (m_weekRules.rowCount() == 0)
        return refused();
    if (!ask("ClearWeekArrangeRecord"))
        return;
    const QString holder = currentHolder(m_weekGrid, m_weekRules);
    const Outcome outcome = m_store.clearWeekRule(holder);
    if (outcome == Outcome::NotYours)
        return void(written(outcome, holder));
    // Stricter than the month's counterpart: whatever is not Done counts as a failure, including
    // the case that the holder has no row.
    if (outcome != Outcome::Done)
        return reportFailure(m_store);
    loadArrangementLists();
}

void TfrmTimeAttendanceShiftArrange::btnWeekRuleClearHolderAllClick()
{
    if (m_weekRules.rowCount() == 0)
        return refused();
    if (!ask("ClearAllWeekArrangeRecord"))
        return;
    // The holders are read again as the argument is built, after the consent above, so the call
    // covers the list as it is now and not as it was when the button was pressed.
    const StoreResult result = m_store.clearWeekRulesForAll(listedHoldersNow(m_weekRules));
    if (!result.ok)
        return reportFailure(m_store);
    if (toldNotYours(result.notYours))
        return;
    loadArrangementLists();
}

} // namespace qz::shifts
