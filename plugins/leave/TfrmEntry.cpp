/*
 * Runs the two entry windows, one for leave and one for overtime, as a single class whose
 * differences come from a constant definition. Opening the list reads the period's records, shows
 * one of them in the fields, and then loads that day's shift and punches, against which the typed
 * times are counted into minutes. Saving checks the entry step by step, counts it again, hands it
 * to the record functions and reopens the list on the written row. The mode decides which fields
 * can be written and whether a row change may reload them. A busy flag silences the signal
 * handlers while the code fills widgets itself, and whatever reloads the fields must first offer
 * to save the entry.
 */
#include "TfrmEntry.h"
#include "TfrmRecordCopy.h"
#include "TfrmRecordPatch.h"

#include "LeavePlugin.h"

#include "qz/Binders.h"
#include "qz/CharacterLimit.h"
#include "qz/FileDialogs.h"
#include "qz/KeyText.h"
#include "qz/records/CommandBar.h"
#include "qz/leave/EntryWidgets.h"
#include "qz/leave/LeaveRecords.h"
#include "qz/leave/TimeRules.h"
#include "qz/pickers/DeviceDoorPicker.h"
#include "qz/pickers/HolderRights.h"
#include "qz/pickers/PermittedDepartments.h"
#include "qz/plugin/PluginSurface.h"
#include "qz/plugin/SectionTexts.h"
#include "qz/records/ColumnCaptions.h"
#include "qz/records/DateBox.h"
#include "qz/records/ListMoves.h"
#include "qz/records/ReadOnlyLook.h"
#include "qz/records/RecordQueries.h"
#include "qz/reportdata/Workbook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace qz::leave {

// What differs between the two windows. The widget names are used twice, to name a widget and to
// find it again for its handler, so each stands here once. Table and column names go into the SQL
// as text and must therefore stay constants, while values are bound.
struct EntryDefinition : RecordWindowKind {
    bool overTime;
    const char* dateName;
    const char* exportName;
    const char* patchName;
    const char* punchLayoutKey;
    const char* table;
    const char* dateColumn;
    // Handed to fillTypeBox as the group of types the window offers: 3 for leave, 1 for overtime.
    int attendGroup;
    // The start of the StringID of this window's reason phrases; L is matched as L% when the
    // phrase list is filled.
    const char* phrasePrefix;
    const char* listSection;
    const char* exportOk;
    // Follows the current day in the proposed file name, with .xlsx added when the file is asked
    // for.
    const char* exportFile;
    // The unit text, in minutes, that cmbTypeCloseUp hands to fillTypeDefaults for the unit box:
    // 60 for leave, 30 for overtime.
    const char* unitWithoutType;
    // The grid's columns in their order. The export takes the same list without Confirm, so a
    // column added here must also be selected by listStatement.
    QStringList shownColumns;
};

namespace {

// The item role that holds a node's department number. The tree's filling, its keeper and openList
// must all use the same role.
constexpr int kNumberRole = Qt::UserRole;

// The values are matched by position: the inner braces fill the RecordWindowKind base, the rest
// follow the member order of EntryDefinition. Two neighbouring texts swapped by mistake would
// still compile.
const EntryDefinition kLeaveEntry{
    {"frmTimeAttendanceLeave", "Leave Input", kLeaveProgram, "dgLeaveData", "QZTimeAttendanceInputOfLeaveData",
     kLanguageSection, "AddEditLeaveData", 16},
    false, "dtpLeaveDate", "btnLeaveExport", "btnPatchLeave", "QZTimeAttendanceInputOfLeaveIOData", "LeaveData",
    "LeaveDate", 3, "L", "TimeAttendanceLeave", "LeaveDataExportOK", "-Leave Data Export", "60",
    {QStringLiteral("HolderNo"), QStringLiteral("HolderName"), QStringLiteral("LeaveDate"), QStringLiteral("AttendTypeName"),
     QStringLiteral("Reason"), QStringLiteral("FromTime"), QStringLiteral("ToTime"), QStringLiteral("sTotalTime"),
     QStringLiteral("Confirm")}};

// Lists sPatchTime as an additional column, which listStatement selects for overtime alone.
const EntryDefinition kOverTimeEntry{
    {"frmTimeAttendanceOverTime", "OverTime Input", kOverTimeProgram, "dgOverTimeData",
     "QZTimeAttendanceInputOfOverTimeData", kLanguageSection, "AddEditOvertimeData", 16},
    true, "dtpOverTimeDate", "btnOvertimeExport", "btnPatchOvertime", "QZTimeAttendanceInputOfOverTimeIOData",
    "OverTimeData", "OverTimeDate", 1, "O", "TimeAttendanceOverTime", "OvertimeDataExportOK", "-Overtime Data Export",
    "30",
    {QStringLiteral("HolderNo"), QStringLiteral("HolderName"), QStringLiteral("OverTimeDate"),
     QStringLiteral("AttendTypeName"), QStringLiteral("Reason"), QStringLiteral("FromTime"), QStringLiteral("ToTime"),
     QStringLiteral("sTotalTime"), QStringLiteral("sPatchTime"), QStringLiteral("Confirm")}};

records::Statement listStatement(const QSqlDatabase& db, const EntryDefinition& d, const QString& department,
                                 const QStringList& restriction, const QString& holder, const QDate& from, const QDate& to)
{
    const QString t = QLatin1String(d.table);
    QString columns = QStringLiteral("%1.*, ROUND(%1.TotalTime / 60.0, 2) AS sTotalTime, ").arg(t);
    // Patch time is rounded to one decimal, so 100 minutes show as 1.7 hours. The leave statement
    // leaves the PatchTime column unnamed.
    if (d.overTime)
        columns += QStringLiteral("ROUND(%1.PatchTime / 60.0, 1) AS sPatchTime, ").arg(t);
    columns += QStringLiteral("HolderData.HolderName, AttendType.AttendName AS AttendTypeName");
    // The order is by day, then holder, then start time; it holds until the user clicks a column
    // title.
    return periodListStatement(db, columns, d.table, d.dateColumn, department, restriction, holder, from, to,
                               QStringLiteral("%1.%2, HolderData.HolderNo, %1.FromTime").arg(t, QLatin1String(d.dateColumn)));
}

QLabel* label(QWidget* parent, const char* name, const QString& caption)
{
    auto* text = new QLabel(caption, parent);
    text->setObjectName(QLatin1String(name));
    return text;
}

} // namespace

// Builds the window and shows the current month up to today. The order matters: the widgets come
// first, the types must be in their box before a record can choose one, and the period must be set
// before buildDepartments, which ends by opening the list.
EntryWindow::EntryWindow(const EntryDefinition& definition, QSqlDatabase db, int rights, QWidget* parent)
    : RecordEntryWindow(definition, std::move(db), rights, QSize(1060, 660), parent), m_definition(definition)
{
    buildWindow();
    // Rules of holders on service are made, rules and records of holders gone are removed; a
    // failure leaves the tables as they were and the window shows what there is.
    if (const std::optional<QStringList> added =
            repairRulesAndRecords(m_db, definition.overTime ? RecordKind::OverTime : RecordKind::Leave))
        for (const QString& holder : *added)
            logEdit(definition.program, holder);
    loadTypesAndPhrases();
    // The functions of the host are reached through pointers that may be null, so each one is
    // tested before it is called.
    if (qz::SetupFormLanguage)
        qz::SetupFormLanguage(this, kLanguageSection);
    applyRights();
    const QDate today = QDate::currentDate();
    // Keeps the change of m_date from marking the entry as modified and loading a day. The two
    // period boxes do not ask this flag, so m_from and m_to take their dates here all the same.
    m_busy = true;
    dtpFromDate->setDate(QDate(today.year(), today.month(), 1));
    dtpToDate->setDate(today);
    m_date->setDate(today);
    m_busy = false;
    buildDepartments();
    if (qz::GetDBGridView) {
        qz::GetDBGridView(m_grid, definition.layoutKey);
        qz::GetDBGridView(dgIOData, definition.punchLayoutKey);
    }
    pgcMain->setCurrentWidget(tsView);
    // Locks the fields, which buildDataPage leaves writable.
    setMode(Mode::View);
    playSound(qz::PlaySoundOpen);
}

