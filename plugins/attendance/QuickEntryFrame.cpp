/*
 * Shows, adds, edits and deletes the entries one holder has on one day, in a window with a list
 * page and a data page. open() builds the widgets, fills in the day and loads the list; after that
 * reloadList() fetches the rows and has the marked one shown in the fields. setMode() switches
 * between View, Add and Edit. For a save, holderToSave() and fillEntryRecord() supply the data and
 * saved() deals with the outcome. Successful saves and deletes both go through written(), which
 * reports the change. m_busy marks changes made by code, so that handlers testing it ignore them.
 */
#include "QuickEntryFrame.h"

#include "AttendancePlugin.h"

#include "qz/Binders.h"
#include "qz/CharacterLimit.h"
#include "qz/leave/EntryWidgets.h"
#include "qz/leave/TimeRules.h"
#include "qz/pickers/HolderRights.h"
#include "qz/pickers/PermittedDepartments.h"
#include "qz/plugin/SectionTexts.h"
#include "qz/records/ColumnCaptions.h"
#include "qz/records/CommandBar.h"
#include "qz/records/DateBox.h"
#include "qz/records/ReadOnlyLook.h"
#include "qz/records/RecordQueries.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenuBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace qz::attendance {

namespace {

// One function object shared by setQuickWindowTracker() and trackQuickWindow(), created at first
// use. It is empty until a tracker is set, which is why the call is guarded.
std::function<void(QWidget*)>& tracker()
{
    static std::function<void(QWidget*)> instance;
    return instance;
}

using leave::namedLineEdit;

// Rights bits of the commands and the controls they enable: the toolbar button and its menu item.
constexpr leave::RightControl kRightControls[] = {
    {"btnAdd", 0x01},    {"mnuAdd", 0x01},    {"btnSearch", 0x02}, {"mnuSearch", 0x02}, {"btnEdit", 0x04},
    {"mnuEdit", 0x04},   {"btnDelete", 0x08}, {"mnuDelete", 0x08}, {"btnOk", 0x10},     {"mnuOk", 0x10},
    {"btnCancel", 0x20}, {"mnuCancel", 0x20}, {"btnOutput", 0x40}, {"mnuOutput", 0x40},
};

} // namespace

void setQuickWindowTracker(std::function<void(QWidget*)> track)
{
    tracker() = std::move(track);
}

void trackQuickWindow(QWidget* window)
{
    if (tracker() && window)
        tracker()(window);
}

// Only the mark column is treated differently; other columns pass through unchanged. The column
// comes from reloadList() and is -1 when the list has no Confirm field, in which case no cell gets
// a mark.
QVariant ConfirmMarkModel::data(const QModelIndex& index, int role) const
{
    if (index.column() != m_column)
        return QIdentityProxyModel::data(index, role);
    // Reads the stored value through the base class, since this override answers DisplayRole with
    // an empty text for the same cell. Only the value 1 counts as confirmed here.
    const bool confirmed = QIdentityProxyModel::data(index, Qt::DisplayRole).toInt() == 1;
    if (role == Qt::DisplayRole)
        return QString();
    if (role == Qt::DecorationRole)
        return QApplication::style()->standardIcon(confirmed ? QStyle::SP_DialogApplyButton
                                                             : QStyle::SP_DialogCancelButton);
    // The cell shows just an icon, so the tooltip gives the mark as text.
    if (role == Qt::ToolTipRole)
        return confirmed ? QStringLiteral("1") : QStringLiteral("0");
    return QIdentityProxyModel::data(index, role);
}

// No widget of this class is built here; open() does that, so nothing that touches the fields or
// the grid may run before it.
QuickEntryFrame::QuickEntryFrame(const QuickEntryKind& kind, QSqlDatabase db, const QuickDay& day, QuickHooks hooks)
    : RecordEntryWindow(kind, std::move(db), 0, QSize(760, 520), nullptr), m_definition(kind), m_day(day),
      m_hooks(std::move(hooks))
{
}

QuickEntryFrame::~QuickEntryFrame() = default;

