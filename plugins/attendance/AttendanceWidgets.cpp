/*
 * Carries a punch between the database, the list and the entry boxes for the windows that show or
 * edit punches. loadPunchList fills the model, showPunchFields puts a row into the boxes,
 * enteredPunch checks the holder and reads the boxes back, and storeEnteredPunch writes the
 * result. PunchEntryWindow steers this by three shared values: m_mode; m_modified, which makes
 * askSaveEdit ask before the user leaves an entry; and m_loadedRow, the punch as last read or
 * stored, against which an edit is saved.
 */
#include "AttendanceWidgets.h"

#include "AttendancePlugin.h"
#include "MonthViewQueries.h"

#include "qz/Binders.h"
#include "qz/CharacterLimit.h"
#include "qz/FileDialogs.h"
#include "qz/Jpeg.h"
#include "qz/leave/EntryWidgets.h"
#include "qz/leave/LeaveRecords.h"
#include "qz/pickers/HolderRights.h"
#include "qz/plugin/SectionTexts.h"
#include "qz/records/ColumnCaptions.h"
#include "qz/records/ListMoves.h"
#include "qz/records/ReadOnlyLook.h"
#include "qz/records/RecordQueries.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWheelEvent>

#include <algorithm>

namespace qz::attendance {

std::optional<QStringList> loginUserDepartments(QSqlDatabase& db)
{
    const QString user = qz::GetLoginUserID ? QString::fromUtf8(qz::GetLoginUserID()) : QString();
    return records::userDepartments(db, user);
}

bool holderYours(QSqlDatabase& db, const QString& holderNo)
{
    QString error;
    const std::optional<bool> yours = pickers::holderIsYours(db, holderNo, &error);
    // An empty optional means that the question could not be answered, which is not the same as a
    // no: it gets its own box, but the holder counts as refused in both cases.
    if (!yours) {
        qWarning("qz.attendance: the user's departments cannot be read: %s", qPrintable(error));
        playSound(qz::PlaySoundError);
        messageBox("ReadError", 16);
        return false;
    }
    if (!*yours)
        pickers::refuseHolders(kAttendanceSection, {holderNo});
    return *yours;
}

// Item i of the box and entry i of codes belong together, so both must have the same length on
// entry; rows are appended without clearing. The query is read from its current position to the
// end.
void fillCodeNameCombo(QComboBox* box, QStringList& codes, QSqlQuery& rows, int codeColumn, int nameColumn,
                       ComboItems items)
{
    while (rows.next()) {
        const QString code = rows.value(codeColumn).toString().trimmed();
        const QString name = rows.value(nameColumn).toString().trimmed();
        box->addItem(items == ComboItems::CodeAndName ? code + QStringLiteral(" : ") + name : name);
        codes << code;
    }
}

bool fillDepartmentBox(QComboBox* box, QStringList& codes, QSqlDatabase& db)
{
    box->clear();
    codes.clear();
    // The ALL entry goes in before the database is asked, so that box and codes still match at
    // index 0 when a read fails and false is returned.
    box->addItem(QStringLiteral("ALL : ") + messageText("All Department"));
    codes << QStringLiteral("All");
    const std::optional<QStringList> departments = loginUserDepartments(db);
    if (!departments)
        return false;
    const records::Statement statement = departmentsStatement(*departments);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    bool ok = query.prepare(statement.sql);
    // Bound by position: the values must come in the order of the statement's placeholders.
    for (const QVariant& value : statement.values)
        query.addBindValue(value);
    ok = ok && query.exec();
    if (ok)
        fillCodeNameCombo(box, codes, query, 0, 1);
    box->setCurrentIndex(0);
    return ok;
}

QPixmap loadJpegFromBlob(const QByteArray& blob)
{
    if (blob.isEmpty())
        return {};
    QImage image = qz::decodeJpeg(blob);
    // The second decoder is tried for blobs that are no JPEG; if it fails too, the null image
    // gives a null pixmap.
    if (image.isNull())
        image = qz::decodePicture(blob);
    return QPixmap::fromImage(image);
}

void playSound(void (*sound)())
{
    plugin::playCue(sound);
}

bool firstShow(QWidget* window, bool& shown, const std::function<void()>& openSteps)
{
    if (shown)
        return false;
    // Set before the steps run: if one of them shows the window again, the nested call ends at the
    // test above.
    shown = true;
    if (qz::SetupFormLanguage)
        qz::SetupFormLanguage(window, kAttendanceSection);
    if (openSteps)
        openSteps();
    playSound(qz::PlaySoundOpen);
    return true;
}

QString functionText(const char* key)
{
    if (qz::SelectLanguage)
        qz::SelectLanguage(kAttendanceSection);
    return qz::GetFunctionString ? QString::fromUtf8(qz::GetFunctionString(key)) : QString::fromUtf8(key);
}

void addMonthButtons(QBoxLayout* layout, QWidget* parent, int maxWidth, const std::function<void(int)>& chosen)
{
    for (int month = 1; month <= 12; ++month) {
        auto* button = new QPushButton(QString::number(month), parent);
        button->setObjectName(QStringLiteral("btn%1").arg(month));
        button->setAutoDefault(false);
        button->setMaximumWidth(maxWidth);
        layout->addWidget(button);
        // month and chosen are copied because the click comes long after this call; parent as
        // context ends the connection with it.
        QObject::connect(button, &QPushButton::clicked, parent, [chosen, month] { chosen(month); });
    }
}

void setMonthRange(QDateEdit* from, QDateEdit* to, int month)
{
    // The year comes from the from box; the old value of the to box is ignored. Month 2 with 2024
    // gives 1 February, then 1 March less one day, 29 February.
    const QDate first(from->date().year(), month, 1);
    from->setDate(first);
    to->setDate(first.addMonths(1).addDays(-1));
}

QString askExportFile(QWidget* parent, const QString& proposedName)
{
    return qz::askSaveFile(parent, QObject::tr("Export Excel"), qz::proposedSavePath(proposedName + QStringLiteral(".xlsx")),
                           {QObject::tr("Excel (*.xlsx)"), QObject::tr("All Files (*)")}, QStringLiteral("xlsx"));
}

QString punchStatusItem(int code)
{
    // The number is also the message key, so code 11 gives "11=" and the text stored under key 11.
    return QStringLiteral("%1=%2").arg(code).arg(messageText(QByteArray::number(code).constData()));
}

namespace {

// The list's status column: the codes 11 to 16 with their names, other values as they are.
class PunchStatusDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        const int code = value.toInt();
        return std::find(std::begin(kPunchStatusCodes), std::end(kPunchStatusCodes), code) != std::end(kPunchStatusCodes)
                   ? punchStatusItem(code)
                   : QStyledItemDelegate::displayText(value, locale);
    }
};

} // namespace