EntryWindow::~EntryWindow() = default;

// Makes the command bar, the department tree and the two pages, and then connects them. The
// buttons are found again by their object names, so the connections have to follow the creation of
// both the bar and the pages.
void EntryWindow::buildWindow()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The patch and export buttons take their names from the definition; the handler table, the
    // connections below and applyRights look them up by those same names.
    const records::CommandButton tools[] = {
        {"btnAdd", tr("Add")},         {"btnEdit", tr("Edit")},   {"btnDelete", tr("Delete")},
        {"btnOk", tr("OK")},           {"btnCancel", tr("Cancel")}, {nullptr, {}},
        {"btnFirst", tr("First")},     {"btnPrev", tr("Prior")},  {"btnNext", tr("Next")},
        {"btnLast", tr("Last")},       {nullptr, {}},             {"btnRefresh", tr("Refresh")},
        {"btnCopy", tr("Copy")},       {m_definition.patchName, tr("Patch")},
        {m_definition.exportName, tr("Export")}, {nullptr, {}},  {"btnExit", tr("Exit")},
    };
    records::addCommandBar(this, layout, tools, QSize(44, 38));

    auto* splitter = new QSplitter(this);
    trvDepartment = new QTreeWidget(splitter);
    trvDepartment->setObjectName(QStringLiteral("trvDepartment"));
    trvDepartment->setHeaderHidden(true);
    trvDepartment->setItemsExpandable(false);
    trvDepartment->setRootIsDecorated(false);
    pgcMain = new QTabWidget(splitter);
    pgcMain->setObjectName(QStringLiteral("pgcMain"));

    tsView = new QWidget(pgcMain);
    tsView->setObjectName(QStringLiteral("tsView"));
    auto* viewLayout = new QVBoxLayout(tsView);
    auto* search = new QHBoxLayout;
    addPeriod(tsView, search, "btnMonth%1");
    cmbHolder = new QComboBox(tsView);
    cmbHolder->setObjectName(QStringLiteral("cmbHolder"));
    cmbHolder->setMinimumWidth(160);
    search->addWidget(cmbHolder);
    addSearchButton(tsView, search);
    viewLayout->addLayout(search);
    viewLayout->addWidget(buildListGrid(tsView, &m_shown), 1);
    m_grid->horizontalHeader()->setSortIndicatorShown(true);
    // Section -1 shows no arrow: the first order comes from the query and covers several fields,
    // so no single title stands for it.
    m_grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &EntryWindow::titleClick);
    tsData = buildDataPage();
    pgcMain->addTab(tsView, tr("View"));
    pgcMain->addTab(tsData, tr("Data"));
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 4);
    splitter->setSizes({180, 880});
    layout->addWidget(splitter, 1);

    addModeBar(layout);

    // Maps object names to methods. A name that finds no button is passed over without a message,
    // so a misspelt name shows up only as a button that does nothing.
    const QHash<QString, void (EntryWindow::*)()> handlers = {
        {"btnAdd", &EntryWindow::btnAddClick},         {"btnEdit", &EntryWindow::btnEditClick},
        {"btnDelete", &EntryWindow::btnDeleteClick},   {"btnOk", &EntryWindow::btnOkClick},
        {"btnCancel", &EntryWindow::btnCancelClick},   {"btnRefresh", &EntryWindow::btnRefreshClick},
        {"btnScan", &EntryWindow::btnScanClick},       {"btnSelectHolder", &EntryWindow::btnSelectHolderClick},
        {QLatin1String(m_definition.exportName), &EntryWindow::btnExportClick},
    };
    // The lambda takes its own copy of the method pointer, since the table is gone once
    // buildWindow returns.
    for (auto it = handlers.begin(); it != handlers.end(); ++it)
        if (auto* button = findChild<QAbstractButton*>(it.key()))
            connect(button, &QAbstractButton::clicked, this, [this, handler = it.value()] { (this->*handler)(); });
    connect(findChild<QToolButton*>(QStringLiteral("btnCopy")), &QToolButton::clicked, this, &EntryWindow::btnCopyClick);
    connect(findChild<QToolButton*>(QLatin1String(m_definition.patchName)), &QToolButton::clicked, this,
            &EntryWindow::btnPatchClick);
    connect(findChild<QToolButton*>(QStringLiteral("btnExit")), &QToolButton::clicked, this, &QWidget::close);
    connectMoves();
    // Filling the tree also changes its current item, hence the busy test. The save question must
    // come before openList, which ends by loading a record over the typed fields.
    connect(trvDepartment, &QTreeWidget::currentItemChanged, this, [this] {
        if (m_busy)
            return;
        offerSaveEdit();
        openList();
    });
    // Takes the holder number out of the entry, so that "1001 : Name" gives 1001; the empty first
    // entry stands for no filter. The list is not reopened here: the filter works from the next
    // opening on.
    connect(cmbHolder, &QComboBox::activated, this,
            [this] { m_holderFilter = records::textBeforeTrimmed(cmbHolder->currentText(), u':'); });
    connect(dtpFromDate, &QDateEdit::dateChanged, this, [this] { m_from = dtpFromDate->date(); });
    connect(dtpToDate, &QDateEdit::dateChanged, this, [this] { m_to = dtpToDate->date(); });
    // The selection model belongs to the model set on the grid, so this connection comes after
    // buildListGrid and would be lost if another model were set later. In Add and Edit mode a row
    // change does not touch the fields, which is why save and delete go by the remembered record
    // and not by the current row.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!m_busy && m_mode == Mode::View)
            showRecord();
    });
    connect(m_grid, &QTableView::doubleClicked, this, [this] { pgcMain->setCurrentWidget(tsData); });
}

