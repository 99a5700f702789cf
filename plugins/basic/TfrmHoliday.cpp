/*
 * Shows one year's holidays as a list and one month of them as day panels, and lets the user add,
 * rename and delete them. loadHolidayYear() fills the model and m_index, drawHolidayMonth() paints
 * the panels from that index, and showCurrentRecord() copies the list's current row to the data
 * page. An entry begins in enterAddMode() or enterEditMode(), is written through HolidayStore, and
 * ends in backToView(), which reloads the list and redraws the month. m_busy marks row changes
 * made by code, so that they are not handled as the user's.
 */
#include "TfrmHoliday.h"

#include "BasicPlugin.h"
#include "DayPanel.h"

#include "qz/Binders.h"
#include "qz/CharacterLimit.h"
#include "qz/records/ColumnCaptions.h"
#include "qz/records/ModeBar.h"
#include "qz/records/ReadOnlyLook.h"
#include "qz/records/RecordQueries.h"
#include "qz/reportdata/ReportParameters.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <functional>

namespace qz::basic {

namespace {

const QColor kNavy(0, 0, 128);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);
const QColor kSkyBlue(166, 202, 240);
const QColor kHolidayText(Qt::white);

constexpr int kPanelRight = 0x01; // the day panels add and edit holidays
// These two bits stand in the Edit and OK rows of kCommands as well; a change has to be made in
// both places.
constexpr int kEditRight = 0x04;
constexpr int kOkRight = 0x10;

const char* const kLayoutKey = "BasicCommonHolidayI";
// The :year placeholder gets its value from btnOutputClick() before the report is shown.
const char* const kReportSelect =
    "SELECT YearNo, MonthNo, DayNo, HolidayName FROM HolidayData WHERE YearNo = :year ORDER BY MonthNo, DayNo";

// One entry makes a tool button and a menu item with the same caption, right and action. An entry
// without a handler closes the window.
struct Command {
    const char* button;
    const char* menuItem;
    const char* caption;
    int rightBit; // 0: not governed by the rights mask
    void (TfrmHoliday::*handler)();
};

// The order is the order of the toolbar. buildWindow() chooses the menu and the gaps by these
// names, and applyRights() finds the widgets by them, so a renamed entry must be followed there.
const Command kCommands[] = {
    {"btnEdit", "mnuEdit", QT_TRANSLATE_NOOP("TfrmHoliday", "Edit"), 0x04, &TfrmHoliday::btnEditClick},
    {"btnDelete", "mnuDelete", QT_TRANSLATE_NOOP("TfrmHoliday", "Delete"), 0x08, &TfrmHoliday::btnDeleteClick},
    {"btnOk", "mnuOk", QT_TRANSLATE_NOOP("TfrmHoliday", "OK"), 0x10, &TfrmHoliday::btnOkClick},
    {"btnCancel", "mnuCancel", QT_TRANSLATE_NOOP("TfrmHoliday", "Cancel"), 0x20, &TfrmHoliday::btnCancelClick},
    {"btnFirst", "mnuFirst", QT_TRANSLATE_NOOP("TfrmHoliday", "First"), 0, &TfrmHoliday::btnFirstClick},
    {"btnPrev", "mnuPrev", QT_TRANSLATE_NOOP("TfrmHoliday", "Prior"), 0, &TfrmHoliday::btnPrevClick},
    {"btnNext", "mnuNext", QT_TRANSLATE_NOOP("TfrmHoliday", "Next"), 0, &TfrmHoliday::btnNextClick},
    {"btnLast", "mnuLast", QT_TRANSLATE_NOOP("TfrmHoliday", "Last"), 0, &TfrmHoliday::btnLastClick},
    {"btnOutput", "mnuOutput", QT_TRANSLATE_NOOP("TfrmHoliday", "Print"), 0x40, &TfrmHoliday::btnOutputClick},
    {"btnRefresh", "mnuRefresh", QT_TRANSLATE_NOOP("TfrmHoliday", "Refresh"), 0, &TfrmHoliday::btnRefreshClick},
    {"btnExit", "mnuExit", QT_TRANSLATE_NOOP("TfrmHoliday", "Exit"), 0, nullptr},
};

// The month shown stands out from the others.
const char* const kMonthButtonStyle =
    "QToolButton { border: 1px solid #8c9fb5; border-radius: 3px; background: #f4f6f9; }"
    "QToolButton:hover:!checked { background: #dde6f2; }"
    "QToolButton:checked { background: #2f5f9f; color: white; font-weight: bold; border-color: #1f3f6f; }";

const char* const kMonthCaptions[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kWeekDays[7][2] = {{"lblSun", "SUN"}, {"lblMon", "MON"}, {"lblTue", "TUE"}, {"lblWed", "WED"},
                                     {"lblThu", "THU"}, {"lblFri", "FRI"}, {"lblSat", "SAT"}};

void setTextColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

} // namespace

TfrmHoliday::TfrmHoliday(QSqlDatabase db, int rights, QWidget* parent)
    : QWidget(parent), m_store(db), m_db(std::move(db)), m_rights(rights)
{
    // Qt deletes the window once a close is accepted, so it has to be created with new. A close
    // refused in closeEvent() leaves it alive.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmHoliday"));
    setWindowTitle(tr("Holiday Set"));
    // Comes first: applyRights() looks up the buttons made here, and enterMode() writes to the
    // mode panel and the name box.
    buildWindow();
    applyRights();
    enterMode(Mode::View);
    m_pages->setCurrentWidget(m_viewPage);

    // Opening: the current year and month; today's holiday, else the year's first, is current
    // and the calendar shows its month.
    const QDate today = QDate::currentDate();
    m_shownYear = today.year();
    m_shownMonth = today.month();
    fillYearBox();
    selectYear(m_shownYear);
    loadHolidayYear(m_shownYear, {0, today, 0});
    records::captionColumns(m_model, kBasicSection);
    showCurrentRecord(true);
    // showCurrentRecord() draws only when the record lies in another month than the one shown, so
    // the month is drawn here in any case, also for a year without holidays.
    drawHolidayMonth();
    resize(838, 540);
}

TfrmHoliday::~TfrmHoliday() = default;

// Building ---------------------------------------------------------------------------------

void TfrmHoliday::buildWindow()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* menuBar = new QMenuBar(this);
    layout->setMenuBar(menuBar);
    QMenu* data = menuBar->addMenu(tr("&Data"));
    data->setObjectName(QStringLiteral("mnuData"));
    QMenu* function = menuBar->addMenu(tr("&Function"));
    function->setObjectName(QStringLiteral("mnuFunction"));
    QMenu* exit = menuBar->addMenu(tr("&Exit"));
    exit->setObjectName(QStringLiteral("mnuExitMenu"));

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("tbMain"));
    auto* tools = new QHBoxLayout(bar);
    tools->setContentsMargins(2, 2, 2, 2);
    tools->setSpacing(1);
    for (const Command& command : kCommands) {
        const QString name = QLatin1String(command.button);
        const QString caption = tr(command.caption);
        auto* button = new QToolButton(bar);
        button->setObjectName(name);
        button->setText(caption);
        button->setAutoRaise(true);
        button->setMinimumSize(38, 38);
        tools->addWidget(button);
        // The button and the menu item share this function, so both ways of giving a command meet
        // the same checks. Closing goes through closeEvent(), which may still refuse it.
        const std::function<void()> run = command.handler ? std::function<void()>([this, h = command.handler] { (this->*h)(); })
                                                          : std::function<void()>([this] { close(); });
        connect(button, &QToolButton::clicked, this, run);
        const QString item = QLatin1String(command.menuItem);
        // Items not named here land in the Data menu.
        QMenu* menu = item == "mnuOk" || item == "mnuCancel" || item == "mnuRefresh" ? function
                      : item == "mnuExit"                                           ? exit
                                                                                    : data;
        QAction* action = menu->addAction(caption);
        action->setObjectName(item);
        connect(action, &QAction::triggered, this, run);
        if (name == "btnCancel" || name == "btnLast" || name == "btnOutput")
            tools->addSpacing(8);
        if (name == "btnDelete" || name == "btnLast")
            data->addSeparator();
    }
    tools->addStretch();
    layout->addWidget(bar);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(6, 4, 6, 4);
    body->addWidget(buildCalendar());
    body->addWidget(buildPages(), 1);
    layout->addLayout(body, 1);

    const records::ModeBar modeBar = records::addModeBar(this, layout, true);
    m_modePanel = modeBar.mode;
    m_infoPanel = modeBar.info;
}

