/*
 * Dialog that steps through the shift types, edits a shift's advanced rules and section
 * thresholds, and chooses the departments it is offered to. showCurrentRecord reads the grid's
 * current shift into the controls and keeps the reading in m_shownRules; storeCurrent later builds
 * a second ShiftRules from the controls, checks it and passes both to ShiftStore, so that
 * differing columns alone are written. Three flags steer this: m_edit allows typing, m_modified
 * marks unsaved typing, and m_loading marks changes made by the program itself. The move buttons,
 * Cancel and closing ask offerSaveEdit first, while the grid still stands on the old shift.
 * Department choices stay outside this cycle and are written at once.
 */
#include "TfrmTimeAttendanceShiftAdvanceSetup.h"

#include "ShiftGridDelegate.h"
#include "ShiftPlugin.h"

#include "qz/Binders.h"
#include "qz/KeyText.h"
#include "qz/pickers/PermittedDepartments.h"
#include "qz/plugin/SectionTexts.h"
#include "qz/records/ColumnCaptions.h"
#include "qz/records/ReadOnlyLook.h"
#include "qz/records/RecordQueries.h"
#include "qz/records/TimeBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace qz::shifts {

namespace {

// Object names of the threshold edits, completed with the section number from 1 (edtLaterLate2 is
// the late time of the second section). The order is that of thresholdField and of the column
// heads in buildThresholdPage; the three must change together.
const char* const kThresholdNames[] = {"edtEffectiveStartTime", "edtLaterLate", "edtLaterAbsent",
                                       "edtAdvanceEarly", "edtAdvanceAbsent", "edtEffectiveEndTime"};

// Gives threshold i (0 to 5) as a pointer into t, so one loop can both read and write the six
// fields. The pointer is good only as long as t lives, and i is not checked.
QString* thresholdField(SectionThresholds& t, int i)
{
    QString* fields[] = {&t.effectiveStart, &t.laterLate, &t.laterAbsent, &t.advanceEarly, &t.advanceAbsent,
                         &t.effectiveEnd};
    return fields[i];
}

// Position of ShiftSelect in the SELECT of loadDepartmentShifts. Reordering that column list
// without changing this number would make clicks act on another column.
constexpr int kSelectColumn = 3;
// The rights-mask bit of OK: without it the window saves nothing.
constexpr int kOkRight = 0x10;

} // namespace

// The 24-hour bar: each section between its red start and end marks, its effective span as a bar
// (lime for odd, yellow for even sections), and the late, absent, early and advance-absent lines.
class ShiftBar : public QWidget {
public:
    // The width follows timeToBarX: 24 hours of 120 pixels and a margin of 15 on both sides, 2910
    // pixels, which is why the bar sits in a scroll area.
    explicit ShiftBar(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("scbShift"));
        setFixedSize(2 * kBarMargin + 24 * 120, 90);
    }

    // Keeps copies and asks for a repaint, so the caller's arrays may go afterwards. The name
    // hides QWidget::show() for calls made through a ShiftBar pointer.
    void show(const ShiftSections& sections, const std::array<SectionThresholds, kSections>& thresholds)
    {
        m_sections = sections;
        m_thresholds = thresholds;
        update();
    }

protected:
    // Paints from the stored copies alone and reads neither the edits nor the database, so typed
    // thresholds appear after show() has been called with them.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        // The axis starts three hours before the first section: 08:00 gives 5, 02:00 gives 23. An
        // empty first start counts as hour 0 and gives 21.
        const int origin = barOrigin(m_sections[0].start);
        painter.setPen(palette().text().color());
        // 25 ticks, because the hour at which the axis begins is marked again at its right end;
        // the labels wrap at 24, so origin 5 runs 5 to 23, then 0 to 5.
        for (int h = 0; h <= 24; ++h) {
            const int x = kBarMargin + h * 120;
            painter.drawLine(x, 60, x, 70);
            painter.drawText(x - 10, 85, QString::number((origin + h) % 24));
        }
        for (int k = 0; k < kSections; ++k) {
            const SectionTimes& s = m_sections[size_t(k)];
            // Without both times there is no span to draw, and the thresholds of such a section
            // are left out as well.
            if (isEmptyTime(s.start) || isEmptyTime(s.end))
                continue;
            const SectionThresholds& t = m_thresholds[size_t(k)];
            const int start = timeToBarX(s.start, origin);
            int end = timeToBarX(s.end, origin);
            // timeToBarX places a time within 24 hours of the origin, so an end beyond the origin
            // hour lands left of its start. With origin 5, 20:00 is at 1815 and an end at 05:00 at
            // 15; adding 2880 moves it to 2895, the last tick.
            if (end < start)
                end += 24 * 120;
            // An empty effective time falls back to the section's own start or end, so the bar
            // then stops at the red mark.
            const auto at = [&](const QString& time, int fallback) {
                return isEmptyTime(time) ? fallback : timeToBarX(time, origin);
            };
            // k counts from 0, so an even k is the first, third or fifth section. The bar is
            // filled before the marks are drawn, or it would cover them.
            painter.fillRect(QRect(QPoint(at(t.effectiveStart, start), 20), QPoint(at(t.effectiveEnd, end), 50)),
                             k % 2 == 0 ? QColor(Qt::green) : QColor(Qt::yellow));
            painter.setPen(QPen(Qt::red, 2));
            painter.drawLine(start, 10, start, 58);
            painter.drawLine(end, 10, end, 58);
            painter.setPen(QPen(Qt::blue, 1));
            for (const QString& line : {t.laterLate, t.laterAbsent, t.advanceEarly, t.advanceAbsent})
                if (!isEmptyTime(line))
                    painter.drawLine(timeToBarX(line, origin), 14, timeToBarX(line, origin), 54);
        }
    }