// Meant to run once per frame, as buildWindow() makes new widgets at each call. The types must be
// in the box and the day in its fields before reloadList() shows the first record.
void QuickEntryFrame::open()
{
    buildWindow();
    // Rules for holders on service, and the rules and rows of holders gone; a failure leaves the
    // tables as they were and the window shows what there is.
    if (const std::optional<QStringList> added = leave::repairRulesAndRecords(m_db, m_definition.kind))
        for (const QString& holder : *added)
            if (qz::AddProgramRunEdit)
                qz::AddProgramRunEdit(m_kind.program, holder.toUtf8().constData());
    loadTypesAndPhrases();
    pgcMain->setCurrentWidget(tsView);
    setMode(Mode::View);
    if (qz::SetupFormLanguage)
        qz::SetupFormLanguage(this, kAttendanceSection);
    // Without the rights hook the value is 0, so none of the bits in kRightControls is granted.
    m_rights = qz::GetProgramRight ? qz::GetProgramRight(m_kind.program) : 0;
    enableByRights(kRightControls);
    if (qz::GetDBGridView)
        qz::GetDBGridView(m_grid, m_kind.layoutKey);
    playSound(qz::PlaySoundOpen);

    m_busy = true;
    edtHolderNo->setText(m_day.holderNo.trimmed());
    edtHolderName->setText(m_day.holderName.trimmed());
    m_date->setDate(m_day.day);
    m_busy = false;
    reloadList();
    // Cleared last, so that from here on the flag stands for writes reported through written().
    m_changedSinceOpen = false;
}

// Widgets come first and connections last, because the handlers are attached by looking up object
// names. The same names are the keys of kRightControls, so renaming a control means changing those
// tables too.
void QuickEntryFrame::buildWindow()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    mnuMain = new QMenuBar(this);
    mnuMain->setObjectName(QStringLiteral("mnuMain"));
    const auto item = [this](QMenu* menu, const char* name, const QString& caption) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
    };
    QMenu* data = mnuMain->addMenu(tr("&Data"));
    data->setObjectName(QStringLiteral("mnuData"));
    item(data, "mnuAdd", tr("Add"));
    item(data, "mnuSearch", tr("Search"));
    item(data, "mnuEdit", tr("Edit"));
    item(data, "mnuDelete", tr("Delete"));
    item(data, "mnuOutput", tr("Print"));
    data->addSeparator();
    item(data, "mnuFirst", tr("First"));
    item(data, "mnuPrev", tr("Prior"));
    item(data, "mnuNext", tr("Next"));
    item(data, "mnuLast", tr("Last"));
    QMenu* function = mnuMain->addMenu(tr("&Function"));
    function->setObjectName(QStringLiteral("mnuFunction"));
    item(function, "mnuOk", tr("Save"));
    item(function, "mnuCancel", tr("Cancel"));
    QAction* exit = mnuMain->addAction(tr("Exit"));
    exit->setObjectName(QStringLiteral("mnuExit"));
    layout->setMenuBar(mnuMain);

    const records::CommandButton tools[] = {
        {"btnAdd", tr("Add")},       {"btnEdit", tr("Edit")},       {"btnSearch", tr("Search")},
        {"btnDelete", tr("Delete")}, {"btnOk", tr("Save")},         {"btnCancel", tr("Cancel")},
        {nullptr, {}},               {"btnFirst", tr("First")},     {"btnPrev", tr("Prior")},
        {"btnNext", tr("Next")},     {"btnLast", tr("Last")},       {nullptr, {}},
        {"btnRefresh", tr("Refresh")}, {"btnOutput", tr("Print")},  {"btnExit", tr("Exit")},
    };
    QWidget* bar = records::addCommandBar(this, layout, tools, QSize(44, 38));
    bar->setObjectName(QStringLiteral("tbEdit"));
    // Search and Print have nothing to offer in a window of one holder-day.
    for (const char* hidden : {"btnSearch", "btnOutput"})
        if (auto* button = findChild<QToolButton*>(QLatin1String(hidden)))
            button->hide();

    // The tab widget has to exist before buildDataPage(), which takes it as the parent of the
    // page.
    pgcMain = new QTabWidget(this);
    pgcMain->setObjectName(QStringLiteral("pgcMain"));
    tsData = buildDataPage();
    tsView = new QWidget(pgcMain);
    tsView->setObjectName(QStringLiteral("tsView"));
    auto* viewLayout = new QVBoxLayout(tsView);
    viewLayout->addWidget(buildListGrid(tsView, &m_shown), 1);
    pgcMain->addTab(tsData, tr("Data"));
    pgcMain->addTab(tsView, tr("View"));
    layout->addWidget(pgcMain, 1);

    addModeBar(layout);

    // QAbstractButton covers the tool buttons of the bar as well as the push buttons of the data
    // page. A name that is not found is passed over without a message, so a misspelt entry shows
    // up only as a button that does nothing.
    const std::pair<const char*, void (QuickEntryFrame::*)()> handlers[] = {
        {"btnAdd", &QuickEntryFrame::btnAddClick},         {"btnEdit", &QuickEntryFrame::btnEditClick},
        {"btnDelete", &QuickEntryFrame::btnDeleteClick},   {"btnOk", &QuickEntryFrame::btnOkClick},
        {"btnCancel", &QuickEntryFrame::btnCancelClick},   {"btnRefresh", &QuickEntryFrame::btnRefreshClick},
        {"btnExit", &QuickEntryFrame::btnExitClick},       {"btnAddPhrase", &QuickEntryFrame::btnAddPhraseClick},
        {"btnRemovePhrase", &QuickEntryFrame::btnRemovePhraseClick},
    };
    for (const auto& [name, handler] : handlers)
        if (auto* button = findChild<QAbstractButton*>(QLatin1String(name)))
            connect(button, &QAbstractButton::clicked, this, [this, handler = handler] { (this->*handler)(); });
    connectMoves();
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &QuickEntryFrame::titleClick);
    connect(m_grid, &QTableView::doubleClicked, this, [this] { pgcMain->setCurrentWidget(tsData); });
    // The grid has already moved to the new row when this runs. The offer to save comes before
    // showRecord(), which would put the new row over the typed fields; editedDataNo() reads the
    // shown record and not the grid, so it does not follow the move by itself. The connection
    // belongs to the grid's present selection model, and setting another model on the grid would
    // lose it.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (m_busy || !showsRowIn(m_mode))
            return;
        if (m_mode == Mode::Edit)
            offerSaveEdit();
        showRecord();
    });
}

