/*
 * Lists absence records for a department, holder, type and period, totals their minutes, and
 * prints or exports them. Choosing a department or pressing Search builds a filter from the tree
 * and the boxes, and loadList runs it, remembering filter and dates so that Refresh and the report
 * refer to what is listed rather than to boxes edited since. The records sit in m_list in query
 * order while m_sorted gives the grid its order, so a grid row must be mapped before it is used on
 * m_list. Printing and exporting reuse the fetched records, after checking again which holders the
 * user may still see.
 */
#include "TfrmTimeAttendanceAbsenceView.h"

#include "AttendancePlugin.h"
#include "AttendanceReportData.h"
#include "AttendanceReportWindow.h"
#include "AttendanceWidgets.h"

#include "qz/Binders.h"
#include "qz/KeyText.h"
#include "qz/pickers/HolderRights.h"
#include "qz/pickers/PermittedDepartments.h"
#include "qz/records/ColumnCaptions.h"
#include "qz/records/DateBox.h"
#include "qz/records/ListMoves.h"
#include "qz/reportdata/ReportDataFile.h"
#include "qz/reportdata/Workbook.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

namespace qz::attendance {

namespace {

// The same key loads the grid layout at the first show and stores it at close; both calls must
// keep using one value.
const char* const kLayoutKey = "QZTimeAttendanceAbsenceOfAbsentData";
const char* const kReportTemplate = "TimeAttendanceAbsenceView.frf";
// The item role that holds a department's number: the tree is filled, pruned and read through it,
// so the three must agree.
constexpr int kNumberRole = Qt::UserRole;

// Fills a code box: a blank item (code ""), then one "code : name" item per row.
void fillWithBlank(QComboBox* box, QStringList& codes, QSqlDatabase& db, const records::Statement& statement)
{
    // Box and code list are emptied and refilled together because the index of an item is also the
    // index of its code. If the query fails, just the blank item and its empty code remain, which
    // means no narrowing.
    box->clear();
    codes.clear();
    box->addItem(QString());
    codes << QString();
    QSqlQuery rows(db);
    if (records::runQuery(rows, statement))
        fillCodeNameCombo(box, codes, rows, 0, 1);
}

} // namespace

// Builds the widgets and connections only; departments, dates, types and the first list are loaded
// at the first show.
TfrmTimeAttendanceAbsenceView::TfrmTimeAttendanceAbsenceView(QSqlDatabase db, int rights, QWidget* parent)
    : QWidget(parent), m_db(std::move(db)), m_rights(rights)
{
    // Closing destroys the window, so a pointer kept to it elsewhere dangles after close.
    setAttribute(Qt::WA_DeleteOnClose);
    m_dataFile = new reportdata::ReportDataFile(reportdata::ReportDataFile::programReportFolder(),
                                                QStringLiteral("TimeAttendanceAbsenceView"), this);
    setObjectName(QStringLiteral("frmTimeAttendanceAbsenceView"));
    setWindowTitle(tr("Absence View"));
    auto* outer = new QVBoxLayout(this);

    auto* toolbar = new QHBoxLayout;
    const auto button = [this, toolbar](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        toolbar->addWidget(b);
        return b;
    };
    // The four move buttons rely on moveTo to clamp. With no current record row() is -1, so Next
    // asks for row 0 and Prior for -2, and both end on the first record.
    connect(button("btnFirst", tr("First")), &QPushButton::clicked, this, [this] { moveTo(0); });
    connect(button("btnPrev", tr("Prior")), &QPushButton::clicked, this,
            [this] { moveTo(dgdAbsentData->currentIndex().row() - 1); });
    connect(button("btnNext", tr("Next")), &QPushButton::clicked, this,
            [this] { moveTo(dgdAbsentData->currentIndex().row() + 1); });
    connect(button("btnLast", tr("Last")), &QPushButton::clicked, this, [this] { moveTo(m_sorted.rowCount() - 1); });
    connect(button("btnRefresh", tr("Refresh")), &QPushButton::clicked, this,
            &TfrmTimeAttendanceAbsenceView::btnRefreshClick);
    QPushButton* output = button("btnOutput", tr("Print"));
    // Printing takes the Print right; the search and the export take none.
    output->setEnabled((m_rights & 0x40) != 0);
    connect(output, &QPushButton::clicked, this, &TfrmTimeAttendanceAbsenceView::btnOutputClick);
    connect(button("btnExport", tr("Export Excel")), &QPushButton::clicked, this,
            &TfrmTimeAttendanceAbsenceView::btnExportClick);
    toolbar->addStretch();
    connect(button("btnNewExit", tr("Exit")), &QPushButton::clicked, this, &QWidget::close);
    outer->addLayout(toolbar);

    auto* splitter = new QSplitter(this);
    trvDepartment = new QTreeWidget(splitter);
    trvDepartment->setObjectName(QStringLiteral("trvDepartment"));
    trvDepartment->setHeaderHidden(true);
    trvDepartment->setItemsExpandable(false);
    trvDepartment->setRootIsDecorated(false);
    // A department taken from the user leaves the tree at the next click on it and at Refresh.
    m_treeKeeper = pickers::keepToLoginUserDepartments(trvDepartment, kNumberRole, m_db);
    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);

