/*
 * Runs the window that lists punches for a period, department and holder, and adds, edits,
 * deletes, copies, prints and exports them. The tree, date boxes and holder filter feed one
 * statement that reloadList builds and loads; in view mode the current row then fills the entry
 * fields and becomes m_loadedRow, the punch that Edit goes on with. m_mode decides which fields
 * may change and whether a reload may touch them, m_modified marks unsaved input, and m_loading
 * silences the date field's handler while code fills the fields. Commands that leave the current
 * entry call askSaveEdit first and stop when it answers false. dtpIODateCloseUp redraws the day
 * panel from the holder and date fields, so it has to run after either of them changes.
 */
#include "TfrmTimeAttendanceIO.h"

#include "AttendancePlugin.h"
#include "AttendanceWidgets.h"
#include "PunchCopy.h"
#include "TfrmAttendanceIOCopy.h"
#include "TfrmPatchIO.h"

#include "qz/Binders.h"
#include "qz/CharacterLimit.h"
#include "qz/KeyText.h"
#include "qz/WriteTransaction.h"
#include "qz/leave/EntryWidgets.h"
#include "qz/leave/LeaveRecords.h"
#include "qz/pickers/HolderRights.h"
#include "qz/pickers/PermittedDepartments.h"
#include "qz/records/ColumnCaptions.h"
#include "qz/records/DateBox.h"
#include "qz/records/ReadOnlyLook.h"
#include "qz/records/TimeBox.h"
#include "qz/records/WindowPlacement.h"
#include "qz/reportdata/ReportParameters.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace qz::attendance {

namespace {

// The same two keys are used to read the column layouts at the first show and to write them back
// at closing. Changing one here makes the layouts stored under the old key unreachable.
const char* const kListLayoutKey = "QZTimeAttendanceIOOfReIOBrowseData";
const char* const kDayLayoutKey = "QZTimeAttendanceIOOfReIOData";
const char* const kReportTemplate = "ReIODataBrowse.frf";

// The time texts of a shift section are HH:MM; the time field takes them with seconds.
QString withSeconds(const QString& clock)
{
    // A text that normalisePunchTime does not accept becomes an empty string, so taking it over
    // empties the time field instead of leaving a half-valid time there.
    const std::optional<QString> time = normalisePunchTime(clock.trimmed());
    return time ? *time : QString();
}

} // namespace

