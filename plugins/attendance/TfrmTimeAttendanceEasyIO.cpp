#include "TfrmTimeAttendanceEasyIO.h"

#include "AttendancePlugin.h"

#include "qz/Binders.h"
#include "qz/records/ColumnCaptions.h"
#include "qz/records/ReadOnlyLook.h"
#include "qz/reportdata/ReportParameters.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace qz::attendance {

namespace {

const char* const kListLayoutKey = "QZTimeAttendanceIOOfReIOBrowseData";
const char* const kReportTemplate = "ReIODataBrowse.frf";

void play(void (*sound)())
{
    if (sound)
        sound();
}

QString functionText(const char* key)
{
    if (qz::SelectLanguage)
        qz::SelectLanguage(kAttendanceSection);
    return qz::GetFunctionString ? QString::fromUtf8(qz::GetFunctionString(key)) : QString::fromUtf8(key);
}

QString statusItem(int code)
{
    return QStringLiteral("%1=%2").arg(code).arg(messageText(QByteArray::number(code).constData()));
}

QString shortDate(const QDate& date) { return QLocale().toString(date, QLocale::ShortFormat); }

void recordEdit(const QString& key)
{
    if (qz::AddProgramRunEdit)
        qz::AddProgramRunEdit(kManualPunchProgram, key.toUtf8().constData());
}

class StatusDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        const int code = value.toInt();
        return std::find(std::begin(kPunchStatusCodes), std::end(kPunchStatusCodes), code) != std::end(kPunchStatusCodes)
                   ? statusItem(code)
                   : QStyledItemDelegate::displayText(value, locale);
    }
};

} // namespace

TfrmTimeAttendanceEasyIO::TfrmTimeAttendanceEasyIO(QSqlDatabase db, QuickDay day, int rights, QuickHooks hooks,
                                                   QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), m_db(std::move(db)), m_day(std::move(day)),
      m_rights(rights), m_hooks(std::move(hooks))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmTimeAttendanceEasyIO"));
    setWindowTitle(tr("Attendance I/O Record"));
    auto* outer = new QVBoxLayout(this);

    auto* toolbar = new QHBoxLayout;
    const auto button = [this, toolbar](const char* name, const QString& caption, int bit, auto handler) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        if (bit)
            b->setEnabled((m_rights & bit) != 0);
        toolbar->addWidget(b);
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    m_add = button("btnAdd", tr("Add"), 0x01, &TfrmTimeAttendanceEasyIO::btnAddClick);
    button("btnEdit", tr("Edit"), 0x04, &TfrmTimeAttendanceEasyIO::btnEditClick);
    button("btnDelete", tr("Delete"), 0x08, &TfrmTimeAttendanceEasyIO::btnDeleteClick);
    button("btnOk", tr("Save"), 0x10, &TfrmTimeAttendanceEasyIO::btnOkClick);
    button("btnCancel", tr("Cancel"), 0x20, &TfrmTimeAttendanceEasyIO::btnCancelClick);
    button("btnFirst", tr("First"), 0, [this] { moveTo(0); });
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
    m_grid->setObjectName(QStringLiteral("dgReIOData"));
    m_grid->setModel(&m_list);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->setItemDelegateForColumn(int(kPunchListColumns.indexOf(QStringLiteral("IOStatus"))), new StatusDelegate(m_grid));
    connect(m_grid, &QTableView::clicked, this, [this] {
        if (m_mode == Mode::View)
            showPunchRecord();
        else
            m_modified = true;
    });
    connect(m_grid, &QTableView::doubleClicked, this, [this] { m_pages->setCurrentIndex(1); });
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
    m_date->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    m_date->setEnabled(false);
    m_time = new QLineEdit(m_dataPanel);
    m_time->setObjectName(QStringLiteral("edtIOTime"));
    m_time->setPlaceholderText(QStringLiteral("HH:MM:SS"));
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
    m_reason = new QComboBox(m_dataPanel);
    m_reason->setObjectName(QStringLiteral("cmbReason"));
    m_reason->setEditable(true);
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
    connect(m_device, &QComboBox::activated, this, [this] {
        if (m_mode != Mode::View)
            m_modified = true;
        fillDoorBox();
    });

    if (qz::SelectFormLanguage)
        qz::SelectFormLanguage(this, kAttendanceSection);
    // Rules for punching holders without one, and no hand-entered punch of a vanished holder.
    QStringList addedRules;
    QString error;
    if (tidyPunchHolders(m_db, &addedRules, &error)) {
        for (const QString& holder : addedRules)
            recordEdit(holder);
    } else {
        qWarning("qz.attendance: quick punch: %s", qPrintable(error));
    }
    m_holderNo->setText(m_day.holderNo);
    m_holderName->setText(m_day.holderName);
    m_date->setDate(m_day.day);
    fillBoxes();
    m_pages->setCurrentIndex(0);
    setMode(Mode::View);
    loadList();
    resize(900, 460);
}

