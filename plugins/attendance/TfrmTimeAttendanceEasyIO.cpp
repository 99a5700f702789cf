/*
 * Shows one holder's hand-entered punches of one day in a stay-on-top window, with a list tab and
 * an entry tab, and lets the user add, correct, delete and print them. The holder and day come
 * from m_day; reloadList queries them into m_list, and showPunchRecord copies the current row into
 * the boxes. m_mode decides whether the boxes can be edited and m_modified whether an entry is
 * still unsaved, so Add, Edit, Cancel and Refresh go through askSaveEdit first. Save and Delete
 * return to View mode, reload the list and report a change to the opener through the hooks.
 */
#include "TfrmTimeAttendanceEasyIO.h"

#include "AttendancePlugin.h"
#include "AttendanceWidgets.h"

#include "qz/Binders.h"
#include "qz/records/ColumnCaptions.h"
#include "qz/records/DateBox.h"
#include "qz/records/ReadOnlyLook.h"
#include "qz/records/TimeBox.h"
#include "qz/reportdata/ReportParameters.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace qz::attendance {

namespace {

// The same key reads the grid layout at first show and writes it at close, so a layout stored
// under a different key would no longer be found.
const char* const kListLayoutKey = "QZTimeAttendanceIOOfReIOBrowseData";
const char* const kReportTemplate = "ReIODataBrowse.frf";

} // namespace