// Builds the data page: the fields on the left, the day's shift and punches on the right. Both
// parts on the right are also sources of input, as a double click on a section time or a punch
// copies it into a time field.
QWidget* EntryWindow::buildDataPage()
{
    auto* page = new QWidget(pgcMain);
    page->setObjectName(QStringLiteral("tsData"));
    auto* layout = new QHBoxLayout(page);

    QGridLayout* grid = addDataPanel(page);
    edtHolderNo = namedLineEdit(pnDataEdit, "edtHolderNo", 120);
    qz::holdToCharacters(edtHolderNo, 20);
    edtHolderName = namedLineEdit(pnDataEdit, "edtHolderName");
    edtHolderName->setReadOnly(true);
    records::paintEditable(edtHolderName, false);
    auto* btnSelectHolder = new QPushButton(QStringLiteral("..."), pnDataEdit);
    btnSelectHolder->setObjectName(QStringLiteral("btnSelectHolder"));
    btnSelectHolder->setFixedWidth(30);
    m_date = new QDateEdit(pnDataEdit);
    m_date->setObjectName(QLatin1String(m_definition.dateName));
    qz::records::setupDateBox(m_date);
    cmbType = new QComboBox(pnDataEdit);
    cmbType->setObjectName(QStringLiteral("cmbType"));
    edtUnit = namedLineEdit(pnDataEdit, "edtUnit", 80);
    edtCountRatio = namedLineEdit(pnDataEdit, "edtCountRatio", 80);
    edtFromTime = namedTimeEdit(pnDataEdit, "edtFromTime");
    edtToTime = namedTimeEdit(pnDataEdit, "edtToTime");
    edtTotalTime = namedLineEdit(pnDataEdit, "edtTotalTime", 80);
    edtTotalTime->setReadOnly(true);
    records::paintEditable(edtTotalTime, false);
    edtReason = namedLineEdit(pnDataEdit, "edtReason");
    qz::holdToCharacters(edtReason, 255);
    int row = 0;
    // Places a caption and its field and moves the shared row counter on. Widgets put into the
    // grid without it, the check box and the phrase list, have to advance the counter themselves.
    auto addRow = [&](const char* name, const QString& caption, QWidget* field, QWidget* extra = nullptr) {
        grid->addWidget(label(pnDataEdit, name, caption), row, 0);
        grid->addWidget(field, row, 1);
        if (extra)
            grid->addWidget(extra, row, 2);
        ++row;
    };
    auto* holderBox = new QWidget(pnDataEdit);
    auto* holderLayout = new QHBoxLayout(holderBox);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addWidget(edtHolderNo);
    holderLayout->addWidget(btnSelectHolder);
    holderLayout->addStretch();
    addRow("lblHolderNo", tr("Holder No:"), holderBox);
    addRow("lblHolderName", tr("Name:"), edtHolderName);
    addRow("lblDate", tr("Date:"), m_date);
    addRow("lblType", tr("Type:"), cmbType);
    addRow("lblUnit", tr("Unit (minutes):"), edtUnit);
    addRow("lblCountRatio", tr("Count Ratio:"), edtCountRatio);
    addRow("lblFromTime", tr("From:"), edtFromTime);
    addRow("lblToTime", tr("To:"), edtToTime);
    addRow("lblTotalTime", tr("Total (hours):"), edtTotalTime);
    // These widgets exist for overtime only. In the leave window their pointers stay null, so code
    // shared by both windows tests them before use.
    if (m_definition.overTime) {
        chkBecomePatch = new QCheckBox(tr("Become Patch Holiday"), pnDataEdit);
        chkBecomePatch->setObjectName(QStringLiteral("chkBecomePatch"));
        grid->addWidget(chkBecomePatch, row++, 1, 1, 2);
        edtPatchRatio = namedLineEdit(pnDataEdit, "edtPatchRatio", 80);
        addRow("lblPatchRatio", tr("Patch Ratio:"), edtPatchRatio);
        edtTotalPatch = namedLineEdit(pnDataEdit, "edtTotalPatch", 80);
        edtTotalPatch->setReadOnly(true);
        records::paintEditable(edtTotalPatch, false);
        addRow("lblTotalPatch", tr("Patch (hours):"), edtTotalPatch);
        // The clicked signal comes from the user alone. Setting the box from a stored record or a
        // holder's rule therefore neither marks the entry as modified nor counts it again.
        connect(chkBecomePatch, &QCheckBox::clicked, this, [this] {
            setModified();
            count(false);
        });
    }
    addRow("lblReason", tr("Reason:"), edtReason);
    lstPhrase = new QListWidget(pnDataEdit);
    lstPhrase->setObjectName(QStringLiteral("lstPhrase"));
    grid->addWidget(lstPhrase, row++, 1, 1, 2);
    grid->setRowStretch(row, 1);
    layout->addWidget(pnDataEdit, 2);

    auto* shift = new QGroupBox(tr("Shift"), page);
    shift->setObjectName(QStringLiteral("pnlShowShift"));
    auto* shiftLayout = new QGridLayout(shift);
    labArrangeDate = label(shift, "labArrangeDate", QString());
    labShiftNo = label(shift, "labShiftNo", QString());
    labShiftName = label(shift, "labShiftName", QString());
    shiftLayout->addWidget(labArrangeDate, 0, 0, 1, 2);
    shiftLayout->addWidget(labShiftNo, 1, 0);
    shiftLayout->addWidget(labShiftName, 1, 1, 1, 3);
    // The six sections take layout rows 2 to 7, and the punch table follows in row 8. The object
    // names count from 1, so index 0 is labStartTime1. loadDay fills the same six rows, so the
    // numbers have to change together.
    for (int i = 0; i < 6; ++i) {
        labStartTime[i] = label(shift, QStringLiteral("labStartTime%1").arg(i + 1).toLatin1().constData(), QStringLiteral("00:00"));
        labEndTime[i] = label(shift, QStringLiteral("labEndTime%1").arg(i + 1).toLatin1().constData(), QStringLiteral("00:00"));
        chkStartCheck[i] = new QCheckBox(shift);
        chkStartCheck[i]->setObjectName(QStringLiteral("chkStartCheck%1").arg(i + 1));
        chkStartCheck[i]->setEnabled(false);
        chkEndCheck[i] = new QCheckBox(shift);
        chkEndCheck[i]->setObjectName(QStringLiteral("chkEndCheck%1").arg(i + 1));
        chkEndCheck[i]->setEnabled(false);
        shiftLayout->addWidget(chkStartCheck[i], i + 2, 0);
        shiftLayout->addWidget(labStartTime[i], i + 2, 1);
        shiftLayout->addWidget(labEndTime[i], i + 2, 2);
        shiftLayout->addWidget(chkEndCheck[i], i + 2, 3);
        // A label has no signal for a double click, so eventFilter picks it up.
        for (QLabel* time : {labStartTime[i], labEndTime[i]})
            time->installEventFilter(this);
    }
    dgIOData = new QTableView(shift);
    dgIOData->setObjectName(QStringLiteral("dgIOData"));
    dgIOData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dgIOData->setSelectionBehavior(QAbstractItemView::SelectRows);
    dgIOData->verticalHeader()->hide();
    dgIOData->horizontalHeader()->setStretchLastSection(true);
    m_punches.setHorizontalHeaderLabels({records::fieldCaption(kLanguageSection, QStringLiteral("IOTime")),
                                         records::fieldCaption(kLanguageSection, QStringLiteral("DoorName"))});
    dgIOData->setModel(&m_punches);
    // Wheel events of a table arrive at its viewport, so the filter sits there and not on the
    // table itself.
    dgIOData->viewport()->installEventFilter(this);
    shiftLayout->addWidget(dgIOData, 8, 0, 1, 4);
    shiftLayout->setRowStretch(8, 1);
    layout->addWidget(shift, 1);

    // textEdited reports typing but not setText, so loading a record does not count as a change.
    // Code that fills a field on the user's behalf has to call setModified itself.
    for (QLineEdit* edit : {edtHolderNo, edtUnit, edtCountRatio, edtFromTime, edtToTime, edtReason})
        connect(edit, &QLineEdit::textEdited, this, &EntryWindow::setModified);
    if (edtPatchRatio)
        connect(edtPatchRatio, &QLineEdit::textEdited, this, &EntryWindow::setModified);
    // Counts again when a field is left, without messages, since the entry may be half typed; save
    // counts once more and then tells the refusal. With either time blank the shown total stays as
    // it is.
    for (QLineEdit* edit : {edtUnit, edtCountRatio, edtFromTime, edtToTime})
        connect(edit, &QLineEdit::editingFinished, this, [this] {
            if (m_mode != Mode::View && !isBlankTime(edtFromTime->text()) && !isBlankTime(edtToTime->text()))
                count(false);
        });
    if (edtPatchRatio)
        connect(edtPatchRatio, &QLineEdit::editingFinished, this, [this] { count(false); });
    for (QLineEdit* time : {edtFromTime, edtToTime})
        time->installEventFilter(this);
    // editingFinished can come twice for one entry, on Enter and again when the field or a message
    // box moves the focus. Clearing the modified flag before the lookup makes the second one do
    // nothing, so a refusal is told once.
    connect(edtHolderNo, &QLineEdit::editingFinished, this, [this] {
        if (m_mode == Mode::Add && edtHolderNo->isModified()) {
            edtHolderNo->setModified(false);
            edtHolderNoExit();
        }
    });
    connect(edtReason, &QLineEdit::returnPressed, this, &EntryWindow::btnOkClick);
    // Enter moves from field to field: unit and ratio to From, From to To, To (counted) to the reason.
    for (QLineEdit* edit : {edtUnit, edtCountRatio})
        connect(edit, &QLineEdit::returnPressed, edtFromTime, qOverload<>(&QWidget::setFocus));
    connect(edtFromTime, &QLineEdit::returnPressed, edtToTime, qOverload<>(&QWidget::setFocus));
    connect(edtToTime, &QLineEdit::returnPressed, edtReason, qOverload<>(&QWidget::setFocus));
    // Reacts to a choice by the user, not to an index set by showRecord. The wish for a punch is
    // dropped first, so changing to another type withdraws it; WP then always wants a punch, and
    // FP only if the user agrees.
    connect(cmbType, &QComboBox::activated, this, [this] {
        setModified();
        m_punchWanted = false;
        if (!m_definition.overTime && typeCode().compare(QStringLiteral("WP"), Qt::CaseInsensitive) == 0)
            m_punchWanted = true;
        else if (!m_definition.overTime && typeCode().compare(QStringLiteral("FP"), Qt::CaseInsensitive) == 0) {
            playSound(qz::PlaySoundQuestion);
            m_punchWanted = showMessage("AddAttendanceIORec", 36) == 6;
        }
        if (m_punchWanted)
            openDevicePicker();
        // The type's unit and ratio replace those in the boxes, and the times are counted again
        // with them.
        cmbTypeCloseUp();
    });
    // When code sets the date under the busy flag, it loads the day itself afterwards, so the
    // shift and punches are read once and not twice.
    connect(m_date, &QDateEdit::dateChanged, this, [this] {
        if (m_busy)
            return;
        setModified();
        loadDay();
    });
    // The phrase is added at the end of the text with nothing between, so several phrases can be
    // strung together. setText does not report an edit, hence the explicit setModified.
    connect(lstPhrase, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (m_mode == Mode::View)
            return;
        edtReason->setText(edtReason->text() + item->text());
        setModified();
    });
    // Takes the time of the clicked row whichever column was hit. Five characters keep hours and
    // minutes: 08:31:25 goes in as 08:31.
    connect(dgIOData, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (m_mode == Mode::View || !m_timeTarget)
            return;
        m_timeTarget->setText(m_punches.item(index.row(), 0)->text().left(5));
        setModified();
        count(false);
    });
    return page;
}