    auto* filter = new QHBoxLayout;
    const auto label = [right, filter](const char* name, const QString& caption) {
        auto* l = new QLabel(caption, right);
        l->setObjectName(QLatin1String(name));
        filter->addWidget(l);
    };
    dtStart = new QDateEdit(right);
    dtStart->setObjectName(QStringLiteral("dtStart"));
    dtEnd = new QDateEdit(right);
    dtEnd->setObjectName(QStringLiteral("dtEnd"));
    records::setupDateBox(dtStart);
    records::setupDateBox(dtEnd);
    cmbHolder = new QComboBox(right);
    cmbHolder->setObjectName(QStringLiteral("cmbHolder"));
    cmbHolder->setMinimumContentsLength(16);
    cmbType = new QComboBox(right);
    cmbType->setObjectName(QStringLiteral("cmbType"));
    cmbType->setMinimumContentsLength(12);
    // The codes change only when the user chooses an item.
    connect(cmbHolder, &QComboBox::activated, this, [this](int index) { m_holderNo = m_holderCodes.value(index); });
    connect(cmbType, &QComboBox::activated, this, [this](int index) { m_attendNo = m_typeCodes.value(index); });
    auto* scan = new QPushButton(tr("Search"), right);
    scan->setObjectName(QStringLiteral("btnScan"));
    scan->setAutoDefault(false);
    connect(scan, &QPushButton::clicked, this, &TfrmTimeAttendanceAbsenceView::btnScanClick);
    label("labStart", tr("Start Date:"));
    filter->addWidget(dtStart);
    label("labEnd", tr("End Date:"));
    filter->addWidget(dtEnd);
    label("labHolder", tr("Holder:"));
    filter->addWidget(cmbHolder, 1);
    label("labType", tr("Type:"));
    filter->addWidget(cmbType, 1);
    filter->addWidget(scan);
    rightLayout->addLayout(filter);
    auto* months = new QHBoxLayout;
    // A month button changes the two dates but does not load the list itself; the new period
    // counts at the next Search or department change.
    addMonthButtons(months, right, 40, [this](int month) { setMonthRange(dtStart, dtEnd, month); });
    months->addStretch();
    rightLayout->addLayout(months);

    // The proxy sorts for display only: m_list keeps the query's order, and rows of the two models
    // differ once a title has been clicked.
    m_sorted.setSourceModel(&m_list);
    dgdAbsentData = new QTableView(right);
    dgdAbsentData->setObjectName(QStringLiteral("dgdAbsentData"));
    dgdAbsentData->setModel(&m_sorted);
    dgdAbsentData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dgdAbsentData->setSelectionBehavior(QAbstractItemView::SelectRows);
    dgdAbsentData->setSelectionMode(QAbstractItemView::SingleSelection);
    dgdAbsentData->verticalHeader()->hide();
    dgdAbsentData->horizontalHeader()->setSectionsClickable(true);
    // The filter sits on the viewport, not on the table, because the viewport is the widget that
    // receives the wheel events of a scroll area.
    dgdAbsentData->viewport()->installEventFilter(this);
    connect(dgdAbsentData->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TfrmTimeAttendanceAbsenceView::titleClick);
    rightLayout->addWidget(dgdAbsentData, 1);

