/*
 * Shows one month of attendance in two grids, the analysed day codes and the arranged shifts, for
 * the whole list, one department or one holder. The month on screen is held in m_year, m_month and
 * m_day, which follow the date box through picSelectDateCloseUp; only a change of year or month
 * leads to reload, which opens both models with the same filter and then sets widths, titles and
 * status. A typed holder number in m_holderFilter outranks the department box. A double click on a
 * day loads that day and opens the day window, which calls back into refreshKeepingRow. The look
 * and shift name tables must be loaded before the grids can show pictures and hints.
 */
#include "TfrmTimeAttendanceView.h"

#include "AttendancePlugin.h"
#include "AttendanceText.h"
#include "AttendanceWidgets.h"
#include "TfrmTimeAttendanceAnalyzeUpdate.h"
#include "TfrmTimeAttendanceDayShow.h"

#include "qz/Binders.h"
#include "qz/CharacterLimit.h"
#include "qz/KeyText.h"
#include "qz/pickers/HolderRights.h"
#include "qz/plugin/PluginSurface.h"
#include "qz/punchimport/TfrmPunchImport.h"
#include "qz/records/ColumnCaptions.h"
#include "qz/records/DateBox.h"
#include "qz/records/WindowPlacement.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace qz::attendance {

namespace {

// Each key is used twice, to fetch the grid's layout in showEvent and to store it in closeEvent. A
// changed key would no longer meet the layout stored under the old one.
const char* const kAttendLayoutKey = "QZTimeAttendanceAbsenceOfAttendView";
const char* const kArrangeLayoutKey = "QZTimeAttendanceAbsenceOfArrangeView";

// Colours of the day codes that have no picture of their own: one per code the analysis and
// the corrections write, grey for the others.
QColor codeColour(const QString& code)
{
    static const QHash<QString, QColor> colours{
        {QStringLiteral("VV"), QColor(120, 200, 120)}, {QStringLiteral("XX"), QColor(230, 90, 90)},
        {QStringLiteral("QQ"), QColor(240, 200, 80)},  {QStringLiteral("NC"), QColor(240, 150, 60)},
        {QStringLiteral("LA"), QColor(250, 170, 120)}, {QStringLiteral("EA"), QColor(250, 200, 140)},
        {QStringLiteral("LW"), QColor(200, 160, 220)}, {QStringLiteral("RM"), QColor(140, 180, 240)},
        {QStringLiteral("CS"), QColor(120, 210, 210)}, {QStringLiteral("AH"), QColor(190, 190, 250)},
        {QStringLiteral("AJ"), QColor(170, 220, 250)}, {QStringLiteral("JJ"), QColor(110, 170, 230)},
        {QStringLiteral("SH"), QColor(180, 230, 150)}, {QStringLiteral("BX"), QColor(230, 230, 140)},
    };
    return colours.value(code, QColor(210, 210, 210));
}

// Day cells of the result page: the attend type's picture stretched over the cell, or a tile
// in the code's colour with the code; a code without an attend type keeps its text.
class DayCodeDelegate : public QStyledItemDelegate {
public:
    // The looks are taken by reference, so when loadAttendTypes refills the table the grid paints
    // with the new pictures without a new delegate. The table passed in must therefore outlive the
    // painting.
    DayCodeDelegate(const QHash<QString, TfrmTimeAttendanceView::AttendLook>& looks, QObject* parent)
        : QStyledItemDelegate(parent), m_looks(looks) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Only the first two characters choose the look, so "VV1" is painted as "VV". Blank cells
        // and codes missing from the table go to the standard painting, which also draws their
        // selection.
        const QString text = index.data().toString();
        const QString code = text.left(2).trimmed();
        const auto look = m_looks.constFind(code);
        if (text.trimmed().isEmpty() || look == m_looks.constEnd())
            return QStyledItemDelegate::paint(painter, option, index);
        const QRect cell = option.rect.adjusted(1, 1, -1, -1);
        if (!look->picture.isNull()) {
            painter->drawPixmap(cell, look->picture);
        } else {
            painter->fillRect(cell, codeColour(code));
            painter->setPen(Qt::black);
            QFont font = option.font;
            // The code is written at four fifths of the grid's font size, 8 points where the grid
            // uses 10, because the day columns are only 26 pixels wide.
            font.setPointSizeF(font.pointSizeF() * 0.8);
            painter->setFont(font);
            painter->drawText(cell, Qt::AlignCenter, code);
        }
        // Picture and tile cover the normal selection background, so the selection is laid over
        // them last. The alpha of 60 out of 255 keeps the code or picture readable underneath.
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, QColor(0, 0, 128, 60));
    }