// Builds the widgets first and fills them last, because fillBoxes and setMode reach through the
// member pointers set on the way. Nothing is read into the list here; the first load waits for
// showEvent, when the period has been set.
TfrmTimeAttendanceIO::TfrmTimeAttendanceIO(QSqlDatabase db, int rights, QWidget* parent)
    : PunchEntryWindow(std::move(db), rights, "manual punch", parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmTimeAttendanceIO"));
    setWindowTitle(tr("Attendance I/O Record"));
    auto* outer = new QVBoxLayout(this);

    // Toolbar, in two rows so that it reads whole in a main window smaller than the screen: the
    // record commands and the moves, then the commands on the punch shown and the list.
    auto* recordBar = new QHBoxLayout;
    // The button helper captures this pointer by reference, not the layout it points to. Pointing
    // it at another row later therefore sends the following buttons there without a second helper.
    auto* toolbar = recordBar;
    const auto button = [this, &toolbar](const char* name, const QString& caption, void (TfrmTimeAttendanceIO::*handler)()) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        toolbar->addWidget(b);
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    // One bit of m_rights stands behind each restricted command: 0x01 Add, 0x04 Edit, 0x08 Delete,
    // 0x10 Save, 0x20 Cancel and 0x40 Print. Rights of 0x15, which is 0x10 + 0x04 + 0x01, start
    // with Add, Edit and Save enabled and Delete, Cancel and Print disabled. The other buttons
    // start enabled whatever the rights are.
    button("btnAdd", tr("Add"), &TfrmTimeAttendanceIO::btnAddClick)->setEnabled(m_rights & 0x01);
    button("btnEdit", tr("Edit"), &TfrmTimeAttendanceIO::btnEditClick)->setEnabled(m_rights & 0x04);
    button("btnDelete", tr("Delete"), &TfrmTimeAttendanceIO::btnDeleteClick)->setEnabled(m_rights & 0x08);
    button("btnOk", tr("Save"), &TfrmTimeAttendanceIO::btnOkClick)->setEnabled(m_rights & 0x10);
    button("btnCancel", tr("Cancel"), &TfrmTimeAttendanceIO::btnCancelClick)->setEnabled(m_rights & 0x20);
    auto* first = new QPushButton(tr("First"), this);
    auto* prior = new QPushButton(tr("Prior"), this);
    auto* next = new QPushButton(tr("Next"), this);
    auto* last = new QPushButton(tr("Last"), this);
    const char* navNames[] = {"btnFirst", "btnPrev", "btnNext", "btnLast"};
    QPushButton* nav[] = {first, prior, next, last};
    for (int i = 0; i < 4; ++i) {
        nav[i]->setObjectName(QLatin1String(navNames[i]));
        nav[i]->setAutoDefault(false);
        toolbar->addWidget(nav[i]);
    }
    // The row numbers are passed on unclamped: Prior on row 0 asks for row -1, Next on the last
    // row asks for one past the end, and Last on an empty list asks for -1. moveTo has to cope
    // with such rows.
    connect(first, &QPushButton::clicked, this, [this] { moveTo(0); });
    connect(prior, &QPushButton::clicked, this, [this] { moveTo(currentRow() - 1); });
    connect(next, &QPushButton::clicked, this, [this] { moveTo(currentRow() + 1); });
    connect(last, &QPushButton::clicked, this, [this] { moveTo(m_list.rowCount() - 1); });
    recordBar->addStretch();
    outer->addLayout(recordBar);
    // From here on the button helper fills the second row.
    toolbar = new QHBoxLayout;
    button("btnRecordCopy", tr("Record Copy"), &TfrmTimeAttendanceIO::btnRecordCopyClick);
    button("btnPatch", tr("Patch IO"), &TfrmTimeAttendanceIO::btnPatchClick);
    button("btnExport", tr("Export Excel"), &TfrmTimeAttendanceIO::btnExportClick);
    button("btnOutput", tr("Print"), &TfrmTimeAttendanceIO::btnOutputClick)->setEnabled(m_rights & 0x40);
    button("btnRefresh", tr("Refresh"), &TfrmTimeAttendanceIO::btnRefreshClick);
    toolbar->addStretch();
    auto* exit = new QPushButton(tr("Exit"), this);
    exit->setObjectName(QStringLiteral("btnExit"));
    exit->setAutoDefault(false);
    toolbar->addWidget(exit);
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
    outer->addLayout(toolbar);

    auto* splitter = new QSplitter(this);
    m_tree = new QTreeWidget(splitter);
    m_tree->setObjectName(QStringLiteral("trvDepartment"));
    m_tree->setHeaderHidden(true);
    m_tree->setItemsExpandable(false);
    m_pages = new QTabWidget(splitter);
    m_pages->setObjectName(QStringLiteral("pcMain"));
    splitter->setStretchFactor(1, 1);
    outer->addWidget(splitter, 1);

    // View page: period, holder filter, month buttons and the list.
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("tsView"));
    auto* viewLayout = new QVBoxLayout(view);
    auto* filter = new QHBoxLayout;
    m_from = new QDateEdit(view);
    m_from->setObjectName(QStringLiteral("dtpFromDate"));
    m_to = new QDateEdit(view);
    m_to->setObjectName(QStringLiteral("dtpToDate"));
    for (QDateEdit* edit : {m_from, m_to}) {
        qz::records::setupDateBox(edit);
        // A changed date goes into the stored period at once but does not read the list. The next
        // load uses it whatever starts that load, so a click on a department also works with the
        // dates now shown.
        connect(edit, &QDateEdit::dateChanged, this, [this] {
            m_listFrom = m_from->date();
            m_listTo = m_to->date();
        });
    }
    m_holderBox = new QComboBox(view);
    m_holderBox->setObjectName(QStringLiteral("cmbHolder"));
    m_holderBox->setMinimumContentsLength(20);
    // The activated signal comes from a choice by the user, not from filling the box in code, so
    // the filter keeps its value until someone picks an entry. An entry such as "0012 : Name"
    // filters by the number before the colon, and the blank first entry lifts the filter.
    connect(m_holderBox, &QComboBox::activated, this, [this] {
        m_holderFilter = records::textBeforeTrimmed(m_holderBox->currentText(), QLatin1Char(':'));
    });
    auto* scan = new QPushButton(tr("Start Search"), view);
    scan->setObjectName(QStringLiteral("btnScan"));
    scan->setAutoDefault(false);
    connect(scan, &QPushButton::clicked, this, &TfrmTimeAttendanceIO::btnScanClick);
    auto* fromLabel = new QLabel(tr("From"), view);
    fromLabel->setObjectName(QStringLiteral("labFromDate"));
    auto* toLabel = new QLabel(tr("To"), view);
    toLabel->setObjectName(QStringLiteral("labToDate"));
    auto* holderLabel = new QLabel(tr("Holder"), view);
    holderLabel->setObjectName(QStringLiteral("labHolder"));
    filter->addWidget(fromLabel);
    filter->addWidget(m_from);
    filter->addWidget(toLabel);
    filter->addWidget(m_to);
    filter->addWidget(holderLabel);
    filter->addWidget(m_holderBox, 1);
    filter->addWidget(scan);
    viewLayout->addLayout(filter);
    auto* months = new QHBoxLayout;
    addMonthButtons(months, view, 40, [this](int month) { setMonthRange(m_from, m_to, month); });
    months->addStretch();
    viewLayout->addLayout(months);
    m_grid = new QTableView(view);
    setupPunchGrid(m_grid, &m_list);
    setupListGrid();
    viewLayout->addWidget(m_grid, 1);
    m_pages->addTab(view, tr("View"));

    // Data page: the entry fields and the day panel.
    auto* data = new QWidget;
    data->setObjectName(QStringLiteral("tsData"));
    auto* dataLayout = new QGridLayout(data);
    int row = 0;
    // Puts a label and its control on the next grid row. The row counter is shared with the
    // constructor, which uses its final value to lay out the space below the fields and the panel
    // beside them.
    const auto field = [data, dataLayout, &row](const char* labelName, const QString& caption, QWidget* control) {
        auto* label = new QLabel(caption, data);
        label->setObjectName(QLatin1String(labelName));
        dataLayout->addWidget(label, row, 0);
        dataLayout->addWidget(control, row, 1);
        ++row;
    };
    auto* holderRow = new QWidget(data);
    auto* holderRowLayout = new QHBoxLayout(holderRow);
    holderRowLayout->setContentsMargins(0, 0, 0, 0);
    m_holderNo = new QLineEdit(holderRow);
    m_holderNo->setObjectName(QStringLiteral("edtHolderNo"));
    qz::holdToCharacters(m_holderNo, 20);
    auto* pick = new QPushButton(QStringLiteral("..."), holderRow);
    pick->setObjectName(QStringLiteral("btnSelectHolder"));
    pick->setAutoDefault(false);
    holderRowLayout->addWidget(m_holderNo, 1);
    holderRowLayout->addWidget(pick);
    connect(pick, &QPushButton::clicked, this, [this] {
        if (m_mode != Mode::Add)
            return playSound(qz::PlaySoundError);
        // SelectHolder is a hook that may be unset, which counts as nothing chosen. Setting the
        // text from code raises neither textEdited nor editingFinished, so the lookup has to be
        // called by hand after a choice.
        const QString chosen = qz::SelectHolder ? QString::fromUtf8(qz::SelectHolder()) : QString();
        if (chosen.isEmpty())
            return;
        m_holderNo->setText(chosen);
        edtHolderNoExit();
    });
    // Enter and leaving the field both finish it; a number typed is looked up once, also when
    // the lookup's message box takes the focus from the field.
    connect(m_holderNo, &QLineEdit::editingFinished, this, [this] {
        if (!m_holderNo->isModified())
            return;
        // The flag is cleared before the lookup, not after it. The message box moves the focus
        // while edtHolderNoExit is still running, editingFinished fires a second time, and the
        // test above then ends that second call.
        m_holderNo->setModified(false);
        edtHolderNoExit();
    });
    field("labHolderNo", tr("Holder No"), holderRow);
    m_holderName = new QLineEdit(data);
    m_holderName->setObjectName(QStringLiteral("edtHolderName"));
    m_holderName->setReadOnly(true);
    field("labHolderName", tr("Holder Name"), m_holderName);
    m_date = new QDateEdit(data);
    m_date->setObjectName(QStringLiteral("dtpIODate"));
    qz::records::setupDateBox(m_date);
    // While m_loading is set the date is being filled by code: that is no edit, and the code
    // filling it redraws the day panel itself once the other fields are in place.
    connect(m_date, &QDateEdit::dateChanged, this, [this] {
        if (m_loading)
            return;
        if (m_mode != Mode::View)
            m_modified = true;
        dtpIODateCloseUp();
    });
    field("labIODate", tr("Date"), m_date);
    m_time = new QLineEdit(data);
    m_time->setObjectName(QStringLiteral("edtIOTime"));
    records::setTimeMask(m_time, QStringLiteral("!90:00:00;_"));
    field("labIOTime", tr("Time"), m_time);
    m_cardNo = new QLineEdit(data);
    m_cardNo->setObjectName(QStringLiteral("edtCardNo"));
    m_cardNo->setReadOnly(true);
    field("labCardNo", tr("Card No"), m_cardNo);
    m_status = new QComboBox(data);
    m_status->setObjectName(QStringLiteral("cmbIOStatus"));
    m_status->setEditable(true);
    field("labIOStatus", tr("Status"), m_status);
    m_device = new QComboBox(data);
    m_device->setObjectName(QStringLiteral("cmbDevice"));
    connect(m_device, &QComboBox::activated, this, [this] {
        // The doors on offer depend on the device, so a new choice refills the door box straight
        // away. In view mode the assignment yields false, so a stray choice there leaves no
        // unsaved change behind.
        m_modified = m_mode != Mode::View;
        fillDoorBox();
    });
    field("labDevice", tr("Device"), m_device);
    m_door = new QComboBox(data);
    m_door->setObjectName(QStringLiteral("cmbDoor"));
    field("labDoor", tr("Door"), m_door);
    m_reason = newPunchReasonBox(data);
    field("labReason", tr("Reason"), m_reason);
    // textEdited and activated report what the user does, while setText and setCurrentIndex in
    // code do not raise them. Loading a punch into these fields thus leaves m_modified alone; code
    // that changes a field on the user's behalf has to set the flag itself.
    for (QLineEdit* edit : {m_holderNo, m_time})
        connect(edit, &QLineEdit::textEdited, this, [this] { m_modified = m_mode != Mode::View; });
    for (QComboBox* box : {m_status, m_door, m_reason}) {
        connect(box, &QComboBox::activated, this, [this] { m_modified = m_mode != Mode::View; });
        if (box->lineEdit())
            connect(box->lineEdit(), &QLineEdit::textEdited, this, [this] { m_modified = m_mode != Mode::View; });
    }

    // Day panel: the holder's shift of the day and the punches that count on it.
    auto* panel = new QGridLayout;
    m_arrangeDate = new QLabel(data);
    m_arrangeDate->setObjectName(QStringLiteral("labArrangeDate"));
    m_shiftNo = new QLabel(data);
    m_shiftNo->setObjectName(QStringLiteral("labShiftNo"));
    m_shiftName = new QLabel(data);
    m_shiftName->setObjectName(QStringLiteral("labShiftName"));
    panel->addWidget(m_arrangeDate, 0, 0);
    panel->addWidget(m_shiftNo, 0, 1);
    panel->addWidget(m_shiftName, 0, 2, 1, 2);
    // The six sections take panel rows 1 to 6, below the shift heading in row 0 and above the
    // punch grid in row 7. Their object names count from 1, as do the shift columns StartTime1 to
    // EndCheck6 that fill them. The check boxes stay disabled because they only display the
    // shift's settings.
    for (int i = 0; i < 6; ++i) {
        m_startTimes[i] = new QLabel(QStringLiteral("00:00"), data);
        m_startTimes[i]->setObjectName(QStringLiteral("labStartTime%1").arg(i + 1));
        m_endTimes[i] = new QLabel(QStringLiteral("00:00"), data);
        m_endTimes[i]->setObjectName(QStringLiteral("labEndTime%1").arg(i + 1));
        m_startChecks[i] = new QCheckBox(data);
        m_startChecks[i]->setObjectName(QStringLiteral("chkStartCheck%1").arg(i + 1));
        m_startChecks[i]->setEnabled(false);
        m_endChecks[i] = new QCheckBox(data);
        m_endChecks[i]->setObjectName(QStringLiteral("chkEndCheck%1").arg(i + 1));
        m_endChecks[i]->setEnabled(false);
        panel->addWidget(m_startChecks[i], i + 1, 0);
        panel->addWidget(m_startTimes[i], i + 1, 1);
        panel->addWidget(m_endChecks[i], i + 1, 2);
        panel->addWidget(m_endTimes[i], i + 1, 3);
        for (QLabel* label : {m_startTimes[i], m_endTimes[i]}) {
            label->setToolTip(tr("Double click: take this time"));
            label->installEventFilter(this);
        }
    }
    m_dayGrid = new QTableView(data);
    m_dayGrid->setObjectName(QStringLiteral("dgIOData"));
    m_dayGrid->setModel(&m_dayPunches);
    m_dayGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_dayGrid->verticalHeader()->hide();
    panel->addWidget(m_dayGrid, 7, 0, 1, 4);
    // The fields keep to the top; the space below them goes to an empty last row.
    dataLayout->setRowStretch(row, 1);
    // Nine fields leave the counter at 9, so row 9 is the empty stretching row and the panel spans
    // ten rows, 0 to 9, reaching down to the bottom of the page.
    dataLayout->addLayout(panel, 0, 2, row + 1, 1);
    dataLayout->setColumnStretch(2, 1);
    m_pages->addTab(data, tr("Data"));

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("sbMain"));
    outer->addWidget(m_statusBar);

    // The tree is filled before its selection signal is connected. The other way round, an item
    // becoming current during the filling would start a list query before the boxes are filled and
    // the mode is set.
    buildDepartmentTree();
    // A department taken from the user leaves the tree at the next click on it and at Refresh.
    m_treeKeeper = pickers::keepToLoginUserDepartments(m_tree, Qt::UserRole, m_db);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { runListQuery(); });
    fillBoxes();
    setMode(Mode::View);
    resize(1000, 620);
}