private:
    // Empty until the first show(): a paint before that finds no section with times and draws the
    // axis alone.
    ShiftSections m_sections{};
    std::array<SectionThresholds, kSections> m_thresholds{};
};

// m_store is built from the member m_db, not from the moved-from parameter, so the class must
// declare m_db before m_store: members are initialised in the order of declaration. The order of
// the body matters too: pages first, then the missing department rows, the shift list, the current
// row, its record, and view mode last.
TfrmTimeAttendanceShiftAdvanceSetup::TfrmTimeAttendanceShiftAdvanceSetup(QSqlDatabase db, int rights,
                                                                         const QString& shiftNo, QWidget* parent)
    : QDialog(parent), m_db(std::move(db)), m_rights(rights),
      m_store(m_db, [this](const QString& detail) { log(detail); })
{
    setObjectName(QStringLiteral("frmTimeAttendanceShiftAdvanceSetup"));
    setWindowTitle(tr("Shift Type Advance Setup"));
    auto* layout = new QVBoxLayout(this);

    auto* tools = new QHBoxLayout;
    // autoDefault is switched off here and on the other tool buttons, so that Enter in an edit
    // does not press one of them.
    const auto button = [&](const char* name, const QString& caption, void (TfrmTimeAttendanceShiftAdvanceSetup::*slot)()) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        tools->addWidget(b);
        return b;
    };
    // Bit 0x04 of the rights enables Edit. The other ways to write check m_edit or the OK bit
    // themselves.
    button("btnEdit", tr("Edit"), &TfrmTimeAttendanceShiftAdvanceSetup::btnEditClick)->setEnabled(rights & 0x04);
    button("btnOK", tr("OK"), &TfrmTimeAttendanceShiftAdvanceSetup::btnOKClick)->setEnabled(rights & kOkRight);
    button("btnCancel", tr("Cancel"), &TfrmTimeAttendanceShiftAdvanceSetup::btnCancelClick);
    // -1 and 1 are steps from the current row; -2 and 2 are markers for the first and last row,
    // not distances.
    for (const auto& [name, caption, step] : {std::tuple{"btnFirst", tr("First"), -2}, std::tuple{"btnPrev", tr("Prev"), -1},
                                              std::tuple{"btnNext", tr("Next"), 1}, std::tuple{"btnLast", tr("Last"), 2}}) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        // A copy for the lambda, which runs long after the loop's tuple is gone.
        const int move = step;
        connect(b, &QPushButton::clicked, this, [this, move] {
            const int rows = m_shifts.rowCount();
            const int current = m_shiftGrid->currentIndex().row();
            // moveTo clamps the row, so Prev on the first row and Next on the last stay where they
            // are and read the shift again.
            moveTo(move == -2 ? 0 : move == 2 ? rows - 1 : current + move);
        });
        tools->addWidget(b);
    }
    auto* exit = new QPushButton(tr("Exit"), this);
    exit->setObjectName(QStringLiteral("btnExit"));
    exit->setAutoDefault(false);
    // reject() ends in done(), which is overridden below, so leaving by this button also asks
    // about unsaved changes.
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    tools->addWidget(exit);
    tools->addStretch();
    m_mode = new QLabel(this);
    m_mode->setObjectName(QStringLiteral("sbMode"));
    tools->addWidget(m_mode);
    layout->addLayout(tools);

    m_shiftGrid = new QTableView(this);
    m_shiftGrid->setObjectName(QStringLiteral("dgdType"));
    m_shiftGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_shiftGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_shiftGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_shiftGrid->setModel(&m_shifts);
    m_shiftGrid->setMaximumHeight(170);
    m_shiftGrid->setItemDelegate(new ShiftGridDelegate({}, m_shiftGrid));
    layout->addWidget(m_shiftGrid);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pagType"));
    auto* rules = new QWidget;
    rules->setObjectName(QStringLiteral("tbsAdvShiftSet"));
    auto* picture = new QWidget;
    picture->setObjectName(QStringLiteral("tbsShiftPicture"));
    auto* departments = new QWidget;
    departments->setObjectName(QStringLiteral("tbsDepartmentShift"));
    // The order of the tabs matters: storeCurrent opens page 1, the thresholds, when it refuses a
    // time.
    m_pages->addTab(rules, tr("Shift Rules"));
    m_pages->addTab(picture, tr("Shift Picture"));
    m_pages->addTab(departments, tr("Department Shift Setup"));
    // The pages create the controls and fill m_editables, so they must be built before
    // showCurrentRecord and enterMode use them.
    buildRulesPage(rules);
    buildThresholdPage(picture);
    buildDepartmentPage(departments);
    layout->addWidget(m_pages);

    // The department rows of every shift for the user's departments (none when the rights
    // cannot be read); orphans of all go.
    const std::optional<pickers::PermittedDepartments> permitted =
        pickers::loadLoginUserDepartments(m_db, kShiftSection);
    QStringList targets;
    if (permitted)
        for (const pickers::DepartmentEntry& department : permitted->departments)
            targets << department.number;
    // Done before showCurrentRecord lists the department rows, so that pairs added here are in the
    // first list. Without readable rights targets is empty and no pair is added.
    m_store.completeDepartmentShifts(targets);

    loadShiftList();
    // Connected after setModel, since the view gets a new selection model with its model and an
    // earlier connection would stay on the old one.
    connect(m_shiftGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now, const QModelIndex& before) {
                // m_loading marks a row set by the program, whose caller shows the record itself;
                // without the test it would be read twice.
                if (m_loading || now.row() == before.row())
                    return;
                showCurrentRecord();
            });
    // Starts on the shift the caller named, or on the first row when the list does not contain it.
    int row = 0;
    for (int r = 0; r < m_shifts.rowCount(); ++r)
        if (sameKey(m_shifts.record(r).value(0).toString(), shiftNo))
            row = r;
    // The qz functions are optional hooks, tested before use here and below, so the dialog also
    // works where one is not set.
    if (qz::SetupFormLanguage)
        qz::SetupFormLanguage(this, kShiftSection);
    // The two names must match those in done(), which stores the grid layouts under them.
    if (qz::GetDBGridView) {
        qz::GetDBGridView(m_shiftGrid, "dgdTypeOfShift");
        qz::GetDBGridView(m_departmentGrid, "dgdSetOfShift");
    }
    m_loading = true;
    m_shiftGrid->setCurrentIndex(m_shifts.index(row, 0));
    m_loading = false;
    showCurrentRecord();
    // Last, because filling the type lists and setting values emits change signals; view mode
    // clears m_modified and locks the controls.
    enterMode(false);
    resize(980, 680);
    if (qz::PlaySoundOpen)
        qz::PlaySoundOpen();
}