void setupPunchGrid(QTableView* grid, QAbstractItemModel* model)
{
    grid->setObjectName(QStringLiteral("dgReIOData"));
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    // The column number comes from kPunchListColumns, so the list's SELECT must deliver its
    // columns in that order. The view does not take ownership of a delegate, hence the grid as
    // parent.
    grid->setItemDelegateForColumn(int(kPunchListColumns.indexOf(QStringLiteral("IOStatus"))),
                                   new PunchStatusDelegate(grid));
}

bool loadPunchList(QSqlQueryModel& model, QTableView* grid, QSqlDatabase& db, const PunchListQuery& list,
                   const QDate& from, const QDate& to, QString* error)
{
    QSqlQuery query(db);
    if (!openPunchList(query, list, from, to, error)) {
        // Old rows must not stay under a new period that could not be read.
        model.clear();
        return false;
    }
    model.setQuery(std::move(query));
    // The model may fetch rows in batches. selectPunch, the wheel and the row counts work on
    // loaded rows, so a punch beyond the first batch would not be found otherwise.
    while (model.canFetchMore())
        model.fetchMore();
    records::captionColumns(model, kAttendanceSection);
    // DataNo and the names of the joined rows are kept for the commands, not shown.
    for (int column = kPunchListColumns.size(); column < model.columnCount(); ++column)
        grid->setColumnHidden(column, true);
    if (model.rowCount() > 0)
        grid->selectRow(0);
    return true;
}

