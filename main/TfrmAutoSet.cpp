/*
 * Runs the settings window of the automatic import: an on/off choice with four periods, kept in
 * QZMain.ini, and a grid of times, kept in table CheckAutoRun. The first showing loads the times,
 * the ini values and the driver's state, and starts the clock. Each change to the times runs in a
 * transaction through one shared helper, after which the grid is read again from the database.
 * Saving the settings writes the ini first and switches the driver only when that succeeded.
 */
#include "TfrmAutoSet.h"

#include "AutoImportDriver.h"
#include "ShellCalls.h"

#include "qz/CharacterLimit.h"
#include "qz/SqlDialect.h"
#include "qz/WriteTransaction.h"
#include "qz/accessimport/AutoImport.h"
#include "qz/records/ColumnCaptions.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace qzmain {

using namespace qz::accessimport;

namespace {

// Passed both when the grid layout is fetched on showing and when it is handed back on closing, so
// the two calls must keep using the same key.
const char* const kTimeLayoutKey = "QZTimeAttendanceAutoSetData";
// The grid's columns, which are also the only names a title click may order by.
const QStringList kTimeColumns = {QStringLiteral("CDate"), QStringLiteral("CTime"), QStringLiteral("CGot")};
// Position of CGot in kTimeColumns and in the SELECT of loadTimes; all three have to change
// together.
constexpr int kGotColumn = 2;

// The time table's grid model: the Got column shows a tick for 1 and a cross otherwise.
class TimeTableModel : public QSqlQueryModel {
public:
    using QSqlQueryModel::QSqlQueryModel;
    // Only the Got column is altered. Its display text is blanked so that the icon stands alone,
    // while roles not listed here, such as EditRole, still give the stored number.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (index.column() != kGotColumn)
            return QSqlQueryModel::data(index, role);
        // Asks the base class, because this override returns nothing for the display role of this
        // column.
        const bool got = QSqlQueryModel::data(index, Qt::DisplayRole).toInt() == 1;
        switch (role) {
        case Qt::DisplayRole:
            return QVariant();
        case Qt::DecorationRole:
            return QApplication::style()->standardIcon(got ? QStyle::SP_DialogApplyButton : QStyle::SP_DialogCancelButton);
        case Qt::TextAlignmentRole:
            return int(Qt::AlignCenter);
        default:
            return QSqlQueryModel::data(index, role);
        }
    }
};

// Runs one bound statement; false with the database's message when it fails.
bool runTimeStatement(QSqlDatabase& db, const QString& sql, const QVariantList& values, QString* error)
{
    QSqlQuery query(db);
    query.prepare(sql);
    // Values are bound by position, so the list must follow the order of the question marks in the
    // statement.
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (query.exec())
        return true;
    *error = query.lastError().text();
    return false;
}

} // namespace

// The driver is only borrowed: showing, saving and clicking a Got cell all call it, so it must
// outlive this window. The database object is a handle to a shared connection, not a connection of
// its own.
TfrmAutoSet::TfrmAutoSet(QString programPath, QSqlDatabase db, AutoImportDriver* driver, QWidget* parent)
    : QWidget(parent), m_programPath(std::move(programPath)), m_db(std::move(db)), m_driver(driver)
{
    // Closing deletes the window, so a pointer kept elsewhere is no longer valid afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmAutoSet"));
    setWindowTitle(tr("Auto Import I/O Data Setting"));
    auto* columns = new QHBoxLayout(this);
    auto* layout = new QVBoxLayout;
    columns->addLayout(layout);
    m_time = new QLabel(this);
    m_time->setObjectName(QStringLiteral("pnlTime"));
    m_time->setAlignment(Qt::AlignCenter);
    m_time->setStyleSheet(QStringLiteral("background-color: darkred; color: white; font-weight: bold; padding: 4px;"));
    layout->addWidget(m_time);
    m_off = new QRadioButton(tr("Disable Activate auto import I/O data"), this);
    m_off->setObjectName(QStringLiteral("radDisAuto"));
    m_on = new QRadioButton(tr("Activate auto import I/O data"), this);
    m_on->setObjectName(QStringLiteral("radAuto"));
    layout->addWidget(m_off);
    layout->addWidget(m_on);
    auto* grid = new QGridLayout;
    // The spin boxes take their limits from the import's own constants, so a value typed here
    // cannot leave those ranges.
    m_errorPeriod = addPeriod(grid, "lblDBReConn", tr("DB Connect Error Interval(Min):"), "edtDBReConn",
                              kErrorPeriod.minimum, kErrorPeriod.maximum);
    m_datePeriod = addPeriod(grid, "lblDatePeriod", tr("Date Period(Day):"), "edtDatePeriod", kDatePeriod.minimum,
                             kDatePeriod.maximum);
    m_alarmPeriod = addPeriod(grid, "lblAlarmPeriod", tr("Alarm Period(sec):"), "edtAlarmPeriod", kAlarmPeriod.minimum,
                              kAlarmPeriod.maximum);
    m_period = addPeriod(grid, "lblPeriod", tr("Period(sec):"), "edtPeriod", kPeriod.minimum, kPeriod.maximum);
    layout->addLayout(grid);
    auto* commands = new QHBoxLayout;
    auto* save = new QPushButton(tr("Save Setting"), this);
    save->setObjectName(QStringLiteral("btnSave"));
    auto* exit = new QPushButton(tr("Exit"), this);
    exit->setObjectName(QStringLiteral("btnExitNew"));
    commands->addStretch();
    commands->addWidget(save);
    commands->addWidget(exit);
    layout->addLayout(commands);
    connect(save, &QPushButton::clicked, this, &TfrmAutoSet::btnSaveClick);
    connect(exit, &QPushButton::clicked, this, [this] { closeWindowFrame(this); });
    // The clock ticks once a second but is started only by the first showEvent.
    m_clock = new QTimer(this);
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &TfrmAutoSet::TimerTimer);
    columns->addWidget(createTimeTable(), 1);
    resize(660, 300);
}