private:
    const QHash<QString, TfrmTimeAttendanceView::AttendLook>& m_looks;
};

} // namespace

// The order matters here: the boxes must exist before they are filled, the department must be
// chosen before the first load reads it through currentFilter, and the attend types come before
// the grids are painted.
TfrmTimeAttendanceView::TfrmTimeAttendanceView(QSqlDatabase db, int rights, QWidget* parent)
    : QWidget(parent), m_db(std::move(db)), m_rights(rights)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmTimeAttendanceView"));
    setWindowTitle(tr("Time Attendance View"));
    buildWindow();
    if (qz::SelectFormLanguage)
        qz::SelectFormLanguage(this, kAttendanceSection);
    fillDepartmentBox(m_department, m_departmentCodes, m_db);
    const QString number = records::fieldCaption(kAttendanceSection, QStringLiteral("HolderNo"));
    const QString name = records::fieldCaption(kAttendanceSection, QStringLiteral("HolderName"));
    m_attend.setFixedCaptions(number, name);
    m_arrange.setFixedCaptions(number, name);
    loadAttendTypes();
    selectStoredDepartment();
    const QDate start = takeViewStartDate();
    // Signals are held back while the first date is set, and picSelectDateCloseUp is then called
    // by hand. That way the month is loaded exactly once, even if the box already stood on the
    // wanted date and would have sent no signal.
    m_date->blockSignals(true);
    m_date->setDate(start.isValid() ? start : QDate::currentDate());
    m_date->blockSignals(false);
    picSelectDateCloseUp();
    applyRights();
    resize(1240, 600);
}