// Fills the department tree and the holder filter, then opens the list for the first time. The
// constructor must have set the period before this runs.
void EntryWindow::buildDepartments()
{
    const std::optional<pickers::PermittedDepartments> permitted =
        pickers::loadPermittedDepartments(m_db, pickers::loginUserId());
    // Without the flag the current item set during filling would open the list before the holder
    // filter exists.
    m_busy = true;
    pickers::fillDepartmentTree(trvDepartment, messageText("All Department"), kNumberRole, permitted);
    m_busy = false;
    // A department taken from the user leaves the tree at the next click on it and at Refresh.
    m_treeKeeper = pickers::keepToLoginUserDepartments(trvDepartment, kNumberRole, m_db);

    // The holder filter offers the holders on service of the departments the user may see.
    cmbHolder->addItem(QString());
    // The holder filter is limited to the same departments as the tree, so it names nobody the
    // list could not show.
    records::Statement holders{QStringLiteral("SELECT HolderNo, HolderName FROM HolderData WHERE PunchCard = 1"), {}};
    const records::Statement condition =
        pickers::departmentCondition(QStringLiteral("DepartmentNo"), pickers::restrictionOf(permitted));
    // The condition's SQL is appended directly to the WHERE clause. Its values are appended in the
    // same order, because they are bound by position.
    holders.sql += condition.sql + QStringLiteral(" ORDER BY HolderNo, HolderName");
    holders.values += condition.values;
    QSqlQuery query(m_db);
    query.prepare(holders.sql);
    for (const QVariant& value : holders.values)
        query.addBindValue(value);
    // The colon written between number and name is what the handler of cmbHolder cuts at, so the
    // two must agree. If the query fails, the filter offers just its empty entry.
    if (query.exec())
        while (query.next())
            cmbHolder->addItem(query.value(0).toString().trimmed() + QStringLiteral(" : ") + query.value(1).toString().trimmed());
    btnScanClick();
}

// Must run before the first record is shown, because showRecord looks its type up in this box. A
// failed phrase query leaves the phrase list empty and the window usable.
void EntryWindow::loadTypesAndPhrases()
{
    fillTypeBox(cmbType, m_db, m_definition.attendGroup);
    QSqlQuery phrases(m_db);
    phrases.prepare(QStringLiteral("SELECT StringName FROM DefineString WHERE StringID LIKE ? ORDER BY StringID"));
    phrases.addBindValue(QLatin1String(m_definition.phrasePrefix) + QStringLiteral("%"));
    if (phrases.exec())
        while (phrases.next())
            lstPhrase->addItem(phrases.value(0).toString());
}

// Copy and the patch command go by the same right as Add. Buttons that are not in this table, such
// as Refresh, Export and Exit, are not touched here.
void EntryWindow::applyRights()
{
    const RightControl rights[] = {
        {"btnAdd", kAddRight},       {"btnCopy", kAddRight},   {m_definition.patchName, kAddRight},
        {"btnEdit", kEditRight},     {"btnDelete", kDeleteRight}, {"btnOk", kOkRight},
        {"btnCancel", kCancelRight},
    };
    enableByRights(rights);
}

// Switches which fields can be written and forgets that the entry was modified, so unsaved work
// has to be offered for saving before the call. It loads no values; the callers fill the fields
// afterwards.
void EntryWindow::setMode(Mode mode)
{
    m_mode = mode;
    m_modified = false;
    const bool editing = mode != Mode::View;
    m_modePanel->setText(functionText(mode == Mode::Add ? "AddMode" : mode == Mode::Edit ? "EditMode" : "ViewMode"));
    for (QLineEdit* edit : {edtUnit, edtCountRatio, edtFromTime, edtToTime, edtReason, edtPatchRatio}) {
        // The patch ratio is null in the leave window.
        if (!edit)
            continue;
        edit->setReadOnly(!editing);
        records::paintEditable(edit, editing);
    }
    // The holder can be typed for a new record only; an edit stays with the holder of the stored
    // record.
    edtHolderNo->setReadOnly(mode != Mode::Add);
    records::paintEditable(edtHolderNo, mode == Mode::Add);
    for (QWidget* control : std::initializer_list<QWidget*>{m_date, cmbType, chkBecomePatch}) {
        if (!control)
            continue;
        control->setEnabled(editing);
        records::paintEditable(control, editing);
    }
    // Double-clicked times go to From until the To field receives the focus.
    m_timeTarget = edtFromTime;
    if (editing)
        pgcMain->setCurrentWidget(tsData);
}

// A period that is not accepted stops here, before the save question, and the old list stays.
void EntryWindow::btnScanClick()
{
    if (!takePeriod())
        return;
    offerSaveEdit();
    openList();
}