TfrmTimeAttendanceShiftAdvanceSetup::~TfrmTimeAttendanceShiftAdvanceSetup() = default;

// The three helpers below do what a control on this page needs: an object name, a connection to
// setModified and a place in m_editables. A control made without them would neither be locked in
// view mode nor cause the question to save.
void TfrmTimeAttendanceShiftAdvanceSetup::buildRulesPage(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    const auto spin = [&](QWidget* owner, const char* name, int maximum) {
        auto* box = new QSpinBox(owner);
        box->setObjectName(QLatin1String(name));
        // setValue keeps to this range: a stored number above the maximum is shown as the maximum.
        box->setRange(0, maximum);
        connect(box, &QSpinBox::valueChanged, this, &TfrmTimeAttendanceShiftAdvanceSetup::setModified);
        m_editables << box;
        return box;
    };
    const auto check = [&](QWidget* owner, const char* name, const QString& caption) {
        auto* box = new QCheckBox(caption, owner);
        box->setObjectName(QLatin1String(name));
        connect(box, &QCheckBox::toggled, this, &TfrmTimeAttendanceShiftAdvanceSetup::setModified);
        m_editables << box;
        return box;
    };
    const auto list = [&](QWidget* owner, const char* name) {
        auto* box = new QComboBox(owner);
        box->setObjectName(QLatin1String(name));
        connect(box, &QComboBox::currentIndexChanged, this, &TfrmTimeAttendanceShiftAdvanceSetup::setModified);
        m_editables << box;
        return box;
    };
    auto* flexible = new QGroupBox(tr("Flexible Office_Hour Rule"), page);
    flexible->setObjectName(QStringLiteral("gbFlexible"));
    auto* f = new QGridLayout(flexible);
    m_flexible = check(flexible, "chkFlexibleShift", tr("FlexibleShift"));
    m_flexibleTime = spin(flexible, "edtFlexibleTime", 2000);
    f->addWidget(m_flexible, 0, 0);
    f->addWidget(new QLabel(tr("Total Working Time"), flexible), 0, 1);
    f->addWidget(m_flexibleTime, 0, 2);
    f->addWidget(new QLabel(tr("min"), flexible), 0, 3);
    layout->addWidget(flexible);

    auto* overtime = new QGroupBox(tr("OverTime Rule"), page);
    overtime->setObjectName(QStringLiteral("gbOverTime"));
    auto* o = new QGridLayout(overtime);
    m_otEar = check(overtime, "chkOtEar", tr("Working before Office Hours"));
    m_otEarTime = spin(overtime, "edtOtEarTime", 1440);
    m_otEarType = list(overtime, "cmbOtEarType");
    m_otLast = check(overtime, "chkOtLast", tr("Working after Office Hours"));
    m_otLastTime = spin(overtime, "edtOtLastTime", 1440);
    m_otLastType = list(overtime, "cmbOtLastType");
    o->addWidget(m_otEar, 0, 0);
    o->addWidget(m_otEarTime, 0, 1);
    o->addWidget(new QLabel(tr("min to OverWork"), overtime), 0, 2);
    o->addWidget(new QLabel(tr("Type"), overtime), 0, 3);
    o->addWidget(m_otEarType, 0, 4);
    o->addWidget(m_otLast, 1, 0);
    o->addWidget(m_otLastTime, 1, 1);
    o->addWidget(new QLabel(tr("min to OverWork"), overtime), 1, 2);
    o->addWidget(new QLabel(tr("Type"), overtime), 1, 3);
    o->addWidget(m_otLastType, 1, 4);
    layout->addWidget(overtime);

    auto* leave = new QGroupBox(tr("Leave Rule"), page);
    leave->setObjectName(QStringLiteral("gbLeave"));
    auto* l = new QGridLayout(leave);
    m_autoLeave = check(leave, "chkAutoLeave", tr("Auto Leave"));
    m_autoLeaveType = list(leave, "cmbAutoLeaveType");
    l->addWidget(m_autoLeave, 0, 0);
    l->addWidget(new QLabel(tr("Auto Leave Type"), leave), 0, 1);
    l->addWidget(m_autoLeaveType, 0, 2);
    layout->addWidget(leave);
    layout->addStretch();
    // The two overtime lists share group 1, the leave list takes group 3. They must be filled
    // before a record is shown, because showCurrentRecord picks the entry by its number.
    fillTypeList(m_otEarType, 1);
    fillTypeList(m_otLastType, 1);
    fillTypeList(m_autoLeaveType, 3);
}