bool TfrmTimeAttendanceIO::eventFilter(QObject* watched, QEvent* event)
{
    // A double click on a section time copies it into the time field.
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (auto* label = qobject_cast<QLabel*>(watched); label && m_mode != Mode::View) {
            m_time->setText(withSeconds(label->text()));
            // Setting the text from code does not raise textEdited, so the change is marked here.
            // Without this the copied time would not count as unsaved input.
            m_modified = true;
            return true;
        }
    }
    return PunchEntryWindow::eventFilter(watched, event);
}

// Each department's key is stored under Qt::UserRole. reloadList reads the key of the current item
// from that role and the tree keeper is given the same one, so the three have to change together.
void TfrmTimeAttendanceIO::buildDepartmentTree()
{
    m_tree->clear();
    // Rights that cannot be read list no department and no holder.
    pickers::fillDepartmentTree(m_tree, messageText("All Department"), Qt::UserRole,
                                pickers::loadLoginUserDepartments(m_db, kAttendanceSection));
}

// Devices are written as "number=name", and fillDoorBox cuts the number off again at the equals
// sign; holders are written as "number : name" and cut at the colon. Another separator here needs
// the same change there. A statement that fails leaves its box without rows and does not stop the
// filling of the others.
void TfrmTimeAttendanceIO::fillBoxes()
{
    fillPunchStatusBox(m_status);
    m_device->clear();
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (query.exec(QStringLiteral("SELECT DeviceNo, DeviceName FROM DeviceUnit ORDER BY DeviceNo"))) {
        while (query.next())
            m_device->addItem(QStringLiteral("%1=%2").arg(query.value(0).toString(), query.value(1).toString()));
    }
    fillPunchReasonBox(m_reason, m_db);
    m_holderBox->clear();
    m_holderBox->addItem(QString());
    if (query.exec(QStringLiteral("SELECT HolderNo, HolderName, DepartmentNo FROM HolderData WHERE PunchCard = 1 "
                                  "ORDER BY HolderNo, HolderName"))) {
        const QStringList allowed = pickers::loginUserRestriction(m_db);
        while (query.next()) {
            // An empty list of allowed departments skips nobody here. With a restriction, a holder
            // whose department is not in it is left out of the filter box.
            if (!allowed.isEmpty() && !containsKey(allowed, query.value(2).toString()))
                continue;
            m_holderBox->addItem(query.value(0).toString().trimmed() + QStringLiteral(" : ") +
                                 query.value(1).toString().trimmed());
        }
    }
    m_changedSinceOpen = false;
}