const char* punchModeKey(PunchMode mode)
{
    return mode == PunchMode::Add ? "AddMode" : mode == PunchMode::Edit ? "EditMode" : "ViewMode";
}

int currentPunchRow(const QTableView* grid)
{
    return grid->currentIndex().isValid() ? grid->currentIndex().row() : (grid->model()->rowCount() > 0 ? 0 : -1);
}

void setPunchBoxesEditable(const PunchEntryBoxes& boxes, bool editing)
{
    boxes.time->setReadOnly(!editing);
    for (QWidget* control : {static_cast<QWidget*>(boxes.status), static_cast<QWidget*>(boxes.device),
                             static_cast<QWidget*>(boxes.door), static_cast<QWidget*>(boxes.reason)})
        control->setEnabled(editing);
    records::paintEditable(boxes.time, editing);
    records::paintEditable(boxes.cardNo, false);
}

bool confirmSaveEdit(const std::function<bool()>& save)
{
    playSound(qz::PlaySoundQuestion);
    // The result tells the caller whether to go on: any answer but 6 drops the question and gives
    // true, while a refused save gives false.
    if (messageBox("SaveEdit", 36) == 6) {
        const bool saved = save();
        playSound(qz::PlaySoundOk);
        return saved;
    }
    playSound(qz::PlaySoundClick);
    return true;
}

void addPunchReportVariables(const QString& dateText)
{
    if (qz::SelectReportLanguage)
        qz::SelectReportLanguage(kAttendanceSection);
    if (!qz::AddReportVariable)
        return;
    qz::AddReportVariable("YYMMDD", dateText.toUtf8().constData());
    const char* const variables[] = {"StartWork", "EndWork", "LeaveOnDuty", "BackForDuty", "StartOT", "EndOT"};
    // The two lists run in parallel: variables[i] gets the text of kPunchStatusCodes[i], so a
    // change in the order of either one alone mislabels the report.
    for (int i = 0; i < 6; ++i)
        qz::AddReportVariable(variables[i],
                              messageText(QByteArray::number(kPunchStatusCodes[i]).constData()).toUtf8().constData());
}

void fillPunchStatusBox(QComboBox* box)
{
    box->clear();
    for (int code : kPunchStatusCodes)
        box->addItem(punchStatusItem(code));
}

QComboBox* newPunchReasonBox(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("cmbReason"));
    box->setEditable(true);
    // Without this, Enter would add a typed reason to the list.
    box->setInsertPolicy(QComboBox::NoInsert);
    qz::holdToCharacters(box->lineEdit(), 255); // IOData.Reason
    return box;
}

void fillPunchReasonBox(QComboBox* box, QSqlDatabase& db)
{
    box->clear();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (query.exec(QStringLiteral("SELECT StringName FROM DefineString ORDER BY StringKey, StringID"))) {
        // Lets the user choose no reason. When the query fails the box stays without items, and a
        // reason can still be typed.
        box->addItem(QString());
        while (query.next())
            box->addItem(query.value(0).toString().trimmed());
    }
}

