/*
 * Shows one holder's day for correction: the shift with its six sections and result texts, and the
 * lists of punches, leave and overtime. The constructor builds the widgets, runs the statements
 * for the lists and fills the texts from the day handed over. Corrections go straight to the
 * database, through the shift box, the quick windows or a click on a Confirm cell, and the list
 * concerned is read again. m_changed and m_shiftChanged collect what happened, and closeEvent
 * queues the day for re-analysis. The punch list runs through a filter that knows the day a punch
 * belongs to.
 */
#include "TfrmTimeAttendanceDayShow.h"

#include "AttendancePlugin.h"
#include "AttendanceWidgets.h"
#include "PunchDataView.h"
#include "QuickWindows.h"
#include "TfrmTimeAttendanceEasyIO.h"

#include "qz/Binders.h"
#include "qz/SenderSettings.h"
#include "qz/leave/Confirmation.h"
#include "qz/leave/EntryWidgets.h"
#include "qz/leave/LeaveRecords.h"
#include "qz/pickers/HolderRights.h"
#include "qz/plugin/PluginSurface.h"
#include "qz/plugin/SectionTexts.h"
#include "qz/records/ColumnCaptions.h"
#include "qz/records/DateBox.h"
#include "qz/records/ReadOnlyLook.h"
#include "qz/records/WindowPlacement.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace qz::attendance {

namespace {

// The same three keys load the column layouts in showEvent and store them in closeEvent. A changed
// key would lose touch with the layouts stored under the old one.
const char* const kLeaveLayoutKey = "QZTimeAttendanceAbsenceOfLeaveData";
const char* const kOverTimeLayoutKey = "QZTimeAttendanceAbsenceOfOverTimeData";
const char* const kPunchLayoutKey = "QZTimeAttendanceAbsenceOfIOData";
// Program names under which changed confirmations are logged; the click handlers of the leave and
// overtime lists pass them to flipConfirmation.
const char* const kLeaveProgram = "TimeAttendanceEasyLeaveI";
const char* const kOverTimeProgram = "TimeAttendanceEasyOvertimeI";
// The bit of the result view's mask that allows corrections of a day.
constexpr int kCorrectRight = 0x40;

// QPointer empties itself when the window is deleted after closing, so openInstance() then yields
// null instead of a stale pointer. A further window built meanwhile takes the place of the first.
QPointer<TfrmTimeAttendanceDayShow> g_openDayView;

QString shortDate(const QDate& date) { return QLocale().toString(date, QLocale::ShortFormat); }

// A free function rather than a member, because markChangedByHand also reports through it from a
// quick window's hook, which may run after the day view is gone. The error text goes to the log as
// well as to the box.
void reportDayViewFailure(const char* key, const QString& error)
{
    qWarning("qz.attendance: day view: %s", qPrintable(error));
    playSound(qz::PlaySoundError);
    plugin::showSectionFailure(kAttendanceSection, key, error, 16);
}

// Marks the holder-day changed by hand ("RM") once a change of it is written, not before: a day
// on which nothing was entered keeps the code the analysis gave it.
void markChangedByHand(QSqlDatabase& db, const QString& holderNo, const QDate& day)
{
    // Failures are reported here and not returned, so callers carry on and still treat the day as
    // changed: the correction itself has been written by then.
    QString error;
    bool notYours = false;
    if (markDayChanged(db, holderNo, day, &error, &notYours))
        return;
    // A holder the user may not change gets the refusal box; any other failure is reported as a
    // save error.
    if (notYours)
        pickers::refuseHolders(kAttendanceSection, {holderNo});
    else
        reportDayViewFailure("SaveError", error);
}

void logEdit(const char* program, const QString& key)
{
    // The host may leave the function unset. The UTF-8 bytes live until the call has ended, so the
    // pointer must not be kept beyond it.
    if (qz::AddProgramRunEdit)
        qz::AddProgramRunEdit(program, key.toUtf8().constData());
}

// The lone colon stands for a section time that is not set. lastSectionEnd, btnLeaveClick and
// btnMailNoticeClick read the labels back and test for exactly this text, so it can't be changed
// here alone.
QString timeCaption(const QString& stored)
{
    const QString time = stored.trimmed();
    return time.isEmpty() ? QStringLiteral(":") : time;
}

// Looks the column up by name in the query that is loaded now. The result is -1 when the field is
// missing, for instance after a failed load has cleared the model, so callers that address a
// column have to test for it.
int fieldColumn(const QSqlQueryModel& model, const char* field)
{
    return model.record().indexOf(QLatin1String(field));
}

// Punch statuses shown by the names the punch data view gives them (start work, end work, door
// events); an invalid card (22) and other values as numbers.
class StatusDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        bool ok = false;
        const int status = value.toInt(&ok);
        // Values that are not numbers and codes outside these ranges, such as 17 or 22, skip the
        // lookup and are drawn as stored.
        if (ok && ((status >= 11 && status <= 16) || status == 21 || (status >= 23 && status <= 27))) {
            // A status without a text in the language file keeps its number.
            const QString name = messageText(punchStatusKey(status));
            if (!name.trimmed().isEmpty())
                return name;
        }
        return QStyledItemDelegate::displayText(value, locale);
    }
};

// A date as the day view shows it: marked as the next day or the day before where it is not the
// day's own.
QString dateOnDay(const QDate& date, const QDate& day)
{
    // In the view of 5 March a date of 6 March carries the next-day text and 4 March the
    // previous-day text; 5 March itself stands without a mark.
    if (date == day)
        return records::dateText(date);
    return records::dateText(date) + u' ' + messageText(date > day ? "NextDay" : "PreviousDay");
}

