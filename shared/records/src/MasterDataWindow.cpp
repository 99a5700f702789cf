/*
 * Runs a record window for one database table: a grid page lists the rows, a data page shows and
 * edits the current one. Each command asks rule() whether it may run in the present mode, may
 * first offer to save typed changes, then changes mode or data and ends by showing the current
 * record. Saving and deleting run SQL directly and then reopen the list, after which the row is
 * found again by key. The flag m_busy keeps row changes made by the code from refilling the
 * fields, and m_shownRow holds the values that a later update is checked against.
 */
#include "qz/CharacterLimit.h"
#include "qz/records/MasterDataWindow.h"

#include "qz/records/ColumnCaptions.h"
#include "qz/records/ModeBar.h"
#include "qz/records/ReadOnlyLook.h"

#include "qz/Binders.h"
#include "qz/KeyText.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace qz::records {

namespace {

// Unscoped, so that the values pass as the plain int that navigate() takes.
enum NavigationTarget { First, Prev, Next, Last };

// The rights-mask bit of OK: without it the window saves nothing.
constexpr int kOkRight = 0x10;

// Links a tool button, its menu item and its rights bit by object name. buildFrame() makes the
// menu items from these entries and applyProgramRights() enables or disables both sides. A null
// menuItem gives the command a button only, as with Refresh.
struct CommandSpec {
    const char* button;
    const char* menuItem;
    int rightBit; // 0: not governed by the rights mask
};
// The rights-mask bits on their commands: 0x01 Add ... 0x40 Output.
const CommandSpec kCommands[] = {
    {"btnAdd", "mnuAdd", 0x01},       {"btnSearch", "mnuSearch", 0x02},
    {"btnEdit", "mnuEdit", 0x04},     {"btnDelete", "mnuDelete", 0x08},
    {"btnOk", "mnuOk", kOkRight},        {"btnCancel", "mnuCancel", 0x20},
    {"btnFirst", "mnuFirst", 0},      {"btnPrev", "mnuPrev", 0},
    {"btnNext", "mnuNext", 0},        {"btnLast", "mnuLast", 0},
    {"btnRefresh", nullptr, 0},       {"btnOutput", "mnuOutput", 0x40},
    {"btnExit", "mnuExit", 0},
};

} // namespace

// Builds the widgets only; the list stays closed until openRecords() runs.
MasterDataWindow::MasterDataWindow(RecordTable table, QSqlDatabase db, int rights, QWidget* parent)
    : QWidget(parent), m_table(std::move(table)), m_db(std::move(db)), m_rights(rights)
{
    // The window deletes itself once closed, so it must be created with new and pointers to it end
    // with the close.
    setAttribute(Qt::WA_DeleteOnClose);
    m_sorted.setSourceModel(&m_model);
    buildFrame();
}

MasterDataWindow::~MasterDataWindow() = default;