QWidget* QuickEntryFrame::buildDataPage()
{
    auto* page = new QWidget(pgcMain);
    page->setObjectName(QStringLiteral("tsData"));
    auto* layout = new QVBoxLayout(page);
    QGridLayout* grid = addDataPanel(page);
    int row = 0;
    // row is captured by reference and counts up with each call, so the order of the calls is the
    // order on the page. Without a widget beside it, the field spans the second and third columns.
    const auto addRow = [&](const char* labelName, const QString& caption, QWidget* field, QWidget* beside = nullptr) {
        auto* text = new QLabel(caption, pnDataEdit);
        text->setObjectName(QLatin1String(labelName));
        grid->addWidget(text, row, 0);
        if (beside) {
            grid->addWidget(field, row, 1);
            grid->addWidget(beside, row, 2);
        } else {
            grid->addWidget(field, row, 1, 1, 2);
        }
        ++row;
    };
    auto* holder = new QWidget(pnDataEdit);
    auto* holderLayout = new QHBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    edtHolderNo = namedLineEdit(holder, "edtHolderNo", 140);
    edtHolderName = namedLineEdit(holder, "edtHolderName");
    holderLayout->addWidget(edtHolderNo);
    holderLayout->addWidget(edtHolderName, 1);
    addRow("lblHolderNo", tr("Holder No.:"), holder);
    m_date = new QDateEdit(pnDataEdit);
    m_date->setObjectName(QLatin1String(m_definition.dateName));
    qz::records::setupDateBox(m_date);
    m_date->setMaximumWidth(160);
    addRow("lblDate", tr("Date:"), m_date);
    cmbType = new QComboBox(pnDataEdit);
    cmbType->setObjectName(QStringLiteral("cmbType"));
    cmbType->setMaximumWidth(320);
    addRow("lblType", tr("Type:"), cmbType);
    edtUnit = namedLineEdit(pnDataEdit, "edtUnit", 80);
    addRow("lblUnit", tr("Unit (minutes):"), edtUnit);
    edtCountRatio = namedLineEdit(pnDataEdit, "edtCountRatio", 80);
    addRow("lblCountRatio", tr("Count Ratio:"), edtCountRatio);
    edtFromTime = leave::namedTimeEdit(pnDataEdit, "edtFromTime");
    edtToTime = leave::namedTimeEdit(pnDataEdit, "edtToTime");
    addRow("lblFromTime", tr("From:"), edtFromTime);
    addRow("lblToTime", tr("To:"), edtToTime);
    edtTotalTime = namedLineEdit(pnDataEdit, "edtTotalTime", 80);
    edtTotalTime->setReadOnly(true);
    addRow("lblTotalTime", tr("Total (hours):"), edtTotalTime);
    extraFields(grid, row);
    edtReason = namedLineEdit(pnDataEdit, "edtReason");
    qz::holdToCharacters(edtReason, 255);
    addRow("lblReason", tr("Reason:"), edtReason);
    lstPhrase = new QListWidget(pnDataEdit);
    lstPhrase->setObjectName(QStringLiteral("lstPhrase"));
    lstPhrase->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* phraseButtons = new QVBoxLayout;
    auto* btnAddPhrase = new QPushButton(tr("AddPhrase"), pnDataEdit);
    btnAddPhrase->setObjectName(QStringLiteral("btnAddPhrase"));
    auto* btnRemovePhrase = new QPushButton(tr("DelPhrase"), pnDataEdit);
    btnRemovePhrase->setObjectName(QStringLiteral("btnRemovePhrase"));
    phraseButtons->addWidget(btnAddPhrase);
    phraseButtons->addWidget(btnRemovePhrase);
    phraseButtons->addStretch();
    grid->addWidget(lstPhrase, row, 1);
    grid->addLayout(phraseButtons, row, 2);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
    layout->addWidget(pnDataEdit, 1);

    // textEdited fires for typing but not for setText(), so filling the fields by code does not
    // mark the entry as modified. Code that changes a field on the user's behalf must call
    // setModified() itself, as lstPhraseDblClick() does.
    for (QLineEdit* edit : {edtUnit, edtCountRatio, edtFromTime, edtToTime, edtReason})
        connect(edit, &QLineEdit::textEdited, this, &QuickEntryFrame::setModified);
    // editingFinished comes on Enter and when the focus leaves, also where nothing was typed. The
    // guard keeps this from reaching timeFieldLeft() while code fills the fields or the window is
    // only viewing.
    for (QLineEdit* edit : {edtUnit, edtCountRatio, edtFromTime, edtToTime})
        connect(edit, &QLineEdit::editingFinished, this, [this] {
            if (!m_busy && m_mode != Mode::View)
                timeFieldLeft();
        });
    // Enter moves from unit and ratio to From, from From to To; Enter in the reason saves.
    for (QLineEdit* edit : {edtUnit, edtCountRatio})
        connect(edit, &QLineEdit::returnPressed, edtFromTime, qOverload<>(&QWidget::setFocus));
    connect(edtFromTime, &QLineEdit::returnPressed, edtToTime, qOverload<>(&QWidget::setFocus));
    connect(edtReason, &QLineEdit::returnPressed, this, &QuickEntryFrame::btnOkClick);
    // activated fires for a choice by the user, not for setCurrentIndex(), so selectType() does
    // not run typeChosen(). Choosing the same type again does run it.
    connect(cmbType, &QComboBox::activated, this, [this] {
        setModified();
        typeChosen();
    });
    connect(lstPhrase, &QListWidget::itemDoubleClicked, this, &QuickEntryFrame::lstPhraseDblClick);
    return page;
}

