/*
 * Counts attendance over a period and shows, prints and exports the result. The constructor fixes
 * the columns from the types switched on, and the first show reads the settings and fills the
 * department tree. btnScanClick stores a count in m_result; fillDisplaySet turns it into
 * m_shownRows and the grid for the department in m_departmentKey. The detail labels follow the
 * current grid row, while printing and exporting build their rows from m_result again. A change of
 * department therefore needs no new scan, and a failed scan leaves the earlier result usable.
 */
#include "TfrmAttendanceStatistical.h"

#include "AttendancePlugin.h"
#include "AttendanceReportWindow.h"
#include "AttendanceWidgets.h"
#include "TfrmAttendTypeSetup.h"

#include "qz/Binders.h"
#include "qz/CharacterLimit.h"
#include "qz/FileDialogs.h"
#include "qz/IniFile.h"
#include "qz/pickers/PermittedDepartments.h"
#include "qz/plugin/PluginSurface.h"
#include "qz/plugin/SectionTexts.h"
#include "qz/records/ColumnCaptions.h"
#include "qz/records/DateBox.h"
#include "qz/records/ListMoves.h"
#include "qz/records/ReadOnlyLook.h"
#include "qz/records/RecordQueries.h"
#include "qz/records/WindowPlacement.h"
#include "qz/reportdata/ReportDataFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace qz::attendance {

namespace {

const QString kSection = QStringLiteral("TimeAttendanceStatistical");
// Page "Data" shows holder number, name and every column as name and value, in blocks of 15
// rows; at least 30 pairs.
constexpr int kDataLabels = 30;
constexpr int kDataRows = 15;

QString setting(const char* key, const QString& defaultValue)
{
    return qz::IniFile::read(programIni(), kSection, QString::fromLatin1(key), defaultValue);
}

void writeSetting(const char* key, const QString& value)
{
    qz::IniFile::write(programIni(), kSection, QString::fromLatin1(key), value);
}

// The ini keys of the five export characters, in the order of their boxes.
const char* const kSeparatorKeys[] = {"strStart", "strSpace", "strBField", "strEField", "strLast"};

} // namespace