void TfrmTimeAttendanceView::buildWindow()
{
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    // Makes one button of the top bar, connects it to its handler and returns it, so that those
    // switched by applyRights can be kept in a member.
    const auto button = [this, bar](const char* name, const QString& caption, void (TfrmTimeAttendanceView::*handler)()) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        bar->addWidget(b);
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    button("btnFirst", tr("First"), &TfrmTimeAttendanceView::btnFirstClick);
    button("btnPrev", tr("Prior"), &TfrmTimeAttendanceView::btnPrevClick);
    button("btnNext", tr("Next"), &TfrmTimeAttendanceView::btnNextClick);
    button("btnLast", tr("Last"), &TfrmTimeAttendanceView::btnLastClick);
    button("btnRefresh", tr("Refresh"), &TfrmTimeAttendanceView::btnRefreshClick);
    m_analyze = button("btnAnalyze", tr("Analyze"), &TfrmTimeAttendanceView::btnAnalyzeClick);
    m_update = button("btnUpdateModify", tr("Update"), &TfrmTimeAttendanceView::btnUpdateModifyClick);
    m_monthlyReport = button("btnMonthlyReport", tr("Monthly Report"), &TfrmTimeAttendanceView::btnMonthlyReportClick);
    // The punch import is reached from here only through a button the window never shows.
    button("btnImportIO", tr("Import IO Data"), &TfrmTimeAttendanceView::btnImportIOClick)->hide();
    bar->addStretch();
    auto* exit = new QPushButton(tr("Exit"), this);
    exit->setObjectName(QStringLiteral("btnExit"));
    exit->setAutoDefault(false);
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
    bar->addWidget(exit);
    layout->addLayout(bar);

    auto* choice = new QGridLayout;
    const auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    m_department = new QComboBox(this);
    m_department->setObjectName(QStringLiteral("cmbDepartment"));
    m_department->setMinimumWidth(220);
    m_holder = new QLineEdit(this);
    m_holder->setObjectName(QStringLiteral("edtHolderNo"));
    qz::holdToCharacters(m_holder, 20);
    m_holder->setMaximumWidth(140);
    m_date = new QDateEdit(this);
    m_date->setObjectName(QStringLiteral("picSelectDate"));
    qz::records::setupDateBox(m_date);
    choice->addWidget(label("labDepartment", tr("Department :")), 0, 0);
    choice->addWidget(m_department, 0, 1);
    choice->addWidget(label("labHolderNo", tr("Holder No :")), 0, 2);
    choice->addWidget(m_holder, 0, 3);
    choice->addWidget(label("labSelectDate", tr("Date :")), 0, 4);
    choice->addWidget(m_date, 0, 5);
    auto* months = new QHBoxLayout;
    months->setSpacing(2);
    for (int month = 1; month <= 12; ++month) {
        auto* b = new QPushButton(QString::number(month), this);
        b->setObjectName(QStringLiteral("btnMonth%1").arg(month));
        b->setAutoDefault(false);
        b->setFixedWidth(34);
        months->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, month] { btnMonthClick(month); });
    }
    months->addStretch();
    choice->addLayout(months, 1, 0, 1, 6);
    choice->setColumnStretch(6, 1);
    layout->addLayout(choice);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pgcMain"));
    m_attendGrid = buildGrid("dgAttend", &m_attend);
    // Only the result grid gets this delegate; the arrangement grid shows its shift numbers as
    // plain text.
    m_attendGrid->setItemDelegate(new DayCodeDelegate(m_looks, m_attendGrid));
    m_arrangeGrid = buildGrid("dgArrange", &m_arrange);
    m_attendGrid->parentWidget()->setObjectName(QStringLiteral("tsAttend"));
    m_arrangeGrid->parentWidget()->setObjectName(QStringLiteral("tsArrange"));
    m_pages->addTab(m_attendGrid->parentWidget(), tr("Attend"));
    m_pages->addTab(m_arrangeGrid->parentWidget(), tr("Arrange"));
    layout->addWidget(m_pages, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("sbMain"));
    layout->addWidget(m_status);

    // dateChanged also comes when the program sets the date, which is what btnMonthClick relies
    // on. The department box uses activated instead, which only a user's choice sends, so
    // selectStoredDepartment can set the index without starting a load.
    connect(m_date, &QDateEdit::dateChanged, this, &TfrmTimeAttendanceView::picSelectDateCloseUp);
    connect(m_department, &QComboBox::activated, this, &TfrmTimeAttendanceView::cmbDepartmentChange);
    connect(m_holder, &QLineEdit::returnPressed, this, &TfrmTimeAttendanceView::edtHolderNoReturn);
    connect(m_attendGrid, &QTableView::doubleClicked, this, &TfrmTimeAttendanceView::dgAttendDblClick);
    connect(m_attendGrid, &QTableView::clicked, this, &TfrmTimeAttendanceView::dgAttendCellClick);
    connect(m_arrangeGrid, &QTableView::clicked, this, &TfrmTimeAttendanceView::dgArrangeCellClick);
}

// Puts the grid on a page of its own and returns the grid; the caller reaches the page through
// parentWidget() to name it and add it as a tab. The model must be a MonthModel, since move and
// eventFilter cast it back to that type.
QTableView* TfrmTimeAttendanceView::buildGrid(const char* name, MonthModel* model)
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* grid = new QTableView(page);
    grid->setObjectName(QLatin1String(name));
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setDefaultSectionSize(24);
    grid->verticalHeader()->hide();
    // A header does not let a section become narrower than its minimum, so the minimum must stay
    // below the 26 pixels that sizeColumns gives a day.
    grid->horizontalHeader()->setMinimumSectionSize(20);
    // A table receives its wheel events on the viewport, not on the view itself, so eventFilter
    // has to be installed there.
    grid->viewport()->installEventFilter(this);
    layout->addWidget(grid);
    return grid;
}

// Refills both lookup tables from the database. A query that fails leaves its table empty: the
// cells then show plain text and the hints stay blank, without a message to the user.
void TfrmTimeAttendanceView::loadAttendTypes()
{
    m_looks.clear();
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (query.exec(QStringLiteral("SELECT AttendNo, AttendName, Picture FROM AttendType ORDER BY AttendNo")))
        while (query.next()) {
            const QString code = query.value(0).toString().trimmed();
            // An empty code is left out, so that a cell whose first two characters are blank finds
            // no look. If two rows give the same trimmed code, the later one replaces the earlier.
            if (!code.isEmpty())
                m_looks.insert(code, {query.value(1).toString().trimmed(), loadJpegFromBlob(query.value(2).toByteArray())});
        }
    m_shiftNames.clear();
    if (query.exec(QStringLiteral("SELECT ShiftNo, ShiftName FROM ShiftType ORDER BY ShiftNo")))
        while (query.next())
            m_shiftNames.insert(query.value(0).toString().trimmed(), query.value(1).toString().trimmed());
}