// An entry shows the name and carries the trimmed AttendNo as its data, which is what gets stored.
// If the query fails or finds nothing, the list stays empty with index -1, and storeCurrent then
// keeps the rule as it was read.
void TfrmTimeAttendanceShiftAdvanceSetup::fillTypeList(QComboBox* list, int group)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT AttendNo, AttendName FROM AttendType WHERE AttendGroup = ? ORDER BY AttendNo"));
    query.addBindValue(group);
    query.exec();
    while (query.next())
        list->addItem(query.value(1).toString().trimmed(), query.value(0).toString().trimmed());
}

// Builds the bar and a grid of six sections by six thresholds. m_thresholds[k][i] holds section k
// and threshold i, both from 0, with i in the order of thresholdField.
void TfrmTimeAttendanceShiftAdvanceSetup::buildThresholdPage(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    auto* scroll = new QScrollArea(page);
    m_bar = new ShiftBar(scroll);
    scroll->setWidget(m_bar);
    // 24 pixels more than the bar leave room for the horizontal scroll bar, which the 2910 pixels
    // need at the dialog's usual width.
    scroll->setFixedHeight(m_bar->height() + 24);
    layout->addWidget(scroll);
    auto* sections = new QWidget(page);
    auto* grid = new QGridLayout(sections);
    const QStringList heads = {tr("Effective Start"), tr("Late"), tr("Absent (start)"),
                               tr("Early"), tr("Absent (end)"), tr("Effective End")};
    for (int i = 0; i < 6; ++i) {
        auto* head = new QLabel(heads[i], sections);
        head->setObjectName(QStringLiteral("lblThreshold%1").arg(i + 1));
        grid->addWidget(head, 0, i + 1);
    }
    for (int k = 0; k < kSections; ++k) {
        auto* label = new QLabel(tr("Section %1").arg(k + 1), sections);
        label->setObjectName(QStringLiteral("lblSection%1").arg(k + 1));
        grid->addWidget(label, k + 1, 0);
        for (int i = 0; i < 6; ++i) {
            auto* edit = new QLineEdit(sections);
            edit->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(kThresholdNames[i])).arg(k + 1));
            // The mask only shapes the text: 29:75 fits it. Whether it is a time of day is checked
            // in storeCurrent.
            records::setTimeMask(edit, QStringLiteral("99:99"));
            edit->setMaximumWidth(70);
            // textEdited comes from the user's typing only; setText and clear do not emit it.
            connect(edit, &QLineEdit::textEdited, this, &TfrmTimeAttendanceShiftAdvanceSetup::setModified);
            m_thresholds[size_t(k)][size_t(i)] = edit;
            m_editables << edit;
            grid->addWidget(edit, k + 1, i + 1);
        }
    }
    // Leaving the effective end of a section equal to the next section's effective start empties
    // that start.
    for (int k = 0; k + 1 < kSections; ++k) {
        // Index 5 is the effective end and index 0 the effective start. With 12:30 in both, the
        // later section's start is emptied and the earlier section keeps its end.
        QLineEdit* end = m_thresholds[size_t(k)][5];
        QLineEdit* nextStart = m_thresholds[size_t(k + 1)][0];
        const auto check = [end, nextStart] {
            if (!isEmptyTime(end->text()) && end->text().trimmed() == nextStart->text().trimmed())
                nextStart->clear();
        };
        // Both edits run the same check, as either of them may be the one that made the times
        // equal.
        connect(end, &QLineEdit::editingFinished, this, check);
        connect(nextStart, &QLineEdit::editingFinished, this, check);
    }
    // The empty column after the six edits takes the spare width, so the edits stay together on
    // the left.
    grid->setColumnStretch(7, 1);
    layout->addWidget(sections);
    layout->addStretch();
}