// Reads the list again and shows one record: the one numbered keep if it is listed, else the
// first. Resetting the model moves the current row several times, so the busy flag holds back
// showRecord, which then runs once at the end. As that overwrites the fields, callers settle
// unsaved changes first.
void EntryWindow::openList(std::optional<qint64> keep)
{
    QTreeWidgetItem* node = trvDepartment->currentItem();
    const QString department = node ? node->data(0, kNumberRole).toString() : QString();
    m_busy = true;
    // The user's departments are read at each opening: one taken from the user meanwhile lists
    // nothing, also under its own node.
    if (!records::openModel(m_list, m_db,
                            listStatement(m_db, m_definition, department, pickers::loginUserRestriction(m_db),
                                          m_holderFilter, m_from, m_to))) {
        // After the message the steps below still run, so the grid and the fields follow whatever
        // the list now holds.
        playSound(qz::PlaySoundError);
        showMessage("SearchError", 16);
    }
    records::captionColumns(m_list, kLanguageSection);
    const QSqlRecord record = m_list.record();
    // The column is looked up by name because its position depends on the table's own columns,
    // which the query selects with a star.
    std::vector<int> marks;
    for (int i = 0; i < record.count(); ++i)
        if (record.fieldName(i).compare(QStringLiteral("Confirm"), Qt::CaseInsensitive) == 0)
            marks.push_back(i);
    m_shown.setMarkColumns(marks);
    showColumnsInOrder(m_grid, record, m_definition.shownColumns);
    // Row 0 is also the answer when the wanted record is no longer listed, so a caller that needs
    // that very record must compare its DataNo afterwards, as save does. Grid rows are mapped to
    // list rows, since a title click may have sorted the grid.
    int row = 0;
    if (keep)
        for (int r = 0; r < m_shown.rowCount(); ++r)
            if (m_list.record(m_shown.mapToSource(m_shown.index(r, 0)).row()).value(QStringLiteral("DataNo")).toLongLong() == *keep)
                row = r;
    // HolderNo is among the shown columns of both windows, so the current cell falls on a visible
    // column.
    if (m_shown.rowCount() > 0)
        m_grid->setCurrentIndex(m_shown.index(row, record.indexOf(QStringLiteral("HolderNo"))));
    // The flag is no counter: showRecord and clearEntry set it and leave it false. It is therefore
    // dropped before the call and could not be held across it.
    m_busy = false;
    showRecord();
}

// Empties the fields with neutral numbers, both for a new record and for an empty list. The shift
// and punches are left to loadDay, which the callers run afterwards.
void EntryWindow::clearEntry()
{
    m_busy = true;
    edtHolderNo->clear();
    edtHolderName->clear();
    m_date->setDate(QDate::currentDate());
    // Index -1 chooses nothing when no types could be loaded.
    cmbType->setCurrentIndex(cmbType->count() > 0 ? 0 : -1);
    edtUnit->setText(QStringLiteral("1"));
    edtCountRatio->setText(QStringLiteral("1"));
    edtFromTime->clear();
    edtToTime->clear();
    edtTotalTime->setText(QStringLiteral("0"));
    edtReason->clear();
    if (chkBecomePatch) {
        chkBecomePatch->setChecked(false);
        edtPatchRatio->setText(QStringLiteral("1"));
        edtTotalPatch->setText(QStringLiteral("0"));
    }
    m_totalMinutes = 0;
    m_patchTime = 0;
    m_punchWanted = false;
    m_pickedDeviceNo.clear();
    m_pickedDoorNo.clear();
    m_busy = false;
}

// Loads the current row into the fields as it is stored: the total is the saved one, not a new
// count, so looking at a record never changes its numbers. With no current row the fields are
// emptied instead.
void EntryWindow::showRecord()
{
    // Remembers the record together with the fields. save and btnDeleteClick rely on this copy,
    // because the current row can move on while an entry is being edited.
    takeShownRecord();
    if (currentSourceRow() < 0) {
        clearEntry();
    } else {
        m_busy = true;
        edtHolderNo->setText(current("HolderNo").toString().trimmed());
        edtHolderName->setText(current("HolderName").toString().trimmed());
        m_date->setDate(current(m_definition.dateColumn).toDate());
        // A type the box does not offer leaves none chosen: the save asks for one instead of
        // storing another.
        cmbType->setCurrentIndex(typeIndexOf(cmbType, current("AttendNo").toString().trimmed()));
        edtUnit->setText(storedNumberText(current("Unit").toDouble()));
        edtCountRatio->setText(storedNumberText(current("CountRatio").toDouble()));
        edtFromTime->setText(current("FromTime").toString().trimmed());
        edtToTime->setText(current("ToTime").toString().trimmed());
        // The member holds minutes and the field shows hours, so a stored 90 appears as one and a
        // half.
        m_totalMinutes = current("TotalTime").toInt();
        edtTotalTime->setText(hoursText(m_totalMinutes, 2));
        edtReason->setText(current("Reason").toString());
        if (chkBecomePatch) {
            chkBecomePatch->setChecked(current("BecomePatch").toInt() != 0);
            edtPatchRatio->setText(storedNumberText(current("PatchRatio").toDouble()));
            m_patchTime = current("PatchTime").toDouble();
            edtTotalPatch->setText(hoursText(m_patchTime, 1));
        }
        // A row that asks for a punch keeps its device and door until the picker gives others.
        m_punchWanted = current("CreatIOData").toInt() == 1;
        // Without a wish for a punch the pair is emptied, so the device and door of the record
        // shown before cannot slip into this one.
        m_pickedDeviceNo = m_punchWanted ? current("DeviceNo").toString().trimmed() : QString();
        m_pickedDoorNo = m_punchWanted ? current("DoorNo").toString().trimmed() : QString();
        m_busy = false;
    }
    // Follows the choice of type, because a day off disables the time fields.
    enableTypeTimes();
    m_modified = false;
    loadDay();
}

// Shows the shift and punches for the holder and date now in the fields. Both are emptied before
// reading, so a failed read leaves a day without arrangement and never the previous day's data.
// count works on the m_shift set here, so a changed holder or date needs this call before any
// count.
void EntryWindow::loadDay()
{
    const QDate date = m_date->date();
    labArrangeDate->setText(qz::records::dateText(date));
    m_shift = ShiftDay();
    m_punches.removeRows(0, m_punches.rowCount());
    const QString holder = edtHolderNo->text().trimmed();
    if (!holder.isEmpty()) {
        if (std::optional<ShiftDay> shift = loadShiftDay(m_db, holder, date))
            m_shift = std::move(*shift);
        if (const std::optional<std::vector<DayPunch>> punches = loadDayPunches(m_db, holder, date))
            for (const DayPunch& punch : *punches)
                m_punches.appendRow({new QStandardItem(punch.time), new QStandardItem(punch.doorName)});
    }
    labShiftNo->setText(m_shift.shiftNo);
    labShiftName->setText(m_shift.arranged ? m_shift.shiftName : messageText("NonArrange"));
    // A shift with two sections fills rows 0 and 1; rows 2 to 5 show 00:00 with cleared boxes.
    for (size_t i = 0; i < 6; ++i) {
        const bool used = i < m_shift.sections.size();
        labStartTime[i]->setText(used ? m_shift.sections[i].startText.trimmed() : QStringLiteral("00:00"));
        labEndTime[i]->setText(used ? m_shift.sections[i].endText.trimmed() : QStringLiteral("00:00"));
        chkStartCheck[i]->setChecked(used && m_shift.sections[i].startCheck);
        chkEndCheck[i]->setChecked(used && m_shift.sections[i].endCheck);
    }
    // Times are proposed for new records only; a stored record keeps its own, also while it is
    // edited.
    if (m_mode != Mode::Add || holder.isEmpty())
        return;
    // The punches are rebuilt from the table's texts, and a time that parseClock cannot read is
    // passed on as -1. The door names play no part in the proposal and stay empty.
    std::vector<DayPunch> punches;
    for (int r = 0; r < m_punches.rowCount(); ++r) {
        const QString time = m_punches.item(r, 0)->text();
        punches.push_back({time, QString(), parseClock(time).value_or(-1)});
    }
    const ProposedTimes proposal =
        m_definition.overTime ? proposeOverTimeTimes(m_shift, punches) : proposeLeaveTimes(m_shift, punches);
    // A proposal replaces both times, also those already typed, whenever the date or the holder of
    // a new record changes.
    if (proposal.proposed) {
        edtFromTime->setText(proposal.from);
        edtToTime->setText(proposal.to);
        count(false);
    }
}