// Punch dates: a punch dated the next day (the morning that ends a night) or the day before (the
// evening that opens a shift from midnight) is marked as such.
class PunchDateDelegate : public QStyledItemDelegate {
public:
    PunchDateDelegate(const QDate& day, QObject* parent) : QStyledItemDelegate(parent), m_day(day) {}
    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        const QDate day = value.toDate();
        // A value that can't be read as a date is shown as it came.
        return day.isValid() ? dateOnDay(day, m_day) : QStyledItemDelegate::displayText(value, locale);
    }

private:
    QDate m_day;
};

// The Confirm column: a tick for a confirmed record, a cross otherwise.
class ConfirmDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        // The text is taken out so that the style draws background and selection without the
        // stored number showing under the icon.
        plain.text.clear();
        QStyle* style = option.widget ? option.widget->style() : nullptr;
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, option.widget);
        const bool confirmed = index.data().toInt() == 1;
        const QIcon icon = style ? style->standardIcon(confirmed ? QStyle::SP_DialogApplyButton
                                                                 : QStyle::SP_DialogCancelButton)
                                 : QIcon();
        // The square icon is centred across the column and leaves two pixels above and below: a
        // cell 22 pixels high gets an 18 pixel icon. In a very low row it still keeps 8 pixels.
        const int side = qMax(8, option.rect.height() - 4);
        icon.paint(painter, QRect(option.rect.center().x() - side / 2, option.rect.top() + 2, side, side));
    }
    QString displayText(const QVariant& value, const QLocale&) const override
    {
        return value.toInt() == 1 ? QStringLiteral("1") : QStringLiteral("0");
    }
};

} // namespace

// The punch list of the day view: of the punches read around the day, those the day rule of
// punches gives the day, whatever their date, and the other punches of its date, which the column
// PunchDay marks with the day they belong to and which are drawn grey and slanted.
class DayPunchFilter : public QSortFilterProxyModel {
public:
    DayPunchFilter(const QDate& day, QObject* parent) : QSortFilterProxyModel(parent), m_day(day) {}

    // The day each punch belongs to, by DataNo (readPunchDays()); one without belongs to its date.
    void setPunchDays(QHash<qint64, QDate> days)
    {
        // The new map replaces the old one whole. The filter has to run again afterwards, because
        // whether a punch is listed depends on the day it belongs to.
        m_days = std::move(days);
        invalidateFilter();
    }
    // The punch of a listed row as read.
    QSqlRecord record(int row) const { return queryModel().record(mapToSource(index(row, 0)).row()); }
    // The listed row is a punch of the day's own.
    bool ownRow(int row) const { return ownerOf(record(row)) == m_day; }

    // Adds the grey, slanted look and the day marks on top of the source model's data; the values
    // in the model stay untouched. Roles and columns not handled here pass through unchanged.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        const QDate owner = ownerOf(record(index.row()));
        if (owner != m_day) {
            if (role == Qt::ForegroundRole)
                return QColor(96, 96, 96);
            if (role == Qt::FontRole) {
                QFont slanted;
                slanted.setItalic(true);
                return slanted;
            }
        }
        // PunchDay is answered from the map and not from the query: empty for the day's own
        // punches, else the day they belong to with its mark. In the view of 5 March, a punch of
        // that date which belongs to the 4th shows 4 March with the previous-day text.
        if (role == Qt::DisplayRole && index.column() == queryModel().record().indexOf(QStringLiteral("PunchDay")))
            return owner == m_day ? QString() : dateOnDay(owner, m_day);
        return QSortFilterProxyModel::data(index, role);
    }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex&) const override
    {
        // The row number is one of the source model, so the query is read directly. record() would
        // take it for a listed row, map it and fetch a different punch.
        const QSqlRecord punch = queryModel().record(sourceRow);
        return dayListsPunch(m_day, punch.value(QStringLiteral("IODate")).toDate(), ownerOf(punch));
    }

private:
    // The cast holds because buildWindow sets m_punches as the source right after the filter is
    // made. Another kind of source model, or none, would break record(), data() and the filtering.
    const QSqlQueryModel& queryModel() const { return *static_cast<const QSqlQueryModel*>(sourceModel()); }
    QDate ownerOf(const QSqlRecord& punch) const
    {
        return m_days.value(punch.value(QStringLiteral("DataNo")).toLongLong(),
                            punch.value(QStringLiteral("IODate")).toDate());
    }

    QDate m_day;
    QHash<qint64, QDate> m_days;
};

TfrmTimeAttendanceDayShow* TfrmTimeAttendanceDayShow::openInstance() { return g_openDayView.data(); }

