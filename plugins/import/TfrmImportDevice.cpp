/*
 * Lets the user carry devices and doors from a list of the access source into a selection, which
 * is then saved to the program's database as a whole. The window is either in view or in edit
 * mode, held in m_edit: the move buttons work only in edit mode and change nothing but the
 * selection list in memory. OK hands that list to saveSelection, and Cancel reads the stored one
 * back over it. The source connection is opened by the constructor and may be null afterwards;
 * Edit and Refresh then try again and report the stored reason if that fails too.
 */
#include "TfrmImportDevice.h"

#include "qz/Binders.h"
#include "qz/ImportActivity.h"
#include "qz/accessimport/DoorImport.h"
#include "qz/plugin/SectionTexts.h"
#include "qz/records/ColumnCaptions.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace qz::accessimport {

namespace {

constexpr int kEditRight = 0x04;
constexpr int kCancelRight = 0x20;
// The message box answer that addRow takes as consent to overwrite a row.
constexpr int kYes = 6;

// The fields of a list row, in the order of SourceDoor; the captions of each build's columns.
QStringList fieldNames(Build build, bool source)
{
    // Both lists of these builds share one set of names. For TORMIX the third and fourth columns
    // are an ID and a serial number, although they travel in the doorChannel and doorName fields
    // of SourceDoor.
    if (build != Build::TORMIX)
        return {QStringLiteral("DeviceNo"), QStringLiteral("DeviceName"), QStringLiteral("DoorChannel"),
                QStringLiteral("DoorName")};
    if (source)
        return {QStringLiteral("ControllerNo"), QStringLiteral("ControllerName"), QStringLiteral("ControllerID"),
                QStringLiteral("ControllerSERIAL")};
    return {QStringLiteral("DeviceNo"), QStringLiteral("DeviceName"), QStringLiteral("DeviceID"),
            QStringLiteral("DeviceSERIAL")};
}

} // namespace

TfrmImportDevice::TfrmImportDevice(Build build, QSqlDatabase db, int rights, QWidget* parent)
    : QWidget(parent), m_texts(build), m_db(std::move(db)), m_rights(rights)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmImportDevice"));
    setWindowTitle(tr("Import Device"));
    auto* layout = new QVBoxLayout(this);
    auto* toolbar = new QHBoxLayout;
    m_editButton = commandButton(this, "btnEdit", tr("Edit"));
    m_ok = commandButton(this, "btnOk", tr("OK"));
    m_cancel = commandButton(this, "btnCancel", tr("Cancel"));
    auto* refresh = commandButton(this, "btnRefresh", tr("Refresh"));
    auto* exit = commandButton(this, "btnExit", tr("Exit"));
    for (QPushButton* button : {m_editButton, m_ok, m_cancel, refresh, exit})
        toolbar->addWidget(button);
    toolbar->addStretch();
    layout->addLayout(toolbar);

    m_sourceList = new QStandardItemModel(0, 4, this);
    m_selection = new QStandardItemModel(0, 4, this);
    // These are field names, not yet the visible captions; captionColumns works on them at the
    // first show.
    m_sourceList->setHorizontalHeaderLabels(fieldNames(build, true));
    m_selection->setHorizontalHeaderLabels(fieldNames(build, false));
    auto* lists = new QHBoxLayout;
    m_sourceGrid = addGrid("dgdImportDevice", m_sourceList);
    m_selectionGrid = addGrid("dgdDevice", m_selection);
    auto* moves = new QWidget(this);
    moves->setObjectName(QStringLiteral("pnlFunction"));
    auto* moveButtons = new QVBoxLayout(moves);
    // The order counts: the connections below reach the buttons as move[0] to move[3].
    const std::pair<const char*, const char*> buttons[] = {
        {"btnOneAdd", ">"}, {"btnAllAdd", ">>"}, {"btnOneRemove", "<"}, {"btnAllRemove", "<<"}};
    QVector<QPushButton*> move;
    for (const auto& [name, caption] : buttons) {
        move << commandButton(moves, name, QLatin1String(caption));
        move.back()->setFixedWidth(40);
        moveButtons->addWidget(move.back());
    }
    moveButtons->addStretch();
    lists->addWidget(m_sourceGrid, 1);
    lists->addWidget(moves);
    lists->addWidget(m_selectionGrid, 1);
    layout->addLayout(lists, 1);
    m_bar = records::addModeBar(this, layout, true);

    connect(m_editButton, &QPushButton::clicked, this, &TfrmImportDevice::btnEditClick);
    connect(m_ok, &QPushButton::clicked, this, &TfrmImportDevice::btnOkClick);
    connect(m_cancel, &QPushButton::clicked, this, &TfrmImportDevice::btnCancelClick);
    connect(refresh, &QPushButton::clicked, this, &TfrmImportDevice::btnRefreshClick);
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
    connect(move[0], &QPushButton::clicked, this, &TfrmImportDevice::btnOneAddClick);
    connect(move[1], &QPushButton::clicked, this, &TfrmImportDevice::btnAllAddClick);
    connect(move[2], &QPushButton::clicked, this, &TfrmImportDevice::btnOneRemoveClick);
    connect(move[3], &QPushButton::clicked, this, &TfrmImportDevice::btnAllRemoveClick);
    m_editButton->setEnabled(rights & kEditRight);
    m_ok->setEnabled(rights & kOkRight);
    m_cancel->setEnabled(rights & kCancelRight);

    // A failure is not reported here. The window opens with an empty source list, and the reason
    // stays in m_sourceError until Edit or Refresh needs it.
    m_source = openSource(build, savedSourceSettings(build), deviceTables(build), &m_sourceError);
    loadSourceDevices();
    loadOwnDevices();
    // Needs the mode bar built above, and puts the window into view mode whatever the loads found.
    setMode(false);
    resize(620, 520);
}