QWidget* TfrmHoliday::buildCalendar()
{
    auto* calendar = new QWidget(this);
    calendar->setObjectName(QStringLiteral("pnCalendar"));
    auto* layout = new QVBoxLayout(calendar);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* yearRow = new QHBoxLayout;
    auto* yearLabel = new QLabel(tr("Year"), calendar);
    yearLabel->setObjectName(QStringLiteral("lblYear"));
    m_year = new QComboBox(calendar);
    m_year->setObjectName(QStringLiteral("cmbYear"));
    m_year->setMinimumContentsLength(4);
    // activated comes only from a choice by the user, so selectYear(), which sets the index in
    // code, does not start a reload.
    connect(m_year, &QComboBox::activated, this, [this] { cmbYearCloseUp(); });
    yearRow->addWidget(yearLabel);
    yearRow->addWidget(m_year);
    yearRow->addStretch();
    layout->addLayout(yearRow);

    auto* monthGrid = new QGridLayout;
    monthGrid->setSpacing(2);
    m_months = new QButtonGroup(this);
    m_months->setExclusive(true);
    for (int month = 1; month <= 12; ++month) {
        auto* button = new QToolButton(calendar);
        button->setObjectName(QStringLiteral("btnMonth%1").arg(month));
        button->setText(tr(kMonthCaptions[month - 1]));
        button->setCheckable(true);
        button->setMinimumSize(52, 26);
        button->setStyleSheet(QString::fromLatin1(kMonthButtonStyle));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The button's id is the month number: idClicked hands it to btnMonthClick(), and
        // button(month) finds the button again when the month is drawn.
        m_months->addButton(button, month);
        // Two rows of six: August, month 8, lies in row 1, column 1.
        monthGrid->addWidget(button, (month - 1) / 6, (month - 1) % 6);
    }
    connect(m_months, &QButtonGroup::idClicked, this, [this](int month) { btnMonthClick(month); });
    layout->addLayout(monthGrid);

    auto* days = new QGridLayout;
    days->setHorizontalSpacing(3);
    days->setVerticalSpacing(1);
    for (int column = 0; column < 7; ++column) {
        auto* header = new QLabel(tr(kWeekDays[column][1]), calendar);
        header->setObjectName(QLatin1String(kWeekDays[column][0]));
        header->setAlignment(Qt::AlignCenter);
        QFont bold = header->font();
        bold.setBold(true);
        header->setFont(bold);
        setTextColour(header, QPalette::WindowText, column == 0 ? kRed : column == 6 ? kGreen : kNavy);
        days->addWidget(header, 0, column);
    }
    // The longest reach is a month of 31 days that starts on a Saturday: its 1st lies in slot 7
    // and its last day in slot 37.
    for (int slot = 1; slot <= kDaySlots; ++slot) {
        const int row = (slot - 1) / 7;
        const int column = (slot - 1) % 7;
        auto* label = new QLabel(calendar);
        label->setObjectName(QStringLiteral("labDate%1").arg(slot));
        label->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        auto* panel = new DayPanel(calendar);
        panel->setObjectName(QStringLiteral("pnDay%1").arg(slot));
        panel->setFixedSize(64, 40);
        QFont small = panel->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        panel->setFont(small);
        // Hidden slots keep their place, so the rows stay where they are.
        for (QWidget* widget : {static_cast<QWidget*>(label), static_cast<QWidget*>(panel)}) {
            QSizePolicy policy = widget->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            widget->setSizePolicy(policy);
        }
        connect(panel, &DayPanel::clicked, this, [this, slot] { pnDayClick(slot); });
        connect(panel, &DayPanel::doubleClicked, this, [this, slot] { pnDayDblClick(slot); });
        m_dateLabels[slot] = label;
        m_dayPanels[slot] = panel;
        // Grid row 0 holds the weekday names, and each week takes two rows, numbers above panels.
        // Slot 16 is in week row 2, column 1, so its number goes to grid row 5 and its panel to
        // row 6.
        days->addWidget(label, 1 + 2 * row, column);
        days->addWidget(panel, 2 + 2 * row, column);
    }
    layout->addLayout(days);
    auto* hint = new QLabel(tr("Double-click a free day to add a holiday, a red day to edit it."), calendar);
    hint->setObjectName(QStringLiteral("lblCalendarHint"));
    hint->setWordWrap(true);
    layout->addWidget(hint);
    layout->addStretch();
    return calendar;
}