// The order matters. buildWindow creates the widgets and models that the reload calls fill, and
// fillShiftBox has to come before showShift, which looks the shift up in the box. The holder's
// texts are set after the language call, so they are written last. The mail marks, the date in the
// title and the stored column layouts wait for the first show.
TfrmTimeAttendanceDayShow::TfrmTimeAttendanceDayShow(QSqlDatabase db, DayHandover day, int rights,
                                                     std::function<void()> refreshView, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      m_db(std::move(db)), m_day(std::move(day)), m_rights(rights), m_refreshView(std::move(refreshView))
{
    g_openDayView = this;
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmTimeAttendanceDayShow"));
    setWindowTitle(tr("Time Attendance Analyze View"));
    buildWindow();
    if (qz::SelectFormLanguage)
        qz::SelectFormLanguage(this, kAttendanceSection);
    reloadPunches();
    reloadLeave();
    reloadOverTime();
    m_holderName->setText(m_day.holderName);
    // Slot 0 goes to the line under the sections. Slots 1 to 12 follow as the pairs of the six
    // sections, so slot 5 lands in m_results[4], the left panel of the third section, with its
    // code as the tooltip.
    m_resultName->setText(m_day.slotNames[0]);
    for (int n = 0; n < 12; ++n) {
        m_results[n]->setText(m_day.slotNames[n + 1]);
        m_results[n]->setToolTip(m_day.slotCodes[n + 1]);
    }
    fillShiftBox();
    showShift();
    m_email = holderEmail(m_db, m_day.holderNo);
    setShiftEditable(false);
    // Without the bit the action buttons stay off, the mail notice included, and the window serves
    // for reading. flipConfirmation tests the bit again, since the lists can still be clicked.
    const bool correct = (m_rights & kCorrectRight) != 0;
    for (QPushButton* action : m_actions)
        action->setEnabled(correct);
    // The size that shows it all where the main window has room; in a smaller main window the
    // lists give up rows first and the window stays whole.
    resize(sizeHint());
}

void TfrmTimeAttendanceDayShow::buildWindow()
{
    auto* outer = new QHBoxLayout(this);
    // Takes the handler as a member pointer, so name, caption and action of a button are bound in
    // one place. The button starts as a child of the window and moves into a group box when a
    // layout there takes it in.
    const auto button = [this](const char* name, const QString& caption, void (TfrmTimeAttendanceDayShow::*handler)()) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };

    // Left: the holder, the shift and the statuses of its sections.
    auto* left = new QVBoxLayout;
    auto* shiftGroup = new QGroupBox(tr("Analyze Result"), this);
    shiftGroup->setObjectName(QStringLiteral("pnlShift"));
    m_shiftPanel = shiftGroup;
    auto* shiftLayout = new QGridLayout(shiftGroup);
    m_holderName = new QLabel(shiftGroup);
    m_holderName->setObjectName(QStringLiteral("labHolderName"));
    QFont bold = m_holderName->font();
    bold.setBold(true);
    m_holderName->setFont(bold);
    shiftLayout->addWidget(m_holderName, 0, 0, 1, 6);
    auto* shiftLabel = new QLabel(tr("Shift :"), shiftGroup);
    shiftLabel->setObjectName(QStringLiteral("labShift"));
    shiftLayout->addWidget(shiftLabel, 1, 0);
    m_shiftBox = new QComboBox(shiftGroup);
    m_shiftBox->setObjectName(QStringLiteral("cmbShift"));
    m_shiftBox->setMinimumWidth(90);
    shiftLayout->addWidget(m_shiftBox, 1, 1, 1, 2);
    m_shiftName = new QLabel(shiftGroup);
    m_shiftName->setObjectName(QStringLiteral("labShiftName"));
    shiftLayout->addWidget(m_shiftName, 1, 3, 1, 3);
    // Section k fills grid row 2 + k, with m_results[2k] on the left at its start and m_results[2k
    // + 1] on the right at its end. For k = 2 that is row 4 with pnlResult5 and pnlResult6: the
    // arrays count from 0, the object names from 1.
    for (int k = 0; k < 6; ++k) {
        const int row = 2 + k;
        m_results[2 * k] = new QLabel(shiftGroup);
        m_results[2 * k]->setObjectName(QStringLiteral("pnlResult%1").arg(2 * k + 1));
        m_results[2 * k + 1] = new QLabel(shiftGroup);
        m_results[2 * k + 1]->setObjectName(QStringLiteral("pnlResult%1").arg(2 * k + 2));
        for (QLabel* panel : {m_results[2 * k], m_results[2 * k + 1]}) {
            panel->setFrameShape(QFrame::Panel);
            panel->setFrameShadow(QFrame::Sunken);
            panel->setMinimumWidth(110);
            panel->setAlignment(Qt::AlignCenter);
        }
        m_startChecks[k] = new QCheckBox(shiftGroup);
        m_startChecks[k]->setObjectName(QStringLiteral("chkStart%1").arg(k + 1));
        // The start and end boxes just display flags of the shift and stay disabled, even while
        // the shift itself may be changed; showShift sets them.
        m_startChecks[k]->setEnabled(false);
        m_startTimes[k] = new QLabel(shiftGroup);
        m_startTimes[k]->setObjectName(QStringLiteral("labStartTime%1").arg(k + 1));
        m_endTimes[k] = new QLabel(shiftGroup);
        m_endTimes[k]->setObjectName(QStringLiteral("labEndTime%1").arg(k + 1));
        m_endChecks[k] = new QCheckBox(shiftGroup);
        m_endChecks[k]->setObjectName(QStringLiteral("chkEnd%1").arg(k + 1));
        m_endChecks[k]->setEnabled(false);
        shiftLayout->addWidget(m_results[2 * k], row, 0);
        shiftLayout->addWidget(m_startChecks[k], row, 1);
        shiftLayout->addWidget(m_startTimes[k], row, 2);
        shiftLayout->addWidget(m_endTimes[k], row, 3);
        shiftLayout->addWidget(m_endChecks[k], row, 4);
        shiftLayout->addWidget(m_results[2 * k + 1], row, 5);
    }
    m_resultName = new QLabel(shiftGroup);
    m_resultName->setObjectName(QStringLiteral("labResultName"));
    m_resultName->setAlignment(Qt::AlignCenter);
    m_resultName->setFont(bold);
    shiftLayout->addWidget(m_resultName, 8, 0, 1, 6);
    left->addWidget(shiftGroup);
    auto* shiftButtons = new QHBoxLayout;
    shiftButtons->addStretch();
    // The places in m_actions are fixed: 0 shift, 1 punches, 2 leave, 3 overtime, 4 mail. The
    // constructor goes through the whole array, so these places have to be filled before
    // buildWindow returns.
    m_actions[0] = button("btnShift", tr("Modify"), &TfrmTimeAttendanceDayShow::btnShiftClick);
    shiftButtons->addWidget(m_actions[0]);
    left->addLayout(shiftButtons);
    auto* mail = new QHBoxLayout;
    auto* markLabel = new QLabel(tr("Mail Mark"), this);
    markLabel->setObjectName(QStringLiteral("labMailMark"));
    m_mailMark = new QComboBox(this);
    m_mailMark->setObjectName(QStringLiteral("cmbMailMark"));
    m_mailMark->setEditable(true);
    m_mailMark->setMinimumWidth(160);
    m_actions[4] = button("btnMailNotice", tr("Mail Notice"), &TfrmTimeAttendanceDayShow::btnMailNoticeClick);
    mail->addWidget(markLabel);
    mail->addWidget(m_mailMark, 1);
    mail->addWidget(m_actions[4]);
    left->addLayout(mail);
    left->addStretch();
    auto* close = new QHBoxLayout;
    close->addStretch();
    close->addWidget(button("btnCloseNew", tr("Close"), &TfrmTimeAttendanceDayShow::btnCloseNewClick));
    left->addLayout(close);
    outer->addLayout(left);

    // Right: punches, leave and overtime of the day.
    auto* right = new QVBoxLayout;
    // Wraps a grid and its Modify button in a titled box on the right side; the boxes stand in the
    // order of the calls. The layout is returned so that the punch box can get its date banner
    // above the grid.
    const auto listGroup = [&](const char* name, const QString& title, QTableView* grid, QPushButton* modify) {
        auto* group = new QGroupBox(title, this);
        group->setObjectName(QLatin1String(name));
        auto* layout = new QVBoxLayout(group);
        layout->addWidget(grid);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(modify);
        layout->addLayout(buttons);
        right->addWidget(group);
        return layout;
    };
    m_punchList = new DayPunchFilter(m_day.day, this);
    // The punch grid shows the filter and not m_punches, so its row numbers are listed rows and
    // must be read through m_punchList. The leave and overtime grids show their models directly,
    // where row numbers agree.
    m_punchList->setSourceModel(&m_punches);
    m_punchGrid = buildGrid("dgIOData", m_punchList);
    // Delegates are tied to column numbers, so dayPunchesStatement has to deliver the punch date
    // first and the status fourth; the leave and overtime statements likewise need the
    // confirmation as the sixth column. A view does not own such a delegate, hence the grid as its
    // parent.
    m_punchGrid->setItemDelegateForColumn(0, new PunchDateDelegate(m_day.day, m_punchGrid));
    m_punchGrid->setItemDelegateForColumn(3, new StatusDelegate(m_punchGrid));
    m_dateShow = new QLabel(this);
    m_dateShow->setObjectName(QStringLiteral("pnlDateShow"));
    m_dateShow->setAlignment(Qt::AlignCenter);
    m_dateShow->setAutoFillBackground(true);
    QPalette datePalette = m_dateShow->palette();
    datePalette.setColor(QPalette::Window, QColor(255, 255, 192));
    m_dateShow->setPalette(datePalette);
    QFont large = m_dateShow->font();
    large.setPointSizeF(large.pointSizeF() * 1.6);
    large.setBold(true);
    m_dateShow->setFont(large);
    m_actions[1] = button("btnIO", tr("Modify"), &TfrmTimeAttendanceDayShow::btnIOClick);
    QVBoxLayout* punchLayout = listGroup("gbIOData", tr("In / Out Data"), m_punchGrid, m_actions[1]);
    punchLayout->insertWidget(0, m_dateShow);
    m_leaveGrid = buildGrid("dgLeaveData", &m_leave);
    m_leaveGrid->setItemDelegateForColumn(5, new ConfirmDelegate(m_leaveGrid));
    m_actions[2] = button("btnLeave", tr("Modify"), &TfrmTimeAttendanceDayShow::btnLeaveClick);
    listGroup("gbLeaveData", tr("Leave Data"), m_leaveGrid, m_actions[2]);
    m_overTimeGrid = buildGrid("dgOverTimeData", &m_overTime);
    m_overTimeGrid->setItemDelegateForColumn(5, new ConfirmDelegate(m_overTimeGrid));
    m_actions[3] = button("btnOverTime", tr("Modify"), &TfrmTimeAttendanceDayShow::btnOverTimeClick);
    listGroup("gbOverTimeData", tr("OverTime Data"), m_overTimeGrid, m_actions[3]);
    outer->addLayout(right, 1);

    // The signal activated comes from a choice by the user and not from code, so showShift can set
    // the box without starting a write to the database.
    connect(m_shiftBox, &QComboBox::activated, this, &TfrmTimeAttendanceDayShow::cmbShiftChange);
    connect(m_leaveGrid, &QTableView::clicked, this, &TfrmTimeAttendanceDayShow::dgLeaveDataCellClick);
    connect(m_overTimeGrid, &QTableView::clicked, this, &TfrmTimeAttendanceDayShow::dgOverTimeDataCellClick);
    connect(m_punchGrid, &QTableView::clicked, this, &TfrmTimeAttendanceDayShow::dgIODataCellClick);
}