// Builds the widgets first, then applies the language, tidies the holders, fills the boxes and
// finally loads the list. That order matters because reloadList ends in showPunchRecord, which
// writes to the boxes.
TfrmTimeAttendanceEasyIO::TfrmTimeAttendanceEasyIO(QSqlDatabase db, QuickDay day, int rights, QuickHooks hooks,
                                                   QWidget* parent)
    : PunchEntryWindow(std::move(db), rights, "quick punch", parent, Qt::Window | Qt::WindowStaysOnTopHint),
      m_day(std::move(day)), m_hooks(std::move(hooks))
{
    // The window deletes itself once a close is accepted, so it must be created with new, and
    // whoever opened it must not use a plain pointer to it afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmTimeAttendanceEasyIO"));
    setWindowTitle(tr("Attendance I/O Record"));
    auto* outer = new QVBoxLayout(this);

    auto* toolbar = new QHBoxLayout;
    const auto button = [this, toolbar](const char* name, const QString& caption, int bit, auto handler) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        // A bit of 0 means the button needs no right. With rights 0x05, for example, Add (0x01)
        // and Edit (0x04) start enabled while Delete (0x08) and Save (0x10) start disabled.
        if (bit)
            b->setEnabled((m_rights & bit) != 0);
        toolbar->addWidget(b);
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    // This button is kept in a member because lookUpCard has to disable it for a holder without a
    // card.
    m_add = button("btnAdd", tr("Add"), 0x01, &TfrmTimeAttendanceEasyIO::btnAddClick);
    button("btnEdit", tr("Edit"), 0x04, &TfrmTimeAttendanceEasyIO::btnEditClick);
    button("btnDelete", tr("Delete"), 0x08, &TfrmTimeAttendanceEasyIO::btnDeleteClick);
    button("btnOk", tr("Save"), 0x10, &TfrmTimeAttendanceEasyIO::btnOkClick);
    button("btnCancel", tr("Cancel"), 0x20, &TfrmTimeAttendanceEasyIO::btnCancelClick);
    button("btnFirst", tr("First"), 0, [this] { moveTo(0); });
    // The row asked for can lie outside the list: Prior on row 0 passes -1, and so does Last on an
    // empty list.
    button("btnPrev", tr("Prior"), 0, [this] { moveTo(currentRow() - 1); });
    button("btnNext", tr("Next"), 0, [this] { moveTo(currentRow() + 1); });
    button("btnLast", tr("Last"), 0, [this] { moveTo(m_list.rowCount() - 1); });
    button("btnRefresh", tr("Refresh"), 0, &TfrmTimeAttendanceEasyIO::btnRefreshClick);
    button("btnOutput", tr("Print"), 0x40, &TfrmTimeAttendanceEasyIO::btnOutputClick);
    toolbar->addStretch();
    button("btnExit", tr("Exit"), 0, &TfrmTimeAttendanceEasyIO::btnExitClick);
    outer->addLayout(toolbar);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pcMain"));
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("tsView"));
    auto* viewLayout = new QVBoxLayout(view);
    m_grid = new QTableView(view);
    setupPunchGrid(m_grid, &m_list);
    setupListGrid();
    viewLayout->addWidget(m_grid);
    m_pages->addTab(view, tr("View"));

    auto* data = new QWidget;
    data->setObjectName(QStringLiteral("tsData"));
    auto* dataLayout = new QVBoxLayout(data);
    m_dataPanel = new QWidget(data);
    auto* form = new QFormLayout(m_dataPanel);
    const auto row = [this, form](const char* labelName, const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption, m_dataPanel);
        label->setObjectName(QLatin1String(labelName));
        form->addRow(label, field);
    };
    m_holderNo = new QLineEdit(m_dataPanel);
    m_holderNo->setObjectName(QStringLiteral("edtHolderNo"));
    m_holderNo->setReadOnly(true);
    m_holderName = new QLineEdit(m_dataPanel);
    m_holderName->setObjectName(QStringLiteral("edtHolderName"));
    m_holderName->setReadOnly(true);
    m_date = new QDateEdit(m_dataPanel);
    m_date->setObjectName(QStringLiteral("dtpIODate"));
    qz::records::setupDateBox(m_date);
    // The day is fixed for the life of the window, so the date is shown but cannot be changed.
    m_date->setEnabled(false);
    m_time = new QLineEdit(m_dataPanel);
    m_time->setObjectName(QStringLiteral("edtIOTime"));
    records::setTimeMask(m_time, QStringLiteral("!90:00:00;_")); // as the manual punch window's time box
    m_cardNo = new QLineEdit(m_dataPanel);
    m_cardNo->setObjectName(QStringLiteral("edtCardNo"));
    m_cardNo->setReadOnly(true);
    m_status = new QComboBox(m_dataPanel);
    m_status->setObjectName(QStringLiteral("cmbIOStatus"));
    m_status->setEditable(true);
    m_device = new QComboBox(m_dataPanel);
    m_device->setObjectName(QStringLiteral("cmbDevice"));
    m_door = new QComboBox(m_dataPanel);
    m_door->setObjectName(QStringLiteral("cmbDoor"));
    m_reason = newPunchReasonBox(m_dataPanel);
    row("labHolderNo", tr("Holder No. :"), m_holderNo);
    row("labHolderName", tr("Holder Name :"), m_holderName);
    row("labIODate", tr("Date :"), m_date);
    row("labIOTime", tr("Time :"), m_time);
    row("labCardNo", tr("Card No. :"), m_cardNo);
    row("labIOStatus", tr("Status :"), m_status);
    row("labDevice", tr("Device :"), m_device);
    row("labDoor", tr("Door :"), m_door);
    row("labReason", tr("Reason :"), m_reason);
    dataLayout->addWidget(m_dataPanel);
    dataLayout->addStretch();
    m_pages->addTab(data, tr("Data"));
    outer->addWidget(m_pages, 1);
    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("sbMain"));
    outer->addWidget(m_statusBar);

    connect(m_time, &QLineEdit::textEdited, this, [this] {
        if (m_mode != Mode::View)
            m_modified = true;
    });
    // QComboBox emits activated for a choice by the user and not for setCurrentIndex, so code that
    // sets the device itself has to call fillDoorBox as well.
    connect(m_device, &QComboBox::activated, this, [this] {
        if (m_mode != Mode::View)
            m_modified = true;
        fillDoorBox();
    });

    // The functions in qz are pointers that may be unset, hence the test before each call. This
    // one works on the finished window, so it comes after the widgets and their object names
    // exist.
    if (qz::SelectFormLanguage)
        qz::SelectFormLanguage(this, kAttendanceSection);
    // Rules for punching holders without one, and no hand-entered punch of a vanished holder.
    QStringList addedRules;
    QString error;
    if (tidyPunchHolders(m_db, &addedRules, &error)) {
        for (const QString& holder : addedRules)
            if (qz::AddProgramRunEdit)
                qz::AddProgramRunEdit(kManualPunchProgram, holder.toUtf8().constData());
    } else {
        // A failed tidy-up is logged and nothing more; the window still opens and the punches can
        // still be listed.
        qWarning("qz.attendance: quick punch: %s", qPrintable(error));
    }
    m_holderNo->setText(m_day.holderNo);
    m_holderName->setText(m_day.holderName);
    m_date->setDate(m_day.day);
    fillBoxes();
    m_pages->setCurrentIndex(0);
    setMode(Mode::View);
    reloadList();
    resize(900, 460);
}