// The cells have no editor; a click on the select column goes to dgdSetCellClick. Grid and buttons
// are not in m_editables and stay enabled in view mode, so their handlers test m_edit themselves.
void TfrmTimeAttendanceShiftAdvanceSetup::buildDepartmentPage(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    m_departmentGrid = new QTableView(page);
    m_departmentGrid->setObjectName(QStringLiteral("dgdSet"));
    m_departmentGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_departmentGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_departmentGrid->setModel(&m_departmentShifts);
    m_departmentGrid->setItemDelegate(new ShiftGridDelegate({kSelectColumn}, m_departmentGrid));
    connect(m_departmentGrid, &QTableView::clicked, this, &TfrmTimeAttendanceShiftAdvanceSetup::dgdSetCellClick);
    layout->addWidget(m_departmentGrid);
    auto* buttons = new QHBoxLayout;
    auto* all = new QPushButton(tr("Select All"), page);
    all->setObjectName(QStringLiteral("btnSelectAll"));
    connect(all, &QPushButton::clicked, this, &TfrmTimeAttendanceShiftAdvanceSetup::btnSelectAllClick);
    auto* none = new QPushButton(tr("Cancel All"), page);
    none->setObjectName(QStringLiteral("btnDisSelect"));
    connect(none, &QPushButton::clicked, this, &TfrmTimeAttendanceShiftAdvanceSetup::btnDisSelectClick);
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addStretch();
    layout->addLayout(buttons);
}

// Returns the answer of the box, or 0 when the hook is not set. Callers compare with 6 for Yes, so
// without the hook a question counts as not confirmed.
int TfrmTimeAttendanceShiftAdvanceSetup::messageBox(const char* key, int flags)
{
    if (qz::SelectFormLanguage)
        qz::SelectFormLanguage(this, kShiftSection);
    return qz::ShowMessageBox ? qz::ShowMessageBox(key, "SystemMessage", flags) : 0;
}

// Handed to m_store in the constructor as its log. The UTF-8 bytes live only until the call
// returns.
void TfrmTimeAttendanceShiftAdvanceSetup::log(const QString& detail) const
{
    if (qz::AddProgramRunEdit)
        qz::AddProgramRunEdit(kShiftSetupProgram, detail.toUtf8().constData());
}

// Target of the change signals. Changes in view mode or while a record is being loaded are not the
// user's edits and must not lead to the question to save.
void TfrmTimeAttendanceShiftAdvanceSetup::setModified()
{
    if (m_edit && !m_loading)
        m_modified = true;
}

// The trimmed ShiftNo of the grid's current row, empty when there is none. Loading and saving both
// take the shift from here, so a pending save has to finish before the row changes.
QString TfrmTimeAttendanceShiftAdvanceSetup::currentShift() const
{
    const QModelIndex index = m_shiftGrid->currentIndex();
    return index.isValid() ? m_shifts.record(index.row()).value(0).toString().trimmed() : QString();
}

// Switches the controls only; saving or restoring values is up to the caller. Line edits and spin
// boxes become read-only, while check boxes and lists, which have no such state, are disabled.
void TfrmTimeAttendanceShiftAdvanceSetup::enterMode(bool edit)
{
    m_edit = edit;
    if (qz::GetFunctionString)
        m_mode->setText(QString::fromUtf8(qz::GetFunctionString(edit ? "EditMode" : "ViewMode")));
    for (QWidget* control : m_editables) {
        if (auto* line = qobject_cast<QLineEdit*>(control))
            line->setReadOnly(!edit);
        else if (auto* spin = qobject_cast<QSpinBox*>(control))
            spin->setReadOnly(!edit);
        else
            control->setEnabled(edit);
        records::paintEditable(control, edit);
    }
    if (!edit)
        m_modified = false;
}

// Reads the current shift afresh and replaces what was typed, so callers deal with unsaved changes
// first. It leaves m_edit alone, which lets the user move through the shifts in edit mode.
void TfrmTimeAttendanceShiftAdvanceSetup::showCurrentRecord()
{
    const QString shiftNo = currentShift();
    const std::optional<ShiftRules> rules = shiftNo.isEmpty() ? std::nullopt : m_store.rules(shiftNo);
    const std::optional<ShiftSections> sections = shiftNo.isEmpty() ? std::nullopt : m_store.sections(shiftNo);
    // The basis of the next save: storeCurrent compares against this reading and refuses to save
    // when it is empty.
    m_shownRules = rules;
    // Setting values emits the same signals as a user's change; without the flag a freshly shown
    // record would count as modified.
    m_loading = true;
    if (rules && sections) {
        m_flexible->setChecked(rules->flexibleShift != 0);
        m_flexibleTime->setValue(rules->flexibleTime);
        m_otEar->setChecked(rules->otEar != 0);
        m_otEarTime->setValue(rules->otEarTime);
        // A type that is not in the list gives -1, no choice. storeCurrent takes that as a sign to
        // leave this rule as read.
        m_otEarType->setCurrentIndex(m_otEarType->findData(rules->otEarType));
        m_otLast->setChecked(rules->otLast != 0);
        m_otLastTime->setValue(rules->otLastTime);
        m_otLastType->setCurrentIndex(m_otLastType->findData(rules->otLastType));
        m_autoLeave->setChecked(rules->autoLeave != 0);
        m_autoLeaveType->setCurrentIndex(m_autoLeaveType->findData(rules->autoLeaveType));
        for (int k = 0; k < kSections; ++k) {
            // A copy, because thresholdField needs an object it may write to and rules is const.
            SectionThresholds t = rules->thresholds[size_t(k)];
            for (int i = 0; i < 6; ++i) {
                const QString value = *thresholdField(t, i);
                m_thresholds[size_t(k)][size_t(i)]->setText(isEmptyTime(value) ? QString() : value.trimmed());
            }
        }
        m_bar->show(*sections, rules->thresholds);
    }
    m_loading = false;
    m_modified = false;
    loadDepartmentShifts();
}