void showPunchFields(const PunchEntryBoxes& boxes, const QSqlRecord& record)
{
    boxes.time->setText(record.value(QStringLiteral("IOTime")).toString());
    const QVariant card = record.value(QStringLiteral("CardNo"));
    // Format 'f' without decimals writes the digits out; the default format would show 12345678 as
    // 1.23457e+07.
    boxes.cardNo->setText(card.isNull() ? QString() : QString::number(card.toDouble(), 'f', 0));
    boxes.reason->setEditText(record.value(QStringLiteral("Reason")).toString().trimmed());
    boxes.status->setEditText(punchStatusItem(record.value(QStringLiteral("IOStatus")).toInt()));
    const QString device = record.value(QStringLiteral("DeviceNo")).toString().trimmed();
    // Deselected first, so a device that is not in the box leaves no earlier choice standing. An
    // item "3=Gate" matches device number 3; the door box is not set here.
    boxes.device->setCurrentIndex(-1);
    for (int i = 0; i < boxes.device->count(); ++i)
        if (records::textBeforeTrimmed(boxes.device->itemText(i), QLatin1Char('=')) == device) {
            boxes.device->setCurrentIndex(i);
            break;
        }
}

void clearPunchFields(const PunchEntryBoxes& boxes)
{
    boxes.time->clear();
    boxes.cardNo->clear();
    boxes.status->setEditText(QString());
    boxes.device->setCurrentIndex(-1);
    boxes.door->clear();
    boxes.reason->setEditText(QString());
}

// Checks status, time, device and door in this order and stops at the first refusal with the focus
// on that box. On false, punch may already hold card number and time and must be dropped.
bool readPunchFields(const PunchEntryBoxes& boxes, ManualPunch& punch)
{
    const auto refuse = [](const char* key, QWidget* box) {
        playSound(qz::PlaySoundError);
        messageBox(key, 16);
        box->setFocus();
        return false;
    };
    const std::optional<int> status = parsePunchStatus(boxes.status->currentText());
    if (!status)
        return refuse("InvalidIOStatus", boxes.status);
    if (!normalisePunchTime(boxes.time->text()))
        return refuse("InvalidIOTime", boxes.time);
    if (!boxes.cardNo->text().trimmed().isEmpty())
        punch.cardNo = boxes.cardNo->text().trimmed().toDouble();
    punch.time = boxes.time->text();
    // A punch without a door is neither listed nor analysed: it would be lost to the user.
    const QString device = records::textBeforeTrimmed(boxes.device->currentText(), QLatin1Char('='));
    const QString door = records::textBeforeTrimmed(boxes.door->currentText(), QLatin1Char('='));
    if (device.isEmpty())
        return refuse("PunchWithoutDoor", boxes.device);
    if (door.isEmpty())
        return refuse("PunchWithoutDoor", boxes.door);
    punch.deviceNo = device.toInt();
    punch.doorNo = door.toInt();
    punch.status = *status;
    punch.reason = boxes.reason->currentText();
    return true;
}

void recordPunchEdit(const QDate& day, const QString& holderNo)
{
    if (qz::AddProgramRunEdit)
        qz::AddProgramRunEdit(kManualPunchProgram,
                              (QLocale().toString(day, QLocale::ShortFormat) + QLatin1Char('_') + holderNo.trimmed())
                                  .toUtf8()
                                  .constData());
}

void showPunchesWritten(const QString& lead, int written, int skipped, AnalysisReminder reminder)
{
    QStringList lines;
    if (!lead.isEmpty())
        lines << lead;
    lines << messageText("PunchesWrittenSkipped").arg(written).arg(skipped);
    if (written > 0 && reminder == AnalysisReminder::Here)
        lines << messageText("AddEditIOData");
    plugin::showSectionText(kAttendanceSection, lines.join(QLatin1Char('\n')), 64);
}

namespace {

// The rights-mask bit of Save: without it the window saves nothing.
constexpr int kOkRight = 0x10;

// The grid's hint after a click on a cell: the name of the status whose code the cell's text
// begins with (11 to 16); none for other texts and for the holder's number and name.
QString punchCellHint(const QModelIndex& index)
{
    if (!index.isValid() || index.column() < 2)
        return {};
    const QString code = index.data().toString().left(2);
    const bool status = std::any_of(std::begin(kPunchStatusCodes), std::end(kPunchStatusCodes),
                                    [&](int known) { return QString::number(known) == code; });
    return status ? messageText(code.toUtf8().constData()) : QString();
}

} // namespace