EntryFields EntryWindow::entryFields() const
{
    return {edtUnit, edtCountRatio, edtFromTime, edtToTime, edtReason};
}

QString EntryWindow::typeCode() const
{
    return chosenTypeCode(cmbType);
}

// save asks this again, so a wish for a punch has no effect once the record has another type.
bool EntryWindow::isPunchType() const
{
    const QString code = typeCode();
    return code.compare(QStringLiteral("FP"), Qt::CaseInsensitive) == 0
        || code.compare(QStringLiteral("WP"), Qt::CaseInsensitive) == 0;
}

// The code AH means a day off for leave only; the same code on an overtime type has no such
// effect.
bool EntryWindow::isDayOff() const
{
    return !m_definition.overTime && typeCode().compare(QStringLiteral("AH"), Qt::CaseInsensitive) == 0;
}

// Disabling and read-only are separate: a day off disables the times in every mode, while other
// types leave them enabled, and setMode decides whether they can be written. The painting takes
// both into account.
void EntryWindow::enableTypeTimes()
{
    if (m_definition.overTime)
        return;
    for (QLineEdit* time : {edtFromTime, edtToTime}) {
        time->setEnabled(!isDayOff());
        records::paintEditable(time, !isDayOff() && m_mode != Mode::View);
    }
}

// Replaces unit and ratio with the defaults of the chosen type. This is why showRecord does not
// call it: a stored record would lose its own numbers.
void EntryWindow::cmbTypeCloseUp()
{
    fillTypeDefaults(cmbType, edtUnit, edtCountRatio, QLatin1String(m_definition.unitWithoutType));
    enableTypeTimes();
    // With blank times no count follows below, so the total is set to zero here.
    if (isDayOff())
        edtTotalTime->setText(QStringLiteral("0"));
    if (!isBlankTime(edtFromTime->text()) && !isBlankTime(edtToTime->text()))
        count(false);
}

// Turns the fields into minutes, and for overtime into patch time as well. True means that the
// members hold the new result. On a refusal the shown total becomes 0 while m_totalMinutes and
// m_patchTime keep their earlier values, so a caller must heed the answer before storing them.
// showRefusal decides whether the user is told why.
bool EntryWindow::count(bool showRefusal)
{
    const NumberBoxes numbers = entryNumberBoxes(this, edtUnit, edtCountRatio, edtPatchRatio);
    if (!m_definition.overTime) {
        if (isDayOff()) {
            // A day off is a whole day away from the arrangement, counted as no minutes; its
            // unit and ratio are stored all the same.
            m_totalMinutes = 0;
            edtTotalTime->setText(QStringLiteral("0"));
            return dayOffNumbersTaken(kLanguageSection, numbers, showRefusal, editedNumbers());
        }
        const LeaveCount leave = countLeaveTime(m_shift, edtFromTime->text(), edtToTime->text(), edtUnit->text(),
                                                edtCountRatio->text(), editedNumbers());
        if (leave.outcome == RuleOutcome::Counted) {
            m_totalMinutes = leave.totalMinutes;
            edtTotalTime->setText(hoursText(m_totalMinutes, 2));
            return true;
        }
        edtTotalTime->setText(QStringLiteral("0"));
        // One refusal is told at a time: first a number that cannot be used, then a missing shift,
        // and otherwise the fault in the times.
        if (showRefusal && leave.number != EntryNumber::None) {
            refuseEntryNumber(kLanguageSection, leave.outcome, leave.number, numbers);
        } else if (showRefusal && leave.outcome == RuleOutcome::NoShift) {
            playSound(qz::PlaySoundError);
            showMessage("ArrangeError", 16);
        } else if (showRefusal) {
            refuseEntryTimes(kLanguageSection, leave.fault, entryTimeBoxes(this, edtFromTime, edtToTime));
        }
        return false;
    }
    // Unlike leave, overtime has no refusal of its own for a day without a shift; what is not a
    // number fault is told as a fault of the times.
    const OverTimeCount overtime = countOverTime(m_shift, edtFromTime->text(), edtToTime->text(), edtUnit->text(),
                                                 edtCountRatio->text(), chkBecomePatch->isChecked(),
                                                 edtPatchRatio->text(), {}, editedNumbers());
    if (overtime.outcome != RuleOutcome::Counted) {
        edtTotalTime->setText(QStringLiteral("0"));
        if (showRefusal && overtime.number != EntryNumber::None)
            refuseEntryNumber(kLanguageSection, overtime.outcome, overtime.number, numbers);
        else if (showRefusal)
            refuseEntryTimes(kLanguageSection, overtime.fault, entryTimeBoxes(this, edtFromTime, edtToTime));
        return false;
    }
    m_totalMinutes = overtime.totalMinutes;
    m_patchTime = overtime.patchTime;
    edtTotalTime->setText(hoursText(m_totalMinutes, 2));
    edtTotalPatch->setText(hoursText(m_patchTime, 2));
    return true;
}

// The mode comes first, because clearing it would otherwise be followed by locked fields. Unit and
// ratio are emptied again after clearEntry so that cmbTypeCloseUp fills them for the first type,
// and loadDay then shows an empty day, as no holder is entered yet.
void EntryWindow::btnAddClick()
{
    offerSaveEdit();
    setMode(Mode::Add);
    clearEntry();
    edtUnit->clear();
    edtCountRatio->clear();
    cmbTypeCloseUp();
    loadDay();
    edtHolderNo->setFocus();
}

void EntryWindow::editEntered()
{
    // The record as stored: the defaults of its type come only with a type chosen by the user.
    showRecord();
    cmbType->setFocus();
}

// Departments taken from the user leave the tree before the list is opened, since openList reads
// the current node.
void EntryWindow::btnRefreshClick()
{
    offerSaveEdit();
    setMode(Mode::View);
    m_treeKeeper->removeTakenDepartments();
    openList();
}

// Completes a typed or picked holder number. A holder that is not found, lies outside the user's
// departments or cannot be read is refused, and the text stays for correction. An accepted number
// is replaced by its stored spelling.
void EntryWindow::edtHolderNoExit()
{
    const QString typed = edtHolderNo->text().trimmed();
    if (typed.isEmpty())
        return;
    const std::optional<HolderLookup> holder = lookupHolder(m_db, typed, pickers::loginUserRestriction(m_db));
    if (!holder || !holder->found) {
        refuseTypedHolder(kLanguageSection, holder.value_or(HolderLookup{}), editedHolder());
        return;
    }
    m_busy = true;
    edtHolderNo->setText(holder->holderNo);
    edtHolderName->setText(holder->holderName);
    if (chkBecomePatch) {
        // A holder without a rule takes the defaults, never the previous holder's values.
        chkBecomePatch->setChecked(holder->becomePatch);
        // The ratio is rounded to one decimal: 1.25 becomes 12.5, rounds to 13 and is shown as
        // 1.3.
        edtPatchRatio->setText(QString::number(std::round(holder->patchRatio * 10) / 10));
    }
    m_busy = false;
    // The day comes first because it may propose times; cmbTypeCloseUp then sets the type's unit
    // and ratio and counts those times with them.
    loadDay();
    cmbTypeCloseUp();
}

// The stored holder number of the record being edited, empty in the other modes. It is read from
// the remembered record and not from the field.
QString EntryWindow::editedHolder() const
{
    return m_mode == Mode::Edit ? m_shownRecord.value(QStringLiteral("HolderNo")).toString() : QString();
}