void TfrmTimeAttendanceEasyIO::fillBoxes()
{
    m_status->clear();
    for (int code : kPunchStatusCodes)
        m_status->addItem(statusItem(code));
    // Only devices with an attendance door take a punch that counts.
    m_device->clear();
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (query.exec(QStringLiteral("SELECT DISTINCT DeviceUnit.DeviceNo, DeviceUnit.DeviceName FROM DeviceUnit "
                                  "INNER JOIN DoorUnit ON DoorUnit.DeviceNo = DeviceUnit.DeviceNo "
                                  "WHERE DoorUnit.AttendanceSelect = 1 ORDER BY DeviceUnit.DeviceNo")))
        while (query.next())
            m_device->addItem(QStringLiteral("%1=%2").arg(query.value(0).toString(), query.value(1).toString()));
    m_reason->clear();
    if (query.exec(QStringLiteral("SELECT StringName FROM DefineString ORDER BY StringKey, StringID"))) {
        m_reason->addItem(QString());
        while (query.next())
            m_reason->addItem(query.value(0).toString().trimmed());
    }
}

void TfrmTimeAttendanceEasyIO::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    if (qz::SetupFormLanguage)
        qz::SetupFormLanguage(this, kAttendanceSection);
    if (qz::GetDBGridView)
        qz::GetDBGridView(m_grid, kListLayoutKey);
    play(qz::PlaySoundOpen);
    // A holder without a card gets no new punch; the listed ones can still be corrected.
    if (m_list.rowCount() == 0)
        lookUpCard();
}

void TfrmTimeAttendanceEasyIO::closeEvent(QCloseEvent* event)
{
    if (!askSaveEdit()) {
        event->ignore();
        return;
    }
    if (m_changedSinceOpen)
        messageBox("AddEditIOData", 64);
    if (qz::SetDBGridView && m_shown)
        qz::SetDBGridView(m_grid, kListLayoutKey);
    play(qz::PlaySoundClose);
    QWidget::closeEvent(event);
}

void TfrmTimeAttendanceEasyIO::reportFailure(const char* key, const QString& error)
{
    qWarning("qz.attendance: quick punch: %s", qPrintable(error));
    play(qz::PlaySoundError);
    messageBox(key, 16);
}

int TfrmTimeAttendanceEasyIO::currentRow() const
{
    return m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : (m_list.rowCount() > 0 ? 0 : -1);
}

void TfrmTimeAttendanceEasyIO::loadList()
{
    m_listQuery = punchListQuery(QString(), m_day.holderNo);
    QSqlQuery query(m_db);
    QString error;
    if (!openPunchList(query, m_listQuery, m_day.day, m_day.day, &error)) {
        m_list.clear();
        return reportFailure("ReadError", error);
    }
    m_list.setQuery(std::move(query));
    while (m_list.canFetchMore())
        m_list.fetchMore();
    records::captionColumns(m_list, kAttendanceSection);
    for (int column = kPunchListColumns.size(); column < m_list.columnCount(); ++column)
        m_grid->setColumnHidden(column, true);
    if (m_list.rowCount() > 0)
        m_grid->selectRow(0);
    showPunchRecord();
}

void TfrmTimeAttendanceEasyIO::moveTo(int row)
{
    if (!askSaveEdit() || m_list.rowCount() == 0)
        return;
    m_grid->selectRow(std::clamp(row, 0, m_list.rowCount() - 1));
    showPunchRecord();
}