// When firstShow answers false the method ends before any load, so showing the window again keeps
// the period and the list as they were. The first period runs from the first of the month to
// today: opened on the 17th, it covers the 1st to the 17th.
void TfrmTimeAttendanceIO::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!firstShow(this, m_shown, [this] {
            if (qz::GetDBGridView) {
                qz::GetDBGridView(m_grid, kListLayoutKey);
                qz::GetDBGridView(m_dayGrid, kDayLayoutKey);
            }
            const QDate today = QDate::currentDate();
            m_loading = true;
            m_date->setDate(today);
            m_to->setDate(today);
            m_from->setDate(QDate(today.year(), today.month(), 1));
            m_loading = false;
        }))
        return;
    btnScanClick();
    // In view mode a successful load has already drawn the day panel through showPunchRecord. A
    // failed load returns before that, and this call then still draws the panel for today's date.
    dtpIODateCloseUp();
}

void TfrmTimeAttendanceIO::closeEvent(QCloseEvent* event)
{
    // The layouts are written inside the callback, and the event reaches the base class only when
    // acceptClose answers true, so a refused close leaves the window open.
    if (acceptClose(event, [this] {
            if (qz::SetDBGridView) {
                qz::SetDBGridView(m_grid, kListLayoutKey);
                qz::SetDBGridView(m_dayGrid, kDayLayoutKey);
            }
        }))
        QWidget::closeEvent(event);
}

// A period that ends before it starts is corrected but not searched. From the 10th to the 3rd
// becomes the 10th to the 10th, the list keeps its rows, and the user has to start the search
// again.
void TfrmTimeAttendanceIO::btnScanClick()
{
    if (m_to->date() < m_from->date()) {
        playSound(qz::PlaySoundError);
        messageBox("InvalidDate", 16);
        m_to->setDate(m_from->date());
        return;
    }
    m_listFrom = m_from->date();
    m_listTo = m_to->date();
    runListQuery();
}

// The way to reload for callers that may have an entry open: if askSaveEdit answers false, the
// list and the entry both stay as they are.
void TfrmTimeAttendanceIO::runListQuery()
{
    if (askSaveEdit())
        reloadList();
}