void MasterDataWindow::buildFrame()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_menuBar = new QMenuBar(this);
    layout->setMenuBar(m_menuBar);
    QMenu* data = m_menuBar->addMenu(tr("&Data"));
    data->setObjectName("mnuData");
    QMenu* function = m_menuBar->addMenu(tr("&Function"));
    function->setObjectName("mnuFunction");
    QMenu* exit = m_menuBar->addMenu(tr("&Exit"));
    exit->setObjectName("mnuExitMenu");

    auto* bar = new QWidget(this);
    bar->setObjectName("tbMain");
    m_toolBar = new QHBoxLayout(bar);
    m_toolBar->setContentsMargins(2, 2, 2, 2);
    m_toolBar->setSpacing(1);
    layout->addWidget(bar);

    // The order here is the order of the buttons on the bar and of the items within each menu. The
    // two null handlers are resolved in the loop below: Output calls btnOutputClick() and Exit
    // closes the window.
    const std::pair<const char*, void (MasterDataWindow::*)()> handlers[] = {
        {"btnAdd", &MasterDataWindow::btnAddClick},       {"btnSearch", &MasterDataWindow::btnSearchClick},
        {"btnEdit", &MasterDataWindow::btnEditClick},     {"btnDelete", &MasterDataWindow::btnDeleteClick},
        {"btnOk", &MasterDataWindow::btnOkClick},         {"btnCancel", &MasterDataWindow::btnCancelClick},
        {"btnFirst", &MasterDataWindow::btnFirstClick},   {"btnPrev", &MasterDataWindow::btnPrevClick},
        {"btnNext", &MasterDataWindow::btnNextClick},     {"btnLast", &MasterDataWindow::btnLastClick},
        {"btnRefresh", &MasterDataWindow::btnRefreshClick}, {"btnOutput", nullptr},
        {"btnExit", nullptr},
    };
    const QHash<QString, QString> captions = {
        {"btnAdd", tr("Add")},     {"btnSearch", tr("Search")}, {"btnEdit", tr("Edit")},
        {"btnDelete", tr("Delete")}, {"btnOk", tr("OK")},     {"btnCancel", tr("Cancel")},
        {"btnFirst", tr("First")}, {"btnPrev", tr("Prior")},  {"btnNext", tr("Next")},
        {"btnLast", tr("Last")},   {"btnRefresh", tr("Refresh")}, {"btnOutput", tr("Print")},
        {"btnExit", tr("Exit")}};
    for (const auto& [name, handler] : handlers) {
        auto* button = new QToolButton(bar);
        button->setObjectName(name);
        button->setText(captions.value(name));
        button->setAutoRaise(true);
        button->setMinimumSize(38, 38);
        m_toolBar->addWidget(button);
        if (QLatin1String(name) == QLatin1String("btnCancel") || QLatin1String(name) == QLatin1String("btnLast")
            || QLatin1String(name) == QLatin1String("btnOutput"))
            m_toolBar->addSpacing(8);
        // One callable serves both the button and the menu item, so the two ways to a command
        // cannot drift apart.
        std::function<void()> run;
        if (handler)
            run = [this, handler] { (this->*handler)(); };
        else if (QLatin1String(name) == QLatin1String("btnOutput"))
            run = [this] { btnOutputClick(); };
        else
            run = [this] { close(); };
        connect(button, &QToolButton::clicked, this, run);
        for (const CommandSpec& spec : kCommands) {
            if (QLatin1String(spec.button) != QLatin1String(name) || !spec.menuItem)
                continue;
            const QString item = QLatin1String(spec.menuItem);
            // OK and Cancel go to the Function menu, Exit to its own menu, and the remaining
            // commands to Data.
            QMenu* menu = item == "mnuOk" || item == "mnuCancel" ? function : item == "mnuExit" ? exit : data;
            QAction* action = menu->addAction(item == "mnuOutput" ? tr("&Print") : captions.value(name));
            action->setObjectName(item);
            connect(action, &QAction::triggered, this, run);
            if (item == "mnuOutput")
                data->addSeparator();
        }
    }
    m_toolBar->addStretch();

    m_pages = new QTabWidget(this);
    m_pages->setObjectName("pcData");
    m_dataPage = new QWidget(m_pages);
    m_dataPage->setObjectName("tsData");
    m_dataLayout = new QGridLayout(m_dataPage);
    m_dataLayout->setColumnStretch(1, 1);
    m_pages->addTab(m_dataPage, tr("Data"));
    auto* viewPage = new QWidget(m_pages);
    viewPage->setObjectName("tsView");
    auto* viewLayout = new QVBoxLayout(viewPage);
    m_grid = new QTableView(viewPage);
    m_grid->setObjectName("dgView");
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setModel(&m_sorted);
    m_grid->horizontalHeader()->setSectionsClickable(true);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &MasterDataWindow::dgViewTitleClick);
    // The selection model is created by setModel(), so this connection has to come after it; a new
    // setModel() call would leave it on the old selection model.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { currentRowChanged(); });
    // Keys arrive at the grid itself but wheel turns at its viewport, so eventFilter() has to
    // watch both.
    m_grid->installEventFilter(this);
    m_grid->viewport()->installEventFilter(this);
    viewLayout->addWidget(m_grid);
    m_pages->addTab(viewPage, tr("View"));
    layout->addWidget(m_pages, 1);

    const ModeBar modeBar = addModeBar(this, layout, true);
    m_modePanel = modeBar.mode;
    m_infoPanel = modeBar.info;
}

// Adds a labelled line edit bound to a column. The first field added is the key field: keyEdit(),
// enterMode() and the save methods rely on that position. A null missingKey makes the field
// optional, otherwise it names the message shown when the field is blank.
QLineEdit* MasterDataWindow::addTextField(const char* labelName, const char* editName, const QString& column,
                                          int maxLength, const char* missingKey)
{
    auto* label = new QLabel(column, m_dataPage);
    label->setObjectName(labelName);
    auto* edit = new QLineEdit(m_dataPage);
    edit->setObjectName(editName);
    qz::holdToCharacters(edit, maxLength);
    // textEdited fires for typing but not for setText(), so filling the fields from a record does
    // not mark them as modified.
    connect(edit, &QLineEdit::textEdited, this, [this] { setModified(); });
    // Lets eventFilter() turn Page Up and Page Down in this field into record navigation.
    edit->installEventFilter(this);
    m_fields.push_back({column, edit, missingKey});
    addDataRow(label, edit);
    return edit;
}

// Places a control in the next grid row. Without a label the first column stays empty, so the
// control still lines up with the others.
void MasterDataWindow::addDataRow(QWidget* label, QWidget* control)
{
    if (label)
        m_dataLayout->addWidget(label, m_dataRows, 0);
    m_dataLayout->addWidget(control, m_dataRows, 1);
    ++m_dataRows;
    m_dataLayout->setRowStretch(m_dataRows, 1);
}

// Finds a button by object name and returns null if there is none, which callers test before use.
QToolButton* MasterDataWindow::toolButton(const char* name) const
{
    return findChild<QToolButton*>(QLatin1String(name));
}