// Creates no controls. The deriving window has to set up grid, pages, status bar and entry boxes
// before the other methods use them.
PunchEntryWindow::PunchEntryWindow(QSqlDatabase db, int rights, const char* logName, QWidget* parent,
                                   Qt::WindowFlags flags)
    : QWidget(parent, flags), m_db(std::move(db)), m_rights(rights), m_logName(logName)
{
}

PunchEntryBoxes PunchEntryWindow::boxes() const
{
    return {m_time, m_cardNo, m_status, m_device, m_door, m_reason};
}

int PunchEntryWindow::currentRow() const
{
    return currentPunchRow(m_grid);
}

void PunchEntryWindow::showModeText(Mode mode)
{
    m_statusBar->showMessage(functionText(punchModeKey(mode)));
}

bool PunchEntryWindow::askSaveEdit()
{
    // True means that the caller may go on, not that something was saved.
    if (!m_modified || m_mode == Mode::View)
        return true;
    // Without the OK right nothing is saved, neither by Save nor by this question: the window
    // goes on as after No, and the error sound says why nothing was asked.
    if (!(m_rights & kOkRight)) {
        playSound(qz::PlaySoundError);
        return true;
    }
    // A refused save keeps the user where the values are.
    return confirmSaveEdit([this] {
        savePunch();
        // Success is read from m_modified, so savePunch must clear it once the punch is stored and
        // leave it set when it refuses.
        return !m_modified;
    });
}

void PunchEntryWindow::moveTo(int row)
{
    // Asked first, because a save can change the list: the row count is read again for the clamp
    // afterwards.
    if (!askSaveEdit() || m_list.rowCount() == 0)
        return;
    m_grid->selectRow(std::clamp(row, 0, m_list.rowCount() - 1));
    // Needed besides the currentRowChanged handler, which loads the fields in view mode only and
    // does not run when the row stays the same.
    showPunchRecord();
}

// The grid must already have its model: the selection model connected here exists only with one
// and is replaced when another model is set.
void PunchEntryWindow::setupListGrid()
{
    // A click changes no field: in add and edit mode the entry stays as it is, and only a changed
    // field asks to be saved.
    connect(m_grid, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (m_mode == Mode::View)
            showPunchRecord();
        m_grid->setToolTip(punchCellHint(index));
    });
    connect(m_grid, &QTableView::doubleClicked, this, [this] { m_pages->setCurrentIndex(1); });
    // In view mode the fields follow the list's current row, also when the keyboard moves it.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        // While m_loading is set the fields are left alone, since the current row can jump as the
        // model is refilled.
        if (m_mode == Mode::View && !m_loading)
            showPunchRecord();
        else
            updateRecordCommands();
    });
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &PunchEntryWindow::titleClick);
    // Key presses reach the grid itself, wheel events its viewport, so the filter is installed on
    // both.
    m_grid->installEventFilter(this);
    // The wheel moves the list's current row instead of scrolling the grid.
    m_grid->viewport()->installEventFilter(this);
}