// Refills the model, so the current row has to be set again afterwards; both callers do that with
// m_loading set.
void TfrmTimeAttendanceShiftAdvanceSetup::loadShiftList()
{
    // ShiftNo must stay the first column, since currentShift and the constructor read it by
    // position. The times follow in pairs, StartTime1, EndTime1 up to EndTime6.
    QStringList columns = {QStringLiteral("ShiftNo"), QStringLiteral("ShiftName")};
    for (int k = 1; k <= kSections; ++k)
        columns << QStringLiteral("StartTime%1").arg(k) << QStringLiteral("EndTime%1").arg(k);
    records::openModel(m_shifts, m_db, {QStringLiteral("SELECT %1 FROM ShiftType ORDER BY ShiftNo").arg(columns.join(", ")), {}});
    records::captionColumns(m_shifts, kShiftSection);
    m_shiftGrid->resizeColumnsToContents();
}

void TfrmTimeAttendanceShiftAdvanceSetup::loadDepartmentShifts()
{
    QString sql = QStringLiteral(
        "SELECT DepartmentShift.ShiftNo, ShiftType.ShiftName, DepartmentData.DepartmentName, DepartmentShift.ShiftSelect, "
        "DepartmentShift.DepartmentNo FROM (ShiftType INNER JOIN DepartmentShift ON ShiftType.ShiftNo = "
        "DepartmentShift.ShiftNo) INNER JOIN DepartmentData ON DepartmentShift.DepartmentNo = DepartmentData.DepartmentNo "
        "WHERE DepartmentShift.ShiftNo = ?");
    // The user's departments as they are now: one taken from the user meanwhile is listed no
    // more, and Select All and Unselect All, which act on the list, leave it alone.
    const records::Statement permitted =
        pickers::departmentCondition(QStringLiteral("DepartmentData.DepartmentNo"), pickers::loginUserRestriction(m_db));
    // The condition is appended straight after the first one, so it has to bring its own AND or be
    // empty.
    sql += permitted.sql + QStringLiteral(" ORDER BY DepartmentData.DepartmentNo");
    // Values are bound by position: the shift belongs to the first question mark, those of the
    // permitted departments follow.
    QVariantList values = QVariantList{currentShift()} + permitted.values;
    // Taken before the model is refilled, so that the cursor returns to the same row number after
    // a click. It is a position, not a department: if rows have gone, another department may be
    // there.
    const int row = m_departmentGrid->currentIndex().row();
    records::openModel(m_departmentShifts, m_db, {sql, values});
    records::captionColumns(m_departmentShifts, kShiftSection);
    // The number is hidden but stays in the model, where the click and the two buttons read it.
    m_departmentGrid->setColumnHidden(4, true);
    m_departmentGrid->resizeColumnsToContents();
    if (row >= 0 && row < m_departmentShifts.rowCount())
        m_departmentGrid->setCurrentIndex(m_departmentShifts.index(row, kSelectColumn));
}

// The question to save comes before the row changes, because storeCurrent asks the grid for the
// shift; afterwards the typed rules would go to the new one. If the save fails, the row stays.
void TfrmTimeAttendanceShiftAdvanceSetup::moveTo(int row)
{
    if (m_shifts.rowCount() == 0)
        return;
    row = std::clamp(row, 0, m_shifts.rowCount() - 1);
    if (!offerSaveEdit())
        return;
    // The record is shown explicitly below rather than by the row signal, so it is also read again
    // when the row stays the same.
    m_loading = true;
    m_shiftGrid->setCurrentIndex(m_shifts.index(row, 0));
    m_loading = false;
    showCurrentRecord();
}

// Tells the caller whether it may leave the record: true when nothing is pending, or when the
// changes were saved or dropped, false when the user chose to save and that did not succeed.
bool TfrmTimeAttendanceShiftAdvanceSetup::offerSaveEdit()
{
    if (!m_edit || !m_modified)
        return true;
    // Without the OK right nothing is saved, neither by OK nor by this question: the changes
    // are dropped and the error sound says so.
    if (!(m_rights & kOkRight)) {
        if (qz::PlaySoundError)
            qz::PlaySoundError();
        m_modified = false;
        return true;
    }
    if (qz::PlaySoundQuestion)
        qz::PlaySoundQuestion();
    const bool save = messageBox("SaveEdit", 36) == 6;
    if (save && !storeCurrent())
        return false;
    m_modified = false;
    return true;
}