QAction* MasterDataWindow::menuAction(const char* name) const
{
    return findChild<QAction*>(QLatin1String(name));
}

QLineEdit* MasterDataWindow::keyEdit() const
{
    return m_fields.empty() ? nullptr : m_fields.front().edit;
}

// Adds an extra button just before Refresh, so it needs the bar that buildFrame() made. The caller
// sets its text and connects its click.
QToolButton* MasterDataWindow::addToolButton(const char* name)
{
    auto* button = new QToolButton(m_toolBar->parentWidget());
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setMinimumSize(38, 38);
    m_toolBar->insertWidget(m_toolBar->indexOf(toolButton("btnRefresh")), button);
    return button;
}

// Hides a command in both places. A null menuItem, or a name that is not found, is skipped.
void MasterDataWindow::hideCommand(const char* button, const char* menuItem)
{
    if (QToolButton* b = toolButton(button))
        b->hide();
    if (QAction* a = menuItem ? menuAction(menuItem) : nullptr)
        a->setVisible(false);
}

// The cue is a function pointer that may be unset; the check here spares each caller its own.
void MasterDataWindow::sound(void (*cue)()) const
{
    if (cue)
        cue();
}

// Selects this window's language section before the text is looked up, as other code may have
// chosen another one. Without a message box function the result is 0, which callers treat as not
// confirmed: a delete is then not carried out.
int MasterDataWindow::messageBox(const char* key, int flags)
{
    if (qz::SelectLanguage)
        qz::SelectLanguage(m_table.languageSection);
    return qz::ShowMessageBox ? qz::ShowMessageBox(key, "SystemMessage", flags) : 0;
}

void MasterDataWindow::reportWriteError(const char* key, const QString& error)
{
    sound(qz::PlaySoundError);
    showWriteFailure(m_table.languageSection, key, m_db, error);
}

void MasterDataWindow::paintEditable(QWidget* control, bool editable)
{
    records::paintEditable(control, editable);
}

QString MasterDataWindow::fieldCaption(const QString& column) const
{
    return records::fieldCaption(m_table.languageSection, column);
}

// Captions are set by position in the record, and reopen() and the search call this again after
// loading the model, since a new query can bring other columns.
void MasterDataWindow::applyColumnCaptions()
{
    const QSqlRecord columns = m_model.record();
    for (int i = 0; i < columns.count(); ++i)
        m_model.setHeaderData(i, Qt::Horizontal, fieldCaption(columns.fieldName(i)));
}

// Shares the grid width among the first sizedColumns entries of gridColumns, while the later ones
// take the width of their contents. With a viewport of 640, 600 is available; if two later columns
// need 100 and 80, 420 remains and two shared columns get 210 each. A shared column does not go
// below the width its header needs. Columns absent from the query are skipped.
void MasterDataWindow::fitColumns()
{
    const QSqlRecord columns = m_model.record();
    QHeaderView* header = m_grid->horizontalHeader();
    QList<int> shared;
    int rest = m_grid->viewport()->width() - 40;
    for (int n = 0; n < m_table.gridColumns.size(); ++n) {
        const int logical = columns.indexOf(m_table.gridColumns[n]);
        if (logical < 0)
            continue;
        if (n < m_table.sizedColumns) {
            shared << logical;
        } else {
            m_grid->resizeColumnToContents(logical);
            rest -= m_grid->columnWidth(logical);
        }
    }
    for (const int logical : shared)
        m_grid->setColumnWidth(logical, std::max(header->sectionSizeHint(logical), rest / int(shared.size())));
}

// Asks for enough width to show the headers of all listed columns side by side, or for the
// layout's own width if that is larger.
QSize MasterDataWindow::sizeHint() const
{
    const QSqlRecord columns = m_model.record();
    int width = 0;
    for (const QString& column : m_table.gridColumns)
        if (const int logical = columns.indexOf(column); logical >= 0)
            width += m_grid->horizontalHeader()->sectionSizeHint(logical);
    // The row header, the frames of grid and page, the scroll bar and the margin the shared
    // columns keep.
    width += m_grid->verticalHeader()->sizeHint().width() + 2 * m_grid->frameWidth()
        + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 40 + 40;
    QSize hint = QWidget::sizeHint();
    hint.setWidth(std::max(hint.width(), width));
    return hint;
}

// Loads the data and brings the window into view mode. prepareData() comes before the first
// statement is asked for, and the mode is set before the record is shown, because
// showCurrentRecord() depends on it. A failed read is reported by reopen() and the window still
// goes on, with m_open false for rule() to judge.
void MasterDataWindow::openRecords()
{
    prepareData();
    reopen(initialStatement());
    enterMode(Mode::View);
    showCurrentRecord();
    applyProgramRights();
}