void TfrmTimeAttendanceView::selectStoredDepartment()
{
    // The department the analysis chose, "ALL" otherwise; one not in the box selects "ALL".
    const QString stored = attendanceSetting("AnalyzeDepartment", QStringLiteral("ALL")).trimmed();
    int index = 0;
    // Entry 0 is the "ALL" choice and is therefore not compared. The other entries are matched by
    // the text before their colon, so "12:Office" is compared as "12".
    for (int i = 1; i < m_department->count(); ++i)
        if (sameKey(textBefore(m_department->itemText(i), QStringLiteral(":")), stored))
            index = i;
    m_department->setCurrentIndex(index);
}

void TfrmTimeAttendanceView::applyRights()
{
    // The Print bit governs the monthly report of the view's own program, and Analyze and
    // Update through the analysis program's rights, as sites have them set up.
    m_monthlyReport->setEnabled((m_rights & kAnalyzeRight) != 0);
    // If the host supplies no rights function the rights count as 0, and both Analyze and Update
    // are switched off.
    const int analyzeRights = qz::GetProgramRight ? qz::GetProgramRight(kAnalyzeProgram) : 0;
    m_analyze->setEnabled((analyzeRights & kAnalyzeRight) != 0);
    m_update->setEnabled((analyzeRights & kAnalyzeRight) != 0);
}

// Turns the user's choice into the filter for both statements. A holder number wins over the
// department; with neither, or with an index that has no code, the filter goes back as it was
// constructed.
MonthFilter TfrmTimeAttendanceView::currentFilter() const
{
    MonthFilter filter;
    if (!m_holderFilter.isEmpty()) {
        filter.kind = MonthFilter::Holder;
        filter.holderNo = m_holderFilter;
        return filter;
    }
    const int index = m_department->currentIndex();
    // The box and m_departmentCodes run in parallel, so the box index is also the index of the
    // code. Index 0 is excluded because it stands for all departments.
    if (index > 0 && index < m_departmentCodes.size()) {
        filter.kind = MonthFilter::Department;
        filter.departmentNo = m_departmentCodes.at(index);
    }
    return filter;
}

// Loads the month in m_year and m_month into both grids. It does nothing while no date has been
// taken over yet, which a year of 0 marks.
void TfrmTimeAttendanceView::reload()
{
    if (m_year == 0)
        return;
    // The user's departments are read anew at each load and passed to both statements. If they
    // cannot be read, no statement is run at all.
    const std::optional<QStringList> departments = loginUserDepartments(m_db);
    const MonthFilter filter = currentFilter();
    // This text is what gets logged when the departments fail, because neither open call is then
    // reached to put in its own error.
    QString error = QStringLiteral("the user's departments cannot be read");
    const bool ok = departments
                    && m_attend.open(m_db, resultRowsStatement(m_year, m_month, filter, *departments), &error)
                    && m_arrange.open(m_db, arrangeRowsStatement(m_year, m_month, filter, *departments), &error);
    // One failure empties both grids, so that they cannot stand side by side with different
    // months. Titles and status are still set afterwards and name the month that was asked for.
    if (!ok) {
        m_attend.clear();
        m_arrange.clear();
        qWarning("qz.attendance: the month cannot be read: %s", qPrintable(error));
        messageBox("ViewLoadError", 16);
    }
    for (QTableView* grid : {m_attendGrid, m_arrangeGrid})
        sizeColumns(grid);
    showTitles();
    showStatus();
}

void TfrmTimeAttendanceView::sizeColumns(QTableView* grid)
{
    // Column 0 holds the row's data number, which refreshKeepingRow uses to find a row again; it
    // is read from the model but not shown. Columns 1 and 2 are the holder's number and name.
    grid->hideColumn(0);
    grid->setColumnWidth(1, 90);
    grid->setColumnWidth(2, 120);
    // Shift numbers are wider than the two-letter day codes.
    for (int d = 1; d <= 31; ++d)
        grid->setColumnWidth(m_attend.dayColumn(d), grid == m_attendGrid ? 26 : 38);
}