QWidget* TfrmAutoSet::createTimeTable()
{
    auto* table = new QWidget(this);
    table->setObjectName(QStringLiteral("pnlCheckAutoRun"));
    auto* layout = new QVBoxLayout(table);
    layout->setContentsMargins(0, 0, 0, 0);
    m_times = new TimeTableModel(this);
    m_timeGrid = new QTableView(table);
    m_timeGrid->setObjectName(QStringLiteral("dbgCheckAutoRun"));
    m_timeGrid->setModel(m_times);
    // Cells are not edited in place; changes go through the buttons or a click in the Got column,
    // and so through writeTimes.
    m_timeGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_timeGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_timeGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_timeGrid->verticalHeader()->hide();
    m_timeGrid->horizontalHeader()->setStretchLastSection(true);
    m_timeGrid->horizontalHeader()->setSectionsClickable(true);
    m_timeGrid->horizontalHeader()->setDefaultSectionSize(95);
    m_timeGrid->setMinimumWidth(290);
    layout->addWidget(m_timeGrid);
    auto* entry = new QHBoxLayout;
    m_hour = new QLineEdit(table);
    m_hour->setObjectName(QStringLiteral("edtHH"));
    m_minute = new QLineEdit(table);
    m_minute->setObjectName(QStringLiteral("edtMM"));
    auto* colon = new QLabel(QStringLiteral(":"), table);
    colon->setObjectName(QStringLiteral("lblColon"));
    // Two digits each, so a time fits the table's five characters.
    for (QLineEdit* edit : {m_hour, m_minute}) {
        edit->setFixedWidth(40);
        qz::holdToCharacters(edit, 2);
    }
    entry->addWidget(m_hour);
    entry->addWidget(colon);
    entry->addWidget(m_minute);
    entry->addStretch();
    layout->addLayout(entry);
    auto* commands = new QHBoxLayout;
    auto* add = new QPushButton(tr("Add Time"), table);
    add->setObjectName(QStringLiteral("btnAdd"));
    auto* del = new QPushButton(tr("Delete Time"), table);
    del->setObjectName(QStringLiteral("btnDel"));
    commands->addWidget(add);
    commands->addWidget(del);
    commands->addStretch();
    layout->addLayout(commands);
    // One handler serves both edits and differs only in the highest number allowed, 23 for hours
    // and 59 for minutes.
    connect(m_hour, &QLineEdit::textChanged, this, [this] { edtHHChange(m_hour, 23); });
    connect(m_minute, &QLineEdit::textChanged, this, [this] { edtHHChange(m_minute, 59); });
    connect(add, &QPushButton::clicked, this, &TfrmAutoSet::btnAddClick);
    connect(del, &QPushButton::clicked, this, &TfrmAutoSet::btnDelClick);
    connect(m_timeGrid, &QTableView::clicked, this, &TfrmAutoSet::dbgCheckAutoRunCellClick);
    connect(m_timeGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, &TfrmAutoSet::dbgCheckAutoRunTitleClick);
    return table;
}