bool PunchEntryWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // Going through the button keeps one rule for key and mouse: a disabled btnDelete blocks
        // the key too. The key press is consumed either way.
        if (auto* button = findChild<QPushButton*>(QStringLiteral("btnDelete")); button && button->isEnabled())
            button->click();
        return true;
    }
    if (watched == m_grid->viewport() && event->type() == QEvent::Wheel) {
        const int step = records::wheelRowStep(static_cast<QWheelEvent*>(event));
        if (step != 0 && m_list.rowCount() > 0)
            moveTo(currentRow() + step);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

qint64 PunchEntryWindow::loadedDataNo() const
{
    return m_loadedRow.value(QStringLiteral("DataNo")).toLongLong();
}

QSqlRecord PunchEntryWindow::shownListedPunch() const
{
    const int row = currentRow();
    if (m_mode == Mode::Add || row < 0 || m_loadedRow.isEmpty())
        return {};
    const QSqlRecord current = m_list.record(row);
    // After a sort or reload the current row can be another punch than the one in the fields.
    // Comparing DataNo keeps the delete, copy and patch buttons from acting on a row the user is
    // not looking at.
    return current.value(QStringLiteral("DataNo")).toLongLong() == loadedDataNo() ? current : QSqlRecord();
}

void PunchEntryWindow::updateRecordCommands()
{
    const bool listed = !shownListedPunch().isEmpty();
    if (auto* button = findChild<QPushButton*>(QStringLiteral("btnDelete")))
        button->setEnabled(listed && (m_rights & 0x08));
    for (const char* name : {"btnRecordCopy", "btnPatch"})
        if (auto* button = findChild<QPushButton*>(QLatin1String(name)))
            button->setEnabled(listed);
}

// Searches by DataNo because row numbers can change with a sort or reload. False leaves selection
// and fields as they were.
bool PunchEntryWindow::selectPunch(qint64 dataNo)
{
    for (int row = 0; row < m_list.rowCount(); ++row)
        if (m_list.record(row).value(QStringLiteral("DataNo")).toLongLong() == dataNo) {
            m_grid->selectRow(row);
            showPunchRecord();
            return true;
        }
    return false;
}

// Returns true once the punch is stored; m_loadedRow then holds the stored values, so that a
// second save compares with these and not with the first reading. On false the user has been told
// why or has answered a question.
bool PunchEntryWindow::storeEnteredPunch(ManualPunch& punch)
{
    QString error;
    bool present = false;
    bool notYours = false;
    // A punch the holder has already is refused with the entry kept as typed.
    const auto refuse = [&] {
        // notYours and present are set by the save; if neither is, the error text is reported.
        if (notYours) {
            pickers::refuseHolders(kAttendanceSection, {punch.holderNo});
        } else if (present) {
            playSound(qz::PlaySoundError);
            messageBox("PunchPresent", 16);
            m_time->setFocus();
        } else {
            reportSaveFailure(error);
        }
        return false;
    };
    if (m_mode == Mode::Add) {
        if (saveManualPunch(m_db, punch, &error, &present, &notYours)) {
            m_loadedRow = storedPunchRecord(QSqlRecord(), punch);
            return true;
        }
        return refuse();
    }
    // The punch as this window read it (or last stored it), listed or not: the save writes only
    // what the entry changes of it.
    const qint64 dataNo = punch.dataNo;
    switch (updateManualPunch(m_db, m_loadedRow, punch, &error, &present, &notYours)) {
    case records::RowUpdate::Saved:
        m_loadedRow = storedPunchRecord(m_loadedRow, punch);
        return true;
    case records::RowUpdate::Failed:
        return refuse();
    case records::RowUpdate::Gone:
        playSound(qz::PlaySoundError);
        messageBox("RecordDeleted", 16);
        // Cleared before the mode change and the reload, so that no question about saving a
        // vanished punch can arise.
        m_modified = false;
        setMode(Mode::View);
        reloadList();
        return false;
    case records::RowUpdate::Changed:
        playSound(qz::PlaySoundQuestion);
        // Any answer but 6 keeps the entry as typed; 6 replaces it with the row as it now stands
        // in the table. Nothing is stored either way, hence false in both cases.
        if (messageBox("RecordChanged", 36) != 6)
            return false;
        reloadList();
        if (!selectPunch(dataNo)) {
            // A punch that left the list's period or holder is not edited any more.
            m_modified = false;
            setMode(Mode::View);
            showPunchRecord();
        }
        return false;
    }
    return false;
}

void PunchEntryWindow::titleClick(int column)
{
    const QString field = m_list.record().fieldName(column);
    if (field.isEmpty() || !askSaveEdit())
        return;
    const int row = currentRow();
    // Remembered by DataNo before the reload, because the new order can give the punch another
    // row.
    const qint64 kept = row < 0 ? 0 : m_list.record(row).value(QStringLiteral("DataNo")).toLongLong();
    m_sort = records::titleClickSort(m_sort, field);
    reloadList();
    selectPunch(kept);
}

bool PunchEntryWindow::acceptClose(QCloseEvent* event, const std::function<void()>& storeLayouts)
{
    // An ignored close event keeps the window open with the entry as it is.
    if (!askSaveEdit()) {
        event->ignore();
        return false;
    }
    if (m_changedSinceOpen)
        messageBox("AddEditIOData", 64);
    // A window closed without having been shown stores no layouts, so the stored ones stay.
    if (m_shown && storeLayouts)
        storeLayouts();
    playSound(qz::PlaySoundClose);
    return true;
}

void PunchEntryWindow::reportFailure(const char* key, const QString& error)
{
    qWarning("qz.attendance: %s: %s", m_logName, qPrintable(error));
    playSound(qz::PlaySoundError);
    messageBox(key, 16);
}

// Unlike reportFailure, this box also carries the error text.
void PunchEntryWindow::reportSaveFailure(const QString& error)
{
    qWarning("qz.attendance: %s: %s", m_logName, qPrintable(error));
    playSound(qz::PlaySoundError);
    plugin::showSectionFailure(kAttendanceSection, "SaveError", error, 16);
}

// Gives the punch ready for storeEnteredPunch, or nothing after the user was alerted by a box or
// sound. The holder is checked before the boxes, so a wrong holder is reported first.
std::optional<ManualPunch> PunchEntryWindow::enteredPunch(const QString& holderNo, const QDate& day,
                                                          const QStringList& allowedDepartments)
{
    // Read again at every save: a holder outside the user's departments is refused whatever the
    // lists offered.
    QString error;
    const std::optional<leave::HolderLookup> holder = leave::lookupHolder(m_db, holderNo, allowedDepartments, &error);
    if (!holder) {
        reportSaveFailure(error);
        return std::nullopt;
    }
    if (!holder->found) {
        // The punch edited is one the window listed: its holder is named.
        leave::refuseTypedHolder(kAttendanceSection, *holder,
                                 m_mode == Mode::Edit ? m_loadedRow.value(QStringLiteral("HolderNo")).toString() : QString());
        return std::nullopt;
    }
    ManualPunch punch;
    if (!readPunchFields(boxes(), punch))
        return std::nullopt;
    // An edit needs the number of the row to update. 0 stands for a new punch, so an edit without
    // a number stops here.
    if (m_mode == Mode::Edit && loadedDataNo() <= 0) {
        playSound(qz::PlaySoundError);
        return std::nullopt;
    }
    punch.dataNo = m_mode == Mode::Edit ? loadedDataNo() : 0;
    punch.holderNo = holder->holderNo; // as the holder table has it, not as typed
    punch.date = day;
    return punch;
}

PunchDelete askDeletePunch(QSqlDatabase& db, const QSqlRecord& record, QString* error)
{
    playSound(qz::PlaySoundQuestion);
    if (messageBox("DeleteRecord", 36) != 6)
        return PunchDelete::Declined;
    // The delete queues the holder-day too: a day that lost a punch must be analysed again.
    bool notYours = false;
    const std::optional<bool> deleted =
        deleteManualPunch(db, record.value(QStringLiteral("DataNo")).toLongLong(), error, &notYours);
    // Tested before the result, so that a refusal for the holder's department is not reported as a
    // failure or a missing row.
    if (notYours) {
        pickers::refuseHolders(kAttendanceSection, {record.value(QStringLiteral("HolderNo")).toString()});
        return PunchDelete::NotYours;
    }
    if (!deleted)
        return PunchDelete::Failed;
    if (!*deleted)
        return PunchDelete::Gone;
    // The row is gone from the table, so day and holder come from the copy passed in.
    recordPunchEdit(record.value(QStringLiteral("IODate")).toDate(), record.value(QStringLiteral("HolderNo")).toString());
    playSound(qz::PlaySoundRecycle);
    return PunchDelete::Deleted;
}

} // namespace qz::attendance