QTableView* TfrmTimeAttendanceDayShow::buildGrid(const char* name, QAbstractItemModel* model)
{
    auto* grid = new QTableView(this);
    grid->setObjectName(QLatin1String(name));
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(22);
    // Wheel events arrive at the viewport and not at the table itself, so the filter is installed
    // there and eventFilter compares with viewport().
    grid->viewport()->installEventFilter(this);
    return grid;
}

// Loads one list from its statement and returns whether that worked. A new query resets the model,
// so headings, widths and hidden columns are set again on each load. For the punches, grid and
// model are not directly connected, but the filter between them keeps the columns the same, so
// column numbers of the model fit the grid.
bool TfrmTimeAttendanceDayShow::openList(QSqlQueryModel& model, QTableView* grid, const DayStatement& statement)
{
    QSqlQuery query(m_db);
    query.prepare(statement.sql);
    // Values are bound by position, so their order must be that of the placeholders in the SQL.
    for (const QVariant& value : statement.values)
        query.addBindValue(value);
    if (!query.exec()) {
        // The list is emptied so that rows of the former state don't remain and invite clicks as
        // if they were current.
        model.clear();
        reportFailure("DayViewLoadError", query.lastError().text());
        return false;
    }
    model.setQuery(std::move(query));
    // With drivers that can't report the size of a result, the model reads rows in portions. The
    // whole list is needed at once, because callers go by rowCount() when they look for own
    // punches or put the cursor back on a row.
    while (model.canFetchMore())
        model.fetchMore();
    records::captionColumns(model, kAttendanceSection);
    for (int column = 0; column < model.columnCount(); ++column) {
        const QString field = model.record().fieldName(column);
        const bool wide = field == QLatin1String("AttendName") || field == QLatin1String("DoorName")
                          || field == QLatin1String("IOStatus") || field == QLatin1String("IODate");
        grid->setColumnWidth(column, wide ? 130 : 80);
    }
    // The keys and the punch flag serve the commands; they are not shown.
    for (const char* hidden : {"DataNo", "CreatIOData"}) {
        // A statement need not contain both fields, so a missing one is passed over.
        const int column = fieldColumn(model, hidden);
        if (column >= 0)
            grid->setColumnHidden(column, true);
    }
    return true;
}