void TfrmAutoSet::loadTimes(const QString& currentTime)
{
    QSqlQuery query(m_db);
    // A column name cannot be bound like a value, so the order is joined into the text. It must
    // therefore come only from fixed names, as the title click does with kTimeColumns.
    query.exec(QStringLiteral("SELECT CDate, CTime, CGot FROM CheckAutoRun ORDER BY ") + m_order);
    m_times->setQuery(std::move(query));
    qz::records::captionColumns(*m_times, kShellLanguageSection);
    // Setting a new query resets the model and drops the selection, so the row is found again by
    // its time rather than by its old number.
    for (int row = 0; row < m_times->rowCount(); ++row)
        if (m_times->record(row).value(1).toString() == currentTime)
            m_timeGrid->selectRow(row);
}

// Runs the body inside a transaction and returns true only when opening, body and commit all
// succeed. Any failure is logged, sounded and shown here, so callers only have to decide what to
// reload.
bool TfrmAutoSet::writeTimes(const std::function<bool(QString*)>& body)
{
    QString error;
    {
        // The inner block ends the transaction object's life before the message box opens, so it
        // does not last while the user reads.
        qz::WriteTransaction transaction(m_db);
        if (transaction.isOpen() && body(&error) && transaction.commit())
            return true;
        // The body's message comes first; the transaction's own is used when the body left none,
        // as when opening or committing failed.
        if (error.isEmpty())
            error = transaction.error();
    }
    qWarning("qz.main: the time table could not be written: %s", qPrintable(error));
    playSound(qz::PlaySoundError);
    selectShellLanguage(this);
    showMessage("CheckAutoRunSaveError", "SystemMessage", 16);
    return false;
}

// Corrects an edit while the user types. With maximum 23, "24" is cleared, "07" becomes "7" and
// "15" stays. Text that is not a number converts to 0 and is replaced by "0".
void TfrmAutoSet::edtHHChange(QLineEdit* edit, int maximum)
{
    const QString typed = edit->text().trimmed();
    if (typed.isEmpty())
        return;
    // A number outside the range empties the edit; one below 10 loses its leading zeros.
    const int number = typed.toInt();
    QString kept = edit->text();
    if (number < 0 || number > maximum)
        kept.clear();
    else if (number < 10)
        kept = QString::number(number);
    // setText fires textChanged and so calls this method again. Writing only a differing text ends
    // that after one more pass.
    if (kept != edit->text())
        edit->setText(kept);
}

void TfrmAutoSet::btnAddClick()
{
    const QString hour = m_hour->text().trimmed();
    const QString minute = m_minute->text().trimmed();
    if (hour.isEmpty() || minute.isEmpty())
        return;
    const QString time = hour + QLatin1Char(':') + minute;
    // A time already kept is marked as not got again.
    const QString insert = qz::SqlDialect::of(m_db).insertOrIgnore(
        QStringLiteral("CheckAutoRun"), {QStringLiteral("CTime"), QStringLiteral("CGot")}, {QStringLiteral("CTime")});
    // A new time is inserted with Got 0. For a time already there the insert changes nothing and
    // the update does the resetting. Both run in one transaction, so neither takes effect alone.
    const bool written = writeTimes([&](QString* error) {
        return runTimeStatement(m_db, insert, {time, 0}, error)
            && runTimeStatement(m_db, QStringLiteral("UPDATE CheckAutoRun SET CGot = 0 WHERE CTime = ?"), {time}, error);
    });
    m_order = QStringLiteral("CTime");
    // The grid is read again even after a failed write, but then no row is selected by time.
    loadTimes(written ? time : QString());
}

void TfrmAutoSet::btnDelClick()
{
    // Without a row or a current cell there is nothing to delete.
    const QModelIndex current = m_timeGrid->currentIndex();
    if (m_times->rowCount() == 0 || !current.isValid())
        return;
    // The time identifies the record; a row number would depend on the present sort order.
    const QString time = m_times->record(current.row()).value(1).toString();
    writeTimes([&](QString* error) {
        return runTimeStatement(m_db, QStringLiteral("DELETE FROM CheckAutoRun WHERE CTime = ?"), {time}, error);
    });
    m_order = QStringLiteral("CTime");
    loadTimes();
}