QWidget* TfrmHoliday::buildPages()
{
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pcData"));
    m_pages->setMinimumWidth(330); // the holiday names in the list

    m_dataPage = new QWidget(m_pages);
    m_dataPage->setObjectName(QStringLiteral("tsData"));
    auto* form = new QGridLayout(m_dataPage);
    form->setColumnStretch(1, 1);
    const auto addRow = [&](int row, const char* labelName, const QString& caption, QWidget* value) {
        auto* label = new QLabel(caption, m_dataPage);
        label->setObjectName(QLatin1String(labelName));
        form->addWidget(label, row, 0);
        form->addWidget(value, row, 1);
    };
    const auto valueLabel = [&](const char* name) {
        auto* label = new QLabel(m_dataPage);
        label->setObjectName(QLatin1String(name));
        // The date of an entry is never typed: it has the look of what cannot be typed into.
        label->setFrameShape(QFrame::StyledPanel);
        label->setMinimumHeight(22);
        label->setAutoFillBackground(true);
        records::paintEditable(label, false);
        return label;
    };
    m_labYY = valueLabel("labYY");
    m_labMM = valueLabel("labMM");
    m_labDD = valueLabel("labDD");
    m_name = new QLineEdit(m_dataPage);
    m_name->setObjectName(QStringLiteral("edtHolidayName"));
    qz::holdToCharacters(m_name, 20);
    // textEdited is sent for typing but not for setText(), so filling the box from a record does
    // not count as a modification.
    connect(m_name, &QLineEdit::textEdited, this, [this] { m_modified = true; });
    addRow(0, "lblYY", tr("Year"), m_labYY);
    addRow(1, "lblMM", tr("Month"), m_labMM);
    addRow(2, "lblDD", tr("Day"), m_labDD);
    addRow(3, "lblHolidayName", tr("Holiday Name"), m_name);
    form->setRowStretch(4, 1);
    m_pages->addTab(m_dataPage, tr("Data"));

    m_viewPage = new QWidget(m_pages);
    m_viewPage->setObjectName(QStringLiteral("tsView"));
    auto* view = new QVBoxLayout(m_viewPage);
    m_grid = new QTableView(m_viewPage);
    m_grid->setObjectName(QStringLiteral("dgdHData"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setModel(&m_model);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    m_grid->horizontalHeader()->setSectionsClickable(true);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &TfrmHoliday::dgdHDataTitleClick);
    // The selection model exists only once setModel() has been called, and a different model set
    // later would bring a new one without this connection.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        // Rows set by code leave the data page to their caller, and during an entry the page keeps
        // what is being edited. The frame in the calendar follows the row in either case.
        if (!m_busy && m_mode == Mode::View)
            showCurrentRecord(true);
        markCurrentDay();
    });
    // Key presses reach the grid itself but wheel turns reach its viewport, so eventFilter() has
    // to watch both.
    m_grid->installEventFilter(this);
    m_grid->viewport()->installEventFilter(this);
    view->addWidget(m_grid);
    m_pages->addTab(m_viewPage, tr("View"));
    return m_pages;
}

// Sets the commands' state once, from the rights mask. The mode does not enable or disable them;
// each handler refuses what does not suit the mode.
void TfrmHoliday::applyRights()
{
    for (const Command& command : kCommands) {
        if (!command.rightBit)
            continue;
        // A mask of 0x14 enables Edit (0x04) and OK (0x10) and disables Delete, Cancel and Print.
        const bool allowed = (m_rights & command.rightBit) != 0;
        findChild<QToolButton*>(QLatin1String(command.button))->setEnabled(allowed);
        findChild<QAction*>(QLatin1String(command.menuItem))->setEnabled(allowed);
    }
}

// The year box -------------------------------------------------------------------------------