// Saves the typed rules and returns true only when they were written. The checks run before the
// write, so a bad time leaves the stored row untouched. The messages are shown here; callers need
// only the result.
bool TfrmTimeAttendanceShiftAdvanceSetup::storeCurrent()
{
    const QString shiftNo = currentShift();
    // Sections that cannot be read without an error belong to a shift deleted meanwhile: the save
    // below says so.
    const std::optional<ShiftSections> sections = m_store.sections(shiftNo);
    if (!m_shownRules || (!sections && !m_store.lastError().isEmpty())) {
        records::showWriteFailure(kShiftSection, "SaveError", m_db, m_store.lastError());
        return false;
    }
    ShiftRules rules;
    rules.flexibleShift = m_flexible->isChecked() ? 1 : 0;
    rules.flexibleTime = m_flexibleTime->value();
    // A rule whose type list has no choice keeps what was read, and so is not written.
    const std::optional<ShiftRules>& stored = m_shownRules;
    // Filled by position: the values must follow the field order of ShiftRules, and a field added
    // there in the middle has to be added here too. The thresholds start empty and come from the
    // edits below.
    if (stored)
        rules = ShiftRules{rules.flexibleShift, rules.flexibleTime, stored->otEar, stored->otEarTime, stored->otEarType,
                           stored->otLast, stored->otLastTime, stored->otLastType, stored->autoLeave,
                           stored->autoLeaveType, {}};
    // Check box, minutes and type belong together: without a chosen type none of the three is
    // taken from the controls.
    if (m_otEarType->currentIndex() >= 0) {
        rules.otEar = m_otEar->isChecked() ? 1 : 0;
        rules.otEarTime = m_otEarTime->value();
        rules.otEarType = m_otEarType->currentData().toString();
    }
    if (m_otLastType->currentIndex() >= 0) {
        rules.otLast = m_otLast->isChecked() ? 1 : 0;
        rules.otLastTime = m_otLastTime->value();
        rules.otLastType = m_otLastType->currentData().toString();
    }
    if (m_autoLeaveType->currentIndex() >= 0) {
        rules.autoLeave = m_autoLeave->isChecked() ? 1 : 0;
        rules.autoLeaveType = m_autoLeaveType->currentData().toString();
    }
    for (int k = 0; k < kSections; ++k)
        for (int i = 0; i < 6; ++i) {
            QLineEdit* edit = m_thresholds[size_t(k)][size_t(i)];
            const QString typed = edit->text();
            // 24:00 and 12:60 are refused, 23:59 and an empty edit pass. The first bad time ends
            // the save with the cursor in its edit.
            if (!isEmptyOrClockTime(typed)) {
                if (qz::PlaySoundError)
                    qz::PlaySoundError();
                messageBox("NotValidTime", 16);
                m_pages->setCurrentIndex(1);
                edit->setFocus();
                return false;
            }
            *thresholdField(rules.thresholds[size_t(k)], i) = isEmptyTime(typed) ? kEmptyTime : typed;
        }
    // Skipped when the shift has no sections to compare with; storeRules then reports that it is
    // gone.
    if (const std::optional<int> section = sections ? thresholdOrderFault(*sections, rules.thresholds) : std::nullopt) {
        if (qz::PlaySoundError)
            qz::PlaySoundError();
        messageBox("ThresholdOutOfOrder", 16);
        m_pages->setCurrentIndex(1);
        // The check names a section, not a threshold, so the cursor goes to the first edit of that
        // section's row.
        m_thresholds[size_t(*section)][0]->setFocus();
        return false;
    }
    // m_shownRules still holds the values as read, which lets the store find the changed columns
    // and notice another user's change to them.
    switch (m_store.storeRules(shiftNo, *m_shownRules, rules)) {
    case records::RowUpdate::Failed:
        records::showWriteFailure(kShiftSection, "SaveError", m_db, m_store.lastError());
        return false;
    case records::RowUpdate::Gone: {
        // Nothing is left to save: the list loses the shift and the dialog leaves edit mode.
        if (qz::PlaySoundError)
            qz::PlaySoundError();
        messageBox("RecordDeleted", 16);
        // Remembered before the reload. If the last of five shifts is gone, row 4 becomes 3; with
        // an empty list the index is invalid and currentShift returns an empty text.
        const int row = m_shiftGrid->currentIndex().row();
        m_loading = true;
        loadShiftList();
        m_shiftGrid->setCurrentIndex(m_shifts.index(std::clamp(row, 0, std::max(0, m_shifts.rowCount() - 1)), 0));
        m_loading = false;
        showCurrentRecord();
        enterMode(false);
        // False although nothing is pending any more: a move or close that started the save stops
        // here, and the user sees the new list first.
        return false;
    }
    case records::RowUpdate::Changed:
        // Yes shows the rules as stored now, still in edit mode; No keeps the typed values.
        if (qz::PlaySoundQuestion)
            qz::PlaySoundQuestion();
        // Yes also renews m_shownRules, so the next save starts from the present values. After No
        // it stays the old reading, and another OK is compared with that again.
        if (messageBox("RecordChanged", 36) == 6)
            showCurrentRecord();
        return false;
    case records::RowUpdate::Saved:
        break;
    }
    // The saved values become the new basis. Against the old reading, a second OK would take this
    // dialog's own save for a change by another user.
    m_shownRules = rules;
    if (sections)
        m_bar->show(*sections, rules.thresholds);
    m_modified = false;
    if (qz::PlaySoundOk)
        qz::PlaySoundOk();
    return true;
}