// The phrases are read once here and written back by closing() under the same section; changes
// made in between live only in the list widget.
void QuickEntryFrame::loadTypesAndPhrases()
{
    leave::fillTypeBox(cmbType, m_db, m_definition.attendGroup);
    lstPhrase->addItems(leave::readReasonPhrases(m_definition.listSection));
}

void QuickEntryFrame::setMode(Mode mode)
{
    m_mode = mode;
    const bool editing = mode != Mode::View;
    m_modePanel->setText(
        plugin::sectionFunction(kAttendanceSection, mode == Mode::Add ? "AddMode" : mode == Mode::Edit ? "EditMode" : "ViewMode"));
    // Must come before the painting below, which asks isEnabled(): a field inside a disabled panel
    // reports false. A time field switched off by setTimeFieldsEnabled() stays false in an enabled
    // panel too, and so keeps its read-only look while editing.
    pnDataEdit->setEnabled(editing);
    for (QLineEdit* edit : {edtUnit, edtCountRatio, edtFromTime, edtToTime, edtReason})
        records::paintEditable(edit, editing && edit->isEnabled());
    for (QWidget* control : std::initializer_list<QWidget*>{cmbType, lstPhrase})
        records::paintEditable(control, editing);
    for (QWidget* control : m_extraEditable)
        records::paintEditable(control, editing);
    // A quick window works on the holder and day of the day view alone.
    edtHolderNo->setReadOnly(true);
    edtHolderName->setReadOnly(true);
    m_date->setEnabled(false);
    for (QWidget* fixed : std::initializer_list<QWidget*>{edtHolderNo, edtHolderName, m_date, edtTotalTime})
        records::paintEditable(fixed, false);
    if (editing)
        pgcMain->setCurrentWidget(tsData);
}