void TfrmTimeAttendanceIO::reloadList()
{
    // Without a current tree item the department is empty, which punchListQuery receives as no
    // department chosen.
    const QString department = m_tree->currentItem() ? m_tree->currentItem()->data(0, Qt::UserRole).toString() : QString();
    // The user's departments are read at each load: one taken from the user meanwhile lists no
    // punch, also under its own node.
    m_listQuery = punchListQuery(department, m_holderFilter, pickers::loginUserRestriction(m_db));
    // The statement has just been built anew and has lost its order, so the order the user chose
    // is put back before loading.
    if (!m_sort.isEmpty())
        sortPunchList(m_listQuery, m_sort);
    QString error;
    // On failure the method ends here, leaving the entry fields and the commands as they were
    // before the attempt.
    if (!loadPunchList(m_list, m_grid, m_db, m_listQuery, m_listFrom, m_listTo, &error))
        return reportFailure("ReadError", error);
    // Adding and editing keep their fields through a reload; filling them from the current row
    // would overwrite what was typed. btnOkClick relies on this test to keep the saved punch in
    // the fields.
    if (m_mode == Mode::View)
        showPunchRecord();
    updateRecordCommands();
}

// Fills the entry fields from the list's current row, or empties them and sets today's date when
// there is none. m_loading covers the filling, so the date change does not redraw the panel
// halfway, with the new holder's fields still incomplete.
void TfrmTimeAttendanceIO::showPunchRecord()
{
    m_loading = true;
    const int row = currentRow();
    if (row < 0) {
        m_loadedRow = QSqlRecord();
        m_holderNo->clear();
        m_holderName->clear();
        clearPunchFields(boxes());
        m_date->setDate(QDate::currentDate());
    } else {
        const QSqlRecord record = m_list.record(row);
        // Kept before fillDoorBox runs, because outside add mode that method takes the door from
        // m_loadedRow. Set later, the box would show the door of the punch loaded before.
        m_loadedRow = record;
        m_holderNo->setText(record.value(QStringLiteral("HolderNo")).toString().trimmed());
        m_holderName->setText(record.value(QStringLiteral("HolderName")).toString().trimmed());
        m_date->setDate(record.value(QStringLiteral("IODate")).toDate());
        showPunchFields(boxes(), record);
        fillDoorBox();
    }
    m_loading = false;
    m_modified = false;
    dtpIODateCloseUp();
    updateRecordCommands();
}

// Offers doors by mode. A new punch with a device gets that device's attendance doors; otherwise
// the box holds the one door of the punch concerned, whether or not it is an attendance door.
// Since m_mode and m_loadedRow decide this, both have to be set before the call.
void TfrmTimeAttendanceIO::fillDoorBox()
{
    m_door->clear();
    const QString device = records::textBeforeTrimmed(m_device->currentText(), QLatin1Char('='));
    // Takes the first door found, or no selection when the query returns no row. A failed query
    // leaves the box empty, as it was cleared above.
    const auto offer = [this](QSqlQuery& query) {
        if (!query.exec())
            return;
        while (query.next())
            m_door->addItem(QStringLiteral("%1=%2").arg(query.value(0).toString(), query.value(1).toString()));
        m_door->setCurrentIndex(m_door->count() > 0 ? 0 : -1);
    };
    // Only attendance doors of the chosen device can be picked.
    const auto offerDeviceDoors = [this, &device, &offer] {
        QSqlQuery query(m_db);
        query.setForwardOnly(true);
        query.prepare(QStringLiteral("SELECT DoorNo, DoorName FROM DoorUnit WHERE AttendanceSelect = 1 "
                                     "AND DeviceNo = ? ORDER BY DoorNo"));
        query.addBindValue(device.toInt());
        offer(query);
    };
    if (m_mode == Mode::Add && !device.isEmpty())
        return offerDeviceDoors();
    // A punch shown or edited keeps the door it has: that of the punch the fields were loaded
    // from, which after a save may have left the list. A new punch without a device is offered
    // the door of the list's current punch.
    const int row = currentRow();
    // Outside add mode this is the punch in the fields, even if the list has moved on. In add mode
    // without a device it is the list's current row, and with no current row the record is empty
    // and the door box stays empty.
    const QSqlRecord punch = m_mode != Mode::Add ? m_loadedRow : row < 0 ? QSqlRecord() : m_list.record(row);
    if (punch.isEmpty())
        return;
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT DoorNo, DoorName FROM DoorUnit WHERE DoorNo = ?"));
    query.addBindValue(punch.value(QStringLiteral("DoorNo")).toInt());
    offer(query);
    // An edited punch whose door has no row is given one of the chosen device's doors.
    if (m_door->count() == 0 && m_mode == Mode::Edit && !device.isEmpty())
        offerDeviceDoors();
}

// The holder number opens in add mode alone: an edited punch stays with its holder, while its date
// and the other punch fields can change. Going to view mode drops the unsaved mark; going to add
// or edit mode leaves it, so callers that need it cleared do that themselves.
void TfrmTimeAttendanceIO::setMode(Mode mode)
{
    m_mode = mode;
    const bool editing = mode != Mode::View;
    showModeText(mode);
    m_holderNo->setReadOnly(mode != Mode::Add);
    m_date->setEnabled(editing);
    setPunchBoxesEditable(boxes(), editing);
    records::paintEditable(m_holderNo, mode == Mode::Add);
    records::paintEditable(m_holderName, false);
    if (!editing)
        m_modified = false;
    updateRecordCommands();
}

void TfrmTimeAttendanceIO::btnAddClick()
{
    if (!askSaveEdit())
        return;
    m_loading = true;
    m_holderNo->clear();
    // Forgets the holder last looked up, so that number counts as unknown until it has been looked
    // up again for this entry.
    m_listedHolder.clear();
    m_holderName->clear();
    m_time->clear();
    m_cardNo->clear();
    m_device->setCurrentIndex(m_device->count() > 0 ? 0 : -1);
    m_status->setCurrentIndex(0);
    m_status->setEditText(m_status->itemText(0));
    m_loading = false;
    m_loadedRow = QSqlRecord();
    // The mode changes before fillDoorBox is called below, since only in add mode does that method
    // offer the device's doors. The date field is left as it was, so the new punch starts on the
    // day last shown.
    setMode(Mode::Add);
    m_modified = false;
    m_pages->setCurrentIndex(1);
    m_holderNo->setFocus();
    fillDoorBox();
    dtpIODateCloseUp(); // the day panel no longer shows the previous holder's day
}