    auto* totals = new QHBoxLayout;
    const auto panel = [right](const char* name) {
        auto* p = new QLabel(QStringLiteral("0"), right);
        p->setObjectName(QLatin1String(name));
        p->setFrameShape(QFrame::Panel);
        p->setFrameShadow(QFrame::Sunken);
        p->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        p->setMinimumWidth(60);
        return p;
    };
    pnlHr = panel("pnlHr");
    pnlMin = panel("pnlMin");
    const auto caption = [right, totals](const char* name, const QString& text) {
        auto* l = new QLabel(text, right);
        l->setObjectName(QLatin1String(name));
        totals->addWidget(l);
    };
    totals->addStretch();
    caption("labTotal", tr("Total:"));
    totals->addWidget(pnlHr);
    caption("labHour", tr("Hour"));
    totals->addWidget(pnlMin);
    caption("labMin", tr("Min"));
    rightLayout->addLayout(totals);

    splitter->setStretchFactor(1, 1);
    splitter->setSizes({160, 840});
    outer->addWidget(splitter, 1);
    resize(1000, 600);
}

// The order inside the first-show step matters. Dates and types are set before trvDepartmentChange
// reads them for the first list, and the tree's signal is connected after that, so filling the
// tree does not start a load of its own. The stored layout comes last, when the grid has its
// columns.
void TfrmTimeAttendanceAbsenceView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    firstShow(this, m_shown, [this] {
        pickers::fillDepartmentTree(trvDepartment, messageText("All Department"), kNumberRole,
                                    pickers::loadLoginUserDepartments(m_db, kAttendanceSection));
        const QDate today = QDate::currentDate();
        dtStart->setDate(QDate(today.year(), today.month(), 1));
        // The default period is the whole current month, also the days still to come: on 10
        // February 2024 it runs from the 1st to the 29th.
        dtEnd->setDate(QDate(today.year(), today.month(), today.daysInMonth()));
        fillWithBlank(cmbType, m_typeCodes, m_db, absenceTypeStatement());
        trvDepartmentChange();
        // Columns fit their titles and the first records until the user's own layout is stored.
        dgdAbsentData->resizeColumnsToContents();
        connect(trvDepartment, &QTreeWidget::currentItemChanged, this,
                &TfrmTimeAttendanceAbsenceView::trvDepartmentChange);
        if (qz::GetDBGridView)
            qz::GetDBGridView(dgdAbsentData, kLayoutKey);
    });
}

// The layout is stored only when m_shown is set, so a window closed before its first show does not
// replace the user's layout with that of an empty grid.
void TfrmTimeAttendanceAbsenceView::closeEvent(QCloseEvent* event)
{
    if (m_shown && qz::SetDBGridView)
        qz::SetDBGridView(dgdAbsentData, kLayoutKey);
    playSound(qz::PlaySoundClose);
    QWidget::closeEvent(event);
}