void TfrmHoliday::fillYearBox()
{
    std::optional<int> earliest;
    std::optional<int> latest;
    QString error;
    // Without the stored years the usual ones are offered; the load that follows reports the
    // error to the user.
    if (!m_store.storedYears(earliest, latest, &error))
        qWarning("qz.basic: the stored holiday years cannot be read: %s", qPrintable(error));
    const YearRange years = offeredYears(earliest, latest, QDate::currentDate().year());
    // Read before clear() discards the selection and put back afterwards. On the first call the
    // box is empty, the year reads as 0, and nothing is selected again.
    const int shown = yearBoxYear();
    m_year->clear();
    for (int year = years.first; year <= years.last; ++year)
        m_year->addItem(QString::number(year), year);
    if (shown > 0)
        selectYear(shown);
}

int TfrmHoliday::yearBoxYear() const
{
    return m_year->currentData().toInt();
}

void TfrmHoliday::selectYear(int year)
{
    int index = m_year->findData(year);
    if (index < 0) {
        // A year outside the list (a holiday stored outside the suite) is offered as well.
        m_year->addItem(QString::number(year), year);
        index = m_year->count() - 1;
    }
    m_year->setCurrentIndex(index);
}

// Loading and drawing ------------------------------------------------------------------------

bool TfrmHoliday::loadHolidayYear(int year, const Locate& locate)
{
    // Setting the current row below sends currentRowChanged; the flag keeps that handler from
    // filling the data page while the load is still under way.
    m_busy = true;
    for (auto& month : m_index)
        month.fill(0);
    // The year m_index belongs to. holidayRow() finds nothing while another year is shown, so rows
    // of one year are not taken for days of another.
    m_loadedYear = year;
    QString error;
    const bool loaded =
        records::openModel(m_model, m_db, HolidayStore::yearStatement(year, m_sortColumn, m_sortDescending), &error);
    const QSqlRecord columns = m_model.record();
    for (int column = 0; column < columns.count(); ++column) {
        const QString name = columns.fieldName(column);
        m_grid->setColumnHidden(column, name == QLatin1String("HolidayNo"));
        // The date columns are as wide as their title or widest number; the name takes the rest.
        if (name != QLatin1String("HolidayName"))
            m_grid->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    int located = -1;
    for (int row = 0; row < m_model.rowCount(); ++row) {
        const QSqlRecord record = m_model.record(row);
        const int month = record.value(QStringLiteral("MonthNo")).toInt();
        const int day = record.value(QStringLiteral("DayNo")).toInt();
        // Rows are stored counted from 1 so that 0 can mean no holiday: row 4 on May 1 is kept as
        // m_index[5][1] = 5, and holidayRow() takes the 1 off again. A row with a month or day out
        // of range stays in the list but gets no place in the index.
        if (month >= 1 && month <= 12 && day >= 1 && day <= 31)
            m_index[month][day] = row + 1;
        // A holiday number decides alone when there is one; the date is compared only without it.
        // The loop does not stop at a match, because the remaining rows still have to enter the
        // index.
        const bool wanted = locate.holidayNo > 0
                                ? record.value(QStringLiteral("HolidayNo")).toInt() == locate.holidayNo
                                : locate.date.isValid() && locate.date == QDate(year, month, day);
        if (wanted)
            located = row;
    }
    // With no match the fallback row is held to the rows there are: after the last of 8 rows is
    // deleted, row 7 becomes row 6. An empty list keeps -1 and gets no current row.
    if (located < 0 && m_model.rowCount() > 0)
        located = std::clamp(locate.fallbackRow, 0, m_model.rowCount() - 1);
    // The index is put in the YearNo column because the HolidayNo column is hidden.
    if (located >= 0)
        m_grid->setCurrentIndex(m_model.index(located, columns.indexOf(QStringLiteral("YearNo"))));
    m_busy = false;
    if (!loaded) {
        qWarning("qz.basic: the holidays of %d cannot be read: %s", year, qPrintable(error));
        refuse();
        messageBox("HolidayLoadError", 16);
    }
    return loaded;
}

// Brings each slot back to an empty, hidden state, so that drawHolidayMonth() needs to touch only
// the slots that carry a day.
void TfrmHoliday::clearHolidayMonth()
{
    for (int slot = 1; slot <= kDaySlots; ++slot) {
        QLabel* label = m_dateLabels[slot];
        label->hide();
        label->clear();
        setTextColour(label, QPalette::WindowText, kNavy);
        DayPanel* panel = m_dayPanels[slot];
        panel->hide();
        panel->clear();
        panel->setToolTip(QString());
        // Starting from the application's palette also drops the white text that a holiday of the
        // month drawn before had left on the panel.
        QPalette palette = QApplication::palette(panel);
        palette.setColor(QPalette::Window, kSkyBlue);
        panel->setPalette(palette);
    }
}

void TfrmHoliday::drawHolidayMonth()
{
    clearHolidayMonth();
    // Kept as a member because the click handlers and markCurrentDay() turn slots into days with
    // the same layout the user sees.
    m_slots = monthSlots(m_shownYear, m_shownMonth);
    for (int slot = 1; slot <= kDaySlots; ++slot) {
        const int day = m_slots.dayAt(slot);
        if (day == 0)
            continue;
        QLabel* label = m_dateLabels[slot];
        DayPanel* panel = m_dayPanels[slot];
        const SlotColumn column = slotColumn(slot);
        setTextColour(label, QPalette::WindowText,
                      column == SlotColumn::Sunday ? kRed : column == SlotColumn::Saturday ? kGreen : kNavy);
        label->setText(QString::number(day));
        const int row = holidayRow(day);
        if (row >= 0) {
            const QString name = records::trimmedValue(m_model.record(row), QStringLiteral("HolidayName"));
            QPalette palette = panel->palette();
            palette.setColor(QPalette::Window, kRed);
            palette.setColor(QPalette::WindowText, kHolidayText);
            panel->setPalette(palette);
            panel->setCaption(name);
            // A holiday without a name is shown by its colour alone, so its hint falls back to the
            // date, as for a free day.
            panel->setToolTip(name.isEmpty() ? dayHint(m_shownMonth, day) : name);
        } else {
            panel->setToolTip(dayHint(m_shownMonth, day));
        }
        label->show();
        panel->show();
    }
    // Checking a button in code sends no idClicked, so this does not run btnMonthClick() again.
    // The exclusive group unchecks the month shown before.
    if (QAbstractButton* button = m_months->button(m_shownMonth))
        button->setChecked(true);
    markCurrentDay();
}

void TfrmHoliday::markCurrentDay()
{
    // A current record outside the shown month gives day 0, and every panel then loses its frame.
    // The test for a day above 0 is needed because dayAt() also answers 0 for blank slots.
    const QSqlRecord record = currentRecord();
    const bool shown = !record.isEmpty() && record.value(QStringLiteral("YearNo")).toInt() == m_shownYear
                       && record.value(QStringLiteral("MonthNo")).toInt() == m_shownMonth;
    const int currentDay = shown ? record.value(QStringLiteral("DayNo")).toInt() : 0;
    for (int slot = 1; slot <= kDaySlots; ++slot)
        m_dayPanels[slot]->setCurrent(currentDay > 0 && m_slots.dayAt(slot) == currentDay);
}

int TfrmHoliday::holidayRow(int day) const
{
    // Answers -1 for a day without a holiday too, since an index entry of 0 less 1 gives the same
    // value.
    if (m_loadedYear != m_shownYear || m_shownMonth < 1 || m_shownMonth > 12 || day < 1 || day > 31)
        return -1;
    return m_index[m_shownMonth][day] - 1;
}

// The current record -------------------------------------------------------------------------

int TfrmHoliday::currentRow() const
{
    const QModelIndex index = m_grid->currentIndex();
    return index.isValid() ? index.row() : -1;
}

QSqlRecord TfrmHoliday::currentRecord() const
{
    const int row = currentRow();
    return row >= 0 ? m_model.record(row) : QSqlRecord();
}

void TfrmHoliday::setCurrentRow(int row)
{
    // Under m_busy the row handler does not call showCurrentRecord(), so the caller can do it with
    // its own choice of whether the calendar follows. The day frame is still moved.
    m_busy = true;
    m_grid->setCurrentIndex(m_model.index(row, m_model.record().indexOf(QStringLiteral("YearNo"))));
    m_busy = false;
}

void TfrmHoliday::showCurrentRecord(bool followMonth)
{
    // During an entry the labels and the name box belong to that entry and are left alone. In view
    // mode an empty list clears them, so that no holiday of another year stays on the page.
    if (m_mode != Mode::View || m_model.rowCount() == 0) {
        if (m_mode == Mode::View) {
            m_labYY->clear();
            m_labMM->clear();
            m_labDD->clear();
            m_name->clear();
        }
        return;
    }
    const QSqlRecord record = currentRecord();
    if (record.isEmpty())
        return;
    const int year = record.value(QStringLiteral("YearNo")).toInt();
    const int month = record.value(QStringLiteral("MonthNo")).toInt();
    m_labYY->setText(QString::number(year));
    m_labMM->setText(QString::number(month));
    m_labDD->setText(record.value(QStringLiteral("DayNo")).toString());
    m_name->setText(records::trimmedValue(record, QStringLiteral("HolidayName")));
    m_modified = false;
    // Moving from a holiday on January 1 to one on May 1 turns the calendar from month 1 to month
    // 5. Callers that pass false keep the month the user chose.
    if (followMonth && month >= 1 && month <= 12 && (month != m_shownMonth || year != m_shownYear)) {
        m_shownYear = year;
        m_shownMonth = month;
        drawHolidayMonth();
    }
}

// Modes --------------------------------------------------------------------------------------

void TfrmHoliday::enterMode(Mode mode)
{
    // Set before anything else, and before the callers fill in the fields: showCurrentRecord() and
    // the row handler go by it.
    m_mode = mode;
    m_modified = false;
    // The language section is selected before GetFunctionString looks up the mode's text.
    if (qz::SelectFormLanguage)
        qz::SelectFormLanguage(this, kBasicSection);
    const char* key = mode == Mode::Add ? "AddMode" : mode == Mode::Edit ? "EditMode" : "ViewMode";
    m_modePanel->setText(qz::GetFunctionString ? QString::fromUtf8(qz::GetFunctionString(key)) : QString());
    m_infoPanel->clear();
    const bool editable = mode != Mode::View;
    m_name->setReadOnly(!editable);
    paintNameBox(editable);
    if (editable) {
        m_pages->setCurrentWidget(m_dataPage);
        m_name->setFocus();
    } else {
        // Going back to view mode forgets the entry, so a caller that still needs its number or
        // date has to copy it first, as saveHoliday() and btnRefreshClick() do.
        m_editNo = 0;
        m_entryDate = QDate();
    }
}

void TfrmHoliday::paintNameBox(bool editable)
{
    records::paintEditable(m_name, editable);
}

// Works on the list's current row, so callers make sure there is one. The number and date are
// copied, which lets the entry survive a change of the listed year.
void TfrmHoliday::enterEditMode()
{
    const QSqlRecord record = currentRecord();
    enterMode(Mode::Edit);
    m_editNo = record.value(QStringLiteral("HolidayNo")).toInt();
    m_entryDate = QDate(record.value(QStringLiteral("YearNo")).toInt(), record.value(QStringLiteral("MonthNo")).toInt(),
                        record.value(QStringLiteral("DayNo")).toInt());
    m_labYY->setText(record.value(QStringLiteral("YearNo")).toString());
    m_labMM->setText(record.value(QStringLiteral("MonthNo")).toString());
    m_labDD->setText(record.value(QStringLiteral("DayNo")).toString());
    // Kept exactly as read, without trimming, because HolidayStore::rename() checks the stored
    // name against it.
    m_editName = record.value(QStringLiteral("HolidayName"));
    m_name->setText(records::trimmedValue(record, QStringLiteral("HolidayName")));
}

// Only prepares the page; nothing is stored until saveHoliday(). It is entered from view mode, so
// m_editNo is 0 and the saved holiday is later found by its date.
void TfrmHoliday::enterAddMode(const QDate& date)
{
    enterMode(Mode::Add);
    m_entryDate = date;
    m_labYY->setText(QString::number(date.year()));
    m_labMM->setText(QString::number(date.month()));
    m_labDD->setText(QString::number(date.day()));
    m_name->clear();
}

void TfrmHoliday::backToView(int year, const Locate& locate, bool followMonth)
{
    // The mode changes first, since showCurrentRecord() does nothing outside view mode.
    enterMode(Mode::View);
    selectYear(year);
    m_shownYear = year;
    loadHolidayYear(year, locate);
    showCurrentRecord(followMonth);
    // Drawn even if showCurrentRecord() has just done so, because a holiday may have been added,
    // renamed or removed without the month changing.
    drawHolidayMonth();
    m_pages->setCurrentWidget(m_viewPage);
}

// True means that the entry is finished and the caller may leave it, with saved telling where to
// go next. False keeps the window in its mode with the entry still open.
bool TfrmHoliday::saveHoliday(Locate& saved)
{
    QString error;
    using Result = HolidayStore::Result;
    const Result result = m_mode == Mode::Add ? m_store.add(m_entryDate, m_name->text(), &error)
                                               : m_store.rename(m_editNo, m_editName, m_name->text(), &error);
    switch (result) {
    case Result::Done:
        if (qz::AddProgramRunEdit)
            qz::AddProgramRunEdit(kHolidayProgram, m_entryDate.toString(Qt::ISODate).toUtf8().constData());
        // After adding, m_editNo is 0 and the list finds the new row by the date; after renaming,
        // the number finds it.
        saved = {m_editNo, m_entryDate, 0};
        return true;
    case Result::DateTaken:
        refuse();
        messageBox("HolidayDateDouble", 16);
        return false;
    case Result::Missing:
        refuse();
        messageBox("HolidayDeleted", 16);
        // The renamed holiday no longer exists, so the entry ends like a saved one. Its number
        // would find nothing; the date can still find a holiday stored there since, and otherwise
        // the first row is taken.
        saved = {0, m_entryDate, 0};
        return true;
    case Result::Changed:
        // Yes shows the name stored now, still in edit mode; No keeps the typed name.
        if (qz::PlaySoundQuestion)
            qz::PlaySoundQuestion();
        if (messageBox("RecordChanged", 36) == 6) {
            // The reload brings the name stored now, and enterEditMode() takes it into m_editName,
            // so the next OK is checked against that name. Without this step it would be checked
            // against the old one again.
            loadHolidayYear(m_entryDate.year(), {m_editNo, QDate(), currentRow()});
            enterEditMode();
        }
        return false;
    case Result::Failed:
        break;
    }
    qWarning("qz.basic: the holiday cannot be saved: %s", qPrintable(error));
    refuse();
    records::showWriteFailure(kBasicSection, "SaveError", m_db, error);
    return false;
}

// Answers whether the caller may go on, not whether something was saved. A new holiday is asked
// about even when no name was typed, an edited one only after typing; declining drops the entry,
// and only a save that leaves it open gives false.
bool TfrmHoliday::askSaveHoliday()
{
    if (m_mode == Mode::View || (m_mode == Mode::Edit && !m_modified))
        return true;
    // Without the OK right an entry in progress is dropped, never saved.
    if (!(m_rights & kOkRight))
        return true;
    if (qz::PlaySoundQuestion)
        qz::PlaySoundQuestion();
    if (messageBox(m_mode == Mode::Add ? "SaveAdd" : "SaveEdit", 36) != 6)
        return true;
    Locate saved;
    return saveHoliday(saved);
}

// Handlers -----------------------------------------------------------------------------------

void TfrmHoliday::btnMonthClick(int month)
{
    if (m_mode != Mode::View) {
        // The exclusive group has already checked the clicked month, so the button of the month
        // still shown has to be checked again.
        m_months->button(m_shownMonth)->setChecked(true);
        return refuse();
    }
    m_shownMonth = month;
    m_shownYear = yearBoxYear();
    // In a month without holidays the list keeps its current row, and no day is framed because
    // that row belongs to another month.
    drawHolidayMonth();
    // The month's earliest holiday becomes the current record.
    for (int day = 1; day <= m_slots.days; ++day)
        if (const int row = holidayRow(day); row >= 0) {
            setCurrentRow(row);
            // False keeps the month just chosen, which is already drawn; only the data page is
            // filled.
            showCurrentRecord(false);
            break;
        }
}

void TfrmHoliday::cmbYearCloseUp()
{
    // Also while adding or editing: the entry keeps its date.
    m_shownYear = yearBoxYear();
    // Choosing the loaded year again reads nothing.
    if (m_shownYear == m_loadedYear)
        return;
    loadHolidayYear(m_shownYear, {0, QDate(m_shownYear, m_shownMonth, 1), 0});
    // The shown month's first holiday, else the year's first, becomes current.
    for (int day = 1; day <= 31; ++day)
        if (const int row = holidayRow(day); row >= 0) {
            setCurrentRow(row);
            break;
        }
    // During an entry this returns at once and leaves the fields alone. In view mode it may turn
    // the calendar: if August is shown, the new year has no holiday then and the list's first row
    // lies in January, January is shown.
    showCurrentRecord(true);
    drawHolidayMonth();
}

void TfrmHoliday::pnDayClick(int slot)
{
    if (m_mode != Mode::View || !(m_rights & kPanelRight))
        return refuse();
    const int day = m_slots.dayAt(slot);
    if (day == 0)
        return;
    if (qz::PlaySoundClick)
        qz::PlaySoundClick();
    // A free day only gives the click sound; the current record and its frame stay where they are.
    if (const int row = holidayRow(day); row >= 0) {
        setCurrentRow(row);
        showCurrentRecord(false);
    }
}

// The first press of a double-click has already sent clicked, so pnDayClick() has run by now and a
// holiday is already the current record.
void TfrmHoliday::pnDayDblClick(int slot)
{
    const int day = m_slots.dayAt(slot);
    if (day == 0)
        return;
    const int row = holidayRow(day);
    // A marked day is edited (the Edit right), a free day gets a new holiday.
    if (m_mode != Mode::View || !(m_rights & kPanelRight) || (row >= 0 && !(m_rights & kEditRight)))
        return refuse();
    if (qz::PlaySoundClick)
        qz::PlaySoundClick();
    if (row >= 0) {
        setCurrentRow(row);
        enterEditMode();
    } else {
        enterAddMode(QDate(m_shownYear, m_shownMonth, day));
    }
}

void TfrmHoliday::btnEditClick()
{
    if (m_mode != Mode::View || m_model.rowCount() == 0 || currentRow() < 0)
        return refuse();
    if (qz::PlaySoundClick)
        qz::PlaySoundClick();
    enterEditMode();
}

void TfrmHoliday::btnDeleteClick()
{
    // While editing, the holiday on the data page is the one deleted, whatever year the list
    // beside it shows since; in view mode the list's current holiday.
    const bool editing = m_mode == Mode::Edit;
    // A holiday being added has no row to delete yet, and view mode needs a current row.
    if (m_mode == Mode::Add || (!editing && currentRow() < 0))
        return refuse();
    int row = editing ? -1 : currentRow();
    if (editing)
        for (int r = 0; r < m_model.rowCount(); ++r)
            if (m_model.record(r).value(QStringLiteral("HolidayNo")).toInt() == m_editNo)
                row = r;
    if (row >= 0)
        setCurrentRow(row);
    // If the edited holiday is not in the list, this is the list's own current record, used
    // further down only to keep that place; the number and date to delete come from the entry.
    const QSqlRecord record = currentRecord();
    const int holidayNo = editing ? m_editNo : record.value(QStringLiteral("HolidayNo")).toInt();
    const QDate date = editing ? m_entryDate
                               : QDate(record.value(QStringLiteral("YearNo")).toInt(),
                                       record.value(QStringLiteral("MonthNo")).toInt(),
                                       record.value(QStringLiteral("DayNo")).toInt());
    if (qz::PlaySoundQuestion)
        qz::PlaySoundQuestion();
    if (messageBox("DeleteRecord", 36) != 6)
        return;
    QString error;
    // Only a failed statement stops here. A holiday that was already gone counts as deleted, and
    // the reload shows the list without it.
    if (m_store.remove(holidayNo, &error) == HolidayStore::Result::Failed) {
        qWarning("qz.basic: the holiday cannot be deleted: %s", qPrintable(error));
        refuse();
        records::showWriteFailure(kBasicSection, "DeleteError", m_db, error);
        return;
    }
    if (qz::AddProgramRunEdit)
        qz::AddProgramRunEdit(kHolidayProgram, date.toString(Qt::ISODate).toUtf8().constData());
    // The holiday that followed the deleted one becomes current; a list of another year than
    // the deleted holiday's stays on its current holiday.
    const Locate next = row >= 0 ? Locate{0, QDate(), row}
                                 : Locate{record.value(QStringLiteral("HolidayNo")).toInt(), QDate(), std::max(0, currentRow())};
    // With neither number nor date to look for, the row serves as the fallback: after row 2 is
    // deleted, the former row 3 is the new row 2 and becomes current.
    backToView(m_loadedYear, next, true);
}

void TfrmHoliday::btnOkClick()
{
    if (m_mode == Mode::View)
        return refuse();
    Locate saved;
    // A refused save leaves the mode and the typed name as they are, so the user can correct the
    // entry or cancel it.
    if (!saveHoliday(saved))
        return;
    if (qz::PlaySoundOk)
        qz::PlaySoundOk();
    // The entry's own year is opened, which can differ from the listed one if the year box was
    // changed meanwhile.
    backToView(saved.date.isValid() ? saved.date.year() : m_loadedYear, saved, true);
}

void TfrmHoliday::btnCancelClick()
{
    if (m_mode == Mode::View)
        return refuse();
    if (qz::PlaySoundOk)
        qz::PlaySoundOk();
    // This is the list's current holiday, not the entry given up. The calendar does not follow it,
    // so the month on show stays.
    const int current = currentRecord().value(QStringLiteral("HolidayNo")).toInt();
    backToView(yearBoxYear(), {current, QDate(), currentRow()}, false);
}

void TfrmHoliday::btnRefreshClick()
{
    // Stops only when a save was wanted and did not end the entry; refreshing then would lose what
    // was typed.
    if (!askSaveHoliday())
        return;
    if (qz::PlaySoundOk)
        qz::PlaySoundOk();
    // An entry in progress is found again (a new holiday by its date, an edited one by its
    // number) and the calendar turns to it; else the current row stays and so does the month.
    Locate locate{currentRecord().value(QStringLiteral("HolidayNo")).toInt(), QDate(), std::max(0, currentRow())};
    if (m_mode == Mode::Add)
        locate = {0, m_entryDate, locate.fallbackRow};
    else if (m_mode == Mode::Edit)
        locate.holidayNo = m_editNo;
    // Mode and year are read before backToView() returns to view mode and fillYearBox() rebuilds
    // the box.
    const bool followEntry = m_mode != Mode::View;
    const int year = yearBoxYear();
    fillYearBox();
    backToView(year, locate, followEntry);
}

void TfrmHoliday::navigate(int row)
{
    if (m_mode != Mode::View || m_model.rowCount() == 0)
        return refuse();
    if (qz::PlaySoundClick)
        qz::PlaySoundClick();
    // Prior on row 0 asks for -1 and stays on 0, and Next on the last row stays there too. Without
    // a current row, Next asks for 0 and so starts at the top.
    setCurrentRow(std::clamp(row, 0, m_model.rowCount() - 1));
    showCurrentRecord(true);
}

void TfrmHoliday::btnFirstClick() { navigate(0); }
void TfrmHoliday::btnPrevClick() { navigate(currentRow() - 1); }
void TfrmHoliday::btnNextClick() { navigate(currentRow() + 1); }
void TfrmHoliday::btnLastClick() { navigate(m_model.rowCount() - 1); }

void TfrmHoliday::btnOutputClick()
{
    if (qz::PlaySoundOk)
        qz::PlaySoundOk();
    // The report covers the year in the list. Its statement has its own order by date, whatever
    // column the list is sorted by.
    const int year = m_loadedYear;
    if (qz::SelectReportLanguage)
        qz::SelectReportLanguage(kBasicSection);
    if (qz::AddReportVariable)
        qz::AddReportVariable("Year", QByteArray::number(year).constData());
    // Fills the :year placeholder of kReportSelect, so it has to come before ShowReport. The
    // variable "Year" above is set separately from it.
    qz::reportdata::addReportParameter(QStringLiteral("year"), qint64(year));
    if (qz::ShowReport)
        qz::ShowReport("Holiday.frf", kReportSelect);
}

void TfrmHoliday::dgdHDataTitleClick(int column)
{
    const QString name = m_model.record().fieldName(column);
    if (name.isEmpty())
        return;
    // Descending first; a sort that is descending turns ascending on the column clicked.
    m_sortDescending = !m_sortDescending;
    m_sortColumn = name;
    // Taken before the reload, because the new order moves the holiday to another row. The load
    // also rebuilds m_index, so the day panels lead to the right rows again.
    const int current = currentRecord().value(QStringLiteral("HolidayNo")).toInt();
    loadHolidayYear(m_loadedYear, {current, QDate(), 0});
    m_grid->horizontalHeader()->setSortIndicatorShown(true);
    m_grid->horizontalHeader()->setSortIndicator(column, m_sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// Window life and input ----------------------------------------------------------------------

int TfrmHoliday::messageBox(const char* key, int flags)
{
    if (qz::SelectLanguage)
        qz::SelectLanguage(kBasicSection);
    // Without the message function the answer is 0, which the callers that ask a question take as
    // a refusal: nothing is deleted and an entry in progress is not closed.
    return qz::ShowMessageBox ? qz::ShowMessageBox(key, "SystemMessage", flags) : 0;
}

void TfrmHoliday::refuse()
{
    if (qz::PlaySoundError)
        qz::PlaySoundError();
}

void TfrmHoliday::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window gets a show event each time it is shown again; the language, the grid layout and
    // the opening sound belong to the first one.
    if (m_shown)
        return;
    m_shown = true;
    if (qz::SetupFormLanguage)
        qz::SetupFormLanguage(this, kBasicSection);
    if (qz::GetDBGridView)
        qz::GetDBGridView(m_grid, kLayoutKey);
    if (qz::PlaySoundOpen)
        qz::PlaySoundOpen();
}

void TfrmHoliday::closeEvent(QCloseEvent* event)
{
    if (m_mode != Mode::View) {
        if (qz::PlaySoundQuestion)
            qz::PlaySoundQuestion();
        // Agreeing closes the window and drops the entry without saving it; every other answer
        // keeps the window open.
        if (messageBox(m_mode == Mode::Add ? "AddCehckExit" : "EditCehckExit", 36) != 6) {
            event->ignore();
            return;
        }
    }
    // A window that was never shown has not had its stored grid layout applied, so it must not
    // write its default layout over it.
    if (qz::SetDBGridView && m_shown)
        qz::SetDBGridView(m_grid, kLayoutKey);
    if (qz::PlaySoundClose)
        qz::PlaySoundClose();
    QWidget::closeEvent(event);
}

bool TfrmHoliday::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid->viewport() && event->type() == QEvent::Wheel) {
        // Turning the wheel down selects the next holiday and up the previous one, one row an
        // event. The event is consumed even for a delta of 0, so the list does not scroll by
        // itself.
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        if (delta < 0)
            btnNextClick();
        else if (delta > 0)
            btnPrevClick();
        return true;
    }
    if (watched == m_grid && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // The key obeys the right through the button's state. Without the right it is consumed
        // with no effect and no sound.
        if (findChild<QToolButton*>(QStringLiteral("btnDelete"))->isEnabled())
            btnDeleteClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qz::basic