// The map of punch days is read first and handed to the filter, so the rows of the query are
// judged by the current map as they come in. If the map can't be read, the list stays empty:
// without it a punch would count for its own date, which is wrong for the punches of a night.
void TfrmTimeAttendanceDayShow::reloadPunches()
{
    QHash<qint64, QDate> punchDays;
    QString error;
    if (!readPunchDays(m_db, m_day.holderNo, m_day.day, punchDays, &error)) {
        m_punches.clear();
        reportFailure("DayViewLoadError", error);
    } else {
        m_punchList->setPunchDays(std::move(punchDays));
        if (openList(m_punches, m_punchGrid, dayPunchesStatement(m_day.holderNo, m_day.day)))
            fitPunchDates();
    }
    // The banner with the date stands in when the day has no punch of its own. Punches of other
    // days don't count, so a list that holds nothing but grey rows still shows it.
    bool ownPunch = false;
    for (int row = 0; row < m_punchList->rowCount() && !ownPunch; ++row)
        ownPunch = m_punchList->ownRow(row);
    if (!ownPunch) {
        m_dateShow->setText(records::dateText(m_day.day));
        m_dateShow->show();
    } else {
        m_dateShow->clear();
        m_dateShow->hide();
    }
}

// The two date columns follow their contents, because the next-day and previous-day texts make
// them longer than a plain date. This has to run after whatever else sets widths: the fixed ones
// in openList and the stored layout in showEvent.
void TfrmTimeAttendanceDayShow::fitPunchDates()
{
    for (const char* field : {"IODate", "PunchDay"}) {
        const int column = fieldColumn(m_punches, field);
        if (column >= 0)
            m_punchGrid->resizeColumnToContents(column);
    }
}

void TfrmTimeAttendanceDayShow::reloadLeave()
{
    openList(m_leave, m_leaveGrid, dayLeaveStatement(m_day.holderNo, m_day.day));
}

void TfrmTimeAttendanceDayShow::reloadOverTime()
{
    openList(m_overTime, m_overTimeGrid, dayOverTimeStatement(m_day.holderNo, m_day.day));
}

// A blank entry comes first, so an empty number can be chosen. The numbers are trimmed because
// showShift looks the arrangement up by its exact text, and padding from the database would make
// it miss. If the query fails, the blank entry is all the box holds.
void TfrmTimeAttendanceDayShow::fillShiftBox()
{
    m_shiftBox->clear();
    m_shiftBox->addItem(QString());
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (query.exec(QStringLiteral("SELECT ShiftNo FROM ShiftType ORDER BY ShiftNo")))
        while (query.next())
            m_shiftBox->addItem(query.value(0).toString().trimmed());
}

// Brings box, name, times and flags in line with m_day without writing to the database, so it
// serves the opening, a change and the return from a refused one. An arrangement the box does not
// hold gives index -1, which leaves the box without a choice.
void TfrmTimeAttendanceDayShow::showShift()
{
    const QString& arranged = m_day.arrangement;
    if (arranged == QLatin1String("**")) {
        // A day off: the box shows the arrangement as it stands, the name is the day-off text.
        if (m_shiftBox->findText(arranged) < 0)
            m_shiftBox->addItem(arranged);
        m_shiftBox->setCurrentIndex(m_shiftBox->findText(arranged));
        // The sections are emptied before number and name are set, so the time labels below fall
        // back to the colon, while the mail notice still finds a number and a name for its shift
        // line.
        m_day.shift = ShiftSections{};
        m_day.shift.shiftNo = arranged;
        m_day.shift.shiftName = messageText("AH");
    } else {
        m_shiftBox->setCurrentIndex(m_shiftBox->findText(arranged));
    }
    m_shiftName->setText(m_day.shift.shiftName);
    for (int k = 0; k < 6; ++k) {
        m_startTimes[k]->setText(timeCaption(m_day.shift.startTimes[k]));
        m_endTimes[k]->setText(timeCaption(m_day.shift.endTimes[k]));
        m_startChecks[k]->setChecked(m_day.shift.startChecks[k]);
        m_endChecks[k]->setChecked(m_day.shift.endChecks[k]);
    }
}

// m_shiftEditable is the lock that btnShiftClick switches and cmbShiftChange tests. Setting it
// here alone keeps the state and the look of the box in step with it.
void TfrmTimeAttendanceDayShow::setShiftEditable(bool editable)
{
    m_shiftEditable = editable;
    m_shiftBox->setEnabled(editable);
    records::paintEditable(m_shiftBox, editable);
}