void TfrmTimeAttendanceEasyIO::fillBoxes()
{
    fillPunchStatusBox(m_status);
    // Only devices with an attendance door take a punch that counts.
    m_device->clear();
    // The join yields one row per attendance door, so a device with two such doors would appear
    // twice without DISTINCT. Each entry has the form number=name, for example 3=Gate, and
    // fillDoorBox later takes the number from in front of the equals sign.
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (query.exec(QStringLiteral("SELECT DISTINCT DeviceUnit.DeviceNo, DeviceUnit.DeviceName FROM DeviceUnit "
                                  "INNER JOIN DoorUnit ON DoorUnit.DeviceNo = DeviceUnit.DeviceNo "
                                  "WHERE DoorUnit.AttendanceSelect = 1 ORDER BY DeviceUnit.DeviceNo")))
        while (query.next())
            m_device->addItem(QStringLiteral("%1=%2").arg(query.value(0).toString(), query.value(1).toString()));
    fillPunchReasonBox(m_reason, m_db);
}

void TfrmTimeAttendanceEasyIO::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The column layout is restored inside the callback. The card lookup further down is made for
    // its side effects, the message and the disabled Add button, so its result is not used.
    if (!firstShow(this, m_shown, [this] {
            if (qz::GetDBGridView)
                qz::GetDBGridView(m_grid, kListLayoutKey);
        }))
        return;
    // A holder without a card gets no new punch; the listed ones can still be corrected.
    if (m_list.rowCount() == 0)
        lookUpCard();
}

void TfrmTimeAttendanceEasyIO::closeEvent(QCloseEvent* event)
{
    // The layout is stored in the callback, and a refused close returns before the hook, so the
    // opener is told about accepted closes only.
    if (!acceptClose(event, [this] {
            if (qz::SetDBGridView)
                qz::SetDBGridView(m_grid, kListLayoutKey);
        }))
        return;
    // However the window closes, the day view shows what it stored, also a punch saved just now.
    if (m_hooks.closed)
        m_hooks.closed();
    QWidget::closeEvent(event);
}

// Builds the query anew on each load, so a chosen sort has to be applied again each time. The
// query stays in m_listQuery because btnOutputClick prints from it, which gives the report the
// same selection and order as the grid.
void TfrmTimeAttendanceEasyIO::reloadList()
{
    m_listQuery = punchListQuery(QString(), m_day.holderNo);
    if (!m_sort.isEmpty())
        sortPunchList(m_listQuery, m_sort);
    QString error;
    // The day is both ends of the range. When loading fails, the return skips showPunchRecord and
    // the boxes keep what they showed before.
    if (!loadPunchList(m_list, m_grid, m_db, m_listQuery, m_day.day, m_day.day, &error))
        return reportFailure("ReadError", error);
    showPunchRecord();
}

// Fills the boxes from the current row, or empties them when no row is current, and keeps that row
// in m_loadedRow. Unsaved input is overwritten without a question, so callers ask first.
void TfrmTimeAttendanceEasyIO::showPunchRecord()
{
    m_loading = true;
    const int row = currentRow();
    m_holderNo->setText(m_day.holderNo);
    m_holderName->setText(m_day.holderName);
    m_date->setDate(m_day.day);
    if (row < 0) {
        m_loadedRow = QSqlRecord();
        clearPunchFields(boxes());
    } else {
        const QSqlRecord record = m_list.record(row);
        m_loadedRow = record;
        showPunchFields(boxes(), record);
        // fillDoorBox reads the device number from the text of the device box, so it has to follow
        // showPunchFields.
        fillDoorBox(record.value(QStringLiteral("DoorNo")));
    }
    m_loading = false;
    // Filling the boxes from a stored row is not an edit, so the flag is cleared once they are
    // complete.
    m_modified = false;
    updateRecordCommands();
}