QTableView* TfrmImportDevice::addGrid(const char* name, QStandardItemModel* model)
{
    auto* grid = new QTableView(this);
    grid->setObjectName(QLatin1String(name));
    // Set before the columns are sized and hidden, as the header has no sections to work on
    // without a model.
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    // The numbers are narrow and the last shown column takes the rest, so no column is cut.
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setColumnWidth(0, 80);
    // PELVA and GAVREL hold the door channel without showing it; TORMIX shows number and name.
    grid->setColumnHidden(2, true);
    grid->setColumnHidden(3, m_texts.build() == Build::TORMIX);
    return grid;
}

void TfrmImportDevice::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    showFirstTime(this, m_shown, m_texts, [this] {
        // The body runs after SetupFormLanguage, so the captions and the mode text set in it are
        // not overwritten by that call.
        for (QStandardItemModel* model : {m_sourceList, m_selection})
            records::captionColumns(*model, m_texts.section());
        if (GetDBGridView) {
            GetDBGridView(m_sourceGrid, layoutKey("OfImportDevice").constData());
            GetDBGridView(m_selectionGrid, layoutKey("OfDevice").constData());
        }
        setMode(m_edit);
    });
}

void TfrmImportDevice::closeEvent(QCloseEvent* event)
{
    // A window that was never shown has not read its stored column layout, and saving now would
    // replace that layout with the default widths.
    if (m_shown && SetDBGridView) {
        SetDBGridView(m_sourceGrid, layoutKey("OfImportDevice").constData());
        SetDBGridView(m_selectionGrid, layoutKey("OfDevice").constData());
    }
    // No running flag is passed, so this window does not refuse to close, not even in edit mode;
    // unsaved moves are dropped with it.
    closeImportWindow(event);
}

QByteArray TfrmImportDevice::layoutKey(const char* suffix) const
{
    // The language section comes first, so the builds keep separate layouts, and the suffix tells
    // the two lists of a window apart.
    return QByteArray(m_texts.section()) + suffix;
}

void TfrmImportDevice::fill(QStandardItemModel* model, const QVector<SourceDoor>& rows)
{
    // Only the rows are removed; clearing the whole model would take the column headers with it.
    // The model owns the items appended below.
    model->removeRows(0, model->rowCount());
    for (const SourceDoor& row : rows)
        model->appendRow({new QStandardItem(row.deviceNo), new QStandardItem(row.deviceName),
                          new QStandardItem(row.doorChannel), new QStandardItem(row.doorName)});
}