void TfrmTimeAttendanceDayShow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // What follows belongs to the first show alone: a second pass would append the date to the
    // title again and load the stored layouts over widths the user has changed since.
    if (!firstShow(this, m_shown))
        return;
    m_mailMark->clear();
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (query.exec(QStringLiteral("SELECT StringName FROM DefineString WHERE StringID LIKE 'M%' ORDER BY StringID"))) {
        bool first = true;
        while (query.next()) {
            // The blank entry is added together with the first mark, so an empty result leaves the
            // list empty.
            if (std::exchange(first, false))
                m_mailMark->addItem(QString());
            m_mailMark->addItem(query.value(0).toString());
        }
    }
    // A combo box selects its first entry by itself once items are added. Clearing index and text
    // makes the notice start without a mark.
    m_mailMark->setCurrentIndex(-1);
    m_mailMark->setEditText(QString());
    setWindowTitle(windowTitle() + QStringLiteral("  << ") + records::dateText(m_day.day) + QStringLiteral(" >>"));
    if (qz::GetDBGridView) {
        qz::GetDBGridView(m_leaveGrid, kLeaveLayoutKey);
        qz::GetDBGridView(m_overTimeGrid, kOverTimeLayoutKey);
        qz::GetDBGridView(m_punchGrid, kPunchLayoutKey);
        fitPunchDates();
    }
}

void TfrmTimeAttendanceDayShow::closeEvent(QCloseEvent* event)
{
    // A window that was not shown has not loaded the stored layouts, so its default widths must
    // not be saved over them.
    if (qz::SetDBGridView && m_shown) {
        qz::SetDBGridView(m_leaveGrid, kLeaveLayoutKey);
        qz::SetDBGridView(m_overTimeGrid, kOverTimeLayoutKey);
        qz::SetDBGridView(m_punchGrid, kPunchLayoutKey);
    }
    // The day is queued once at the end, however many corrections were made, and a change of shift
    // takes its own way into the queue. A failure is reported but does not keep the window open.
    if (m_changed) {
        QString error;
        const bool queued = m_shiftChanged ? queueShiftChangedDay(m_db, m_day.holderNo, m_day.day, &error)
                                           : queueDay(m_db, m_day.holderNo, m_day.day, &error);
        if (!queued)
            reportFailure("SaveError", error);
    }
    playSound(qz::PlaySoundClose);
    QWidget::closeEvent(event);
}

void TfrmTimeAttendanceDayShow::reportFailure(const char* key, const QString& error)
{
    reportDayViewFailure(key, error);
}

// Asks before a correction begins; an answer other than 6 counts as a refusal and leaves things as
// they are.
bool TfrmTimeAttendanceDayShow::askToChange(const char* question)
{
    return messageBox(question, 36) == 6;
}

void TfrmTimeAttendanceDayShow::btnShiftClick()
{
    // The button works as a switch: while the box is open, a second press locks it without a
    // question. A shift chosen in between stays written.
    if (m_shiftEditable)
        return setShiftEditable(false);
    if (!askToChange("ChangeShift"))
        return;
    setShiftEditable(true);
    m_shiftBox->setFocus();
}

// Writes the chosen number at once, without a separate save step. The copy in m_day is changed
// after the write has succeeded, so showShift can still bring back the former shift when the write
// fails or is refused.
void TfrmTimeAttendanceDayShow::cmbShiftChange()
{
    if (!m_shiftEditable)
        return;
    const QString shiftNo = m_shiftBox->currentText().trimmed();
    QString error;
    bool notYours = false;
    if (!writeDayArrangement(m_db, m_day.holderNo, m_day.day, shiftNo, &error, &notYours)) {
        // The box shows the day's shift as it stands.
        showShift();
        if (notYours)
            return pickers::refuseHolders(kAttendanceSection, {m_day.holderNo});
        return reportFailure("SaveError", error);
    }
    markChangedByHand(m_db, m_day.holderNo, m_day.day);
    m_changed = true;
    m_shiftChanged = true;
    m_day.arrangement = shiftNo;
    // A number for which no sections can be loaded leaves them empty. The number is set afterwards
    // in either case, since the mail notice takes it from here.
    m_day.shift = loadShiftSections(m_db, shiftNo).value_or(ShiftSections{});
    m_day.shift.shiftNo = shiftNo;
    showShift();
}

// Builds the two callbacks for a quick window: changed marks the day and notes the change here,
// closed reads one list again. reloadList names that list, so the same code serves punches, leave
// and overtime.
QuickHooks TfrmTimeAttendanceDayShow::quickHooks(void (TfrmTimeAttendanceDayShow::*reloadList)())
{
    // The quick window may outlive this one; the day it saved a change of is marked all the same.
    QPointer<TfrmTimeAttendanceDayShow> self(this);
    QuickHooks hooks;
    // Connection, holder and day are captured as copies, so marking the day does not need this
    // window. A copied QSqlDatabase still refers to the same connection. The lambda is mutable
    // because markChangedByHand takes the connection by non-const reference.
    hooks.changed = [self, db = m_db, holderNo = m_day.holderNo, day = m_day.day]() mutable {
        markChangedByHand(db, holderNo, day);
        if (self)
            self->setChanged();
    };
    hooks.closed = [self, reloadList] {
        if (self)
            (self.data()->*reloadList)();
    };
    return hooks;
}

void TfrmTimeAttendanceDayShow::btnIOClick()
{
    if (!askToChange("AddIORecord"))
        return;
    // Without the host function the rights are 0, so no bit is granted by default.
    const int rights = qz::GetProgramRight ? qz::GetProgramRight(kManualPunchProgram) : 0;
    auto* quick = new TfrmTimeAttendanceEasyIO(m_db, QuickDay{m_day.holderNo, m_day.holderName, m_day.day, {}, {}},
                                               rights, quickHooks(&TfrmTimeAttendanceDayShow::reloadPunches));
    attendanceSurface().track(quick);
    records::presentWindow(quick);
}

QString TfrmTimeAttendanceDayShow::lastSectionEnd() const
{
    // The end of the last section in use: the one before the first section without an end.
    int last = 5;
    // With ends at 12:00 and 17:00 and a colon in the third label, the loop stops at k = 2 and
    // last becomes 1, so 17:00 is returned. A colon in the first label gives -1 and thus an empty
    // text; with six ends the preset 5 stands.
    for (int k = 0; k < 6; ++k)
        if (m_endTimes[k]->text().trimmed() == QLatin1String(":")) {
            last = k - 1;
            break;
        }
    return last < 0 ? QString() : m_endTimes[last]->text().trimmed();
}