// Lists the attendance doors of the device now shown. With doors 1, 2 and 4 and selectDoor 2, the
// loop sets selected to 1, the index of that door; a door that is not listed leaves selected at -1
// and the box without a choice. With no device, or when the query fails, the box stays empty.
void TfrmTimeAttendanceEasyIO::fillDoorBox(const QVariant& selectDoor)
{
    m_door->clear();
    const QString device = records::textBeforeTrimmed(m_device->currentText(), QLatin1Char('='));
    if (device.isEmpty())
        return;
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT DoorNo, DoorName FROM DoorUnit WHERE AttendanceSelect = 1 AND DeviceNo = ? "
                                 "ORDER BY DoorNo"));
    query.addBindValue(device.toInt());
    if (!query.exec())
        return;
    int selected = -1;
    while (query.next()) {
        if (!selectDoor.isNull() && query.value(0).toInt() == selectDoor.toInt())
            selected = m_door->count();
        m_door->addItem(QStringLiteral("%1=%2").arg(query.value(0).toString(), query.value(1).toString()));
    }
    // A new punch takes the device's first attendance door.
    m_door->setCurrentIndex(selectDoor.isNull() && m_door->count() > 0 ? 0 : selected);
}

// Switches between viewing and editing without touching the contents of the boxes. Going to View
// drops the modified flag, so a caller must have saved the input or settled its loss before.
void TfrmTimeAttendanceEasyIO::setMode(Mode mode)
{
    m_mode = mode;
    const bool editing = mode != Mode::View;
    showModeText(mode);
    setPunchBoxesEditable(boxes(), editing);
    // Holder number and name belong to the window and not to the punch, so they are painted
    // read-only in every mode, after the general call has set the other boxes.
    for (QLineEdit* fixed : {m_holderNo, m_holderName})
        records::paintEditable(fixed, false);
    if (!editing)
        m_modified = false;
    updateRecordCommands();
}

bool TfrmTimeAttendanceEasyIO::lookUpCard()
{
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    // One row is enough: the first card returned is used, also for a holder with several.
    query.prepare(QStringLiteral("SELECT HolderData.HolderName, CardData.CardNo FROM CardData INNER JOIN HolderData "
                                 "ON CardData.HolderNo = HolderData.HolderNo WHERE HolderData.HolderNo = ?"));
    query.addBindValue(m_day.holderNo);
    if (!query.exec()) {
        reportFailure("ReadError", query.lastError().text());
        return false;
    }
    // No row means that the holder has no card. Add is disabled after setMode, because setMode
    // runs updateRecordCommands and the button must end up disabled.
    if (!query.next()) {
        playSound(qz::PlaySoundError);
        messageBox("NotFindCardAddValid", 64);
        setMode(Mode::View);
        m_add->setEnabled(false);
        return false;
    }
    const QVariant card = query.value(1);
    // The format 'f' with no decimals writes the number in full: 12345678 stays 12345678, where
    // the default format would give 1.23457e+07. A null card number becomes an empty text and
    // still counts as a card found.
    m_card = card.isNull() ? QString() : QString::number(card.toDouble(), 'f', 0);
    return true;
}

// Prepares an empty entry for the window's holder and day. The card is looked up before any box
// changes, so a holder without one keeps the record on display.
void TfrmTimeAttendanceEasyIO::btnAddClick()
{
    if (!askSaveEdit())
        return;
    if (!lookUpCard())
        return;
    m_loading = true;
    m_holderNo->setText(m_day.holderNo);
    m_holderName->setText(m_day.holderName);
    m_date->setDate(m_day.day);
    m_time->clear();
    m_cardNo->setText(m_card);
    m_device->setCurrentIndex(m_device->count() > 0 ? 0 : -1);
    m_status->setCurrentIndex(0);
    m_status->setEditText(m_status->itemText(0));
    m_reason->setEditText(QString());
    m_loading = false;
    // An empty row marks that the boxes no longer show a listed punch.
    m_loadedRow = QSqlRecord();
    setMode(Mode::Add);
    // The device was set by code, which does not fire activated, so the doors are filled here;
    // without an argument the first door is taken.
    fillDoorBox();
    m_modified = false;
    m_pages->setCurrentIndex(1);
    m_time->setFocus();
}