// Loads a statement into the model and makes the first row current, without refilling the fields:
// the caller does that with showCurrentRecord(), often after locateKey(). A failed statement is
// not remembered, so m_statement stays the last one that opened.
bool MasterDataWindow::reopen(const Statement& statement)
{
    // Loading and selecting change the current row; while this is set, currentRowChanged() ignores
    // it and typed values are not overwritten halfway.
    m_busy = true;
    // Column -1 takes the sorting off, so the rows appear in the order of the new query.
    m_sorted.sort(-1);
    m_open = openModel(m_model, m_db, statement);
    if (m_open) {
        m_statement = statement;
        QHeaderView* header = m_grid->horizontalHeader();
        header->setSortIndicatorShown(false);
        const QSqlRecord columns = m_model.record();
        for (int i = 0; i < columns.count(); ++i) {
            // An empty gridColumns list means that every column is shown.
            const bool shown = m_table.gridColumns.isEmpty() || m_table.gridColumns.contains(columns.fieldName(i));
            m_grid->setColumnHidden(i, !shown);
        }
        applyColumnCaptions();
    }
    if (m_sorted.rowCount() > 0)
        m_grid->setCurrentIndex(m_sorted.index(0, 0));
    m_busy = false;
    // An empty list that a failure left is not an empty table: the user is told.
    if (!m_open)
        reportWriteError("ReadError");
    return m_open;
}

// Returns the record under the grid's current row, or an empty record if the list is closed or has
// no current row.
QSqlRecord MasterDataWindow::currentRow() const
{
    const QModelIndex index = m_grid->currentIndex();
    if (!m_open || !index.isValid())
        return {};
    // The grid counts sorted rows and the model unsorted ones, so the row number has to be mapped
    // before the record is read.
    return m_model.record(m_sorted.mapToSource(index).row());
}

QString MasterDataWindow::currentKey() const
{
    return trimmedValue(currentRow(), m_table.keyColumn);
}

// Makes the row with this key current and tells whether it was found; otherwise the current row is
// left alone. The fields are not refilled, so a caller that needs them fresh calls
// showCurrentRecord() afterwards.
bool MasterDataWindow::locateKey(const QString& key)
{
    const int column = m_model.record().indexOf(m_table.keyColumn);
    if (column < 0)
        return false;
    for (int row = 0; row < m_model.rowCount(); ++row) {
        if (sameKey(m_model.index(row, column).data().toString(), key)) {
            // The earlier value is put back instead of false, so a caller that is itself busy
            // stays so.
            const bool busy = m_busy;
            m_busy = true;
            m_grid->setCurrentIndex(m_sorted.mapFromSource(m_model.index(row, 0)));
            m_busy = busy;
            return true;
        }
    }
    return false;
}

// Enables each governed command by its bit. With rights 0x05, Add (0x01) and Edit (0x04) are
// enabled, while Search gives 0x05 & 0x02 = 0 and is disabled. Commands with bit 0 are left as
// they are.
void MasterDataWindow::applyProgramRights()
{
    for (const CommandSpec& spec : kCommands) {
        if (!spec.rightBit)
            continue;
        const bool allowed = (m_rights & spec.rightBit) != 0;
        if (QToolButton* button = toolButton(spec.button))
            button->setEnabled(allowed);
        if (QAction* action = spec.menuItem ? menuAction(spec.menuItem) : nullptr)
            action->setEnabled(allowed);
    }
}

// Switches the page, the mode text and the editability of the fields. It also clears m_modified,
// so typed changes have to be saved or given up before the call. Only Add empties the fields; the
// other modes need showCurrentRecord() afterwards to show stored values again.
void MasterDataWindow::enterMode(Mode mode)
{
    m_busy = false;
    m_modified = false;
    m_mode = mode;
    if (qz::SelectLanguage)
        qz::SelectLanguage(m_table.languageSection);
    const char* key = mode == Mode::Add ? "AddMode" : mode == Mode::Edit ? "EditMode" : "ViewMode";
    m_modePanel->setText(qz::GetFunctionString ? QString::fromUtf8(qz::GetFunctionString(key)) : QString());
    m_infoPanel->clear();
    m_pages->setCurrentWidget(mode == Mode::View ? m_grid->parentWidget() : m_dataPage);
    for (size_t i = 0; i < m_fields.size(); ++i) {
        // The key can be typed only while adding. In edit mode field 0 stays read-only, because
        // updateRecord() finds the row by its key.
        const bool editable = mode == Mode::Add || (mode == Mode::Edit && i > 0);
        m_fields[i].edit->setReadOnly(!editable);
        paintEditable(m_fields[i].edit, editable);
    }
    if (mode == Mode::Add && keyEdit())
        keyEdit()->setFocus();
    else if (mode == Mode::Edit && m_fields.size() > 1)
        m_fields[1].edit->setFocus();
    if (mode == Mode::Add)
        clearDataFields();
    modeEntered(mode);
}

void MasterDataWindow::clearDataFields()
{
    for (const Field& field : m_fields)
        field.edit->clear();
    clearExtra();
}