void TfrmTimeAttendanceIO::btnEditClick()
{
    if (!askSaveEdit())
        return;
    // Pressing Edit while editing ends the edit and returns to view mode.
    if (m_mode == Mode::Edit)
        return setMode(Mode::View);
    // In view mode the punch the fields show is edited, also one that its save took out of the
    // list; in add mode the list's current punch.
    if (m_mode == Mode::View ? m_loadedRow.isEmpty() : m_list.rowCount() == 0)
        return playSound(qz::PlaySoundError);
    // The fields hold an unsaved new entry at this point. Loading the current punch replaces it
    // and fills m_loadedRow, which add mode had emptied.
    if (m_mode == Mode::Add)
        showPunchRecord();
    setMode(Mode::Edit);
    m_pages->setCurrentIndex(1);
    dtpIODateCloseUp();
    // Coming from add mode, showPunchRecord filled the doors while m_mode was still Add and so
    // offered the device's doors. Repeated in edit mode, the call offers the punch's own door.
    fillDoorBox();
}

// Looks up the typed number and fills name and card from it. The outcome is kept in
// m_listedHolder, which dtpIODateCloseUp compares with the field, so a number changed afterwards
// shows nobody's day until it is looked up too.
void TfrmTimeAttendanceIO::edtHolderNoExit()
{
    const QString typed = m_holderNo->text().trimmed();
    if (m_mode != Mode::Add || typed.isEmpty())
        return;
    // A holder of a department the user may not see is not listed, as one that does not exist.
    QString error;
    const std::optional<leave::HolderLookup> holder = leave::lookupHolder(m_db, typed, pickers::loginUserRestriction(m_db), &error);
    if (!holder)
        return reportFailure("ReadError", error);
    m_holderName->clear();
    m_cardNo->clear();
    m_listedHolder = holder->found ? holder->holderNo : QString();
    if (!holder->found) {
        m_holderNo->setText(typed);
        leave::refuseTypedHolder(kAttendanceSection, *holder);
        // Selecting the refused number lets the next keystroke replace it.
        m_holderNo->selectAll();
        return;
    }
    // The holder's number as the holder table has it: the punch is saved under it.
    m_holderNo->setText(holder->holderNo);
    m_holderName->setText(holder->holderName);
    bool failed = false;
    // An empty result alone could mean a holder without a card or a read that went wrong. The
    // failed flag tells them apart: an error ends the lookup here, while a missing card is only
    // reported below.
    const std::optional<double> card = firstCardOf(m_db, holder->holderNo, &error, &failed);
    if (failed)
        return reportFailure("ReadError", error);
    // The card number arrives as a double, so it is written in fixed notation without decimals.
    // The default format keeps six significant digits and would turn 1234567890 into 1.23457e+09.
    if (card)
        m_cardNo->setText(QString::number(*card, 'f', 0));
    else
        messageBox("NotFindCard", 64); // the punch can still be saved, without a card number
    // Reached from the picker, no typing has marked the entry as changed, so it is marked here.
    m_modified = true;
    dtpIODateCloseUp();
}

// Redraws the day panel: first the shift arranged for the holder on that day, then the punches of
// that day. The two are read independently, so a day without a shift still lists its punches.
void TfrmTimeAttendanceIO::dtpIODateCloseUp()
{
    const QDate day = m_date->date();
    m_arrangeDate->setText(records::dateText(day));
    QString holder = m_holderNo->text().trimmed();
    if (m_mode == Mode::Add && holder != m_listedHolder)
        holder.clear(); // a number not (yet) found among the user's holders shows no one's day
    const auto resetShift = [this] {
        m_shiftNo->clear();
        m_shiftName->setText(messageText("NonArrange"));
        for (int i = 0; i < 6; ++i) {
            m_startTimes[i]->setText(QStringLiteral("00:00"));
            m_endTimes[i]->setText(QStringLiteral("00:00"));
            m_startChecks[i]->setChecked(false);
            m_endChecks[i]->setChecked(false);
        }
    };
    if (holder.isEmpty() || !day.isValid()) {
        resetShift();
        m_dayPunches.clear(); // no holder, no punches of a day: not the last holder's
        return;
    }
    // The arrangement cell of the day (Day1 .. Day31) names the shift.
    QSqlQuery shift(m_db);
    // A column name cannot be bound as a value, so the day number is written into the statement;
    // it comes from a date checked as valid above and lies between 1 and 31. For the 5th of March
    // the join uses Day5, with 3 bound as the month.
    shift.setForwardOnly(true);
    shift.prepare(QStringLiteral("SELECT ShiftType.* FROM ArrangeData INNER JOIN ShiftType ON ArrangeData.Day%1 = "
                                 "ShiftType.ShiftNo WHERE ArrangeData.HolderNo = ? AND ArrangeData.YearNo = ? "
                                 "AND ArrangeData.MonthNo = ?")
                      .arg(day.day()));
    shift.addBindValue(holder);
    shift.addBindValue(day.year());
    shift.addBindValue(day.month());
    // A failed read is treated like a day without an arrangement: both show the panel's empty
    // shift.
    const bool hasShift = shift.exec() && shift.next();
    if (!hasShift) {
        resetShift();
    } else {
        const QSqlRecord record = shift.record();
        m_shiftNo->setText(shift.value(QStringLiteral("ShiftNo")).toString().trimmed());
        m_shiftName->setText(shift.value(QStringLiteral("ShiftName")).toString().trimmed());
        for (int i = 0; i < 6; ++i) {
            m_startTimes[i]->setText(shift.value(QStringLiteral("StartTime%1").arg(i + 1)).toString());
            m_endTimes[i]->setText(shift.value(QStringLiteral("EndTime%1").arg(i + 1)).toString());
            m_startChecks[i]->setChecked(shift.value(QStringLiteral("StartCheck%1").arg(i + 1)).toInt() != 0);
            m_endChecks[i]->setChecked(shift.value(QStringLiteral("EndCheck%1").arg(i + 1)).toInt() != 0);
        }
    }
    // Not set to forward-only like the shift query, because QSqlQueryModel has to move back and
    // forth in the result it shows. The inner join and the AttendanceSelect test leave out punches
    // whose door has no row or is no attendance door.
    QSqlQuery punches(m_db);
    punches.prepare(QStringLiteral("SELECT IOData.IODate, IOData.IOTime, DoorUnit.DoorName FROM IOData INNER JOIN "
                                   "DoorUnit ON IOData.DoorNo = DoorUnit.DoorNo WHERE IOData.HolderNo = ? AND "
                                   "DoorUnit.AttendanceSelect = 1 AND IOData.IODate = ? ORDER BY IOData.IOTime"));
    punches.addBindValue(holder);
    punches.addBindValue(day);
    if (punches.exec()) {
        m_dayPunches.setQuery(std::move(punches));
        records::captionColumns(m_dayPunches, kAttendanceSection);
    }
    // Proposes the shift's first start as the time of a new punch, such as 08:00:00 for a section
    // starting at 08:00. A day that already has punches gets no proposal, and an edited punch
    // keeps its own time. Choosing another empty day with a shift proposes anew and replaces the
    // time in the field.
    if (hasShift && m_mode == Mode::Add && m_dayPunches.rowCount() == 0 && !m_loading)
        m_time->setText(withSeconds(m_startTimes[0]->text()));
}