// Works as a toggle: pressed again in Edit mode it goes back to View. In both directions
// showPunchRecord then reloads the boxes from the current row, so editing starts from the listed
// values.
void TfrmTimeAttendanceEasyIO::btnEditClick()
{
    if (!askSaveEdit())
        return;
    if (m_list.rowCount() == 0)
        return;
    if (m_mode == Mode::Edit) {
        setMode(Mode::View);
    } else {
        setMode(Mode::Edit);
        m_pages->setCurrentIndex(1);
    }
    showPunchRecord();
}

void TfrmTimeAttendanceEasyIO::markChanged()
{
    m_changedSinceOpen = true;
    if (m_hooks.changed)
        m_hooks.changed();
}

void TfrmTimeAttendanceEasyIO::btnOkClick()
{
    if (m_mode == Mode::View)
        return playSound(qz::PlaySoundError);
    // The holder is the day view's, which lists only the user's departments.
    std::optional<ManualPunch> entered = enteredPunch(m_day.holderNo, m_day.day, {});
    // Without a usable entry nothing is stored and the mode stays as it is, so the user can
    // correct the boxes and save again. The same holds when storeEnteredPunch returns false.
    if (!entered)
        return;
    ManualPunch& punch = *entered;
    // The save queues the holder-day (and a day the punch left) in its own transaction.
    if (!storeEnteredPunch(punch))
        return;
    recordPunchEdit(punch.date, punch.holderNo);
    m_modified = false;
    markChanged();
    // Remembered here because setMode overwrites m_mode. After the reload an edited punch is
    // selected again by its dataNo; a new one is not looked for.
    const bool editing = m_mode == Mode::Edit;
    // A save ends the entry, of a new punch and of an edited one alike.
    setMode(Mode::View);
    reloadList();
    if (editing)
        selectPunch(punch.dataNo);
    playSound(qz::PlaySoundOk);
}

void TfrmTimeAttendanceEasyIO::btnDeleteClick()
{
    // Only the punch the fields show, while the list marks it.
    const QSqlRecord punch = shownListedPunch();
    if (punch.isEmpty())
        return playSound(qz::PlaySoundError);
    QString error;
    // Declined and NotYours leave the window untouched, and Failed reports the error and keeps the
    // mode. Deleted and Gone both go on to the reload, but only Deleted calls the changed hook.
    switch (askDeletePunch(m_db, punch, &error)) {
    case PunchDelete::Declined:
    case PunchDelete::NotYours: return;
    case PunchDelete::Failed: return reportFailure("DeleteError", error);
    case PunchDelete::Deleted: markChanged(); break;
    case PunchDelete::Gone: break;
    }
    // markChanged has set this for Deleted already; the line makes Gone count as a change too.
    m_changedSinceOpen = true;
    m_modified = false;
    setMode(Mode::View);
    reloadList();
}

void TfrmTimeAttendanceEasyIO::btnCancelClick()
{
    if (!askSaveEdit())
        return;
    // Puts the stored values of the current row back over the input, also after an abandoned Add,
    // before the boxes are locked.
    showPunchRecord();
    setMode(Mode::View);
}

void TfrmTimeAttendanceEasyIO::btnRefreshClick()
{
    if (!askSaveEdit())
        return;
    setMode(Mode::View);
    reloadList();
}

void TfrmTimeAttendanceEasyIO::btnOutputClick()
{
    // The method is public and can be called without the button, so the right is checked here as
    // well.
    if (!(m_rights & 0x40))
        return playSound(qz::PlaySoundError);
    addPunchReportVariables(records::dateText(m_day.day));
    reportdata::addReportParameter(QStringLiteral("holder"), m_listQuery.holderNo);
    // The report gets a range of a single day. The array and the UTF-8 text live only until the
    // call is over, so ShowDateReport must not keep pointers to them.
    const QDate range[2] = {m_day.day, m_day.day};
    if (qz::ShowDateReport)
        qz::ShowDateReport(kReportTemplate, m_listQuery.sql.toUtf8().constData(), range);
}

void TfrmTimeAttendanceEasyIO::btnExitClick()
{
    // close() runs closeEvent, where the user's unsaved entry can still stop the window from
    // closing.
    close();
}

} // namespace qz::attendance