// Builds the day headings with the month's holidays and marks the chosen day in both grids. If the
// holidays cannot be read the set stays empty and the month is shown without them.
void TfrmTimeAttendanceView::showTitles()
{
    QSet<int> holidays;
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT DayNo FROM HolidayData WHERE YearNo = ? AND MonthNo = ?"));
    query.addBindValue(m_year);
    query.addBindValue(m_month);
    if (query.exec())
        while (query.next())
            holidays.insert(query.value(0).toInt());
    const auto titles = monthTitles(m_year, m_month, holidays);
    m_attend.setTitles(titles);
    m_arrange.setTitles(titles);
    m_attend.setSelectedDay(m_day);
    m_arrange.setSelectedDay(m_day);
}

void TfrmTimeAttendanceView::showStatus()
{
    // The month is padded to two digits, so March 2024 appears as "2024-03".
    m_status->setText(messageText("ViewMonthStatus").arg(QStringLiteral("%1-%2").arg(m_year).arg(m_month, 2, 10, QChar(u'0'))));
}

// Takes over the date box. Going from 15 to 20 March only moves the mark, while going on to 20
// April reloads. m_day is set first because reload marks it through showTitles.
void TfrmTimeAttendanceView::picSelectDateCloseUp()
{
    const QDate date = m_date->date();
    m_day = date.day();
    if (date.year() != m_year || date.month() != m_month) {
        m_year = date.year();
        m_month = date.month();
        reload();
    } else {
        m_attend.setSelectedDay(m_day);
        m_arrange.setSelectedDay(m_day);
    }
}

void TfrmTimeAttendanceView::cmbDepartmentChange()
{
    // A holder searched for stays shown until the holder field is emptied.
    if (m_holder->text().trimmed().isEmpty()) {
        m_holderFilter.clear();
        reload();
    }
}

// An emptied field clears the filter, and the reload then goes back to the chosen department.
void TfrmTimeAttendanceView::edtHolderNoReturn()
{
    m_holderFilter = m_holder->text().trimmed();
    reload();
}

void TfrmTimeAttendanceView::btnMonthClick(int month)
{
    // Nothing is loaded here: the new date makes the box send dateChanged, which leads to
    // picSelectDateCloseUp. The first is used because it exists in each month, whereas the 31st
    // does not.
    m_date->setDate(QDate(m_date->date().year(), month, 1));
}

// Moves the current row in both grids: -2 goes to the first row, 2 to the last, and -1 or 1 by one
// row. The step is held within the loaded rows, so with 10 rows loaded a step of 1 from row 9
// stays on row 9.
void TfrmTimeAttendanceView::move(int step)
{
    for (QTableView* grid : {m_attendGrid, m_arrangeGrid}) {
        auto* model = static_cast<MonthModel*>(grid->model());
        // The model reads its rows in portions and rowCount tells only those read so far. Without
        // reading the rest, "last" would stop at the end of the current portion.
        if (step == 2 && model->canFetchMore()) {
            while (model->canFetchMore())
                model->fetchMore();
            // The rows just read are laid out now, so the grid can scroll to the last of them.
            grid->doItemsLayout();
        }
        const int rows = model->rowCount();
        if (rows == 0)
            continue;
        const int current = grid->currentIndex().isValid() ? grid->currentIndex().row() : 0;
        // Without a current cell the move counts from row 0 and uses column 1, because column 0 is
        // hidden.
        const int column = grid->currentIndex().isValid() ? grid->currentIndex().column() : 1;
        const int row = step == -2 ? 0 : step == 2 ? rows - 1 : qBound(0, current + step, rows - 1);
        grid->setCurrentIndex(model->index(row, column));
    }
}

void TfrmTimeAttendanceView::btnFirstClick() { move(-2); }
void TfrmTimeAttendanceView::btnPrevClick() { move(-1); }
void TfrmTimeAttendanceView::btnNextClick() { move(1); }
void TfrmTimeAttendanceView::btnLastClick() { move(2); }

void TfrmTimeAttendanceView::btnRefreshClick()
{
    // The types are read before the month, so the newly loaded cells are already painted with the
    // current pictures and names.
    loadAttendTypes();
    reload();
}

void TfrmTimeAttendanceView::btnMonthlyReportClick()
{
    // The month report's own program decides (its right, its window); a new window proposes
    // the month on screen.
    setProposedMonth(m_date->date());
    attendanceSurface().run(kMonthReportProgram);
    // The invalid date withdraws the proposal once run has returned, so that a later start of the
    // program from elsewhere does not take over this month.
    setProposedMonth(QDate());
}