void TfrmTimeAttendanceEasyIO::showPunchRecord()
{
    m_loading = true;
    const int row = currentRow();
    m_holderNo->setText(m_day.holderNo);
    m_holderName->setText(m_day.holderName);
    m_date->setDate(m_day.day);
    if (row < 0) {
        m_loadedDataNo = 0;
        m_time->clear();
        m_cardNo->clear();
        m_status->setEditText(QString());
        m_device->setCurrentIndex(-1);
        m_door->clear();
        m_reason->setEditText(QString());
    } else {
        const QSqlRecord record = m_list.record(row);
        m_loadedDataNo = record.value(QStringLiteral("DataNo")).toLongLong();
        m_time->setText(record.value(QStringLiteral("IOTime")).toString());
        const QVariant card = record.value(QStringLiteral("CardNo"));
        m_cardNo->setText(card.isNull() ? QString() : QString::number(card.toDouble(), 'f', 0));
        m_reason->setEditText(record.value(QStringLiteral("Reason")).toString().trimmed());
        m_status->setEditText(statusItem(record.value(QStringLiteral("IOStatus")).toInt()));
        const QString device = record.value(QStringLiteral("DeviceNo")).toString().trimmed();
        m_device->setCurrentIndex(-1);
        for (int i = 0; i < m_device->count(); ++i)
            if (records::textBeforeTrimmed(m_device->itemText(i), QLatin1Char('=')) == device) {
                m_device->setCurrentIndex(i);
                break;
            }
        fillDoorBox(record.value(QStringLiteral("DoorNo")));
    }
    m_loading = false;
    m_modified = false;
}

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

void TfrmTimeAttendanceEasyIO::setMode(Mode mode)
{
    m_mode = mode;
    const bool editing = mode != Mode::View;
    const char* modeKey = mode == Mode::Add ? "AddMode" : mode == Mode::Edit ? "EditMode" : "ViewMode";
    m_statusBar->showMessage(functionText(modeKey));
    m_time->setReadOnly(!editing);
    for (QWidget* control : {static_cast<QWidget*>(m_status), static_cast<QWidget*>(m_device),
                             static_cast<QWidget*>(m_door), static_cast<QWidget*>(m_reason)})
        control->setEnabled(editing);
    records::paintEditable(m_time, editing);
    for (QLineEdit* fixed : {m_holderNo, m_holderName, m_cardNo})
        records::paintEditable(fixed, false);
    if (!editing)
        m_modified = false;
}

bool TfrmTimeAttendanceEasyIO::askSaveEdit()
{
    if (!m_modified || m_mode == Mode::View)
        return true;
    play(qz::PlaySoundQuestion);
    if (messageBox("SaveEdit", 36) == 6) {
        btnOkClick();
        play(qz::PlaySoundOk);
        return !m_modified;
    }
    play(qz::PlaySoundClick);
    return true;
}

bool TfrmTimeAttendanceEasyIO::lookUpCard()
{
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT HolderData.HolderName, CardData.CardNo FROM CardData INNER JOIN HolderData "
                                 "ON CardData.HolderNo = HolderData.HolderNo WHERE HolderData.HolderNo = ?"));
    query.addBindValue(m_day.holderNo);
    if (!query.exec()) {
        reportFailure("ReadError", query.lastError().text());
        return false;
    }
    if (!query.next()) {
        play(qz::PlaySoundError);
        messageBox("NotFindCardAddValid", 64);
        setMode(Mode::View);
        m_add->setEnabled(false);
        return false;
    }
    const QVariant card = query.value(1);
    m_card = card.isNull() ? QString() : QString::number(card.toDouble(), 'f', 0);
    return true;
}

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
    m_loadedDataNo = 0;
    setMode(Mode::Add);
    fillDoorBox();
    m_modified = false;
    m_pages->setCurrentIndex(1);
    m_time->setFocus();
}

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
        return play(qz::PlaySoundError);
    QString error;
    const std::optional<bool> exists = holderExists(m_db, m_day.holderNo, &error);
    if (!exists)
        return reportFailure("SaveError", error);
    if (!*exists) {
        play(qz::PlaySoundError);
        messageBox("NotFindHolder", 16);
        return;
    }
    const std::optional<int> status = parsePunchStatus(m_status->currentText());
    if (!status) {
        play(qz::PlaySoundError);
        messageBox("InvalidIOStatus", 16);
        m_status->setFocus();
        return;
    }
    if (!normalisePunchTime(m_time->text())) {
        play(qz::PlaySoundError);
        messageBox("InvalidIOTime", 16);
        m_time->setFocus();
        return;
    }
    if (m_mode == Mode::Edit && m_loadedDataNo <= 0)
        return play(qz::PlaySoundError);
    ManualPunch punch;
    punch.dataNo = m_mode == Mode::Edit ? m_loadedDataNo : 0;
    punch.holderNo = m_day.holderNo;
    if (!m_cardNo->text().trimmed().isEmpty())
        punch.cardNo = m_cardNo->text().trimmed().toDouble();
    punch.date = m_day.day;
    punch.time = m_time->text();
    const QString device = records::textBeforeTrimmed(m_device->currentText(), QLatin1Char('='));
    const QString door = records::textBeforeTrimmed(m_door->currentText(), QLatin1Char('='));
    if (!device.isEmpty())
        punch.deviceNo = device.toInt();
    if (!door.isEmpty())
        punch.doorNo = door.toInt();
    punch.status = *status;
    punch.reason = m_reason->currentText();
    // The save queues the holder-day (and a day the punch left) in its own transaction.
    if (!saveManualPunch(m_db, punch, &error))
        return reportFailure("SaveError", error);
    recordEdit(shortDate(punch.date) + u'_' + punch.holderNo.trimmed());
    m_modified = false;
    markChanged();
    const bool editing = m_mode == Mode::Edit;
    if (!editing)
        setMode(Mode::View);
    loadList();
    if (editing)
        for (int row = 0; row < m_list.rowCount(); ++row)
            if (m_list.record(row).value(QStringLiteral("DataNo")).toLongLong() == punch.dataNo) {
                m_grid->selectRow(row);
                showPunchRecord();
                break;
            }
    play(qz::PlaySoundOk);
}