QVector<SourceDoor> TfrmImportDevice::listRows(const QStandardItemModel* model) const
{
    QVector<SourceDoor> rows;
    // The reverse of fill, with the columns in the same order. It counts on an item in each of the
    // four cells, which fill creates even for empty texts.
    for (int row = 0; row < model->rowCount(); ++row)
        rows.append({model->item(row, 0)->text(), model->item(row, 1)->text(), model->item(row, 2)->text(),
                     model->item(row, 3)->text()});
    return rows;
}

void TfrmImportDevice::loadSourceDevices()
{
    QVector<SourceDoor> rows;
    QString error;
    // Without a source nothing is read and no message appears; the list is simply emptied.
    if (m_source && !readSourceDoors(m_texts.build(), m_source->db(), &rows, &error))
        m_texts.messageWithReason("ImportSourceError", error, 16);
    // Done after a failed read as well, so rows of an earlier load do not stay on show as if they
    // were current.
    fill(m_sourceList, rows);
}

void TfrmImportDevice::loadOwnDevices()
{
    QVector<SourceDoor> rows;
    QString error;
    if (!readSelection(m_texts.build(), m_db, &rows, &error))
        m_texts.messageWithReason("ImportDatabaseError", error, 16);
    fill(m_selection, rows);
}

void TfrmImportDevice::setMode(bool edit)
{
    m_edit = edit;
    m_bar.mode->setText(plugin::sectionFunction(m_texts.section(), edit ? "EditMode" : "ViewMode"));
    // Each change of mode empties the info panel, so a result text has to be set after this call.
    m_bar.info->clear();
}

void TfrmImportDevice::btnEditClick()
{
    // A source that could not be opened is tried again.
    if (!m_source)
        refreshSource(m_texts.build(), deviceTables(m_texts.build()), m_source, &m_sourceError);
    if (!m_source) {
        m_texts.sourceNotConnected(m_sourceError);
        return;
    }
    plugin::playCue(PlaySoundClick);
    // In edit mode the Edit button acts as OK and saves the selection.
    if (m_edit) {
        btnOkClick();
        return;
    }
    setMode(true);
}

void TfrmImportDevice::btnOkClick()
{
    plugin::playCue(PlaySoundClick);
    // The handler tests the mode itself, since the OK button stays enabled in view mode.
    if (!m_edit) {
        plugin::playCue(PlaySoundError);
        return;
    }
    // The automatic import waits while the doors are rewritten.
    const ImportActivity activity(programFile(QString()));
    DoorImportCounts counts;
    QString error;
    if (!saveSelection(m_texts.build(), m_db, listRows(m_selection), &counts, &error)) {
        plugin::playCue(PlaySoundError);
        m_texts.messageWithReason("ImportDatabaseError", error, 16);
        // Edit mode and the list are left as they are, so the user can try again without repeating
        // the moves.
        return;
    }
    // Read back from the database, so the list shows what was stored and not what was asked for;
    // the two differ when rows were refused.
    loadOwnDevices();
    setMode(false);
    QString result = m_texts.text("ImportDoorCounts")
                         .arg(counts.devices)
                         .arg(counts.doorsUpdated)
                         .arg(counts.doorsAppended)
                         .arg(counts.doorsRemoved);
    // A controller without a port or address cannot be polled until they are set in its row.
    if (counts.devicesWithoutPort > 0 || counts.devicesWithoutAddress > 0)
        result += QLatin1Char(' ')
            + m_texts.text("ImportDevicesNotPolled")
                  .arg(counts.devicesWithoutPort)
                  .arg(counts.devicesWithoutAddress)
                  .arg(importedDeviceType(m_texts.build()));
    // The count goes in first and the rows last, so a percent sign in a device name is not taken
    // for a place marker.
    if (counts.refused > 0)
        result += QLatin1Char('\n')
            + m_texts.text("ImportDevicesRefused").arg(counts.refused).arg(counts.refusedRows.join(QLatin1Char('\n')));
    // Set last, because setMode above has just cleared this panel.
    m_bar.info->setText(result);
}