void TfrmTimeAttendanceView::btnAnalyzeClick()
{
    // The analysis proposes the month on screen.
    setProposedMonth(m_date->date());
    attendanceSurface().run(kAnalyzeProgram);
    setProposedMonth(QDate());
    btnRefreshClick();
}

void TfrmTimeAttendanceView::btnUpdateModifyClick()
{
    const int rights = qz::GetProgramRight ? qz::GetProgramRight(kAnalyzeProgram) : 0;
    // The new window is not given this one as its parent. This window deletes itself when it
    // closes below, and a child would be deleted along with it.
    auto* update = new TfrmTimeAttendanceAnalyzeUpdate(m_db, rights, m_date->date());
    attendanceSurface().track(update);
    // showEvent asks for this registered window and leaves out the reminder to analyse while there
    // is one.
    setReanalysisWindow(update);
    records::presentWindow(update);
    close();
}

void TfrmTimeAttendanceView::btnImportIOClick()
{
    // The import window works under the right of the record-collection program.
    const int rights = qz::GetProgramRight ? qz::GetProgramRight(punchimport::kRecordCollectionProgram) : 0;
    if (rights == 0) {
        messageBox("NoProgramRight", 0);
        return;
    }
    auto* import = new punchimport::TfrmTimeAttendanceIOImport(m_db, rights);
    attendanceSurface().track(import);
    records::presentWindow(import);
    close();
}

void TfrmTimeAttendanceView::dgAttendDblClick(const QModelIndex& index)
{
    // dayOf gives 0 for a column that is no day, such as the holder's number or name, so a double
    // click there does nothing.
    if (!index.isValid() || m_attend.dayOf(index.column()) == 0)
        return;
    // One day view at a time: while one is open it only comes to the front.
    if (QWidget* open = TfrmTimeAttendanceDayShow::openInstance()) {
        records::presentWindow(open);
        return;
    }
    const QSqlRecord row = m_attend.record(index.row());
    DayHandover day;
    day.holderNo = row.value(QStringLiteral("HolderNo")).toString().trimmed();
    day.holderName = row.value(QStringLiteral("HolderName")).toString().trimmed();
    // The grid has 31 day columns whatever the month, so day 31 in April gives an invalid date.
    // That is caught below before anything is read for the day.
    day.day = QDate(m_year, m_month, m_attend.dayOf(index.column()));
    QString error;
    bool notYours = false;
    if (!day.day.isValid() || !loadDayHandover(m_db, day, &error, &notYours)) {
        // A holder outside the user's rights gets the refusal message; other failures are logged
        // and answered with the general one. Either way the marked day and the arrangement page
        // stay as they were.
        if (notYours)
            return pickers::refuseHolders(kAttendanceSection, {day.holderNo});
        qWarning("qz.attendance: the day cannot be read: %s", qPrintable(error));
        messageBox("DayViewLoadError", 16);
        return;
    }
    m_day = day.day.day();
    m_attend.setSelectedDay(m_day);
    // The arrangement page shows the chosen holder alone until the next load of the month.
    MonthFilter holder;
    // The filter is local and m_holderFilter is left alone, which is why the next reload brings
    // back the earlier choice.
    holder.kind = MonthFilter::Holder;
    holder.holderNo = day.holderNo;
    if (!m_arrange.open(m_db, arrangeRowsStatement(m_year, m_month, holder, {}), &error)) {
        m_arrange.clear();
        qWarning("qz.attendance: the holder's arrangement cannot be read: %s", qPrintable(error));
        messageBox("ViewLoadError", 16);
    }
    sizeColumns(m_arrangeGrid);
    m_arrange.setSelectedDay(m_day);
    // This window deletes itself on closing and may be gone while the day window is still open.
    // The guarded pointer then turns null and the callback does nothing.
    QPointer<TfrmTimeAttendanceView> self(this);
    auto* dayView = new TfrmTimeAttendanceDayShow(m_db, std::move(day), m_rights, [self] {
        if (self)
            self->refreshKeepingRow();
    });
    attendanceSurface().track(dayView);
    // Back from the day, the user is where the day was chosen.
    connect(dayView, &QObject::destroyed, this, [this] {
        // The connection ends with this window, and a window that is hidden is not brought back up
        // by the end of the day view.
        if (isVisible())
            records::presentWindow(this);
    });
    records::presentWindow(dayView);
}