void TfrmTimeAttendanceEasyIO::btnDeleteClick()
{
    if (m_list.rowCount() == 0 || m_mode == Mode::Add)
        return play(qz::PlaySoundError);
    play(qz::PlaySoundQuestion);
    if (messageBox("DeleteRecord", 36) != 6)
        return;
    const QSqlRecord record = m_list.record(currentRow());
    QString error;
    // The delete queues the holder-day too: a day that lost a punch must be analysed again.
    const std::optional<bool> deleted =
        deleteManualPunch(m_db, record.value(QStringLiteral("DataNo")).toLongLong(), &error);
    if (!deleted)
        return reportFailure("DeleteError", error);
    if (*deleted) {
        recordEdit(shortDate(record.value(QStringLiteral("IODate")).toDate()) + u'_'
                   + record.value(QStringLiteral("HolderNo")).toString().trimmed());
        play(qz::PlaySoundRecycle);
        markChanged();
    }
    m_changedSinceOpen = true;
    m_modified = false;
    setMode(Mode::View);
    loadList();
}

void TfrmTimeAttendanceEasyIO::btnCancelClick()
{
    if (!askSaveEdit())
        return;
    showPunchRecord();
    setMode(Mode::View);
}

void TfrmTimeAttendanceEasyIO::btnRefreshClick()
{
    if (!askSaveEdit())
        return;
    setMode(Mode::View);
    loadList();
}

void TfrmTimeAttendanceEasyIO::btnOutputClick()
{
    if (!(m_rights & 0x40))
        return play(qz::PlaySoundError);
    if (qz::SelectReportLanguage)
        qz::SelectReportLanguage(kAttendanceSection);
    if (qz::AddReportVariable) {
        qz::AddReportVariable("YYMMDD", shortDate(m_day.day).toUtf8().constData());
        const char* const variables[] = {"StartWork", "EndWork", "LeaveOnDuty", "BackForDuty", "StartOT", "EndOT"};
        for (int i = 0; i < 6; ++i)
            qz::AddReportVariable(variables[i],
                                  messageText(QByteArray::number(kPunchStatusCodes[i]).constData()).toUtf8().constData());
    }
    reportdata::addReportParameter(QStringLiteral("holder"), m_listQuery.holderNo);
    const QDate range[2] = {m_day.day, m_day.day};
    if (qz::ShowDateReport)
        qz::ShowDateReport(kReportTemplate, m_listQuery.sql.toUtf8().constData(), range);
}

void TfrmTimeAttendanceEasyIO::btnExitClick()
{
    if (m_hooks.leftWithExit)
        m_hooks.leftWithExit();
    close();
}

} // namespace qz::attendance