// Picking a holder is for new records only. Closing the picker without a choice also clears a
// number typed before.
void EntryWindow::btnSelectHolderClick()
{
    if (m_mode != Mode::Add) {
        playSound(qz::PlaySoundError);
        return;
    }
    const QString chosen = qz::SelectHolderPro ? QString::fromUtf8(qz::SelectHolderPro()).trimmed() : QString();
    edtHolderNo->setText(chosen);
    if (chosen.isEmpty()) {
        edtHolderName->clear();
        return;
    }
    setModified();
    // Called directly because setText clears the field's modified flag, so the handler for leaving
    // the field would not look the holder up.
    edtHolderNoExit();
}

// Checks the entry, writes it and reopens the list on it. True is returned only when the record
// was written; after most refusals the entry stays as typed so it can be corrected. The checks run
// from cheap to costly, and the balance comes after the count because it needs the counted
// minutes.
bool EntryWindow::save()
{
    if (m_mode == Mode::View) {
        playSound(qz::PlaySoundError);
        return false;
    }
    std::optional<qint64> edited;
    // The record as it was read: the save writes only what the entry changes of it.
    QSqlRecord read;
    if (m_mode == Mode::Edit) {
        // The record the fields were loaded from, wherever the list stands now.
        if (m_shownRecord.isEmpty() || m_shownRecord.value(QStringLiteral("Confirm")).toInt() != 0) {
            playSound(qz::PlaySoundError);
            showMessage("NotEditConfrim", 16);
            return false;
        }
        // The number and the record as read travel together to the save. For a new record the
        // number stays unset and the record empty, which tells the two cases apart.
        edited = m_shownRecord.value(QStringLiteral("DataNo")).toLongLong();
        read = m_shownRecord;
    }
    // The holder is looked up again at each save, because the user's departments may have changed
    // since the number was typed. What gets stored is the number found, not the text of the field.
    const std::optional<HolderLookup> holder = lookupHolder(m_db, edtHolderNo->text(), pickers::loginUserRestriction(m_db));
    if (!holder || !holder->found) {
        refuseTypedHolder(kLanguageSection, holder.value_or(HolderLookup{}), editedHolder());
        return false;
    }
    const QString code = typeCode();
    if (code.isEmpty()) {
        playSound(qz::PlaySoundError);
        showMessage("ChooseType", 16);
        return false;
    }
    // Leave is counted against the arranged shift, so a day without one is refused here and the
    // date gets the focus. A day off counts no minutes and passes, and overtime does not need an
    // arrangement at this point.
    if (!m_definition.overTime && !m_shift.arranged && !isDayOff()) {
        playSound(qz::PlaySoundError);
        showMessage("ArrangeError", 16);
        m_date->setFocus();
        return false;
    }
    // Counts from the texts as they stand now, since a field changed last may not have been
    // counted yet, and this time the refusal is told.
    if (!count(true))
        return false;

    WriteResult written;
    if (!m_definition.overTime) {
        // For a day off the minutes asked for are 0, as count has just set them.
        if (!leaveBalanceAllows(kLanguageSection, m_db, holder->holderNo, code, m_totalMinutes, edited))
            return false;
        LeaveRecord record;
        record.holderNo = holder->holderNo;
        record.date = m_date->date();
        record.attendNo = code;
        record.totalTime = m_totalMinutes;
        readEntryFields(entryFields(), record);
        // Both are needed: a type that takes punches and the wish for one. The picked pair is
        // handed over either way.
        record.createPunch = m_punchWanted && isPunchType();
        record.deviceNo = m_pickedDeviceNo;
        record.doorNo = m_pickedDoorNo;
        written = saveLeave(m_db, record, edited, read);
    } else {
        OverTimeRecord record;
        record.holderNo = holder->holderNo;
        record.date = m_date->date();
        record.attendNo = code;
        record.totalTime = m_totalMinutes;
        readEntryFields(entryFields(), record);
        readPatchFields(chkBecomePatch, edtPatchRatio, m_patchTime, record);
        written = saveOverTime(m_db, record, edited, read);
    }
    if (written.outcome == WriteOutcome::Changed) {
        // Yes shows the record as stored now, still in edit mode; No keeps the entry as typed.
        playSound(qz::PlaySoundQuestion);
        if (showMessage("RecordChanged", 36) == 6) {
            // Reloads the fields and the remembered record together, so the next save compares
            // with the row as it is now.
            openList(edited);
            // A record that left the list's period or department is not edited any more.
            if (currentSourceRow() < 0 || current("DataNo").toLongLong() != *edited) {
                setMode(Mode::View);
                showRecord();
            }
        }
        return false;
    }
    if (written.outcome == WriteOutcome::Gone) {
        // Nothing is left to save: the list loses the record and the window leaves edit mode.
        playSound(qz::PlaySoundError);
        showMessage("RecordDeleted", 16);
        // The mode is left before the list reloads, which also forgets the typed changes of a
        // record that no longer exists.
        setMode(Mode::View);
        openList();
        return false;
    }
    if (written.outcome == WriteOutcome::NotYours) {
        pickers::refuseHolders(kLanguageSection, written.notYours);
        return false;
    }
    if (written.outcome == WriteOutcome::Confirmed) {
        playSound(qz::PlaySoundError);
        showMessage("NotEditConfrim", 16);
        return false;
    }
    // Catches every outcome not handled above, so nothing below runs unless the record was
    // written.
    if (written.outcome != WriteOutcome::Written) {
        playSound(qz::PlaySoundError);
        plugin::showSectionFailure(kLanguageSection, "SaveError", written.error, 16);
        return false;
    }
    logEdit(m_definition.program, recordKey(m_date->date(), holder->holderNo));
    m_changedSinceOpen = true;
    m_modified = false;
    // A new record returns to view mode before openList, otherwise loadDay would propose times
    // over those just saved. An edit stays in its mode, and the stored row is loaded again.
    if (m_mode == Mode::Add)
        setMode(Mode::View);
    // A record saved for a day outside the listed period brings the list to its month.
    const QDate saved = m_date->date();
    // A record saved for 12 February of a leap year, while March is listed, changes the period to
    // 1 to 29 February. Without this the new record would not be in the list and the first row
    // would be shown instead.
    if (saved < m_from || saved > m_to) {
        dtpFromDate->setDate(QDate(saved.year(), saved.month(), 1));
        dtpToDate->setDate(QDate(saved.year(), saved.month(), saved.daysInMonth()));
        takePeriod();
    }
    openList(written.dataNo);
    playSound(qz::PlaySoundOk);
    pgcMain->setCurrentWidget(tsView);
    return true;
}

void EntryWindow::btnDeleteClick()
{
    // Only the record the fields show, while the list marks it.
    const QSqlRecord shown = shownListedRecord();
    // The first value says whether there is a record to delete, which an unsaved new entry is not;
    // the second says whether it is confirmed.
    if (!deleteAnswered(!shown.isEmpty() && m_mode != Mode::Add, shown.value(QStringLiteral("Confirm")).toInt() != 0))
        return;
    const DeleteResult result = deleteListed(m_definition.overTime ? RecordKind::OverTime : RecordKind::Leave,
                                             {shown.value(QStringLiteral("DataNo")).toLongLong()});
    if (!result.ok)
        return;
    // The log takes day and holder from what was really deleted, not from the fields.
    for (const DeletedRecord& deleted : result.deleted)
        logEdit(m_definition.program, recordKey(deleted.date, deleted.holderNo));
    // The list is read again here too, since the refused record belongs to a holder the user may
    // no longer see.
    if (!result.notYours.isEmpty()) {
        pickers::refuseHolders(kLanguageSection, result.notYours);
        openList();
        return;
    }
    playSound(qz::PlaySoundRecycle);
    // The typed changes belonged to the deleted record, so no later step should ask to save them.
    m_modified = false;
    openList();
}