// Reloads the month and returns to the row that was current, found by its data number because its
// position may have changed. If the row is gone, or the load failed, no row is chosen.
void TfrmTimeAttendanceView::refreshKeepingRow()
{
    const QModelIndex current = m_attendGrid->currentIndex();
    // The number has to be read before reload, which replaces the records behind this index.
    // Afterwards only the remembered column of the index is still used.
    const QVariant dataNo = current.isValid() ? m_attend.record(current.row()).value(0) : QVariant();
    reload();
    if (!current.isValid())
        return;
    // The row may lie beyond the first portion read, so the rest is fetched before the search.
    while (m_attend.canFetchMore())
        m_attend.fetchMore();
    for (int row = 0; row < m_attend.rowCount(); ++row)
        if (m_attend.record(row).value(0) == dataNo) {
            m_attendGrid->setCurrentIndex(m_attend.index(row, current.column()));
            break;
        }
}

void TfrmTimeAttendanceView::dgAttendCellClick(const QModelIndex& index)
{
    const int day = index.isValid() ? m_attend.dayOf(index.column()) : 0;
    QString hint;
    if (day > 0) {
        // A code that is not in the table yields an empty name. The hint is then blank, as it is
        // for a click outside the days, and the hint of the previous cell does not linger.
        hint = m_looks.value(index.data().toString().left(2).trimmed()).name;
        m_arrangeGrid->selectColumn(index.column());
    }
    m_attendGrid->setToolTip(hint);
}

void TfrmTimeAttendanceView::dgArrangeCellClick(const QModelIndex& index)
{
    const int day = index.isValid() ? m_arrange.dayOf(index.column()) : 0;
    QString hint;
    if (day > 0) {
        // The whole trimmed cell text is the key here, unlike the day codes, which are cut to two
        // characters.
        hint = m_shiftNames.value(index.data().toString().trimmed());
        m_attendGrid->selectColumn(index.column());
    }
    m_arrangeGrid->setToolTip(hint);
}

void TfrmTimeAttendanceView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    firstShow(this, m_shown, [this] {
        if (qz::GetDBGridView) {
            qz::GetDBGridView(m_arrangeGrid, kArrangeLayoutKey);
            qz::GetDBGridView(m_attendGrid, kAttendLayoutKey);
        }
        // The reminder is left out when btnUpdateModifyClick, or another caller, has registered a
        // re-analysis window.
        if (!reanalysisWindow()) {
            if (qz::PlaySoundQuestion)
                qz::PlaySoundQuestion();
            messageBox("AfterEditMustAnalyze", 64);
        }
    });
}

void TfrmTimeAttendanceView::closeEvent(QCloseEvent* event)
{
    // Puts the stored department back to "ALL", so the next view starts with all departments
    // unless another choice is stored in between.
    writeAttendanceSetting("AnalyzeDepartment", QStringLiteral("ALL"));
    // A window that was never shown does not write its layouts, since showEvent has not fetched
    // the stored ones for it.
    if (qz::SetDBGridView && m_shown) {
        qz::SetDBGridView(m_arrangeGrid, kArrangeLayoutKey);
        qz::SetDBGridView(m_attendGrid, kAttendLayoutKey);
    }
    if (qz::PlaySoundClose)
        qz::PlaySoundClose();
    QWidget::closeEvent(event);
}

// Lets the wheel move the current row by one instead of scrolling the grid. The event type is
// tested first because the viewports can already receive other events while buildWindow has not
// yet set both grid members.
bool TfrmTimeAttendanceView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel)
        for (QTableView* grid : {m_attendGrid, m_arrangeGrid})
            if (watched == grid->viewport()) {
                auto* model = static_cast<MonthModel*>(grid->model());
                const int rows = model->rowCount();
                if (rows > 0) {
                    const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
                    const QModelIndex current = grid->currentIndex();
                    // Turning the wheel towards the user gives a negative delta and moves one row
                    // down. The size of the delta does not count, and the result stays within the
                    // loaded rows.
                    const int row = qBound(0, (current.isValid() ? current.row() : 0) + (delta < 0 ? 1 : -1), rows - 1);
                    grid->setCurrentIndex(model->index(row, current.isValid() ? current.column() : 1));
                }
                // The event is consumed even when the grid is empty, so the table's own scrolling
                // does not act on it as well.
                return true;
            }
    return QWidget::eventFilter(watched, event);
}

} // namespace qz::attendance