// Flips the Got mark of the clicked row: 0 becomes 1, and any other value becomes 0. Clicks in the
// other columns only select.
void TfrmAutoSet::dbgCheckAutoRunCellClick(const QModelIndex& index)
{
    if (!index.isValid() || index.column() != kGotColumn)
        return;
    const QString time = m_times->record(index.row()).value(1).toString();
    const int got = m_times->record(index.row()).value(2).toInt() == 0 ? 1 : 0;
    if (!writeTimes([&](QString* error) {
            return runTimeStatement(m_db, QStringLiteral("UPDATE CheckAutoRun SET CGot = ? WHERE CTime = ?"), {got, time},
                                    error);
        }))
        return;
    // The next connection error of the automatic import notes its reconnect time again.
    m_driver->clearReconnectTime();
    loadTimes(time);
}

// The direction flips with every click, whichever column is clicked. From "CTime", a click on the
// first title gives "CDate DESC", and a following click on the third gives "CGot", ascending.
void TfrmAutoSet::dbgCheckAutoRunTitleClick(int column)
{
    if (column < 0 || column >= kTimeColumns.size())
        return;
    m_order = m_order.contains(QLatin1String("DESC")) ? kTimeColumns.at(column)
                                                      : kTimeColumns.at(column) + QLatin1String(" DESC");
    loadTimes();
}

QSpinBox* TfrmAutoSet::addPeriod(QGridLayout* grid, const char* label, const QString& caption, const char* name,
                                 int minimum, int maximum)
{
    // The current row count is the next free row, so the label and box pairs appear in the order
    // of the calls.
    const int row = grid->rowCount();
    auto* text = new QLabel(caption, this);
    text->setObjectName(QLatin1String(label));
    auto* box = new QSpinBox(this);
    box->setObjectName(QLatin1String(name));
    box->setRange(minimum, maximum);
    grid->addWidget(text, row, 0);
    grid->addWidget(box, row, 1);
    return box;
}

void TfrmAutoSet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Later showings skip the loading, which would otherwise overwrite choices not yet saved.
    if (m_shown)
        return;
    m_shown = true;
    loadTimes();
    setupShellLanguage(this);
    // The periods come from the ini, but the radio button follows the driver, so it shows whether
    // the import is on now and not what the file says.
    const AutoImportSettings settings = readAutoImportSettings(qz::IniFile(m_programPath + QLatin1String("QZMain.ini")));
    (m_driver->isEnabled() ? m_on : m_off)->setChecked(true);
    // A spin box limits what it is given, so an ini value outside the range appears as the nearest
    // limit.
    m_errorPeriod->setValue(settings.errorPeriodMinutes);
    m_datePeriod->setValue(settings.datePeriodDays);
    m_alarmPeriod->setValue(settings.alarmPeriod);
    m_period->setValue(settings.periodSeconds);
    // Fills the clock label at once; the first tick comes a second later.
    TimerTimer();
    m_clock->start();
    playSound(qz::PlaySoundOpen);
    // Comes after loadTimes, when the grid already has its columns.
    if (qz::GetDBGridView)
        qz::GetDBGridView(m_timeGrid, kTimeLayoutKey);
}

void TfrmAutoSet::closeEvent(QCloseEvent* event)
{
    // A window that was never shown has loaded no columns, so it has no layout to hand over.
    if (m_shown && qz::SetDBGridView)
        qz::SetDBGridView(m_timeGrid, kTimeLayoutKey);
    QWidget::closeEvent(event);
}

void TfrmAutoSet::TimerTimer()
{
    const QLocale locale;
    m_time->setText(locale.toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
}

// Gathers the controls into one settings object and stores it. The order matters: if the file
// cannot be saved, the method returns before touching the driver, and the running import keeps its
// state.
void TfrmAutoSet::btnSaveClick()
{
    AutoImportSettings settings;
    settings.enabled = m_on->isChecked();
    settings.errorPeriodMinutes = m_errorPeriod->value();
    settings.datePeriodDays = m_datePeriod->value();
    settings.alarmPeriod = m_alarmPeriod->value();
    settings.periodSeconds = m_period->value();
    qz::IniFile ini(m_programPath + QLatin1String("QZMain.ini"));
    writeAutoImportSettings(ini, settings);
    QString error;
    if (!ini.save(&error)) {
        playSound(qz::PlaySoundError);
        selectShellLanguage(this);
        // This overload puts the save error into the message's %1.
        showMessage("AutoImportSaveError", error, "SystemMessage", 16);
        return;
    }
    // The driver is handed only the on/off state here; the periods go to the ini alone.
    m_driver->setEnabled(settings.enabled);
    playSound(qz::PlaySoundOk);
}

} // namespace qzmain