// keep is the DataNo of the row to mark after loading. Without it, or when that record is no
// longer in the list, row stays 0 and the first row is marked; an empty list gets no mark.
void QuickEntryFrame::reloadList(std::optional<qint64> keep)
{
    // The day fills the first two marks and the holder the third, so listSql() must have its marks
    // in this order. It must also end where an ORDER BY can be appended.
    records::Statement statement{listSql(), {m_day.day, m_day.day, m_day.holderNo.trimmed()}};
    if (!m_sort.isEmpty())
        statement.sql += QStringLiteral(" ORDER BY ") + m_sort;
    // Reloading the model and marking a row both move the grid's current row. With m_busy set, the
    // row handler stays quiet, so no offer to save and no half-loaded record appears; showRecord()
    // then runs once at the end, also for an empty list.
    m_busy = true;
    records::openModel(m_list, m_db, statement);
    records::captionColumns(m_list, kAttendanceSection);
    const QSqlRecord record = m_list.record();
    const QStringList shown = shownColumns();
    m_shown.setMarkColumn(record.indexOf(QStringLiteral("Confirm")));
    leave::showColumnsInOrder(m_grid, record, shown);
    int row = 0;
    if (keep)
        for (int r = 0; r < m_list.rowCount(); ++r)
            if (m_list.record(r).value(QStringLiteral("DataNo")).toLongLong() == *keep)
                row = r;
    // indexOf() gives -1 for a name the record lacks, and column 0 is used instead, since an index
    // with a negative column would be invalid and mark nothing.
    if (m_list.rowCount() > 0)
        m_grid->setCurrentIndex(m_shown.index(row, std::max(0, record.indexOf(shown.value(0)))));
    m_busy = false;
    showRecord();
}

bool QuickEntryFrame::hasRow() const
{
    return m_list.rowCount() > 0 && m_grid->currentIndex().isValid();
}

QString QuickEntryFrame::typeCode() const
{
    return leave::chosenTypeCode(cmbType);
}

void QuickEntryFrame::fillTypeDefaults()
{
    m_busy = true;
    leave::fillTypeDefaults(cmbType, edtUnit, edtCountRatio, QLatin1String(m_definition.unitWithoutType));
    m_busy = false;
}

// An index past the end falls back to the first type, and an empty box gets -1: with five types,
// index 7 selects 0. A negative index is passed on and clears the choice.
void QuickEntryFrame::selectType(int index)
{
    m_busy = true;
    cmbType->setCurrentIndex(index < cmbType->count() ? index : (cmbType->count() > 0 ? 0 : -1));
    m_busy = false;
}

// Both the switch and the mode decide the look, here and in setMode(), so the two may be called in
// either order with the same result.
void QuickEntryFrame::setTimeFieldsEnabled(bool enabled)
{
    for (QLineEdit* time : {edtFromTime, edtToTime}) {
        time->setEnabled(enabled);
        records::paintEditable(time, enabled && m_mode != Mode::View);
    }
}

// Holder and date come from the lookup and from m_day, not from the fields on the page, which only
// display them. The caller works out totalMinutes.
void QuickEntryFrame::fillEntryRecord(leave::EntryRecord& record, const leave::HolderLookup& holder,
                                      int totalMinutes) const
{
    record.holderNo = holder.holderNo;
    record.date = m_day.day;
    record.attendNo = typeCode();
    record.totalTime = totalMinutes;
    leave::readEntryFields({edtUnit, edtCountRatio, edtFromTime, edtToTime, edtReason}, record);
}