// Fills the fields from the current row, or clears them if there is none, and takes the result as
// the new baseline for updateRecord(). It also ends a busy stretch, which navigate() relies on.
void MasterDataWindow::showCurrentRecord()
{
    const QSqlRecord row = currentRow();
    if (row.isEmpty()) {
        clearDataFields();
    } else {
        // While adding, the key field is skipped: the other fields can be prefilled from the
        // current record, but the new record needs a key of its own.
        for (size_t i = 0; i < m_fields.size(); ++i)
            if (!(i == 0 && m_mode == Mode::Add))
                m_fields[i].edit->setText(trimmedValue(row, m_fields[i].column));
        showExtra(row);
    }
    m_shownRow = row;
    // Read back from the controls after they are filled, so that a later comparison is made
    // between values in the same form.
    m_shownValues = editedValues();
    m_modified = false;
    m_busy = false;
}

// Handles row changes made by the user in the grid; those made by the code are shown by the code
// itself.
void MasterDataWindow::currentRowChanged()
{
    if (!m_busy)
        showCurrentRecord();
}

// Writes back only a text that trimming changes, because setText() moves the cursor and drops the
// undo history.
void MasterDataWindow::trimEdits()
{
    for (const Field& field : m_fields)
        if (field.edit->text() != field.edit->text().trimmed())
            field.edit->setText(field.edit->text().trimmed());
}

// Returns the first required field that is blank or holds only spaces, or null. The pointer refers
// into m_fields and lasts only until another field is added.
const MasterDataWindow::Field* MasterDataWindow::missingField() const
{
    for (const Field& field : m_fields)
        if (field.missingKey && field.edit->text().trimmed().isEmpty())
            return &field;
    return nullptr;
}

CommandRule MasterDataWindow::rule(Command command) const
{
    return ruleFor(command, {m_mode, m_open, m_model.rowCount() == 0}, m_table.refreshWhileEditing);
}

// Settles pending changes before another command goes on. True means the caller may proceed,
// whether the changes were saved, dropped or absent; false means that the window stays with the
// record because the save was refused or failed.
bool MasterDataWindow::offerSaveEdit()
{
    trimEdits();
    switch (saveOfferFor({m_mode, m_open, isEmpty()}, m_modified, missingField() == nullptr, (m_rights & kOkRight) != 0)) {
    case SaveOffer::None:
        return true;
    case SaveOffer::Drop:
        // Without the OK right the window saves nothing, neither by OK nor by this offer.
        sound(qz::PlaySoundError);
        return true;
    case SaveOffer::Ask:
        break;
    }
    if (messageBox("SaveEdit", 36) != 6)
        return true; // the typed values are dropped
    if (!acceptRecord())
        return false;
    // On success the record has been written and the list reopened, but the mode is still the old
    // one; the caller enters the next.
    return m_mode == Mode::Add ? insertRecord() : updateRecord();
}