bool TfrmTimeAttendanceAbsenceView::eventFilter(QObject* watched, QEvent* event)
{
    // The wheel over the grid moves the current record instead of scrolling.
    if (watched == dgdAbsentData->viewport() && event->type() == QEvent::Wheel) {
        // A step of 0 moves nothing, yet the event is still consumed below, so the table never
        // scrolls by itself on a wheel turn.
        const int step = records::wheelRowStep(static_cast<QWheelEvent*>(event));
        if (step != 0)
            moveTo(dgdAbsentData->currentIndex().row() + step);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Builds the filter shared by the holder box and the list. It leaves holderNo empty, which
// btnScanClick fills in for a search; the type chosen last applies in both cases. Without a
// current node the department number is empty.
AbsenceFilter TfrmTimeAttendanceAbsenceView::nodeFilter()
{
    AbsenceFilter filter;
    const QTreeWidgetItem* node = trvDepartment->currentItem();
    filter.departmentNo = node ? node->data(0, kNumberRole).toString() : QString();
    // The user's departments as they are now, under the root and under a department alike;
    // unreadable rights list nothing.
    filter.restriction = pickers::restrictionOf(pickers::loadLoginUserDepartments(m_db, kAttendanceSection));
    filter.attendNo = m_attendNo;
    return filter;
}

void TfrmTimeAttendanceAbsenceView::fillHolders(const AbsenceFilter& filter)
{
    fillWithBlank(cmbHolder, m_holderCodes, m_db, absenceHolderStatement(filter));
    // The holder chosen last stays chosen where the new list has it; elsewhere the box shows
    // the blank item and the search applies none, as the box says.
    const int chosen = m_holderNo.isEmpty() ? -1 : m_holderCodes.indexOf(m_holderNo);
    // Index 0 is the blank item and -1 means not found, so only a value above 0 is a real match:
    // with codes "", "A1", "B7" and "B7" chosen last, item 2 is selected. Setting the index from
    // code does not emit activated, so m_holderNo stays as it is.
    if (chosen > 0)
        cmbHolder->setCurrentIndex(chosen);
    else
        m_holderNo.clear();
}

void TfrmTimeAttendanceAbsenceView::trvDepartmentChange()
{
    // One filter serves both calls, so the holder box and the list are built from the same reading
    // of the user's departments.
    const AbsenceFilter filter = nodeFilter();
    fillHolders(filter);
    // The department's whole list: the holder box narrows the next search only.
    loadList(filter, dtStart->date(), dtEnd->date());
}

void TfrmTimeAttendanceAbsenceView::btnScanClick()
{
    if (dtEnd->date() < dtStart->date()) {
        // A reversed period is corrected to a single day and refused: with start 10 May and end 3
        // May the end becomes 10 May, and nothing is searched until the user presses Search again.
        dtEnd->setDate(dtStart->date());
        refuseEndBeforeStart(findChild<QLabel*>(QStringLiteral("labStart")), findChild<QLabel*>(QStringLiteral("labEnd")));
        return;
    }
    AbsenceFilter filter = nodeFilter();
    filter.holderNo = m_holderNo;
    // The empty-result message needs a successful load, because a failed one also leaves no rows
    // and has already shown its own error.
    if (loadList(filter, dtStart->date(), dtEnd->date()) && m_list.rowCount() == 0)
        messageBox("NoMatchData", 64);
}

void TfrmTimeAttendanceAbsenceView::btnRefreshClick()
{
    m_treeKeeper->removeTakenDepartments();
    // Repeats the last load with its remembered filter and dates; a date, holder or type changed
    // since then has no effect here.
    loadList(m_listFilter, m_listFrom, m_listTo);
}

// Replaces the list, then resets order, captions, widths, current record and totals to match it.
// Returns false after a failed read, with the grid emptied and the error already shown, so callers
// need not report it.
bool TfrmTimeAttendanceAbsenceView::loadList(const AbsenceFilter& filter, const QDate& from, const QDate& to)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QSqlQuery query(m_db);
    QString error;
    const bool opened = openAbsenceList(query, absenceListQuery(filter), from, to, &error);
    // Remembered even when opening failed, so Refresh tries the same search again. On Refresh the
    // argument is m_listFilter itself, which makes this a harmless self-assignment.
    m_listFilter = filter;
    m_listFrom = from;
    m_listTo = to;
    m_sort.clear();
    // Column -1 puts the proxy back into the query's order; otherwise the new records would appear
    // under the previous title sort.
    m_sorted.sort(-1);
    if (opened) {
        m_list.setQuery(std::move(query));
        // The model may fetch in blocks, and rowCount covers only the rows fetched so far.
        // Fetching to the end is what makes the totals, the sorting, the Last button, the report
        // and the export cover the whole list.
        while (m_list.canFetchMore())
            m_list.fetchMore();
    } else {
        m_list.clear();
    }
    records::captionColumns(m_list, kAttendanceSection);
    // Columns from kAbsenceShownColumns on are hidden in the grid but stay readable through the
    // records.
    for (int column = 0; column < m_list.columnCount(); ++column)
        dgdAbsentData->setColumnHidden(column, column >= kAbsenceShownColumns);
    // A column narrower than its title or its dates and times widens; a wider one stays.
    QHeaderView* header = dgdAbsentData->horizontalHeader();
    for (int column = 0; column < kAbsenceShownColumns && column < m_list.columnCount(); ++column) {
        // The old width is kept because resizing to contents can also shrink: a column of 120
        // whose contents need 80 goes back to 120, while one of 50 grows to 80.
        const int before = header->sectionSize(column);
        dgdAbsentData->resizeColumnToContents(column);
        if (header->sectionSize(column) < before)
            header->resizeSection(column, before);
    }
    moveTo(0);
    showTotals();
    // The wait cursor is taken back before the error box opens, so the user does not answer it
    // under an hourglass.
    QApplication::restoreOverrideCursor();
    if (!opened) {
        playSound(qz::PlaySoundError);
        messageBox("ReadError", 16);
    }
    return opened;
}

// Adds up the fetched records in m_list, whose order does not matter here. After a failed load the
// record has no TotalTime, the index is -1, the loop is skipped and the total is 0. The sum stays
// in m_totalMinutes for the report.
void TfrmTimeAttendanceAbsenceView::showTotals()
{
    const int totalColumn = m_list.record().indexOf(QStringLiteral("TotalTime"));
    m_totalMinutes = 0;
    for (int row = 0; totalColumn >= 0 && row < m_list.rowCount(); ++row)
        m_totalMinutes += m_list.index(row, totalColumn).data().toDouble();
    const HoursMinutesText total = hoursAndMinutes(m_totalMinutes);
    pnlHr->setText(total.hours);
    pnlMin->setText(total.minutes);
}

// The header passes the logical column, so field and sort column still match when the columns are
// shown in another order.
void TfrmTimeAttendanceAbsenceView::titleClick(int column)
{
    const QString field = m_list.record().fieldName(column);
    if (field.isEmpty())
        return;
    // Descending first, then each click flips the direction; the fetched records are sorted.
    m_sort = records::titleClickSort(m_sort, field);
    // A second copy, because printing uses up m_reportSort while m_sort must survive to flip the
    // direction at the next click.
    m_reportSort = m_sort;
    m_sorted.sort(column, m_sort.endsWith(QStringLiteral(" DESC")) ? Qt::DescendingOrder : Qt::AscendingOrder);
    moveTo(0);
}

void TfrmTimeAttendanceAbsenceView::moveTo(int row)
{
    // An empty list must leave here: std::clamp with an upper bound of -1 below the lower bound 0
    // is undefined. With 10 records, row 10 becomes 9 and row -1 becomes 0.
    if (m_sorted.rowCount() == 0)
        return;
    dgdAbsentData->selectRow(std::clamp(row, 0, m_sorted.rowCount() - 1));
}

// Finds the listed holders who are outside the user's departments by now. An empty list means
// nobody is left out; nullopt means the check failed and the error has been shown, so the caller
// must stop without output.
std::optional<QStringList> TfrmTimeAttendanceAbsenceView::listedHoldersNotYours()
{
    QString error;
    const std::optional<QStringList> notYours = pickers::tellHoldersLeftOut(m_db, m_list, kAttendanceSection, &error);
    if (!notYours)
        showError("ReportReadError", error);
    return notYours;
}

void TfrmTimeAttendanceAbsenceView::btnOutputClick()
{
    // The right is tested again here because this public method can be called without the button,
    // whose disabled state guards only the click.
    if (!(m_rights & 0x40))
        return playSound(qz::PlaySoundError);
    // The report prints the records the grid lists, not read again: what changed since the
    // search shows after the next one, in the grid and the report alike. It follows the last
    // title click once. The records of holders no longer in the user's departments are left out.
    const std::optional<QStringList> notYours = listedHoldersNotYours();
    if (!notYours)
        return;
    const KeySet refused(*notYours);
    std::vector<QSqlRecord> rows;
    rows.reserve(size_t(m_list.rowCount()));
    for (int row = 0; row < m_list.rowCount(); ++row)
        if (!refused.contains(m_list.record(row).value(QStringLiteral("HolderNo")).toString()))
            rows.push_back(m_list.record(row));
    // The rows are handed over in the query's order together with the sort text. The exchange
    // empties m_reportSort, so a second print without another title click passes no sort, even
    // though the grid still shows one.
    const reportdata::RecordSet printed =
        absenceReportRecords(m_list.record(), rows, std::exchange(m_reportSort, QString()));
    QString error;
    // The records must be in the file before the report opens, since the report call receives
    // nothing but the template and the file name.
    if (!m_dataFile->save(printed, &error))
        return showError("ReportFileError", error);
    if (qz::SelectReportLanguage)
        qz::SelectReportLanguage(kAttendanceSection);
    // Their period and the total of their minutes.
    addReportVariable(QStringLiteral("labYYMMDD"),
                      records::dateText(m_listFrom) + QStringLiteral(" ~ ") + records::dateText(m_listTo) + u' ');
    const HoursMinutesText total = hoursAndMinutes(m_totalMinutes);
    addReportVariable(QStringLiteral("sTotalHour"), total.hours);
    addReportVariable(QStringLiteral("sTotalMin"), total.minutes);
    if (qz::ShowCustomReport)
        qz::ShowCustomReport(kReportTemplate, m_dataFile->fileName().toUtf8().constData());
}

void TfrmTimeAttendanceAbsenceView::btnExportClick()
{
    // The path is asked for first, so cancelling costs no database check; the proposed name starts
    // with the day, as in "20240210_Absence Data Export".
    const QString path = askExportFile(
        this, QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("_Absence Data Export"));
    if (path.isEmpty())
        return;
    const std::optional<QStringList> notYours = listedHoldersNotYours();
    if (!notYours)
        return;
    const KeySet refused(*notYours);
    // The records in the grid's order, but those of holders no longer in the user's departments;
    // the minutes are number cells, so a spreadsheet adds them up, every other value is text.
    reportdata::Workbook book;
    book.writeHeader(absenceShownFields(),
                     [](const QString& key) { return records::fieldCaption(kAttendanceSection, key); });
    const int minutesColumn = int(absenceShownFields().indexOf(QStringLiteral("TotalTime")));
    int line = 0;
    for (int row = 0; row < m_sorted.rowCount(); ++row) {
        // Grid rows are proxy rows, so each is mapped to its m_list row before the record is read;
        // using the grid row directly would test the wrong holder after a title click.
        const QSqlRecord record = m_list.record(m_sorted.mapToSource(m_sorted.index(row, 0)).row());
        if (refused.contains(record.value(QStringLiteral("HolderNo")).toString()))
            continue;
        ++line;
        for (int column = 0; column < kAbsenceShownColumns; ++column) {
            const QVariant value = m_sorted.index(row, column).data();
            bool number = false;
            const double minutes = value.toDouble(&number);
            // A null total is written as empty text rather than as a 0 cell, so a missing value
            // stays distinct from zero minutes.
            if (column == minutesColumn && number && !value.isNull())
                book.setNumber(line, column, minutes);
            else
                book.setText(line, column, value.toString().trimmed());
        }
    }
    QString error;
    if (!book.save(path, &error)) {
        playSound(qz::PlaySoundError);
        messageBox("ExportFailed", 16);
        return;
    }
    messageBox("DataExportOK", 64);
}

} // namespace qz::attendance