// Reads the fields into a punch, stores it, then reloads the list around it. If either of the
// first two steps fails, the method returns with mode and fields untouched, so the user can
// correct the entry and save again.
void TfrmTimeAttendanceIO::btnOkClick()
{
    if (m_mode == Mode::View)
        return playSound(qz::PlaySoundError);
    const QString holder = m_holderNo->text().trimmed();
    std::optional<ManualPunch> entered = enteredPunch(holder, m_date->date(), pickers::loginUserRestriction(m_db));
    if (!entered)
        return;
    ManualPunch& punch = *entered;
    if (!storeEnteredPunch(punch))
        return;
    recordPunchEdit(punch.date, punch.holderNo);
    m_modified = false;
    m_changedSinceOpen = true;
    // A save ends the entry, of a new punch and of an edited one alike.
    setMode(Mode::View);
    // The list is read again; the fields keep the saved punch.
    m_mode = Mode::Edit; // the re-query must not reload the fields
    // reloadList refills the fields only when m_mode is View, so the member is set directly for
    // the length of this call. setMode would also redraw the fields as editable. The mode has to
    // go back to View right afterwards, since the punch is no longer being edited.
    runListQuery();
    m_mode = Mode::View;
    // The saved punch shows as the list reads it: a column another workstation changed meanwhile
    // shows its new value, so the next save of an edit does not write the old value back. A punch
    // the list no longer shows stays in the fields as this window stored it: Edit goes on with
    // it, and its next save is guarded by that.
    if (!selectPunch(punch.dataNo))
        dtpIODateCloseUp(); // the day's punches show the one just saved
    updateRecordCommands();
    playSound(qz::PlaySoundOk);
}

// Returns true when the punch has been refused and the user told, so callers stop on true. Copying
// and patching both ask this before they take over the punch's door number.
bool TfrmTimeAttendanceIO::refuseWithoutDoor(const QSqlRecord& punch)
{
    QSqlQuery door(m_db);
    door.setForwardOnly(true);
    door.prepare(QStringLiteral("SELECT DoorNo FROM DoorUnit WHERE DoorNo = ?"));
    door.addBindValue(punch.value(QStringLiteral("DoorNo")).toInt());
    // The row is looked for only if the statement ran. A failed read therefore does not refuse the
    // punch; only a successful one that finds no door does.
    if (!door.exec() || door.next())
        return false;
    playSound(qz::PlaySoundError);
    messageBox("PunchWithoutDoorToCopy", 16);
    return true;
}

void TfrmTimeAttendanceIO::btnDeleteClick()
{
    const QSqlRecord punch = shownListedPunch();
    if (punch.isEmpty())
        return playSound(qz::PlaySoundError);
    QString error;
    switch (askDeletePunch(m_db, punch, &error)) {
    case PunchDelete::Declined: return;
    case PunchDelete::Failed: return reportFailure("DeleteError", error);
    // Nothing was deleted here, so m_changedSinceOpen is left alone, unlike in the cases that fall
    // out of the switch.
    case PunchDelete::NotYours:
        // The list loses the punches the user may no longer change.
        m_modified = false;
        setMode(Mode::View);
        return runListQuery();
    // Whether this call removed the punch or it was already gone, the list is out of date and gets
    // the same treatment below.
    case PunchDelete::Deleted:
    case PunchDelete::Gone: break;
    }
    m_modified = false;
    // View mode has to be set before the reload. Then reloadList fills the fields from the new
    // current row; in edit mode they would go on showing the deleted punch.
    setMode(Mode::View);
    runListQuery();
    m_changedSinceOpen = true;
}

void TfrmTimeAttendanceIO::btnCancelClick()
{
    if (!askSaveEdit())
        return;
    m_modified = false;
    setMode(Mode::View);
    // Puts the list's current punch back over the abandoned input, which also renews m_loadedRow
    // after a cancelled add.
    showPunchRecord();
}

void TfrmTimeAttendanceIO::btnRefreshClick()
{
    if (!askSaveEdit())
        return;
    m_modified = false;
    setMode(Mode::View);
    // Departments leave the tree before the query runs, because reloadList takes its department
    // from the item that is current at that moment.
    m_treeKeeper->removeTakenDepartments();
    runListQuery();
}