// Works as a switch: in edit mode a second click acts like Cancel, with its question about unsaved
// changes.
void TfrmTimeAttendanceShiftAdvanceSetup::btnEditClick()
{
    if (currentShift().isEmpty())
        return qz::PlaySoundError ? qz::PlaySoundError() : void();
    if (m_edit)
        return btnCancelClick();
    enterMode(true);
}

// The dialog stays in edit mode after a save, so the user can go on with the same shift or move to
// the next.
void TfrmTimeAttendanceShiftAdvanceSetup::btnOKClick()
{
    if (!m_edit)
        return qz::PlaySoundError ? qz::PlaySoundError() : void();
    storeCurrent();
}

// Asks before it drops anything, and a failed save keeps edit mode. Otherwise the record is read
// again, which puts the stored values back in place of the dropped ones.
void TfrmTimeAttendanceShiftAdvanceSetup::btnCancelClick()
{
    if (!m_edit)
        return;
    if (!offerSaveEdit())
        return;
    showCurrentRecord();
    enterMode(false);
}

// Toggles one department and writes it immediately, without waiting for OK; Cancel does not take
// it back.
void TfrmTimeAttendanceShiftAdvanceSetup::dgdSetCellClick(const QModelIndex& index)
{
    if (!index.isValid() || index.column() != kSelectColumn)
        return;
    if (!m_edit)
        return qz::PlaySoundError ? qz::PlaySoundError() : void();
    const QSqlRecord row = m_departmentShifts.record(index.row());
    // 0 becomes 1, and any other stored value becomes 0.
    const int value = row.value(QStringLiteral("ShiftSelect")).toInt() == 0 ? 1 : 0;
    storeShiftSelect({row.value(QStringLiteral("DepartmentNo")).toString()}, value);
}

// Shared by the single click and the two buttons. The list is read again whatever the result, so
// the grid shows what is stored and not what was asked for.
void TfrmTimeAttendanceShiftAdvanceSetup::storeShiftSelect(const QStringList& departments, int value)
{
    const StoreResult result = m_store.setShiftSelect(currentShift(), departments, value);
    if (!result.ok) {
        records::showWriteFailure(kShiftSection, "SaveError", m_db, result.error);
    } else if (!result.notYours.isEmpty()) {
        // A department taken from the user since the list was read keeps its choice.
        if (qz::PlaySoundError)
            qz::PlaySoundError();
        plugin::showSectionText(kShiftSection,
                                plugin::sectionMessage(kShiftSection, "DepartmentShiftNotYours")
                                    .arg(result.notYours.join(QStringLiteral(", "))),
                                16);
    }
    loadDepartmentShifts();
}

void TfrmTimeAttendanceShiftAdvanceSetup::btnSelectAllClick()
{
    // An empty list is left silently; the error sound is for a click outside edit mode.
    if (m_departmentShifts.rowCount() == 0)
        return;
    if (!m_edit)
        return qz::PlaySoundError ? qz::PlaySoundError() : void();
    loadDepartmentShifts(); // the departments as the user may see them now
    // Tested again because the reload may have emptied the list.
    if (m_departmentShifts.rowCount() == 0)
        return;
    // The numbers are collected before the store call, since storeShiftSelect refills the model
    // they come from.
    QStringList departments;
    for (int r = 0; r < m_departmentShifts.rowCount(); ++r)
        departments << m_departmentShifts.record(r).value(QStringLiteral("DepartmentNo")).toString();
    storeShiftSelect(departments, 1);
}

// The counterpart of btnSelectAllClick with value 0: the same reload first, so it acts on the
// departments permitted at this moment.
void TfrmTimeAttendanceShiftAdvanceSetup::btnDisSelectClick()
{
    if (m_departmentShifts.rowCount() == 0)
        return;
    if (!m_edit)
        return qz::PlaySoundError ? qz::PlaySoundError() : void();
    loadDepartmentShifts(); // the departments as the user may see them now
    if (m_departmentShifts.rowCount() == 0)
        return;
    QStringList departments;
    for (int r = 0; r < m_departmentShifts.rowCount(); ++r)
        departments << m_departmentShifts.record(r).value(QStringLiteral("DepartmentNo")).toString();
    storeShiftSelect(departments, 0);
}

// Every way in which QDialog finishes comes through here, Escape and the window's close button
// included. Returning without calling the base keeps the dialog open, which is what happens when a
// wanted save fails.
void TfrmTimeAttendanceShiftAdvanceSetup::done(int result)
{
    if (!offerSaveEdit())
        return;
    // The layouts are stored after the question, so a refused close leaves them alone, and under
    // the names the constructor reads.
    if (qz::SetDBGridView) {
        qz::SetDBGridView(m_shiftGrid, "dgdTypeOfShift");
        qz::SetDBGridView(m_departmentGrid, "dgdSetOfShift");
    }
    if (qz::PlaySoundClose)
        qz::PlaySoundClose();
    QDialog::done(result);
}

} // namespace qz::shifts