void TfrmTimeAttendanceDayShow::btnLeaveClick()
{
    if (!askToChange("AddLeave"))
        return;
    // The quick window receives the first start and the last end of the day as the labels show
    // them now, so a shift changed just before is taken into account. The colon is turned into an
    // empty text, because it is a placeholder and not a time.
    const QString from = m_startTimes[0]->text().trimmed();
    openQuickLeave(m_db,
                   QuickDay{m_day.holderNo, m_day.holderName, m_day.day,
                            from == QLatin1String(":") ? QString() : from, lastSectionEnd()},
                   quickHooks(&TfrmTimeAttendanceDayShow::reloadLeave));
}

void TfrmTimeAttendanceDayShow::btnOverTimeClick()
{
    if (!askToChange("AddOverTime"))
        return;
    openQuickOverTime(m_db, QuickDay{m_day.holderNo, m_day.holderName, m_day.day, {}, {}},
                      quickHooks(&TfrmTimeAttendanceDayShow::reloadOverTime));
}

// Reverses the confirmation of one record through the write function it is given, and tells the
// user about the outcome; leave and overtime share it that way. Without the correction right
// nothing is written, and Unchanged is returned after the error sound. The result goes back to the
// caller, so the leave list can react to an effect on the punches.
leave::ConfirmResult TfrmTimeAttendanceDayShow::flipConfirmation(const QSqlQueryModel& model, int row,
                                                                 ConfirmWrite write, const char* program,
                                                                 const char* refusedMessage)
{
    if ((m_rights & kCorrectRight) == 0) {
        playSound(qz::PlaySoundError);
        leave::ConfirmResult refused;
        refused.outcome = leave::ConfirmOutcome::Unchanged;
        return refused;
    }
    // The record of the clicked row, by its key.
    const QSqlRecord record = model.record(row);
    // A Confirm value of 0 or an empty one leads to a confirmation; any other value leads to its
    // withdrawal.
    const bool confirm = record.value(QStringLiteral("Confirm")).toInt() == 0;
    const leave::ConfirmResult result = write(m_db, record.value(QStringLiteral("DataNo")).toLongLong(), confirm);
    switch (result.outcome) {
    case leave::ConfirmOutcome::Changed:
        // The entry names the short date and the holder. A changed balance adds a second entry
        // with the holder number alone.
        logEdit(program, shortDate(result.date) + u'_' + result.holderNo);
        if (result.balanceChange != 0)
            logEdit(program, result.holderNo);
        if (result.patchNotCredited)
            messageBox("PatchNotCredited", 64);
        break;
    case leave::ConfirmOutcome::Unchanged:
        break;
    case leave::ConfirmOutcome::BalanceRefused:
        playSound(qz::PlaySoundError);
        messageBox(refusedMessage, 16);
        break;
    case leave::ConfirmOutcome::NotYours:
        pickers::refuseHolders(kAttendanceSection, {result.holderNo});
        break;
    case leave::ConfirmOutcome::BalanceOutOfRange:
        leave::refuseBalanceOutOfRange(kAttendanceSection, {result.holderNo});
        break;
    case leave::ConfirmOutcome::Failed:
        reportFailure("SaveError", result.error);
        break;
    }
    return result;
}

// A click on the Confirm cell reverses the record, and the list is read again after a click in
// whatever column. The name of the short balance has to be fetched before that, while the row
// still refers to the clicked record.
void TfrmTimeAttendanceDayShow::dgLeaveDataCellClick(const QModelIndex& index)
{
    const int row = index.isValid() ? index.row() : -1;
    const bool onConfirm = row >= 0 && index.column() == fieldColumn(m_leave, "Confirm");
    // A click elsewhere in the list marks the day as looked at and changed, as sites know it; a
    // refused or failed confirmation changes nothing, so it leaves nothing to analyse again.
    bool changed = !onConfirm;
    if (onConfirm) {
        // A short balance is named as the leave windows name it: patch holiday or annual holiday.
        const char* shortBalance = leave::balanceShortKey(m_leave.record(row).value(QStringLiteral("AttendNo")).toString());
        const leave::ConfirmResult result =
            flipConfirmation(m_leave, row, leave::setLeaveConfirmed, kLeaveProgram, shortBalance);
        changed = result.outcome == leave::ConfirmOutcome::Changed;
        // Confirming leave can also affect punches, which the result reports in punch. Without the
        // reload the punch list would go on showing the former state.
        if (changed && result.punch != leave::PunchEffect::None)
            reloadPunches();
    }
    reloadLeave();
    if (changed)
        m_changed = true;
    // Reading the list again resets the model and drops the selection. It is put back by position,
    // unless the list has become too short for that row.
    if (row >= 0 && row < m_leave.rowCount())
        m_leaveGrid->setCurrentIndex(m_leave.index(row, index.column()));
}

// Passes the overtime write function and one fixed message for a refused balance, where the leave
// list has to choose the message by the kind of leave. The current cell is restored by position
// after the reload here too.
void TfrmTimeAttendanceDayShow::dgOverTimeDataCellClick(const QModelIndex& index)
{
    const int row = index.isValid() ? index.row() : -1;
    if (row >= 0 && index.column() == fieldColumn(m_overTime, "Confirm"))
        flipConfirmation(m_overTime, row, leave::setOverTimeConfirmed, kOverTimeProgram, "PatchCreditUsed");
    reloadOverTime();
    if (row >= 0 && row < m_overTime.rowCount())
        m_overTimeGrid->setCurrentIndex(m_overTime.index(row, index.column()));
}