void TfrmTimeAttendanceIO::btnRecordCopyClick()
{
    if (!askSaveEdit())
        return;
    const QSqlRecord record = shownListedPunch();
    if (record.isEmpty())
        return playSound(qz::PlaySoundError);
    if (refuseWithoutDoor(record))
        return;
    // The values are copied out of the row, so the copy window does not depend on the list, which
    // is read again through the callback passed below.
    PunchCopySource source;
    source.holderNo = record.value(QStringLiteral("HolderNo")).toString().trimmed();
    source.date = record.value(QStringLiteral("IODate")).toDate();
    source.time = record.value(QStringLiteral("IOTime")).toString();
    source.deviceNo = record.value(QStringLiteral("DeviceNo")).toInt();
    source.doorNo = record.value(QStringLiteral("DoorNo")).toInt();
    source.status = record.value(QStringLiteral("IOStatus")).toInt();
    source.reason = record.value(QStringLiteral("Reason")).toString();
    // The copies show in the list once it is read again.
    TfrmAttendanceIOCopy::open(m_db, source, record.value(QStringLiteral("HolderName")).toString(), this,
                               [this] { runListQuery(); });
}

void TfrmTimeAttendanceIO::btnPatchClick()
{
    if (!askSaveEdit())
        return;
    const QSqlRecord record = shownListedPunch();
    // Patching also demands view mode, so the values handed over are those of a listed punch and
    // not of one being edited.
    if (record.isEmpty() || m_mode != Mode::View)
        return playSound(qz::PlaySoundError);
    if (refuseWithoutDoor(record))
        return;
    PunchPatch patch;
    patch.holderNo = record.value(QStringLiteral("HolderNo")).toString().trimmed();
    patch.time = record.value(QStringLiteral("IOTime")).toString();
    patch.status = record.value(QStringLiteral("IOStatus")).toInt();
    // Card, device and door are passed on as the field values themselves. Converting them as the
    // status is converted would turn an empty column into 0.
    patch.cardNo = record.value(QStringLiteral("CardNo"));
    patch.deviceNo = record.value(QStringLiteral("DeviceNo"));
    patch.doorNo = record.value(QStringLiteral("DoorNo"));
    patch.reason = record.value(QStringLiteral("Reason")).toString().trimmed();
    TfrmPatchIO dialog(m_db, m_rights, patch, record.value(QStringLiteral("HolderName")).toString().trimmed(), this);
    records::placeDialog(&dialog);
    dialog.exec();
    // The dialog is modal, so its count is final here. If it wrote nothing, the list is not read
    // again and the window does not count as changed.
    if (dialog.written() > 0) {
        m_changedSinceOpen = true;
        runListQuery();
    }
}

// No value means the rights could not be read, which has been reported already, so callers just
// stop. An empty list is a good answer: no listed holder is left out.
std::optional<QStringList> TfrmTimeAttendanceIO::listedHoldersNotYours()
{
    QString error;
    const std::optional<QStringList> notYours = pickers::tellHoldersLeftOut(m_db, m_list, kAttendanceSection, &error);
    if (!notYours)
        reportFailure("ReadError", error);
    return notYours;
}

void TfrmTimeAttendanceIO::btnOutputClick()
{
    // The right is tested here as well as on the button, so printing does not depend on the
    // button's enabled state alone.
    if (!(m_rights & 0x40))
        return playSound(qz::PlaySoundError);
    if (!listedHoldersNotYours())
        return;
    // The list's statement made again with the user's departments as they are now: a holder of a
    // department taken from the user since the list was read is not printed.
    PunchListQuery report = punchListQuery(m_listQuery.departmentNo, m_listQuery.holderNo,
                                           pickers::loginUserRestriction(m_db));
    // The rebuilt statement carries no order of its own, so the printout gets the order chosen for
    // the list.
    if (!m_sort.isEmpty())
        sortPunchList(report, m_sort);
    addPunchReportVariables(records::dateText(m_listFrom) + QLatin1Char('~') + records::dateText(m_listTo));
    // The statement travels as text and its values as named parameters, so these names have to
    // agree with the ones punchListQuery uses. Filters that are empty add no parameter. Three
    // allowed departments are passed as ud0, ud1 and ud2.
    if (!report.departmentNo.isEmpty())
        reportdata::addReportParameter(QStringLiteral("dept"), report.departmentNo);
    if (!report.holderNo.isEmpty())
        reportdata::addReportParameter(QStringLiteral("holder"), report.holderNo);
    for (int i = 0; i < report.allowedDepartments.size(); ++i)
        reportdata::addReportParameter(QStringLiteral("ud%1").arg(i), report.allowedDepartments.at(i));
    // The period of the list as the window shows it now.
    const QDate range[2] = {m_from->date(), m_to->date()};
    // The converted text is a temporary that lives until this statement ends, so the hook may use
    // the pointer during the call but must not keep it. Without a hook nothing is shown.
    if (qz::ShowDateReport)
        qz::ShowDateReport(kReportTemplate, report.sql.toUtf8().constData(), range);
}

void TfrmTimeAttendanceIO::btnExportClick()
{
    const QString path = askExportFile(this, QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    if (path.isEmpty())
        return;
    // The listed punches of the holders the user may still see.
    const std::optional<QStringList> notYours = listedHoldersNotYours();
    if (!notYours)
        return;
    // Rows are filtered by holder, so one refused holder removes all of that holder's punches from
    // the workbook while the list on screen keeps them.
    const KeySet refused(*notYours);
    QList<QSqlRecord> rows;
    for (int row = 0; row < m_list.rowCount(); ++row)
        if (!refused.contains(m_list.record(row).value(QStringLiteral("HolderNo")).toString()))
            rows.append(m_list.record(row));
    reportdata::Workbook book;
    // The two callbacks supply the column captions and the texts for numeric codes, which keeps
    // the lookup of window texts out of the workbook writer.
    writePunchWorkbook(
        book, rows,
        [](const QString& key) { return records::fieldCaption(kAttendanceSection, key); },
        [](int code) { return messageText(QByteArray::number(code).constData()); });
    QString error;
    // Until this call the workbook is only built in memory; the success message follows only when
    // save reports that it worked.
    if (!book.save(path, &error))
        return reportFailure("ExportFailed", error);
    messageBox("ReIODataExportOK", 64);
}

} // namespace qz::attendance