// Looks the holder up again at each save, since rights or the holder's record may have changed
// while the window was open. nullopt means the user has already been told, so the caller just
// stops.
std::optional<leave::HolderLookup> QuickEntryFrame::holderToSave()
{
    if (m_mode == Mode::View) {
        playSound(qz::PlaySoundError);
        return std::nullopt;
    }
    // The holder of the day, among the user's departments as they are now.
    const std::optional<leave::HolderLookup> holder =
        leave::lookupHolder(m_db, m_day.holderNo, pickers::loginUserRestriction(m_db));
    // A failed lookup and a holder not found take the same path; value_or() supplies an empty
    // lookup when there is no result to pass on.
    if (!holder || !holder->found) {
        leave::refuseTypedHolder(m_kind.section, holder.value_or(leave::HolderLookup{}), m_day.holderNo, 64);
        return std::nullopt;
    }
    if (typeCode().isEmpty()) {
        playSound(qz::PlaySoundError);
        showMessage("ChooseType", 16);
        return std::nullopt;
    }
    return holder;
}

// Taken from the record loaded into the fields and not from the grid's current row, which may
// already be another one while an edit is being saved.
std::optional<qint64> QuickEntryFrame::editedDataNo() const
{
    if (m_mode != Mode::Edit)
        return std::nullopt;
    return m_shownRecord.value(QStringLiteral("DataNo")).toLongLong();
}

QSqlRecord QuickEntryFrame::editedRecord() const
{
    return m_mode == Mode::Edit ? m_shownRecord : QSqlRecord();
}

// Returns true only when the entry was stored. NotYours, Confirmed and a failed write leave mode
// and fields as they are, so the typed entry is not lost.
bool QuickEntryFrame::saved(const leave::WriteResult& result)
{
    if (result.outcome == leave::WriteOutcome::Changed) {
        // Yes shows the record as stored now, still in edit mode; No keeps the entry as typed.
        playSound(qz::PlaySoundQuestion);
        if (showMessage("RecordChanged", 36) == 6) {
            // Read before the reload, which can replace the shown record. If the edited record has
            // vanished, reloadList() marks the first row instead; the comparison below catches
            // this and leaves edit mode, so that the user does not go on editing a different
            // record.
            const std::optional<qint64> edited = editedDataNo();
            reloadList(edited);
            if (!hasRow() || current("DataNo").toLongLong() != edited.value_or(0)) {
                setMode(Mode::View);
                showRecord();
            }
        }
        return false;
    }
    // The record no longer exists, so the mode goes back to View before the list is reloaded and
    // the typed values are given up.
    if (result.outcome == leave::WriteOutcome::Gone) {
        playSound(qz::PlaySoundError);
        showMessage("RecordDeleted", 16);
        setMode(Mode::View);
        reloadList();
        return false;
    }
    if (result.outcome == leave::WriteOutcome::NotYours) {
        pickers::refuseHolders(m_kind.section, result.notYours);
        return false;
    }
    if (result.outcome == leave::WriteOutcome::Confirmed) {
        playSound(qz::PlaySoundError);
        showMessage("NotEditConfrim", 64);
        return false;
    }
    if (result.outcome != leave::WriteOutcome::Written) {
        playSound(qz::PlaySoundError);
        plugin::showSectionFailure(kAttendanceSection, "SaveError", result.error, 16);
        return false;
    }
    m_modified = false;
    written();
    // An added entry ends Add mode, while a saved edit stays in Edit. The reload then marks the
    // stored record by the number the write returned.
    if (m_mode == Mode::Add)
        setMode(Mode::View);
    reloadList(result.dataNo);
    playSound(qz::PlaySoundOk);
    return true;
}

// Called after saves and deletes alike. The logged text is the date in the locale's short form, an
// underscore and the holder number; as the date part varies with the locale, it suits reading
// better than searching by program.
void QuickEntryFrame::written()
{
    const QString key = QLocale().toString(m_day.day, QLocale::ShortFormat) + QStringLiteral("_") + m_day.holderNo.trimmed();
    if (qz::AddProgramRunEdit)
        qz::AddProgramRunEdit(m_kind.program, key.toUtf8().constData());
    m_changedSinceOpen = true;
    if (m_hooks.changed)
        m_hooks.changed();
}

