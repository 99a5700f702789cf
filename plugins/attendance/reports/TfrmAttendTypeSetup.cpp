/*
 * Lets the user order the attend types and turn their switches, working on the list m_types in
 * memory. The constructor builds the widgets, reads the types from the database and takes the unit
 * choices from the ini file. showList then rebuilds the grid from the list after each change, so a
 * grid row and a list entry share one index. The handlers that alter the list set m_changed, and
 * btnOKClick saves the list to the database only when that flag is set, clearing it once the save
 * has succeeded.
 */
#include "TfrmAttendTypeSetup.h"

#include "AttendancePlugin.h"
#include "AttendanceWidgets.h"

#include "qz/Binders.h"
#include "qz/IniFile.h"
#include "qz/plugin/PluginSurface.h"
#include "qz/records/ColumnCaptions.h"
#include "qz/records/ListMoves.h"
#include "qz/records/RecordQueries.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QPointer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace qz::attendance {

namespace {

// The statistics window reads the same ini section, so the unit choices written here reach it when
// it is next shown for the first time.
const QString kSection = QStringLiteral("TimeAttendanceStatistical");
// The key under which the utility library keeps the grid's column layout.
const char* const kLayoutKey = "QZTimeAttendanceTypeSetData";
// The positions must match the header labels set in the constructor and the items appended in
// showList, because the click handlers choose the switch by column number.
enum Column { IndexColumn, NameColumn, TimeColumn, CountColumn };

QString setting(const char* key, const QString& defaultValue)
{
    return qz::IniFile::read(programIni(), kSection, QString::fromLatin1(key), defaultValue);
}

// The statistics window compares these values with the text "1", while this window converts them
// to numbers; "1" and "0" suit both readers.
QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// The green tick of a switch that is on and the red cross of one that is off.
QPixmap switchPicture(bool on)
{
    QPixmap picture(16, 16);
    // A new pixmap has undefined pixels until it is filled, and the transparent fill lets the
    // row's own background show around the mark.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(on ? QColor(0, 150, 0) : QColor(200, 0, 0), 2.5));
    if (on) {
        painter.drawPolyline(QPolygonF({QPointF(2, 9), QPointF(6, 13), QPointF(14, 3)}));
    } else {
        painter.drawLine(QPointF(3, 3), QPointF(13, 13));
        painter.drawLine(QPointF(13, 3), QPointF(3, 13));
    }
    return picture;
}

// Only 1 gives the tick. A 0 gives the cross with the text "0", and a negative value gives the
// same cross with an empty text, so the two can still be told apart.
QStandardItem* switchItem(int value)
{
    auto* item = new QStandardItem;
    item->setData(switchPicture(value == 1), Qt::DecorationRole);
    // The switch's value as the user's screen reader and the tests read it; empty stays empty.
    item->setData(value < 0 ? QString() : QString::number(value), Qt::AccessibleTextRole);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace

TfrmAttendTypeSetup::TfrmAttendTypeSetup(QSqlDatabase db, QWidget* parent) : QWidget(parent), m_db(std::move(db))
{
    setObjectName(QStringLiteral("frmAttendTypeSetup"));
    setWindowTitle(tr("Setup"));
    // Closing also deletes the window, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* outer = new QHBoxLayout(this);
    dgdAttendType = new QTableView(this);
    dgdAttendType->setObjectName(QStringLiteral("dgdAttendType"));
    dgdAttendType->setModel(&m_model);
    // With editing off, a double click on a cell opens no editor and is left to turn the switch.
    dgdAttendType->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dgdAttendType->setSelectionMode(QAbstractItemView::SingleSelection);
    dgdAttendType->setSelectionBehavior(QAbstractItemView::SelectRows);
    dgdAttendType->setMinimumWidth(420);
    m_model.setHorizontalHeaderLabels({records::fieldCaption(kAttendanceSection, QStringLiteral("AttendIndex")),
                                       records::fieldCaption(kAttendanceSection, QStringLiteral("AttendName")),
                                       messageText("AttendTypeHours"), messageText("AttendTypeTimes")});
    // The labels set just before give the model its four columns; without them the header would
    // have no name section to stretch.
    dgdAttendType->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    dgdAttendType->horizontalHeader()->setSectionsClickable(true);
    outer->addWidget(dgdAttendType, 1);

    auto* side = new QVBoxLayout;
    // The buttons join the side column in the order of the calls, so moving a call moves the
    // button on the screen.
    const auto button = [this, side](const char* text, const char* name, void (TfrmAttendTypeSetup::*handler)()) {
        auto* b = new QPushButton(tr(text), this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        side->addWidget(b);
        connect(b, &QPushButton::clicked, this, handler);
    };
    button("Up", "btnUp", &TfrmAttendTypeSetup::btnUpClick);
    button("Down", "btnDown", &TfrmAttendTypeSetup::btnDownClick);
    side->addSpacing(12);
    rabMin = new QRadioButton(tr("Count as Min"), this);
    rabMin->setObjectName(QStringLiteral("rabMin"));
    rabMin->setChecked(true);
    rabHour = new QRadioButton(tr("Count as Hour"), this);
    rabHour->setObjectName(QStringLiteral("rabHour"));
    chkRoundoff = new QCheckBox(tr("Round Off"), this);
    chkRoundoff->setObjectName(QStringLiteral("chkRoundoff"));
    side->addWidget(rabMin);
    side->addWidget(rabHour);
    side->addWidget(chkRoundoff);
    side->addSpacing(12);
    button("Save", "btnOK", &TfrmAttendTypeSetup::btnOKClick);
    side->addStretch();
    button("Exit", "btnExit", &TfrmAttendTypeSetup::btnExitClick);
    outer->addLayout(side);

    // Round-off applies to hours only; its state is kept while minutes are chosen.
    connect(rabHour, &QRadioButton::clicked, chkRoundoff, [this] { chkRoundoff->setEnabled(true); });
    connect(rabMin, &QRadioButton::clicked, chkRoundoff, [this] { chkRoundoff->setEnabled(false); });
    connect(dgdAttendType, &QTableView::doubleClicked, this, &TfrmAttendTypeSetup::dgdAttendTypeDblClick);
    connect(dgdAttendType->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TfrmAttendTypeSetup::dgdAttendTypeTitleClick);
    // The wheel moves the current type instead of scrolling the grid.
    dgdAttendType->viewport()->installEventFilter(this);

    // After a failed read the list stays empty and the window still opens. The unit can then be
    // saved, while the empty test in btnOKClick keeps the empty list from being written.
    if (const auto types = readSetupTypes(m_db))
        m_types = *types;
    else
        messageBox("ReadError", 16);
    showList(0);

    // The two radio buttons exclude each other, so the later test wins: with both keys at 1, hours
    // are chosen. With both at 0, minutes stay chosen from the construction above.
    if (setting("CountMin", QStringLiteral("1")).toInt() != 0)
        rabMin->setChecked(true);
    if (setting("CountHour", QStringLiteral("0")).toInt() != 0)
        rabHour->setChecked(true);
    chkRoundoff->setChecked(setting("RoundOff", QStringLiteral("0")).toInt() != 0);
    // setChecked sends no clicked signal, so the handlers connected above have not run and the
    // enabled state must be set here.
    chkRoundoff->setEnabled(!rabMin->isChecked());
}

void TfrmAttendTypeSetup::showList(int currentRow)
{
    // Removing the rows keeps the header labels, which clear() would drop as well.
    m_model.removeRows(0, m_model.rowCount());
    for (size_t i = 0; i < m_types.size(); ++i) {
        auto* index = new QStandardItem(QString::number(i + 1));
        index->setTextAlignment(Qt::AlignCenter);
        m_model.appendRow({index, new QStandardItem(m_types[i].name), switchItem(m_types[i].showTime),
                           switchItem(m_types[i].showCount)});
    }
    // An empty grid is left out because the clamp would get -1 as its upper bound. With five types
    // a wanted row 7 becomes row 4, and the column -1 of an invalid index becomes 0.
    if (m_model.rowCount() > 0)
        dgdAttendType->setCurrentIndex(m_model.index(std::clamp(currentRow, 0, m_model.rowCount() - 1),
                                                     std::max(dgdAttendType->currentIndex().column(), 0)));
}

void TfrmAttendTypeSetup::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    firstShow(this, m_shown, [this] {
        if (qz::GetDBGridView)
            qz::GetDBGridView(dgdAttendType, kLayoutKey);
    });
}

bool TfrmAttendTypeSetup::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == dgdAttendType->viewport() && event->type() == QEvent::Wheel) {
        const int step = records::wheelRowStep(static_cast<QWheelEvent*>(event));
        const int row = dgdAttendType->currentIndex().row();
        if (step != 0 && m_model.rowCount() > 0)
            dgdAttendType->setCurrentIndex(m_model.index(std::clamp(row + step, 0, m_model.rowCount() - 1),
                                                         std::max(dgdAttendType->currentIndex().column(), 0)));
        // The event is swallowed even when the step is 0 or the grid is empty; passed on, it would
        // scroll the view.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The selection follows the moved type: moving row 3 up selects row 2. When moveSetupType refuses,
// nothing is redrawn or marked as changed. The name hides QWidget::move, so placing the window
// from inside this class needs the qualified name.
void TfrmAttendTypeSetup::move(bool up)
{
    const int row = dgdAttendType->currentIndex().row();
    if (!moveSetupType(m_types, row, up))
        return;
    m_changed = true;
    showList(up ? row - 1 : row + 1);
}

void TfrmAttendTypeSetup::btnUpClick() { move(true); }

void TfrmAttendTypeSetup::btnDownClick() { move(false); }

void TfrmAttendTypeSetup::dgdAttendTypeDblClick(const QModelIndex& index)
{
    if (!index.isValid() || size_t(index.row()) >= m_types.size())
        return;
    SetupType& type = m_types[size_t(index.row())];
    if (index.column() == TimeColumn) {
        // The normal day has no time value to show: its switch only goes off.
        const bool normalDay = type.code.compare(QLatin1String("VV"), Qt::CaseInsensitive) == 0;
        // For other types a 1 becomes 0, and both 0 and a negative value become 1.
        type.showTime = normalDay ? 0 : (type.showTime == 1 ? 0 : 1);
        m_changed = true;
        showList(index.row());
        if (normalDay)
            messageBox("AttendNotice", 64);
    } else if (index.column() == CountColumn) {
        type.showCount = type.showCount == 1 ? 0 : 1;
        m_changed = true;
        showList(index.row());
    }
}

void TfrmAttendTypeSetup::dgdAttendTypeTitleClick(int column)
{
    const int row = dgdAttendType->currentIndex().row();
    if (m_types.empty() || (column != TimeColumn && column != CountColumn))
        return;
    // Every row takes the opposite of the current row's switch, the normal day too.
    const SetupType& current = m_types[size_t(std::max(row, 0))];
    // The value is fixed before the loop, since current refers to an entry the loop overwrites. If
    // the current row has 1, all rows get 0; afterwards the rows agree, so a second click sets
    // them all to 1.
    const int value = (column == TimeColumn ? current.showTime : current.showCount) == 1 ? 0 : 1;
    for (SetupType& type : m_types)
        (column == TimeColumn ? type.showTime : type.showCount) = value;
    m_changed = true;
    showList(0);
}

void TfrmAttendTypeSetup::btnOKClick()
{
    const QString path = programIni();
    // The unit goes to the ini file on each Save, before the types are looked at, so it is kept
    // even if the list is unchanged or its save fails.
    qz::IniFile::write(path, kSection, QStringLiteral("CountMin"), flag(rabMin->isChecked()));
    qz::IniFile::write(path, kSection, QStringLiteral("CountHour"), flag(rabHour->isChecked()));
    qz::IniFile::write(path, kSection, QStringLiteral("RoundOff"), flag(chkRoundoff->isChecked()));
    if (m_types.empty() || !m_changed)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool saved = saveSetupTypes(m_db, m_types, &error);
    // The normal cursor comes back before any message is shown, on success and failure alike.
    QApplication::restoreOverrideCursor();
    if (!saved) {
        // Nothing was written: the order stays as the user arranged it, to be saved again.
        playSound(qz::PlaySoundError);
        if (!records::showDatabaseFailure(kAttendanceSection, m_db))
            messageBox("AttendTypeNotSaved", 16);
        return;
    }
    // Reached only after a successful save; a failed one leaves the flag set, so the next Save
    // tries again.
    m_changed = false;
}

void TfrmAttendTypeSetup::btnExitClick()
{
    // A new statistics window reads the saved columns; what was not saved is dropped. A
    // statistics window opened meanwhile still shows the columns of before, so it gives way.
    if (QPointer<QWidget> stale = attendanceSurface().window(kStatisticsProgram)) {
        // close() runs the window's closeEvent, which deleting alone would not do.
        stale->close();
        // Deletion on close waits for the event loop, so the old window is removed here, before a
        // new one is opened. If close() has already destroyed it, the QPointer is null and the
        // delete does nothing.
        delete stale.data();
    }
    attendanceSurface().open(kStatisticsProgram);
    close();
}

void TfrmAttendTypeSetup::closeEvent(QCloseEvent* event)
{
    // The layout is stored only once the window has been shown, because showEvent is where the
    // stored layout is loaded; otherwise the constructor's widths would replace it.
    if (m_shown && qz::SetDBGridView)
        qz::SetDBGridView(dgdAttendType, kLayoutKey);
    playSound(qz::PlaySoundClose);
    QWidget::closeEvent(event);
}

} // namespace qz::attendance