void TfrmImportDevice::btnCancelClick()
{
    plugin::playCue(PlaySoundClick);
    if (!m_edit) {
        plugin::playCue(PlaySoundError);
        return;
    }
    // Replaces the list with the stored selection, which undoes every move since Edit.
    loadOwnDevices();
    setMode(false);
}

void TfrmImportDevice::btnRefreshClick()
{
    // In edit mode the connection is left alone and the click ends below with the error sound,
    // because loading the lists would throw away the moves made so far.
    if (!m_edit) {
        setCursor(Qt::WaitCursor);
        refreshSource(m_texts.build(), deviceTables(m_texts.build()), m_source, &m_sourceError);
        unsetCursor();
    }
    if (!m_source) {
        m_texts.sourceNotConnected(m_sourceError);
        return;
    }
    plugin::playCue(PlaySoundClick);
    if (m_edit) {
        plugin::playCue(PlaySoundError);
        return;
    }
    loadSourceDevices();
    loadOwnDevices();
}

// The common gate of the four move buttons. It plays the sound of the click or of the refusal as
// well, so it is to be called once per click.
bool TfrmImportDevice::movable()
{
    if (!m_edit) {
        plugin::playCue(PlaySoundError);
        return false;
    }
    plugin::playCue(PlaySoundClick);
    return true;
}

bool TfrmImportDevice::addRow(const SourceDoor& row, bool* overwriteAll, bool askOnce)
{
    // A selected row is the same device (and, but for TORMIX, the same channel).
    for (int i = 0; i < m_selection->rowCount(); ++i) {
        // With device 5, channel 1 selected, adding device 5, channel 2 overwrites that row for
        // TORMIX but appends a second row for PELVA and GAVREL.
        const bool same = m_selection->item(i, 0)->text() == row.deviceNo
            && (m_texts.build() == Build::TORMIX || m_selection->item(i, 2)->text() == row.doorChannel);
        if (!same)
            continue;
        // The flag belongs to the caller and lasts for one click. With askOnce false, a Yes sets
        // it and later matches go through unasked, while a No leaves it unset: of three matches
        // answered No and then Yes, the first is kept, the second overwritten and the third
        // overwritten without a question.
        if (!*overwriteAll) {
            if (m_texts.message("OvereRecord", 36) != kYes)
                return false;
            *overwriteAll = !askOnce;
        }
        const QStringList values = {row.deviceNo, row.deviceName, row.doorChannel, row.doorName};
        // Overwritten in place, so the row keeps its position and the list gains no second entry
        // for the same door.
        for (int column = 0; column < 4; ++column)
            m_selection->item(i, column)->setText(values[column]);
        return true;
    }
    // The list is rebuilt with the new row at its end, which also takes away the grid's current
    // row.
    fill(m_selection, listRows(m_selection) << row);
    return true;
}

void TfrmImportDevice::btnOneAddClick()
{
    const QModelIndex current = m_sourceGrid->currentIndex();
    // The mode is tested first, so the click is answered with a sound even when the list is empty.
    if (!movable() || m_sourceList->rowCount() == 0)
        return;
    bool overwrite = false;
    // Without a current row the first one is taken. The result is not needed: after a No the
    // selection is simply unchanged.
    addRow(listRows(m_sourceList).value(current.isValid() ? current.row() : 0), &overwrite, true);
}

void TfrmImportDevice::btnAllAddClick()
{
    if (!movable())
        return;
    // After the first Yes every later selected row is overwritten without asking.
    bool overwrite = false;
    // A No skips only that row, and the loop goes on with the next one.
    for (const SourceDoor& row : listRows(m_sourceList))
        addRow(row, &overwrite, false);
}

void TfrmImportDevice::btnOneRemoveClick()
{
    const QModelIndex current = m_selectionGrid->currentIndex();
    if (!movable() || m_selection->rowCount() == 0)
        return;
    // As in adding, the first row stands in when none is current; the count tested above makes
    // sure that it exists.
    m_selection->removeRow(current.isValid() ? current.row() : 0);
}

void TfrmImportDevice::btnAllRemoveClick()
{
    if (!movable())
        return;
    // Empties only the list on screen. The database keeps its doors until OK saves the empty
    // selection, and Cancel brings the rows back.
    m_selection->removeRows(0, m_selection->rowCount());
}

} // namespace qz::accessimport