void TfrmTimeAttendanceDayShow::dgIODataCellClick(const QModelIndex& index)
{
    // The hint starts empty, so a click on another column or status removes the tooltip left by an
    // earlier one.
    QString hint;
    const int statusColumn = fieldColumn(m_punches, "IOStatus");
    const int doorColumn = fieldColumn(m_punches, "DoorName");
    if (index.isValid() && (index.column() == statusColumn || index.column() == doorColumn)) {
        // The clicked row is a listed one and is therefore read through the filter; the column
        // numbers are the same in filter and model.
        const int status = m_punchList->record(index.row()).value(QStringLiteral("IOStatus")).toInt();
        // These codes are themselves the keys of their texts: status 13 looks up the text named
        // 13.
        if (status >= 11 && status <= 16)
            hint = messageText(QByteArray::number(status).constData());
    }
    m_punchGrid->setToolTip(hint);
}

// Gathers the notice from three places: the labels and lists of this window, the holder's rule row
// for the copies, and the settings file for the sender. The result is opened as a link, so the
// user's mail program does the sending.
void TfrmTimeAttendanceDayShow::btnMailNoticeClick()
{
    // The day goes out only while the holder is in the user's departments.
    if (!holderYours(m_db, m_day.holderNo))
        return;
    MailNotice notice;
    notice.address = m_email;
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT MailList FROM AttendRule WHERE HolderNo = ?"));
    query.addBindValue(m_day.holderNo);
    // A holder without a rule row, or a query that fails, just leaves the notice without copies.
    if (query.exec() && query.next())
        notice.copies = mailListAddresses(query.value(0).toString());
    const parameters::SenderSettings sender = parameters::readSenderSettings(
        parameters::senderSettingsFile(qz::GetProgramPath ? QString::fromUtf8(qz::GetProgramPath()) : QString()));
    notice.subjectWord = sender.subject.trimmed().isEmpty() ? messageText("TimeAttendanceSystemNotice")
                                                            : sender.subject.trimmed();
    // An address needs both id and host; with either one blank, the signature is the sender's name
    // alone. The outer trim of the signature removes the leading blank that an empty name would
    // leave before the bracket.
    const QString senderAddress = sender.id.trimmed().isEmpty() || sender.host.trimmed().isEmpty()
                                      ? QString()
                                      : sender.id.trimmed() + u'@' + sender.host.trimmed();
    notice.signature = senderAddress.isEmpty() ? sender.senderName.trimmed()
                                               : (sender.senderName.trimmed() + QStringLiteral(" <") + senderAddress
                                                  + u'>').trimmed();
    notice.holderNo = m_day.holderNo;
    notice.holderName = m_day.holderName;
    notice.resultName = m_resultName->text();
    notice.mark = m_mailMark->currentText();
    // Number and name are joined as in "03 : Day". The text for a missing shift appears when both
    // are empty; a day off has its number from showShift and so keeps a line of its own.
    notice.shiftLine = m_day.shift.shiftNo.isEmpty() && m_day.shift.shiftName.isEmpty()
                           ? messageText("NoShiftData")
                           : m_day.shift.shiftNo + QStringLiteral(" : ") + m_day.shift.shiftName;
    // The sections as the window shows them now (after a change of shift, the new ones).
    for (int k = 0; k < 6; ++k) {
        const QString start = m_startTimes[k]->text().trimmed();
        if (!start.isEmpty() && start != QLatin1String(":"))
            notice.sectionLines << start + u'~' + m_endTimes[k]->text().trimmed();
    }
    // The day's own punches; the date is that of the last of them.
    QDate lastPunch;
    for (int row = 0; row < m_punchList->rowCount(); ++row) {
        if (!m_punchList->ownRow(row))
            continue;
        const QSqlRecord punch = m_punchList->record(row);
        // Overwritten with each own punch, so after the loop it holds the date of the last one in
        // list order. For a night shift that can be the day after the one shown.
        lastPunch = punch.value(QStringLiteral("IODate")).toDate();
        notice.punchLines << shortDate(lastPunch) + u' ' + punch.value(QStringLiteral("IOTime")).toString();
    }
    // Without own punches the date of the window is written as year, month and day without leading
    // zeros, for example 2024/3/5.
    notice.dateText = !notice.punchLines.isEmpty()
                          ? shortDate(lastPunch)
                          : QStringLiteral("%1/%2/%3").arg(m_day.day.year()).arg(m_day.day.month()).arg(m_day.day.day());
    notice.shiftTitle = messageText("ShiftData");
    notice.punchTitle = messageText("PunchCardRecord");
    notice.nilText = messageText("NilRecord");
    // The desktop's mail program (or a handler installed for "mailto") takes the link.
    if (!QDesktopServices::openUrl(mailNoticeUrl(notice))) {
        playSound(qz::PlaySoundError);
        messageBox("MailNoticeFailed", 16);
    }
}

void TfrmTimeAttendanceDayShow::btnCloseNewClick()
{
    // The caller's refresh runs when a change was noted, and before close(), because the window is
    // deleted after closing.
    if (m_changed && m_refreshView)
        m_refreshView();
    close();
}

// Makes the wheel move the current row of a list by one instead of scrolling the view. Returning
// true keeps the event from the grid, even when the list is empty; other events take the usual
// way.
bool TfrmTimeAttendanceDayShow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel)
        for (QTableView* grid : {m_punchGrid, m_leaveGrid, m_overTimeGrid})
            if (watched == grid->viewport()) {
                const int rows = grid->model()->rowCount();
                if (rows > 0) {
                    const QModelIndex current = grid->currentIndex();
                    const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
                    // Without a current row the count starts at -1, so a turn down goes to row 0.
                    // The bounds hold the cursor at the ends: with 4 rows, a turn down on row 3
                    // stays on row 3.
                    const int row = qBound(0, (current.isValid() ? current.row() : -1) + (delta < 0 ? 1 : -1), rows - 1);
                    grid->setCurrentIndex(grid->model()->index(row, current.isValid() ? current.column() : 0));
                }
                return true;
            }
    return QWidget::eventFilter(watched, event);
}

} // namespace qz::attendance