// Writes the listed rows to a workbook in the order the grid shows, a title sort included. Rights
// are asked again at this moment, because the list may have been opened before a department was
// taken away; if that cannot be read, nothing is written.
void EntryWindow::btnExportClick()
{
    // Puts the day in front, as in 20240131-Leave Data Export, so files sort by date.
    const QString proposed = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QLatin1String(m_definition.exportFile);
    const QString file = askSaveFile(this, QString(), proposedSavePath(proposed + QStringLiteral(".xlsx")),
                                     {QStringLiteral("Excel (*.xlsx)"), QStringLiteral("All Files (*)")}, QString());
    if (file.trimmed().isEmpty())
        return;
    // The listed records of the holders the user may still see.
    const std::optional<QStringList> notYours = pickers::tellHoldersLeftOut(m_db, m_list, kLanguageSection);
    if (!notYours) {
        playSound(qz::PlaySoundError);
        showMessage("ReadError", 16);
        return;
    }
    const KeySet refused(*notYours);
    reportdata::Workbook workbook;
    workbook.addSheet();
    QStringList fields;
    for (const QString& field : m_definition.shownColumns)
        if (field != QStringLiteral("Confirm"))
            fields << field;
    workbook.writeHeader(fields, [](const QString& key) { return records::fieldCaption(kLanguageSection, key); });
    int line = 0;
    for (int r = 0; r < m_shown.rowCount(); ++r) {
        const QSqlRecord row = m_list.record(m_shown.mapToSource(m_shown.index(r, 0)).row());
        if (refused.contains(row.value(QStringLiteral("HolderNo")).toString()))
            continue;
        ++line;
        for (int c = 0; c < fields.size(); ++c)
            workbook.setText(line, c, row.value(fields[c]).toString().trimmed());
    }
    QString error;
    if (!workbook.save(file, &error)) {
        playSound(qz::PlaySoundError);
        showMessage("ExportFailed", 16);
        return;
    }
    showMessage(m_definition.exportOk, 64);
}

void EntryWindow::wheelTurned(int step)
{
    // The list's record, the save question first.
    moveTo(step);
}

void EntryWindow::titleClick(int column)
{
    // Descending unless the list is sorted descending now, whichever column that was: the first
    // click on a title sorts descending, the next one ascending.
    m_sortDescending = !m_sortDescending;
    const Qt::SortOrder order = m_sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_grid->horizontalHeader()->setSortIndicator(column, order);
    // Sorts the view and leaves m_list as it was read. From here on grid rows and list rows
    // differ, so a grid row must be mapped before it is used on m_list.
    m_shown.sort(column, order);
}

// Handles the wheel over the punches, the focus of the time fields and double clicks on section
// times. Returning true ends the event here; everything else goes on to the base class.
bool EntryWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel && watched == dgIOData->viewport()) {
        // One punch per notch, down to the next one.
        const int step = records::wheelRowStep(static_cast<QWheelEvent*>(event));
        if (step != 0 && m_punches.rowCount() > 0) {
            // With no current row the count starts at row 0, so the first notch down selects row
            // 1. The clamp keeps the ends: with three punches, a step down from row 2 stays on row
            // 2.
            const int now = dgIOData->currentIndex().isValid() ? dgIOData->currentIndex().row() : 0;
            const int row = std::clamp(now + step, 0, m_punches.rowCount() - 1);
            dgIOData->setCurrentIndex(m_punches.index(row, 0));
        }
        // The wheel is used up even when no step results, so the table does not scroll as well.
        return true;
    }
    // The event is noted but not consumed, as the field still needs it to take the focus.
    if ((watched == edtFromTime || watched == edtToTime) && event->type() == QEvent::FocusIn)
        m_timeTarget = static_cast<QLineEdit*>(watched);
    // The cast singles out the labels, so a double click into a time field keeps its usual effect
    // of selecting text.
    if (event->type() == QEvent::MouseButtonDblClick && m_timeTarget && m_mode != Mode::View)
        if (auto* time = qobject_cast<QLabel*>(watched)) {
            // A section's time goes into the time field that had the focus last.
            m_timeTarget->setText(time->text());
            setModified();
            count(false);
            return true;
        }
    return RecordEntryWindow::eventFilter(watched, event);
}

// The save question comes first, while the fields and the list are still in place. The column
// layout of the punch table is stored under the key it was loaded with.
void EntryWindow::closing()
{
    offerSaveEdit();
    if (qz::SetDBGridView)
        qz::SetDBGridView(dgIOData, m_definition.punchLayoutKey);
    // The quick leave and overtime windows of the day view offer these phrases.
    writeReasonPhrases(m_definition.listSection, lstPhrase);
}

TfrmTimeAttendanceLeave::TfrmTimeAttendanceLeave(QSqlDatabase db, int rights, QWidget* parent)
    : EntryWindow(kLeaveEntry, std::move(db), rights, parent)
{
}

TfrmTimeAttendanceOverTime::TfrmTimeAttendanceOverTime(QSqlDatabase db, int rights, QWidget* parent)
    : EntryWindow(kOverTimeEntry, std::move(db), rights, parent)
{
}

} // namespace qz::leave

namespace qz::leave {

// Opens the copy window for the current record. If the window is still in Add or Edit mode after
// the save question, or no row is current, the command is refused with a sound.
void EntryWindow::btnCopyClick()
{
    offerSaveEdit();
    if (m_mode != Mode::View || m_list.rowCount() == 0 || currentSourceRow() < 0) {
        playSound(qz::PlaySoundError);
        return;
    }
    const qint64 dataNo = current("DataNo").toLongLong();
    // The callback may run after this window is gone, so it holds a guarded pointer and does
    // nothing once that is null. Otherwise it reopens the list on the record that was copied from.
    RecordCopyWindow::open(m_definition.overTime ? RecordKind::OverTime : RecordKind::Leave, m_db, dataNo,
                           current("HolderNo").toString(), current("HolderName").toString(), this,
                           [window = QPointer<EntryWindow>(this), dataNo] {
                               if (!window)
                                   return;
                               window->m_changedSinceOpen = true;
                               window->openList(dataNo);
                           });
}

// The chosen device and door arrive through the callback and are stored with the next save. Until
// then the members keep what they had, which for a loaded record is its stored pair.
void EntryWindow::openDevicePicker()
{
    auto* picker = pickers::TfrmTimeAttendanceDeviceDoorPick::open(
        m_db, kLanguageSection, this, [this](const QString& deviceNo, const QString& doorNo) {
            m_pickedDeviceNo = deviceNo;
            m_pickedDoorNo = doorNo;
        });
    leaveSurface().track(picker);
}

// Opens the patch window under the same conditions as the copy command. The source is read here
// from the database rather than taken from the list row, which may be out of date.
void EntryWindow::btnPatchClick()
{
    offerSaveEdit();
    if (m_mode != Mode::View || m_list.rowCount() == 0 || currentSourceRow() < 0) {
        playSound(qz::PlaySoundError);
        return;
    }
    const qint64 dataNo = current("DataNo").toLongLong();
    QString error;
    const std::optional<SourceRead> read =
        readCopySource(m_db, m_definition.overTime ? RecordKind::OverTime : RecordKind::Leave, dataNo, &error);
    // A failed read and a record that is gone end with the same message, and the patch window does
    // not open.
    if (!read || !read->found) {
        playSound(qz::PlaySoundError);
        showMessage("CopySourceGone", 64);
        return;
    }
    // As with the copy, the guarded pointer covers a window closed in the meantime, and the list
    // returns to the source record.
    RecordPatchWindow::open(read->source, m_db, current("HolderName").toString(), this,
                            [window = QPointer<EntryWindow>(this), dataNo] {
                                if (!window)
                                    return;
                                window->m_changedSinceOpen = true;
                                window->openList(dataNo);
                            });
}

} // namespace qz::leave