// Writes a new row and makes it current. It returns false with the typed values still in the
// fields if the input is refused, the key exists or the database fails. Leaving add mode is up to
// the caller.
bool MasterDataWindow::insertRecord()
{
    trimEdits();
    if (!inputAccepted())
        return false;
    // The same converted key serves the duplicate test, the insert, the log call and the search
    // for the new row, so these cannot disagree about its spelling.
    const QString key = storedKey(keyEdit()->text());
    QString error;
    const std::optional<bool> exists = hasRow(
        m_db, {QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ?").arg(m_table.keyColumn, m_table.table), {key}}, &error);
    // No value means that the query itself failed, which is reported as an error and not taken for
    // a free key.
    if (!exists) {
        reportWriteError("SaveError", error);
        return false;
    }
    if (*exists) {
        messageBox(m_table.duplicateKey, 16);
        m_pages->setCurrentWidget(m_dataPage);
        keyEdit()->setFocus();
        return false;
    }
    // Columns and values are filled in step, since each value is bound to its placeholder by
    // position.
    QStringList columns;
    QVariantList values;
    for (const Field& field : m_fields) {
        columns << field.column;
        values << storedValue(&field == &m_fields.front() ? key : field.edit->text());
    }
    auto extra = extraValues();
    for (auto& value : insertOnlyValues())
        extra.push_back(std::move(value));
    for (const auto& [column, value] : extra) {
        columns << column;
        values << storedValue(value);
    }
    // Table and column names cannot be bound as parameters, so they go into the text; the values
    // are bound.
    const Statement insert{QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(m_table.table, columns.join(QStringLiteral(", ")), placeholders(columns.size())),
                           values};
    if (!execStatement(m_db, insert, &error)) {
        reportWriteError("SaveError", error);
        return false;
    }
    if (qz::AddProgramRunEdit && !m_table.programCode.isEmpty())
        qz::AddProgramRunEdit(m_table.programCode.toUtf8().constData(), key.toUtf8().constData());
    recordsChanged();
    // Reopening the current statement keeps a search in force, and the new row may then lie
    // outside it. In that case locateKey() finds nothing and the first row stays current.
    reopen(m_table.reopenCurrentAfterInsert ? m_statement : baseStatement());
    locateKey(key);
    m_modified = false;
    return true;
}

// Lists what an update may write: the fields after the key, then the extra values. Starting at 1
// keeps the key out.
std::vector<std::pair<QString, QVariant>> MasterDataWindow::editedValues() const
{
    std::vector<std::pair<QString, QVariant>> values;
    for (size_t i = 1; i < m_fields.size(); ++i)
        values.emplace_back(m_fields[i].column, m_fields[i].edit->text());
    for (auto& value : extraValues())
        values.push_back(std::move(value));
    return values;
}

// Saves the changed columns of the shown row. True means that the row was saved and is current
// again; after false the mode may be the old one or View, so the caller must not switch it.
bool MasterDataWindow::updateRecord()
{
    trimEdits();
    if (!inputAccepted())
        return false;
    const QString key = keyEdit()->text();
    // Only the columns the save changes are written, each guarded by the value read: another
    // user's change of another column stays, and one of the same column is not overwritten
    // unseen. A column the list does not read (a picture, a figure derived from other columns)
    // is written, unchecked, when its value differs from the one shown.
    std::vector<ChangedColumn> changes;
    // If the row was read with a name of Bolt and a phone of 12, and 34 is typed as the phone,
    // only the phone is written, with 12 as the value expected in the table.
    for (const auto& [column, value] : editedValues()) {
        const int read = m_shownRow.indexOf(column);
        if (read >= 0) {
            if (!holdsValue(m_shownRow.value(read), value))
                changes.push_back({column, m_shownRow.value(read), storedValue(value)});
            continue;
        }
        const auto shown = std::find_if(m_shownValues.cbegin(), m_shownValues.cend(),
                                        [&column](const auto& v) { return v.first == column; });
        if (shown == m_shownValues.cend() || shown->second != value)
            changes.push_back({column, QVariant(), storedValue(value), false});
    }
    const int keyIndex = m_shownRow.indexOf(m_table.keyColumn);
    // The key as read is preferred to the text of the field, which has been trimmed and might no
    // longer match the stored value.
    const QVariant keyValue = keyIndex >= 0 ? m_shownRow.value(keyIndex) : QVariant(key);
    QString error;
    switch (updateReadRow(m_db, m_table.table, {{m_table.keyColumn, keyValue}}, changes, &error)) {
    case RowUpdate::Failed:
        reportWriteError("SaveError", error);
        return false;
    case RowUpdate::Gone: {
        // Nothing is left to save: the list loses the row and the window leaves edit mode.
        sound(qz::PlaySoundError);
        messageBox("RecordDeleted", 16);
        // Taken before the reopen, which moves to the first row. If row 2 of three is gone, two
        // rows remain and the clamp gives row 1, the new last one.
        const int row = m_grid->currentIndex().row();
        reopen(m_statement);
        if (m_sorted.rowCount() > 0)
            m_grid->setCurrentIndex(m_sorted.index(std::clamp(row, 0, m_sorted.rowCount() - 1), 0));
        recordsChanged();
        enterMode(Mode::View);
        showCurrentRecord();
        return false;
    }
    case RowUpdate::Changed:
        // Yes shows the row as stored now, still in edit mode; No keeps the typed values.
        sound(qz::PlaySoundQuestion);
        // After No, m_shownRow still holds the old values, so a further OK is checked against
        // those again.
        if (messageBox("RecordChanged", 36) == 6) {
            reopen(m_statement);
            // The search runs before the mode is entered: edit mode goes on only if the row is
            // still in the list. showCurrentRecord() then makes the stored row the new baseline.
            enterMode(locateKey(key) ? Mode::Edit : Mode::View);
            showCurrentRecord();
        }
        return false;
    case RowUpdate::Saved:
        break;
    }
    if (qz::AddProgramRunEdit && !m_table.programCode.isEmpty())
        qz::AddProgramRunEdit(m_table.programCode.toUtf8().constData(), key.toUtf8().constData());
    recordsChanged();
    // The current statement is kept, so a search stays in force after the save.
    reopen(m_statement);
    if (!locateKey(key)) {
        // The saved row left the list's condition: the window does not go on with another row.
        enterMode(Mode::View);
        showCurrentRecord();
        return false;
    }
    m_modified = false;
    return true;
}

// Commands ---------------------------------------------------------------------------------

void MasterDataWindow::btnAddClick()
{
    // The rule is read once, before offerSaveEdit(), because a save can change the state it
    // depends on. Ignore returns without a sound, Refuse with the error sound.
    const CommandRule r = rule(Command::Add);
    if (r.gate == Gate::Ignore)
        return;
    if (r.gate == Gate::Refuse)
        return sound(qz::PlaySoundError);
    if (r.gate == Gate::OfferSave && !offerSaveEdit())
        return;
    sound(qz::PlaySoundOk);
    enterMode(Mode::Add);
}

// Changes to the mode the rule names and then reloads the stored row, which replaces values that
// were dropped in the save offer.
void MasterDataWindow::btnEditClick()
{
    const CommandRule r = rule(Command::Edit);
    if (r.gate == Gate::Refuse)
        return sound(qz::PlaySoundError);
    if (r.gate == Gate::OfferSave && !offerSaveEdit())
        return;
    sound(qz::PlaySoundOk);
    enterMode(r.target);
    showCurrentRecord();
}

// Checks in order: the rule and the right, the required fields, acceptRecord(), and last the
// write. A failure at any of these leaves the typed values in place, except where updateRecord()
// itself reloads the list.
void MasterDataWindow::btnOkClick()
{
    trimEdits();
    const CommandRule r = rule(Command::Ok);
    // A window's own command that presses OK (Advance while adding) needs OK's right as well.
    if (r.gate == Gate::Refuse || !(m_rights & kOkRight))
        return sound(qz::PlaySoundError);
    if (const Field* missing = missingField()) {
        sound(qz::PlaySoundQuestion);
        messageBox(missing->missingKey, 64);
        m_pages->setCurrentWidget(m_dataPage);
        missing->edit->setFocus();
        return;
    }
    if (!acceptRecord())
        return;
    sound(qz::PlaySoundOk);
    if (m_mode == Mode::Add ? insertRecord() : updateRecord()) {
        // The target was fixed before the save. If it is Add, enterMode() empties the fields and
        // showCurrentRecord() prefills all but the key from the record just saved.
        enterMode(r.target);
        showCurrentRecord();
    }
}

// Drops the typed values without asking: entering view mode clears the modified flag and the
// stored row is shown again.
void MasterDataWindow::btnCancelClick()
{
    if (rule(Command::Cancel).gate == Gate::Refuse)
        return sound(qz::PlaySoundError);
    sound(qz::PlaySoundOk);
    enterMode(Mode::View);
    showCurrentRecord();
}

// Looks for references first, so the user is not asked to confirm a delete that would then be
// refused.
void MasterDataWindow::btnDeleteClick()
{
    if (rule(Command::Delete).gate == Gate::Refuse)
        return sound(qz::PlaySoundError);
    const QString key = currentKey();
    for (const ReferenceTest& test : m_table.references) {
        const std::optional<bool> referenced = hasRow(m_db, {test.sql, {key}});
        // A test that could not be run blocks the delete just like a found reference, only with
        // another message.
        if (!referenced || *referenced) {
            sound(qz::PlaySoundError);
            messageBox(referenced ? test.refusalKey : "DeleteError", 16);
            return;
        }
    }
    // Remembered because reopen() goes to the first row. After deleting row 4 of five, four rows
    // remain and min(4, 3) selects row 3, so the list stays near the same place.
    const int row = m_grid->currentIndex().row();
    if (!deleteRecord(key))
        return;
    reopen(m_statement);
    if (m_sorted.rowCount() > 0)
        m_grid->setCurrentIndex(m_sorted.index(std::min(row, m_sorted.rowCount() - 1), 0));
    recordsChanged();
    enterMode(Mode::View);
    showCurrentRecord();
}

// Asks for confirmation and deletes by key. False covers both a declined question and a database
// error; the caller then leaves the list untouched.
bool MasterDataWindow::deleteRecord(const QString& key)
{
    sound(qz::PlaySoundQuestion);
    if (messageBox("DeleteRecord", 36) != 6)
        return false;
    QString error;
    if (!execStatement(m_db, {QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(m_table.table, m_table.keyColumn),
                              {key}}, &error)) {
        reportWriteError("DeleteError", error);
        return false;
    }
    if (qz::AddProgramRunEdit && !m_table.programCode.isEmpty())
        qz::AddProgramRunEdit(m_table.programCode.toUtf8().constData(), key.toUtf8().constData());
    return true;
}

// Moves through the rows in the order the grid shows them, sorted or not. The ends hold: with five
// rows and row 4 current, Next gives min(4, 5) = 4.
void MasterDataWindow::navigate(int target)
{
    const CommandRule r = rule(Command::Navigate);
    if (r.gate == Gate::Refuse)
        return sound(qz::PlaySoundError);
    if (r.gate == Gate::OfferSave && !offerSaveEdit())
        return;
    sound(qz::PlaySoundOk);
    const int rows = m_sorted.rowCount();
    if (rows == 0)
        return;
    // Read after the save offer, which may have reopened the list and moved the current row.
    const int current = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : 0;
    int row = current;
    switch (target) {
    case First: row = 0; break;
    case Prev: row = std::max(0, current - 1); break;
    case Next: row = std::min(rows - 1, current + 1); break;
    case Last: row = rows - 1; break;
    }
    // Keeps the row change from filling the fields a first time; showCurrentRecord() below does it
    // once and clears the flag.
    m_busy = true;
    m_grid->setCurrentIndex(m_sorted.index(row, 0));
    showCurrentRecord(); // also on the same row: a dropped change is replaced by the stored row
}

void MasterDataWindow::btnFirstClick() { navigate(First); }
void MasterDataWindow::btnPrevClick() { navigate(Prev); }
void MasterDataWindow::btnNextClick() { navigate(Next); }
void MasterDataWindow::btnLastClick() { navigate(Last); }

// Returns to the base statement, so a search ends here. Unsaved changes are offered for saving
// first, because the view mode entered afterwards drops them.
void MasterDataWindow::btnRefreshClick()
{
    const CommandRule r = rule(Command::Refresh);
    if (r.gate == Gate::Refuse)
        return sound(qz::PlaySoundError);
    if (!offerSaveEdit())
        return;
    sound(qz::PlaySoundOk);
    recordsChanged();
    reopen(baseStatement());
    enterMode(Mode::View);
    showCurrentRecord();
}

// Hands the model to the search form, which may load another query into it, and then adopts the
// result as the current list.
void MasterDataWindow::btnSearchClick()
{
    if (qz::SelectLanguage)
        qz::SelectLanguage(m_table.languageSection);
    if (rule(Command::Search).gate == Gate::Refuse)
        return sound(qz::PlaySoundError);
    sound(qz::PlaySoundOk);
    if (m_table.searchSelect.isEmpty() || !qz::ShowSearchDataForm)
        return;
    m_busy = true;
    m_sorted.sort(-1);
    qz::ShowSearchDataForm(&m_model, m_table.searchSelect.toUtf8().constData());
    // Some drivers deliver rows in portions. Fetching them all makes the row count, the search by
    // key and the jump to the last row cover the whole result.
    while (m_model.canFetchMore())
        m_model.fetchMore();
    const QSqlQuery query = m_model.query();
    // The new text and its bound values are remembered, so that a reopen after a save or delete
    // repeats the search and not the former list.
    if (query.isActive() && query.lastQuery() != m_statement.sql) {
        m_statement = {query.lastQuery(), query.boundValues()};
        m_open = true;
    }
    applyColumnCaptions();
    if (m_sorted.rowCount() > 0)
        m_grid->setCurrentIndex(m_sorted.index(0, 0));
    m_busy = false;
    enterMode(Mode::View);
    showCurrentRecord();
}

void MasterDataWindow::btnOutputClick()
{
    sound(qz::PlaySoundOk);
}

// Sorts by the clicked column and keeps the same record current, found again by its key because
// its row number changes.
void MasterDataWindow::dgViewTitleClick(int column)
{
    if (!m_open || isEmpty())
        return;
    // The direction alternates over all columns: the first click sorts descending.
    m_sortDescending = !m_sortDescending;
    const Qt::SortOrder order = m_sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder;
    const QString key = currentKey();
    // Sorting can move the current row; the fields already show the right record and need no
    // refill.
    m_busy = true;
    m_sorted.sort(column, order);
    m_grid->horizontalHeader()->setSortIndicatorShown(true);
    m_grid->horizontalHeader()->setSortIndicator(column, order);
    m_busy = false;
    if (!locateKey(key) && m_sorted.rowCount() > 0)
        m_grid->setCurrentIndex(m_sorted.index(0, 0));
}

// Window life and input ----------------------------------------------------------------------

void MasterDataWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    if (qz::SetupFormLanguage)
        qz::SetupFormLanguage(this, m_table.languageSection);
    // A stored layout overrides the fitted widths.
    fitColumns();
    if (qz::GetDBGridView)
        qz::GetDBGridView(m_grid, m_table.layoutKey.toUtf8().constData());
    sound(qz::PlaySoundOpen);
}

// Stores the grid layout only if the window was shown, since otherwise the stored one was never
// loaded and would be replaced by default widths.
void MasterDataWindow::closeEvent(QCloseEvent* event)
{
    if (qz::SetDBGridView && m_shown)
        qz::SetDBGridView(m_grid, m_table.layoutKey.toUtf8().constData());
    sound(qz::PlaySoundClose);
    QWidget::closeEvent(event);
}

// Turns wheel and key input into the same commands the buttons run, so the rules and save offers
// apply here too. True stops the event from reaching the widget.
bool MasterDataWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid->viewport() && event->type() == QEvent::Wheel) {
        if (!m_open)
            return false;
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        // Turning the wheel down goes to the next record and up to the prior one, one record per
        // event; the grid does not scroll on its own.
        if (delta < 0)
            btnNextClick();
        else if (delta > 0)
            btnPrevClick();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == m_grid && key == Qt::Key_Delete) {
            // The button's enabled state carries the delete right, which btnDeleteClick() does not
            // test itself. The key is consumed either way.
            if (QToolButton* del = toolButton("btnDelete"); del && del->isEnabled())
                btnDeleteClick();
            return true;
        }
        // Only controls placed directly on the data page take part; one nested in another
        // container keeps its own Page Up and Page Down.
        if (qobject_cast<QWidget*>(watched) && static_cast<QWidget*>(watched)->parentWidget() == m_dataPage) {
            if (key == Qt::Key_PageDown) {
                btnNextClick();
                return true;
            }
            if (key == Qt::Key_PageUp) {
                btnPrevClick();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qz::records