QString QuickEntryFrame::hoursText(double minutes)
{
    return leave::hoursText(minutes, 1);
}

// The offer comes first, while the mode and the fields still belong to the entry being edited.
void QuickEntryFrame::btnAddClick()
{
    offerSaveEdit();
    setMode(Mode::Add);
    enterAddMode();
}

// The arrangement is loaded first, so that it is already there when showRecord() runs.
void QuickEntryFrame::editEntered()
{
    loadDayArrangement();
    showRecord();
}

// Unsaved input has to be offered before the reload, which shows stored values in its place. No
// record is kept, so the first row is marked afterwards.
void QuickEntryFrame::btnRefreshClick()
{
    offerSaveEdit();
    reloadList();
    setMode(Mode::View);
}

void QuickEntryFrame::btnDeleteClick()
{
    // Only the record the fields show, while the list marks it. Any mark but 0 keeps the row, as
    // the shared delete and every other leave window keep it.
    const QSqlRecord shown = shownListedRecord();
    // In Add mode the fields hold a new entry and not a listed one, so there is no record to
    // delete even if a row is marked.
    if (!deleteAnswered(!shown.isEmpty() && m_mode != Mode::Add, shown.value(QStringLiteral("Confirm")).toInt() != 0))
        return;
    // The delete and the queue row of its holder-day are written together.
    const leave::DeleteResult result =
        deleteListed(m_definition.kind, {shown.value(QStringLiteral("DataNo")).toLongLong()});
    if (!result.ok)
        return;
    if (!result.notYours.isEmpty())
        return pickers::refuseHolders(m_kind.section, result.notYours);
    // The delete can succeed without removing anything. In that case no change is reported and no
    // sound played, but the list is still reloaded to show what is stored.
    if (!result.deleted.empty()) {
        written();
        playSound(qz::PlaySoundRecycle);
    }
    // The fields may still hold edits to the record just deleted; clearing the flag stops them
    // from counting as unsaved input.
    m_modified = false;
    reloadList();
}

void QuickEntryFrame::btnExitClick()
{
    close();
}

// Adds to the list widget only; closing() does the storing. Blank reasons are ignored.
void QuickEntryFrame::btnAddPhraseClick()
{
    const QString reason = edtReason->text().trimmed();
    if (!reason.isEmpty())
        lstPhrase->addItem(reason);
}

// takeItem() removes the item from the list and hands its ownership to the caller, so it must be
// deleted here.
void QuickEntryFrame::btnRemovePhraseClick()
{
    if (QListWidgetItem* item = lstPhrase->currentItem())
        delete lstPhrase->takeItem(lstPhrase->row(item));
}

// The phrase is appended to what is already typed, with no separator. setText() does not emit
// textEdited, hence the call to setModified().
void QuickEntryFrame::lstPhraseDblClick()
{
    if (QListWidgetItem* item = lstPhrase->currentItem()) {
        edtReason->setText(edtReason->text() + item->text());
        setModified();
    }
}

// The direction flips with each click, whichever column is clicked: a first click on Confirm sorts
// by "Confirm DESC", the next by "Confirm", and one on DataNo after that by "DataNo DESC". The
// header reports the logical column, which matches the field number even if columns were moved.
// The marked record stays marked through its DataNo.
void QuickEntryFrame::titleClick(int column)
{
    const QString field = m_list.record().fieldName(column);
    if (field.isEmpty())
        return;
    offerSaveEdit();
    // The field is one of the list's own columns, never typed text.
    m_sort = m_sort.contains(QStringLiteral("DESC")) ? field : field + QStringLiteral(" DESC");
    reloadList(current("DataNo").isValid() ? std::optional<qint64>(current("DataNo").toLongLong()) : std::nullopt);
}

// The offer to save has to come first, since a save made here still runs written() and must be
// finished before the closed hook is called.
void QuickEntryFrame::closing()
{
    offerSaveEdit();
    leave::writeReasonPhrases(m_definition.listSection, lstPhrase);
    // However the window closes, the day view shows what it stored, also an entry saved just now.
    if (m_hooks.closed)
        m_hooks.closed();
}

} // namespace qz::attendance