TfrmAttendanceStatistical::TfrmAttendanceStatistical(QSqlDatabase db, int /*rights*/, QWidget* parent)
    : QWidget(parent), m_db(std::move(db))
{
    setObjectName(QStringLiteral("frmAttendanceStatistical"));
    setWindowTitle(tr("Attendance Statistics"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_dataFile = new reportdata::ReportDataFile(reportdata::ReportDataFile::programReportFolder(),
                                                QStringLiteral("AttendStatistical"), this);
    // The columns are the types switched on now; a new window reads a new set.
    if (auto types = readStatisticsTypes(m_db)) {
        // Must happen before the pages are built, as they make their titles and labels from this
        // list. m_columns keeps the codes in the same order, so titles and cells stay in step. If
        // the read fails, only holder number and name remain as columns.
        m_columnTypes = std::move(*types);
        for (const StatisticsType& type : m_columnTypes)
            m_columns << type.code;
    }

    auto* outer = new QVBoxLayout(this);
    auto* period = new QHBoxLayout;
    const auto dateBox = [this, period](const char* label, const char* name) {
        auto* caption = new QLabel(tr(label), this);
        // "dtStart" gives the caption "lblStart"; btnScanClick looks the two captions up by these
        // names.
        caption->setObjectName(QStringLiteral("lbl") + QLatin1String(name).mid(2));
        auto* box = new QDateEdit(this);
        box->setObjectName(QLatin1String(name));
        qz::records::setupDateBox(box);
        period->addWidget(caption);
        period->addWidget(box);
        // Both boxes are connected here, though the handler reads only the start date.
        connect(box, &QDateEdit::dateChanged, this, &TfrmAttendanceStatistical::dtStartChange);
        return box;
    };
    dtStart = dateBox("Start Date:", "dtStart");
    dtEnd = dateBox("End Date:", "dtEnd");
    auto* months = new QHBoxLayout;
    addMonthButtons(months, this, 32, [this](int month) { monthChosen(month); });
    // The month buttons go by the names btnMonth1 .. btnMonth12.
    for (int month = 1; month <= 12; ++month)
        if (auto* button = findChild<QPushButton*>(QStringLiteral("btn%1").arg(month)))
            button->setObjectName(QStringLiteral("btnMonth%1").arg(month));
    period->addLayout(months);
    period->addStretch();
    outer->addLayout(period);

    auto* choices = new QHBoxLayout;
    const auto yearBox = [this, choices](const char* text, const char* name, int firstMonth, int lastMonth) {
        auto* box = new QCheckBox(tr(text), this);
        box->setObjectName(QLatin1String(name));
        choices->addWidget(box);
        // The clicked signal comes from the user or from click(), not from setChecked. Unticking
        // the other boxes in yearChoice or monthChosen therefore does not set the dates a second
        // time.
        connect(box, &QCheckBox::clicked, this, [this, box, firstMonth, lastMonth] { yearChoice(box, firstMonth, lastMonth); });
        return box;
    };
    chkAllYear = yearBox("All Year Statistic", "chkAllYear", 1, 12);
    chkHalfYear = yearBox("Half Year Statistic", "chkHalfYear", 1, 6);
    chkHalfYearB = yearBox("Half Year Statistic", "chkHalfYearB", 7, 12);
    auto* unitCaption = new QLabel(tr("ShowUnit:"), this);
    unitCaption->setObjectName(QStringLiteral("labShowUnit"));
    pnlUnit = new QLabel(this);
    pnlUnit->setObjectName(QStringLiteral("pnlUnit"));
    pnlUnit->setStyleSheet(QStringLiteral("QLabel { background: #c0dcc0; color: black; padding: 2px 8px; }"));
    choices->addWidget(unitCaption);
    choices->addWidget(pnlUnit);
    choices->addStretch();
    outer->addLayout(choices);

    auto* buttons = new QHBoxLayout;
    const auto button = [this, buttons](const char* text, const char* name, void (TfrmAttendanceStatistical::*handler)()) {
        auto* b = new QPushButton(tr(text), this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    button("Statistic", "btnScan", &TfrmAttendanceStatistical::btnScanClick);
    button("TypeSetup", "btnAttendTypeSetup", &TfrmAttendanceStatistical::btnAttendTypeSetupClick);
    buttons->addStretch();
    // The target row is worked out at the time of the click, not when the button is made. It may
    // lie outside the grid, as with Prev on row 0, which asks for -1; moveTo brings it back into
    // range.
    const auto mover = [this, buttons](const char* text, const char* name, const std::function<int()>& row) {
        auto* b = new QPushButton(tr(text), this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        // The function is captured by value, because the temporary passed to mover is gone when
        // the button is clicked.
        connect(b, &QPushButton::clicked, this, [this, row] { moveTo(row()); });
    };
    const auto current = [this] { return dgdAttendType->currentIndex().row(); };
    mover("First", "btnFirst", [] { return 0; });
    mover("Prev", "btnPrev", [current] { return current() - 1; });
    mover("Next", "btnNext", [current] { return current() + 1; });
    mover("Last", "btnLast", [this] { return m_model.rowCount() - 1; });
    buttons->addStretch();
    button("Print", "btnPrintA", &TfrmAttendanceStatistical::btnPrintAClick);
    auto* closeButton = new QPushButton(tr("Close"), this);
    closeButton->setObjectName(QStringLiteral("btnCloseA"));
    closeButton->setAutoDefault(false);
    buttons->addWidget(closeButton);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    outer->addLayout(buttons);

    pcData = new QTabWidget(this);
    pcData->setObjectName(QStringLiteral("pcData"));
    const auto page = [this](const char* name, const char* title) {
        auto* p = new QWidget(pcData);
        p->setObjectName(QLatin1String(name));
        pcData->addTab(p, tr(title));
        return p;
    };
    buildDataPage(page("tsData", "Data"));
    buildViewPage(page("tsView", "View"));
    buildExportPage(page("tsExport", "Export"));
    pcData->setCurrentIndex(1);
    outer->addWidget(pcData, 1);
    sbMain = new QStatusBar(this);
    sbMain->setObjectName(QStringLiteral("sbMain"));
    sbMain->setSizeGripEnabled(false);
    outer->addWidget(sbMain);

    // The current month at first.
    const QDate today = QDate::currentDate();
    dtStart->setDate(QDate(today.year(), today.month(), 1));
    dtEnd->setDate(QDate(today.year(), today.month(), today.daysInMonth()));
    // Called outright so that the month buttons get their tool tips even if the dates set above
    // were already in the boxes, in which case dateChanged stays silent.
    dtStartChange();
    resize(1000, 560);
}

void TfrmAttendanceStatistical::buildViewPage(QWidget* page)
{
    auto* layout = new QHBoxLayout(page);
    auto* split = new QSplitter(page);
    trvHolder = new QTreeWidget(split);
    trvHolder->setObjectName(QStringLiteral("trvHolder"));
    trvHolder->setHeaderHidden(true);
    trvHolder->setItemsExpandable(false); // the tree stays open
    trvHolder->setStyleSheet(QStringLiteral("QTreeWidget { background: #c0dcc0; }"));
    // A department taken from the user leaves the tree at the next click on it.
    pickers::keepToLoginUserDepartments(trvHolder, Qt::UserRole, m_db);
    dgdAttendType = new QTableView(split);
    dgdAttendType->setObjectName(QStringLiteral("dgdAttendType"));
    dgdAttendType->setModel(&m_model);
    dgdAttendType->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dgdAttendType->setSelectionBehavior(QAbstractItemView::SelectRows);
    dgdAttendType->setSelectionMode(QAbstractItemView::SingleSelection);
    dgdAttendType->verticalHeader()->hide();
    split->setStretchFactor(1, 1);
    split->setSizes({180, 620});
    layout->addWidget(split);

    // These titles must keep the order of the cells in a display row: number, name, then the
    // columns of m_columns.
    QStringList titles{records::fieldCaption(kAttendanceSection, QStringLiteral("HolderNo")),
                       records::fieldCaption(kAttendanceSection, QStringLiteral("HolderName"))};
    for (const StatisticsType& type : m_columnTypes)
        titles << type.name;
    m_model.setColumnCount(titles.size());
    m_model.setHorizontalHeaderLabels(titles);
    connect(trvHolder, &QTreeWidget::currentItemChanged, this, &TfrmAttendanceStatistical::departmentChanged);
    // The selection model comes with setModel, so this connection has to follow it; a later
    // setModel would replace the selection model and cut the details off from the grid.
    connect(dgdAttendType->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfrmAttendanceStatistical::showDetails);
    // The wheel moves the current row instead of scrolling the grid.
    dgdAttendType->viewport()->installEventFilter(this);
}

bool TfrmAttendanceStatistical::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == dgdAttendType->viewport() && event->type() == QEvent::Wheel) {
        // A step beyond either end stops at the first or last row, because moveTo limits the
        // target.
        const int step = records::wheelRowStep(static_cast<QWheelEvent*>(event));
        if (step != 0 && m_model.rowCount() > 0)
            moveTo(dgdAttendType->currentIndex().row() + step);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmAttendanceStatistical::buildDataPage(QWidget* page)
{
    // Blocks of fifteen name and value pairs: holder number and name, then every column, so
    // that a window with many types shows them all (the page scrolls when they do not fit).
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("sbxData"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* labels = new QWidget(scroll);
    auto* layout = new QGridLayout(labels);
    QStringList names{records::fieldCaption(kAttendanceSection, QStringLiteral("HolderNo")),
                      records::fieldCaption(kAttendanceSection, QStringLiteral("HolderName"))};
    QStringList hints{QStringLiteral("HolderNo"), QStringLiteral("HolderName")};
    for (const StatisticsType& type : m_columnTypes) {
        names << type.name;
        hints << type.name;
    }
    // With 5 types there are 7 names and still 30 pairs, 23 of them blank; with 40 types there are
    // 42 pairs.
    const int pairs = std::max<int>(kDataLabels, int(names.size()));
    for (int i = 0; i < pairs; ++i) {
        auto* name = new QLabel(labels);
        name->setObjectName(QStringLiteral("labName%1").arg(i));
        name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* value = new QLabel(labels);
        value->setObjectName(QStringLiteral("labValue%1").arg(i));
        value->setStyleSheet(QStringLiteral("QLabel { color: blue; }"));
        if (i < names.size()) {
            name->setText(names[i] + QLatin1Char(':'));
            name->setToolTip(hints[i]);
        }
        // Pairs run down a block and then on to the next. Pair 17 has 17 % 15 = 2 and 17 / 15 = 1,
        // so it stands in row 2 with its name in grid column 2 and its value in column 3.
        layout->addWidget(name, i % kDataRows, (i / kDataRows) * 2);
        layout->addWidget(value, i % kDataRows, (i / kDataRows) * 2 + 1);
        layout->setColumnStretch((i / kDataRows) * 2 + 1, 1);
        // The position in these lists is the cell's position in a display row; showDetails relies
        // on it.
        m_nameLabels << name;
        m_valueLabels << value;
    }
    // The empty row below the last pair takes the spare height, which keeps the pairs together at
    // the top.
    layout->setRowStretch(kDataRows, 1);
    scroll->setWidget(labels);
    pageLayout->addWidget(scroll);
}

void TfrmAttendanceStatistical::buildExportPage(QWidget* page)
{
    auto* layout = new QGridLayout(page);
    // The ini file keeps the position of a choice, not its character, so reordering a list changes
    // what a saved setting means. The opening and closing lists run in parallel: position 4 is "{"
    // in one and "}" in the other.
    const QStringList opening{QString(), QStringLiteral("'"), QStringLiteral("\""), QStringLiteral(":"),
                              QStringLiteral("{"), QStringLiteral("["), QStringLiteral("(")};
    const QStringList closing{QString(), QStringLiteral("'"), QStringLiteral("\""), QStringLiteral(":"),
                              QStringLiteral("}"), QStringLiteral("]"), QStringLiteral(")")};
    const QStringList separators{QString(), QStringLiteral("'"), QStringLiteral("\""), QStringLiteral(":"),
                                 QStringLiteral(","), QStringLiteral("."), QStringLiteral("/"), QStringLiteral(";")};
    struct Choice { const char* label; const char* name; const QStringList* items; };
    // The order here must be that of kSeparatorKeys and of the fields filled in separators(),
    // since all three are matched by index.
    const Choice choices[] = {{"First Char:", "edFirstChar", &opening}, {"Space Char:", "edSpaceChar", &separators},
                              {"Field First Char:", "edFieldFirstChar", &opening},
                              {"Field Last Char:", "edFieldLastChar", &closing}, {"Last Char:", "edLastChar", &closing}};
    int row = 0;
    for (const Choice& choice : choices) {
        auto* caption = new QLabel(tr(choice.label), page);
        caption->setObjectName(QStringLiteral("lbl") + QLatin1String(choice.name).mid(2));
        auto* box = new QComboBox(page);
        box->setObjectName(QLatin1String(choice.name));
        box->setEditable(true);
        // Enter in an editable box would otherwise add the typed character to the list; without
        // that the saved positions keep to the fixed choices.
        box->setInsertPolicy(QComboBox::NoInsert);
        qz::holdToCharacters(box->lineEdit(), 1);
        box->addItems(*choice.items);
        layout->addWidget(caption, row, 0);
        layout->addWidget(box, row, 1);
        // Connected after the items are added, so filling a box does not call for a sample while
        // the page is still being built.
        connect(box, &QComboBox::currentTextChanged, this, &TfrmAttendanceStatistical::buildExportSample);
        m_separatorBoxes << box;
        ++row;
    }
    auto* sampleCaption = new QLabel(tr("Export Sample:"), page);
    sampleCaption->setObjectName(QStringLiteral("lblExample"));
    edtExample = new QLineEdit(page);
    edtExample->setObjectName(QStringLiteral("edtExample"));
    edtExample->setReadOnly(true);
    records::paintEditable(edtExample, false);
    layout->addWidget(sampleCaption, row, 0);
    layout->addWidget(edtExample, row, 1, 1, 2);
    auto* exportButton = new QPushButton(tr("Export Data"), page);
    exportButton->setObjectName(QStringLiteral("btnExport"));
    exportButton->setAutoDefault(false);
    layout->addWidget(exportButton, row + 1, 1);
    layout->setColumnStretch(2, 1);
    layout->setRowStretch(row + 2, 1);
    connect(exportButton, &QPushButton::clicked, this, &TfrmAttendanceStatistical::btnExportClick);
}

void TfrmAttendanceStatistical::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The settings come before the department is chosen, so the first display already uses the
    // saved export characters and period.
    firstShow(this, m_shown, [this] {
        readSettings();
        pickers::fillDepartmentTree(trvHolder, messageText("AllDepartments"), Qt::UserRole,
                                    pickers::loadLoginUserDepartments(m_db, kAttendanceSection));
        // Ensures the grid is filled for the tree's current item; if the tree's own signal has
        // already done so, the unchanged key makes this call return at once.
        departmentChanged();
    });
}

// Runs once, on the first show. The period boxes are clicked rather than set, so that yearChoice
// sets the dates; this relies on their being unticked before, as a click turns the state over.
// They are taken in the order HalfYearB, HalfYear, AllYear, and each click unticks the others, so
// the last one saved as ticked wins.
void TfrmAttendanceStatistical::readSettings()
{
    for (int i = 0; i < m_separatorBoxes.size(); ++i) {
        const int index = setting(kSeparatorKeys[i], QStringLiteral("0")).toInt();
        // A position outside the list, such as the -1 saved for a typed character, falls back to
        // the first entry, which is empty.
        m_separatorBoxes[i]->setCurrentIndex(index >= 0 && index < m_separatorBoxes[i]->count() ? index : 0);
    }
    const QString countMin = setting("CountMin", QStringLiteral("1"));
    const QString countHour = setting("CountHour", QStringLiteral("0"));
    const QString roundOff = setting("RoundOff", QStringLiteral("0"));
    // The unit is settled here for the life of the window, and later scans use it unchanged.
    m_unit = statisticsUnit(countMin, countHour, roundOff);
    // Hours go before minutes when both keys are "1"; with neither, the panel stays empty.
    QString unit = countHour == QLatin1String("1") ? messageText("CountUnitbyHour")
                   : countMin == QLatin1String("1") ? messageText("CountUnitbyMin")
                                                      : QString();
    if (roundOff == QLatin1String("1") && countHour == QLatin1String("1"))
        unit += messageText("RoundOff"); // its text begins with a blank
    pnlUnit->setText(unit);
    // A ticked period box from the ini sets its period as a click does.
    for (auto [box, key] : {std::pair{chkHalfYearB, "HalfYearB"}, std::pair{chkHalfYear, "HalfYear"},
                            std::pair{chkAllYear, "AllYear"}})
        if (setting(key, QStringLiteral("0")).toInt() != 0)
            box->click();
    m_exportFolder = QDir::homePath();
}

void TfrmAttendanceStatistical::writeSettings()
{
    // findText gives -1 for a typed character that is not in the list.
    for (int i = 0; i < m_separatorBoxes.size(); ++i)
        writeSetting(kSeparatorKeys[i], QString::number(m_separatorBoxes[i]->findText(m_separatorBoxes[i]->currentText())));
    writeSetting("HalfYearB", chkHalfYearB->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    writeSetting("HalfYear", chkHalfYear->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    writeSetting("AllYear", chkAllYear->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    // The name is set by an export in this window; without one the earlier saved name stays.
    if (!m_exportName.isEmpty())
        writeSetting("FileName", m_exportName);
}

void TfrmAttendanceStatistical::yearChoice(QCheckBox* box, int firstMonth, int lastMonth)
{
    // The click has already turned the box over, so an unticked box here means the user has given
    // the period up, and both dates go to today.
    if (!box->isChecked()) {
        dtStart->setDate(QDate::currentDate());
        dtEnd->setDate(QDate::currentDate());
        return;
    }
    for (QCheckBox* other : {chkAllYear, chkHalfYear, chkHalfYearB})
        if (other != box)
            other->setChecked(false);
    // The year of the clock, not of the dates shown.
    const int year = QDate::currentDate().year();
    dtStart->setDate(QDate(year, firstMonth, 1));
    // The last day comes from stepping to the next month and back one day, which needs no table of
    // month lengths: month 6 gives 1 July and then 30 June, month 12 gives 1 January of the next
    // year and then 31 December.
    dtEnd->setDate(QDate(year, lastMonth, 1).addMonths(1).addDays(-1));
}

// The period boxes are unticked first, since a single month replaces their range and writeSettings
// would otherwise save a box that no longer fits the dates.
void TfrmAttendanceStatistical::monthChosen(int month)
{
    for (QCheckBox* box : {chkAllYear, chkHalfYear, chkHalfYearB})
        box->setChecked(false);
    setMonthRange(dtStart, dtEnd, month);
}

// Finds the buttons by the names the constructor gave them. With a start date in 2024, the button
// for March gets "2024 / 03".
void TfrmAttendanceStatistical::dtStartChange()
{
    const QString year = dtStart->date().toString(QStringLiteral("yyyy"));
    for (int month = 1; month <= 12; ++month)
        if (auto* button = findChild<QPushButton*>(QStringLiteral("btnMonth%1").arg(month)))
            button->setToolTip(year + QStringLiteral(" / %1").arg(month, 2, 10, QLatin1Char('0')));
}

void TfrmAttendanceStatistical::departmentChanged()
{
    QTreeWidgetItem* item = trvHolder->currentItem();
    // Without a current item the last department stays in force.
    if (!item)
        return;
    const QString key = item->data(0, Qt::UserRole).toString();
    // As long as no key has been set, this comparison fails for any text, even an empty one, so
    // the first choice of a department fills the grid.
    if (m_departmentKey == key)
        return;
    m_departmentKey = key;
    fillDisplaySet();
}

void TfrmAttendanceStatistical::btnScanClick()
{
    // The end date is moved to the start date but nothing is counted; the user has to start the
    // scan again.
    if (dtEnd->date() < dtStart->date()) {
        refuseEndBeforeStart(findChild<QLabel*>(QStringLiteral("lblStart")), findChild<QLabel*>(QStringLiteral("lblEnd")));
        dtEnd->setDate(dtStart->date());
        return;
    }
    // Turns away a second call that arrives while a scan is under way, should events be handled
    // meanwhile. The key must be set because it is dereferenced for the scan below.
    if (m_scanning || !m_departmentKey)
        return;
    m_scanning = true;
    messageBox("AttendNotice", 64);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    pcData->setCurrentIndex(1);
    const QString status = messageText("ScanAttendView");
    sbMain->showMessage(status);
    // The user's departments are read anew: rights changed meanwhile apply at once.
    const auto permitted = pickers::loadLoginUserDepartments(m_db, kAttendanceSection);
    QString error;
    std::optional<StatisticsResult> result;
    int progressBox = 0;
    // The call with done at 0 opens the progress box with the total; each later call moves it on
    // by one step, whatever the value of done. If no box was opened, progressBox stays 0 and the
    // later calls do nothing.
    const auto progress = [&](int done, int total) {
        if (done == 0) {
            if (qz::ShowProcessFormNoCancel)
                progressBox = qz::ShowProcessFormNoCancel(1, total, status.toUtf8().constData());
        } else if (progressBox > 0 && qz::IncProcessFormPosition) {
            qz::IncProcessFormPosition(progressBox, 1);
        }
    };
    if (permitted)
        result = scanStatistics(m_db, dtStart->date(), dtEnd->date(), {permitted->restriction, *m_departmentKey},
                                m_unit, &error, progress);
    // The progress box and the wait cursor are gone before any failure message is shown.
    if (progressBox > 0 && qz::CloseProcessForm)
        qz::CloseProcessForm(progressBox);
    QApplication::restoreOverrideCursor();
    sbMain->clearMessage();
    // There is no return between setting this flag and clearing it. One added in between would
    // leave the window refusing every later scan, with the wait cursor still on.
    m_scanning = false;
    // Tested before the result: without the departments no scan was run, and the empty result
    // would otherwise be reported as statistics that could not be read.
    if (!permitted)
        return;
    if (!result) {
        // The last result stays; nothing is shown as a count that was not read.
        playSound(qz::PlaySoundError);
        if (!records::showDatabaseFailure(kAttendanceSection, m_db))
            messageBox("StatisticsNotRead", 16);
        return;
    }
    // No type is switched on for the statistics: the last result stays as it is shown.
    if (result->types.empty()) {
        // Puts the count back in the status bar, where the scan's own message had replaced it.
        showRecordCount();
        return;
    }
    m_result = std::move(*result);
    fillDisplaySet();
    trvHolder->setFocus();
}

// The grid and m_shownRows are emptied and filled together, so a row number means the same holder
// in both; showDetails depends on this. Without a chosen department both stay empty.
void TfrmAttendanceStatistical::fillDisplaySet()
{
    m_model.removeRows(0, m_model.rowCount());
    m_shownRows.clear();
    if (!m_departmentKey)
        return;
    m_shownRows = statisticsDisplayRows(m_result, m_columns, *m_departmentKey);
    for (const QStringList& cells : m_shownRows) {
        QList<QStandardItem*> items;
        for (const QString& cell : cells)
            items << new QStandardItem(cell);
        m_model.appendRow(items);
    }
    dgdAttendType->resizeColumnsToContents();
    showRecordCount();
    // Also needed when there are no rows, because it then clears the detail labels of the earlier
    // display.
    moveTo(0);
    buildExportSample();
}

void TfrmAttendanceStatistical::showRecordCount()
{
    // The key's text (ending in a blank) directly followed by the number.
    sbMain->showMessage(messageText("RecorNumber") + QString::number(m_shownRows.size()));
}

// An empty grid has no valid range to clamp to, so it only clears the details. Otherwise any
// number is allowed: in a grid of 10 rows, -1 becomes 0 and 12 becomes 9.
void TfrmAttendanceStatistical::moveTo(int row)
{
    if (m_model.rowCount() == 0) {
        showDetails();
        return;
    }
    row = std::clamp(row, 0, m_model.rowCount() - 1);
    dgdAttendType->setCurrentIndex(m_model.index(row, 0));
    // Called directly as well, since choosing a row that is already current sends no signal
    // although its cells may be new.
    showDetails();
}

void TfrmAttendanceStatistical::showDetails()
{
    // All values are cleared first, so that nothing of the former row remains when there is no
    // current row or the new one has fewer cells.
    for (QLabel* label : m_valueLabels)
        label->clear();
    const int row = dgdAttendType->currentIndex().row();
    if (row < 0 || size_t(row) >= m_shownRows.size())
        return;
    const QStringList& cells = m_shownRows[size_t(row)];
    for (int i = 0; i < cells.size() && i < m_valueLabels.size(); ++i)
        m_valueLabels[i]->setText(QStringLiteral("  ") + cells[i]);
}

void TfrmAttendanceStatistical::btnPrintAClick()
{
    // Printing needs a result with rows and a chosen department; otherwise the button does
    // nothing.
    if (m_result.rows.empty() || !m_departmentKey)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const reportdata::RecordSet records = statisticsReport(m_result, m_columns, *m_departmentKey);
    QString error;
    // The data must be on disk before the report is opened, because the report gets only the
    // file's name.
    if (!m_dataFile->save(records, &error)) {
        QApplication::restoreOverrideCursor();
        showError("ReportFileError", error);
        return;
    }
    // lab1 stays empty; lab2 .. lab29 name the columns of Attendance2 .. Attendance29.
    for (int i = 1; i <= kStatisticsReportColumns + 1; ++i)
        addReportVariable(QStringLiteral("lab%1").arg(i),
                          i >= 2 && size_t(i - 2) < m_columnTypes.size() ? m_columnTypes[size_t(i - 2)].name : QString());
    addReportVariable(QStringLiteral("labYYMMDD"), records::dateText(dtStart->date()) + QStringLiteral(" ~ ")
                                                       + records::dateText(dtEnd->date()) + QLatin1Char(' '));
    addReportVariable(QStringLiteral("labUnit"), pnlUnit->text());
    QApplication::restoreOverrideCursor();
    // The report has room for 28 columns: the user is told which ones it leaves out.
    if (m_columnTypes.size() > size_t(kStatisticsReportColumns)) {
        // With 30 types the entries 28 and 29 are named, which are the last two columns.
        QStringList leftOut;
        for (size_t i = kStatisticsReportColumns; i < m_columnTypes.size(); ++i)
            leftOut << m_columnTypes[i].name;
        plugin::showSectionText(kAttendanceSection,
                                messageText("StatisticsColumnsLeftOut")
                                    .arg(kStatisticsReportColumns)
                                    .arg(leftOut.join(QStringLiteral(", "))),
                                64);
    }
    // Chosen before the report is opened, so that it applies to this report.
    if (qz::SelectReportLanguage)
        qz::SelectReportLanguage(kAttendanceSection);
    if (qz::ShowCustomReport)
        qz::ShowCustomReport("AttendStatistical.frf", m_dataFile->fileName().toUtf8().constData());
}

// Needs all five boxes to exist. The current text is used rather than the list position, so a
// typed character that is not in the list counts too.
ExportSeparators TfrmAttendanceStatistical::separators() const
{
    return {m_separatorBoxes[0]->currentText(), m_separatorBoxes[1]->currentText(), m_separatorBoxes[2]->currentText(),
            m_separatorBoxes[3]->currentText(), m_separatorBoxes[4]->currentText()};
}

std::vector<QStringList> TfrmAttendanceStatistical::exportRows() const
{
    // The shown rows, their numbers without group separators.
    if (!m_departmentKey)
        return {};
    // Built from m_result again because m_shownRows holds the numbers with group separators, which
    // could be mistaken for one of the chosen export characters.
    return statisticsDisplayRows(m_result, m_columns, *m_departmentKey, false);
}

void TfrmAttendanceStatistical::buildExportSample()
{
    // separators() reads five boxes by index, so this test must come before it for any call made
    // while the page is incomplete.
    if (m_separatorBoxes.size() < 5 || !edtExample)
        return;
    const std::vector<QStringList> rows = exportRows();
    // The first shown row serves as the sample; without rows the field is emptied.
    edtExample->setText(rows.empty() ? QString() : statisticsExportLine(rows.front(), separators(), false).trimmed());
}

void TfrmAttendanceStatistical::btnExportClick()
{
    const QString proposed = setting("FileName", QStringLiteral("Export"));
    const QString file = askSaveFile(this, QString(), QDir(m_exportFolder).filePath(proposed),
                                     {QStringLiteral("TXT (*.txt)"), QStringLiteral("All Files (*)")}, QString());
    // An empty name means that no file was chosen, so nothing is written or remembered.
    if (file.trimmed().isEmpty())
        return;
    // "report" becomes "report.txt" and "report.csv" stays. A name such as "data.2024" counts as
    // having a suffix and gets none added.
    const QString path = QFileInfo(file).suffix().isEmpty() ? file + QStringLiteral(".txt") : file;
    // The next export from this window starts in this folder. Folder and name are noted before the
    // write, so they are kept even if it fails; the name goes to the ini file when the window
    // closes.
    m_exportFolder = QFileInfo(path).absolutePath();
    m_exportName = QFileInfo(path).fileName();
    QString error;
    if (!writeStatisticsExport(path, exportRows(), separators(), &error)) {
        showError("StatisticsExportFailed", error);
        return;
    }
    messageBox("DataExportOK", 64);
}

void TfrmAttendanceStatistical::btnAttendTypeSetupClick()
{
    // The setup takes this window's place; its Exit opens a new statistics window.
    auto* setup = new TfrmAttendTypeSetup(m_db);
    // The setup has no parent, so it outlives this window, which is deleted after the close()
    // below.
    attendanceSurface().track(setup);
    records::presentWindow(setup);
    close();
}

void TfrmAttendanceStatistical::closeEvent(QCloseEvent* event)
{
    // A window that was never shown has not read its settings, and writing them would put the
    // initial values over the saved ones.
    if (m_shown)
        writeSettings();
    // The report data file lasts no longer than the window that wrote it.
    m_dataFile->remove();
    playSound(qz::PlaySoundClose);
    QWidget::closeEvent(event);
}

} // namespace qz::attendance
