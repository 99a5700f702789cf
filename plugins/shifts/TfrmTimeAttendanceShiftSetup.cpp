/*
 * Edits shift types in a record window: the section rows built by the constructor are filled from
 * the current row by showExtra and read back by typedSections, which the total, the checks and the
 * saved values share. Saving relies on acceptRecord running before extraValues, because the
 * thresholds the user agrees to recompute wait in m_recomputed between the two and modeEntered
 * empties it. Time boxes are also checked when the focus leaves them, through eventFilter, and
 * both checks report through refuseSection. Deleting first counts where the shift is still named,
 * and the advanced rules work on a stored row only.
 */
#include "TfrmTimeAttendanceShiftSetup.h"

#include "TfrmTimeAttendanceShiftAdvanceSetup.h"
#include "ShiftGridDelegate.h"
#include "ShiftPlugin.h"
#include "ShiftStore.h"

#include "qz/Binders.h"
#include "qz/plugin/SectionTexts.h"
#include "qz/records/DateBox.h"
#include "qz/records/TimeBox.h"
#include "qz/records/WindowPlacement.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSqlRecord>
#include <QTableView>
#include <QToolButton>

#include <algorithm>

namespace qz::shifts {

using plugin::showSectionText;
using plugin::shownCaption;

namespace {

// Describes the ShiftType table to the base window. The order of the columns built here is relied
// on by the constructor, which computes the positions of the punch columns from it.
records::RecordTable shiftTable()
{
    records::RecordTable t;
    t.table = QStringLiteral("ShiftType");
    t.keyColumn = QStringLiteral("ShiftNo");
    // The grid's columns in the order shown: per section its start punch, times and end punch.
    QStringList columns = {QStringLiteral("ShiftNo"), QStringLiteral("ShiftName")};
    // Adds four columns per section behind number and name, so section 1 takes positions 2 to 5
    // and section 2 takes 6 to 9. Changing the order or the count means changing the punch column
    // arithmetic in the constructor too.
    for (int k = 1; k <= kSections; ++k)
        columns << QStringLiteral("StartCheck%1").arg(k) << QStringLiteral("StartTime%1").arg(k)
                << QStringLiteral("EndTime%1").arg(k) << QStringLiteral("EndCheck%1").arg(k);
    // TotalTime is selected after the joined columns but is not part of gridColumns, so it does
    // not shift their positions.
    t.baseSelect = QStringLiteral("SELECT %1, TotalTime FROM ShiftType ORDER BY ShiftNo").arg(columns.join(QStringLiteral(", ")));
    t.layoutKey = QStringLiteral("dgdTypeOfShift");
    t.programCode = QString::fromLatin1(kShiftSetupProgram);
    t.duplicateKey = "ShiftNoNoDouble";
    t.gridColumns = columns;
    t.languageSection = kShiftSection;
    return t;
}

QString text(const char* key) { return plugin::sectionMessage(kShiftSection, key); }

// A warning with Yes and No, No the default button.
constexpr int kYesNoWarningNoFirst = 4 | 48 | 256;

// The order has to match the values array in thresholdValues, which pairs the two by index; the
// section number is appended there, as in LaterLate2.
const char* const kThresholdColumns[] = {"EffectiveStartTime", "LaterLate", "LaterAbsent",
                                         "AdvanceEarly", "AdvanceAbsent", "EffectiveEndTime"};

} // namespace

TfrmTimeAttendanceShiftSetup::TfrmTimeAttendanceShiftSetup(QSqlDatabase db, int rights, QWidget* parent)
    : MasterDataWindow(shiftTable(), std::move(db), rights, parent)
{
    setObjectName(QStringLiteral("frmTimeAttendanceShiftSetup"));
    setWindowTitle(tr("Shift Management"));
    // Runs before openRecords below, so the rows are opened only after the default shift has been
    // seen to. The callback tests the host's function pointer first because it may be unset.
    ShiftStore(database(), [](const QString& detail) {
        if (qz::AddProgramRunEdit)
            qz::AddProgramRunEdit(kShiftSetupProgram, detail.toUtf8().constData());
    }).ensureDefaultShift(text("GeneralShift"));

    addTextField("lblTypeShiftNo", "edtTypeShiftNo", QStringLiteral("ShiftNo"), 10, "PleaseInputShiftNo");
    addTextField("lblTypeShiftName", "edtTypeShiftName", QStringLiteral("ShiftName"), 40, "PleaseInputShiftName");

    auto* box = new QGroupBox(tr("Shift Sections"), dataPage());
    box->setObjectName(QStringLiteral("gbSections"));
    auto* grid = new QGridLayout(box);
    const QStringList heads = {tr("Start Punch"), tr("From"), tr("To"), tr("End Punch")};
    // The heads start in grid column 1, since column 0 holds the section labels. They are kept in
    // m_heads because refuseSection takes the captions for its messages from them.
    for (int c = 0; c < heads.size(); ++c) {
        auto* head = new QLabel(heads[c], box);
        head->setObjectName(QStringLiteral("lblSectionHead%1").arg(c + 1));
        grid->addWidget(head, 0, c + 1);
        m_heads[size_t(c)] = head;
    }
    for (int k = 0; k < kSections; ++k) {
        SectionControls& s = m_sections[size_t(k)];
        auto* label = new QLabel(tr("Section %1").arg(k + 1), box);
        label->setObjectName(QStringLiteral("lblSection%1").arg(k + 1));
        s.label = label;
        // Makes a punch button. The click handler captures the button pointer by value, because it
        // outlives this loop pass and its local names.
        const auto panel = [&](const QString& name) {
            auto* button = new QToolButton(box);
            button->setObjectName(name);
            button->setCheckable(true);
            button->setMinimumWidth(90);
            connect(button, &QToolButton::clicked, this, [this, button] {
                // A checkable button has already toggled when clicked arrives, so in View mode the
                // toggle is undone to keep showing the stored value.
                if (mode() == records::Mode::View) {
                    button->setChecked(!button->isChecked());
                    return sound(qz::PlaySoundError);
                }
                // Sets the caption to match the new state. setChecked does not emit clicked, so
                // this does not run the handler again.
                setPunchPanel(button, button->isChecked());
                setModified();
            });
            return button;
        };
        const auto time = [&](const QString& name) {
            auto* edit = new QLineEdit(box);
            edit->setObjectName(name);
            records::setTimeMask(edit, QStringLiteral("99:99"));
            edit->setMaximumWidth(70);
            // textEdited comes from typing and not from setText, so filling the boxes in showExtra
            // does not mark the record as modified.
            connect(edit, &QLineEdit::textEdited, this, [this] {
                setModified();
                showTotal();
            });
            edit->installEventFilter(this);
            return edit;
        };
        s.startCheck = panel(QStringLiteral("pnlTypeStartCheck%1").arg(k + 1));
        s.start = time(QStringLiteral("edtTypeStartTime%1").arg(k + 1));
        s.end = time(QStringLiteral("edtTypeEndTime%1").arg(k + 1));
        s.endCheck = panel(QStringLiteral("pnlTypeEndCheck%1").arg(k + 1));
        grid->addWidget(label, k + 1, 0);
        grid->addWidget(s.startCheck, k + 1, 1);
        grid->addWidget(s.start, k + 1, 2);
        grid->addWidget(s.end, k + 1, 3);
        grid->addWidget(s.endCheck, k + 1, 4);
    }
    auto* totalLabel = new QLabel(tr("Total Time (min)"), box);
    totalLabel->setObjectName(QStringLiteral("lblTotalTime"));
    m_total = new QLabel(box);
    m_total->setObjectName(QStringLiteral("labTotalTime"));
    // Row 0 holds the heads and rows 1 to kSections the sections, so the total goes one row below.
    grid->addWidget(totalLabel, kSections + 1, 0, 1, 2);
    grid->addWidget(m_total, kSections + 1, 2);
    grid->setColumnStretch(5, 1);
    addDataRow(nullptr, box);

    QToolButton* advance = addToolButton("btnAdvance");
    advance->setText(tr("Advance"));
    connect(advance, &QToolButton::clicked, this, &TfrmTimeAttendanceShiftSetup::btnAdvanceClick);
    advance->setEnabled(rights & 0x04);

    hideCommand("btnSearch", "mnuSearch");
    hideCommand("btnRefresh", nullptr);
    // Must stay behind the building of the controls: showExtra, clearExtra and modeEntered use the
    // section boxes without a null check, and the first two also write to m_total.
    openRecords();
    QSet<int> punchColumns;
    // Positions of StartCheck and EndCheck in the column list of shiftTable: 2 and 5 for k = 0, 6
    // and 9 for k = 1.
    for (int k = 0; k < kSections; ++k)
        punchColumns << 2 + 4 * k << 5 + 4 * k;
    // The local variable grid, the layout of the group box, hides the member function, hence
    // this->.
    this->grid()->setItemDelegate(new ShiftGridDelegate(punchColumns, this->grid()));
    resize(900, 560);
}

// Changes state and caption together; typedSections reads only the checked state, so a panel set
// any other way could show one thing and save another.
void TfrmTimeAttendanceShiftSetup::setPunchPanel(QToolButton* panel, bool required)
{
    panel->setChecked(required);
    panel->setText(text(required ? "PunchCard" : "NonPunch"));
}

// Takes the texts as they stand in the boxes, neither trimmed nor checked; callers test them with
// isEmptyTime or isEmptyOrClockTime before relying on them.
ShiftSections TfrmTimeAttendanceShiftSetup::typedSections() const
{
    ShiftSections sections;
    for (int k = 0; k < kSections; ++k) {
        const SectionControls& s = m_sections[size_t(k)];
        sections[size_t(k)] = {s.start->text(), s.end->text(), s.startCheck->isChecked(), s.endCheck->isChecked()};
    }
    return sections;
}

void TfrmTimeAttendanceShiftSetup::showTotal()
{
    // A time still being typed, or no time of day, gives no total.
    const ShiftSections sections = typedSections();
    // One unfinished box is enough to blank the whole total, so no sum is shown that leaves out or
    // misreads a section. Empty boxes pass the test.
    const bool clock = std::all_of(sections.begin(), sections.end(), [](const SectionTimes& s) {
        return isEmptyOrClockTime(s.start) && isEmptyOrClockTime(s.end);
    });
    m_total->setText(clock ? QString::number(sumSectionMinutes(sections)) : QString());
}

// Finds the section and side by comparing pointers: the end box of the third section gives section
// 2 with atStart false, which is what refuseSection needs to name it.
SectionProblem TfrmTimeAttendanceShiftSetup::timeBoxProblem(const QLineEdit* edit) const
{
    for (int k = 0; k < kSections; ++k)
        if (edit == m_sections[size_t(k)].start || edit == m_sections[size_t(k)].end)
            return {SectionFault::NotClockTime, k, edit == m_sections[size_t(k)].start};
    return {SectionFault::NotClockTime, 0, true};
}

const TfrmTimeAttendanceShiftSetup::SectionControls& TfrmTimeAttendanceShiftSetup::sectionBefore(int section) const
{
    // The nearest section before it that has times: a section left blank lies on no time line.
    int k = section - 1;
    // The test k > 0 comes first and keeps a negative index from being read. With section 3 asked
    // for and the row at index 2 blank, the search moves on to index 1; index 0 is taken without
    // looking at its text.
    while (k > 0 && isEmptyTime(m_sections[size_t(k)].start->text()))
        --k;
    // For section 0 the search starts at -1, and the maximum turns that into the first section.
    return m_sections[size_t(std::max(k, 0))];
}

void TfrmTimeAttendanceShiftSetup::refuseSection(const SectionProblem& problem)
{
    // The message names the section, its punch and its time boxes by the captions the window
    // shows, and the box at fault takes the focus.
    const SectionControls& s = m_sections[size_t(problem.section)];
    // The captions are read at the moment of refusal, so the message uses the words the labels
    // show then.
    const QString section = shownCaption(s.label);
    // m_heads holds start punch, from, to and end punch at 0 to 3, so a problem at the end picks 3
    // for the punch and 2 for the time.
    const QString punch = shownCaption(m_heads[problem.atStart ? 0 : 3]);
    const QString time = shownCaption(m_heads[problem.atStart ? 1 : 2]);
    const QString otherTime = shownCaption(m_heads[problem.atStart ? 2 : 1]);
    QString shown;
    switch (problem.fault) {
    case SectionFault::NotClockTime:
        shown = text("SectionTimeNotValid").arg(section, time);
        break;
    case SectionFault::RequiredTimeMissing:
        shown = text("SectionRequiredTimeMissing").arg(section, punch, text("PunchCard"), time, text("NonPunch"));
        break;
    // Here the box at fault is the empty one, so otherTime names the time that was given and time
    // the one still wanted.
    case SectionFault::StartOrEndMissing:
        shown = text("SectionStartAndEnd").arg(section, otherTime, time);
        break;
    case SectionFault::NoLength:
        shown = text("SectionNoLength").arg(section, s.start->text().trimmed(), time);
        break;
    case SectionFault::Overlapping:
        shown = text("SectionsOverlap").arg(section, shownCaption(sectionBefore(problem.section).label));
        break;
    // The braces give the locals their own scope, as later case labels may not jump past their
    // initialisation. Both periods are quoted as typed, in the form 08:00-12:00.
    case SectionFault::OverlappingByTheClock: {
        const SectionControls& before = sectionBefore(problem.section);
        const auto period = [](const SectionControls& c) {
            return c.start->text().trimmed() + QLatin1Char('-') + c.end->text().trimmed();
        };
        shown = text("SectionsOverlapByTheClock").arg(section, period(s), shownCaption(before.label), period(before));
        break;
    }
    // The limit is reported against the first section, whichever section goes past it.
    case SectionFault::PastADay:
        shown = text("SectionsPastADay").arg(section, shownCaption(m_sections[0].label));
        break;
    }
    showSectionText(kShiftSection, shown, 16);
    (problem.atStart ? s.start : s.end)->setFocus();
}

// Compares addresses only, so the caller may cast the object to QLineEdit once this has returned
// true.
bool TfrmTimeAttendanceShiftSetup::isTimeBox(const QObject* watched) const
{
    return std::any_of(m_sections.begin(), m_sections.end(),
                       [watched](const SectionControls& s) { return watched == s.start || watched == s.end; });
}

bool TfrmTimeAttendanceShiftSetup::eventFilter(QObject* watched, QEvent* event)
{
    // The number and name boxes come here too (the record window watches its text fields); only
    // the section time boxes are checked for a time of day.
    QLineEdit* edit = isTimeBox(watched) ? static_cast<QLineEdit*>(watched) : nullptr;
    // Decides whether the event means the user is leaving the box. The type is tested first,
    // because the cast to QFocusEvent is valid only for focus events.
    const auto left = [event] {
        if (event->type() != QEvent::FocusOut)
            return false;
        // Another window coming up (a box, a menu) does not leave the box.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
    };
    // A null edit ends the test before its text is read. m_refusingTime lets one refusal run at a
    // time, and View mode is left out because nothing can be typed there.
    if (edit && left() && !m_refusingTime && mode() != records::Mode::View && !isEmptyOrClockTime(edit->text())) {
        // As the other masked time boxes: the box keeps the focus until it holds a time of day
        // or nothing. The refusal waits until the focus has moved, then takes it back.
        m_refusingTime = true;
        // Queued, so it runs from the event loop after the current focus change is done. With this
        // as context, the call is dropped if the window is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this, edit] {
                // A command that came with the same click (Cancel, a move to another row) may
                // have left the box with a time of day again, or the edit altogether.
                if (mode() == records::Mode::View || isEmptyOrClockTime(edit->text())) {
                    // The flag has to be cleared on this way out as well, or no later wrong time
                    // would be refused.
                    m_refusingTime = false;
                    return;
                }
                sound(qz::PlaySoundError);
                refuseSection(timeBoxProblem(edit));
                edit->setFocus();
                edit->selectAll();
                // Cleared last, so focus changes caused by the message and by handing the focus
                // back do not queue a second refusal.
                m_refusingTime = false;
            },
            Qt::QueuedConnection);
    }
    // The focus event is passed on even when a refusal was queued, so the base class still handles
    // it.
    return MasterDataWindow::eventFilter(watched, event);
}

// Fills the section rows from the columns numbered k + 1. Stored empty times become blank boxes,
// the reverse of what extraValues does on saving, and the total is computed from the boxes rather
// than read from the row.
void TfrmTimeAttendanceShiftSetup::showExtra(const QSqlRecord& row)
{
    for (int k = 0; k < kSections; ++k) {
        SectionControls& s = m_sections[size_t(k)];
        const auto value = [&](const char* column) { return row.value(QStringLiteral("%1%2").arg(QLatin1String(column)).arg(k + 1)); };
        s.start->setText(isEmptyTime(value("StartTime").toString()) ? QString() : value("StartTime").toString().trimmed());
        s.end->setText(isEmptyTime(value("EndTime").toString()) ? QString() : value("EndTime").toString().trimmed());
        setPunchPanel(s.startCheck, value("StartCheck").toInt() != 0);
        setPunchPanel(s.endCheck, value("EndCheck").toInt() != 0);
    }
    showTotal();
}

void TfrmTimeAttendanceShiftSetup::clearExtra()
{
    // A new shift starts with empty times; the punch panels keep what the last row showed.
    for (SectionControls& s : m_sections) {
        s.start->clear();
        s.end->clear();
    }
    showTotal();
}

// Opens the time boxes for typing outside View mode and locks them in it. The punch buttons are
// not locked here; their click handler checks the mode itself.
void TfrmTimeAttendanceShiftSetup::modeEntered(records::Mode mode)
{
    const bool editable = mode != records::Mode::View;
    for (SectionControls& s : m_sections) {
        s.start->setReadOnly(!editable);
        s.end->setReadOnly(!editable);
        paintEditable(s.start, editable);
        paintEditable(s.end, editable);
    }
    // Thresholds accepted for one record must not reach the save of another, so entering a mode
    // drops them.
    m_recomputed.clear();
}

// Checks the typed sections before a save; false keeps the record from being accepted. The checks
// run from the first section to all sections, and the question about thresholds comes last, when
// the times are known to be acceptable.
bool TfrmTimeAttendanceShiftSetup::acceptRecord()
{
    const ShiftSections sections = typedSections();
    // The first section is compulsory: it needs a start time and a required start punch. Later
    // sections may stay blank, and their faults are left to sectionFault.
    if (isEmptyTime(sections[0].start) || !sections[0].startRequired) {
        sound(qz::PlaySoundError);
        showSectionText(kShiftSection,
                        text("PleaseInputShiftTime").arg(shownCaption(m_sections[0].label), shownCaption(m_heads[1]),
                                                         shownCaption(m_heads[0]), text("PunchCard")),
                        64);
        m_sections[0].start->setFocus();
        return false;
    }
    if (const std::optional<SectionProblem> problem = sectionFault(sections)) {
        sound(qz::PlaySoundError);
        refuseSection(*problem);
        return false;
    }
    // An earlier attempt may have filled the list without the save going through, so each attempt
    // starts with an empty one.
    m_recomputed.clear();
    // Only an edit can have stored thresholds to renew; a new shift gets its presets through
    // insertOnlyValues.
    if (mode() != records::Mode::Edit)
        return true;
    // Changed section times make the stored thresholds stale: offer to preset them again.
    const std::optional<ShiftSections> stored = ShiftStore(database(), {}).sections(currentKey());
    // Holds the indexes of sections whose times differ from the stored row, which still has the
    // old values at this point. If the row could not be read the loop does not run, and the save
    // goes on without a question.
    std::vector<int> changed;
    for (int k = 0; stored && k < kSections; ++k) {
        const SectionTimes& was = (*stored)[size_t(k)];
        const SectionTimes& now = sections[size_t(k)];
        // Trimmed on both sides, so blanks around a stored 08:00 do not count as a change. Punch
        // settings are not compared: changing them alone does not bring up the question.
        if (was.start.trimmed() != now.start.trimmed() || was.end.trimmed() != now.end.trimmed())
            changed.push_back(k);
    }
    if (changed.empty())
        return true;
    sound(qz::PlaySoundQuestion);
    // Any answer other than 6 still saves the new times but leaves the stored thresholds as they
    // are. Sections that did not change keep theirs in either case.
    if (messageBox("RecomputeThresholds", 36) == 6)
        for (int k : changed)
            for (auto& value : thresholdValues(sections, k))
                m_recomputed.push_back(value);
    return true;
}

// Computes one section's presets and pairs them with their columns: index 1 gives
// EffectiveStartTime2 to EffectiveEndTime2. The whole set of sections is passed on to
// presetThresholds, not just the one asked for.
std::vector<std::pair<QString, QVariant>> TfrmTimeAttendanceShiftSetup::thresholdValues(const ShiftSections& sections,
                                                                                        int section)
{
    const SectionThresholds t = presetThresholds(sections, section);
    const QString values[] = {t.effectiveStart, t.laterLate, t.laterAbsent, t.advanceEarly, t.advanceAbsent,
                              t.effectiveEnd};
    std::vector<std::pair<QString, QVariant>> result;
    // Walks both arrays in step, so they need the same six entries in the same order. An empty
    // preset is stored as kEmptyTime, as the section times are.
    for (int i = 0; i < 6; ++i)
        result.emplace_back(QStringLiteral("%1%2").arg(QLatin1String(kThresholdColumns[i])).arg(section + 1),
                            isEmptyTime(values[i]) ? kEmptyTime : values[i]);
    return result;
}

// Builds the column values from the boxes as they are now. Blank times are written as kEmptyTime
// and punches as 1 or 0, the forms showExtra reads back.
std::vector<std::pair<QString, QVariant>> TfrmTimeAttendanceShiftSetup::extraValues() const
{
    const ShiftSections sections = typedSections();
    std::vector<std::pair<QString, QVariant>> values;
    for (int k = 0; k < kSections; ++k) {
        const SectionTimes& s = sections[size_t(k)];
        values.emplace_back(QStringLiteral("StartTime%1").arg(k + 1), isEmptyTime(s.start) ? kEmptyTime : s.start);
        values.emplace_back(QStringLiteral("EndTime%1").arg(k + 1), isEmptyTime(s.end) ? kEmptyTime : s.end);
        values.emplace_back(QStringLiteral("StartCheck%1").arg(k + 1), s.startRequired ? 1 : 0);
        values.emplace_back(QStringLiteral("EndCheck%1").arg(k + 1), s.endRequired ? 1 : 0);
    }
    const int total = sumSectionMinutes(sections);
    // The total is computed afresh from the typed times and goes into both columns, so a save
    // overwrites whatever FlexibleTime held before.
    values.emplace_back(QStringLiteral("TotalTime"), total);
    values.emplace_back(QStringLiteral("FlexibleTime"), total);
    // Empty unless the user agreed to recompute in acceptRecord; without these entries an edit
    // names no threshold column and the stored ones stay.
    values.insert(values.end(), m_recomputed.begin(), m_recomputed.end());
    return values;
}

// Presets the thresholds of all sections, blank ones included, so a new shift starts with a value
// in each threshold column. They are kept out of extraValues because an edit would then overwrite
// thresholds set by hand.
std::vector<std::pair<QString, QVariant>> TfrmTimeAttendanceShiftSetup::insertOnlyValues() const
{
    const ShiftSections sections = typedSections();
    std::vector<std::pair<QString, QVariant>> values;
    for (int k = 0; k < kSections; ++k)
        for (auto& value : thresholdValues(sections, k))
            values.push_back(value);
    return values;
}

bool TfrmTimeAttendanceShiftSetup::deleteRecord(const QString& key)
{
    // Arranged days, week rules and proposed changes keep the number of a deleted shift: the
    // analysis finds no shift for those days, and a shift numbered so later takes them over.
    // Before such a shift goes the user learns where it is named; No (the default) keeps it.
    ShiftStore store(database(), {});
    // No value means the references could not be read. The deletion stops there rather than
    // treating the shift as named nowhere.
    const std::optional<ShiftReferences> named = store.references(key);
    if (!named) {
        reportWriteError("DeleteError", store.lastError());
        return false;
    }
    sound(qz::PlaySoundQuestion);
    // One question is asked, not both: the detailed warning if the shift is still named, the plain
    // confirmation otherwise.
    if (named->any()) {
        if (showSectionText(kShiftSection, stillNamedText(key, *named), kYesNoWarningNoFirst) != 6)
            return false;
    } else if (messageBox("DeleteRecord", 33) != 1) {
        return false;
    }
    // The shift goes with the department rows that offer it.
    if (!store.deleteShift(key)) {
        reportWriteError("DeleteError", store.lastError());
        return false;
    }
    // Logged only after the deletion succeeded. The temporary byte array lives until the call
    // ends, which keeps the passed pointer valid for its duration.
    if (qz::AddProgramRunEdit)
        qz::AddProgramRunEdit(kShiftSetupProgram, (text("DeleteShift") + QLatin1Char('_') + key).toUtf8().constData());
    return true;
}

QString TfrmTimeAttendanceShiftSetup::stillNamedText(const QString& key, const ShiftReferences& named) const
{
    // The name comes from the current row while the number comes from key, so the text is right
    // only while key is the current row's.
    const QString name = currentRow().value(QStringLiteral("ShiftName")).toString().trimmed();
    // Passing both texts to one arg call replaces them in a single pass, so a shift name that
    // contains %1 is not filled in by mistake.
    QStringList lines{text("ShiftStillNamed").arg(key, name)};
    // Lines are added only for counts above zero, so firstDay and lastDay are used only when there
    // are arranged days.
    if (named.days > 0)
        lines << text("ShiftNamedArranged")
                     .arg(named.days)
                     .arg(named.holders)
                     .arg(records::dateText(named.firstDay), records::dateText(named.lastDay));
    if (named.weekRules > 0)
        lines << text("ShiftNamedWeekRules").arg(named.weekRules);
    if (named.proposals > 0)
        lines << text("ShiftNamedProposals").arg(named.proposals);
    lines << text("DeleteShiftStillNamed").arg(key);
    return lines.join(QLatin1Char('\n'));
}

void TfrmTimeAttendanceShiftSetup::btnOutputClick()
{
    sound(qz::PlaySoundOk);
    // The language is chosen before the report is shown. Both host functions are optional, and
    // without ShowReport the command does nothing beyond its sound.
    if (qz::SelectReportLanguage)
        qz::SelectReportLanguage(kShiftSection);
    if (qz::ShowReport)
        qz::ShowReport("ShiftList.frf", " SELECT * From ShiftType Order By ShiftNo ");
}

void TfrmTimeAttendanceShiftSetup::btnAdvanceClick()
{
    // A shift being added has no stored row the dialog could open by key, so it is saved first. If
    // the save is refused the window does not return to View mode, and the dialog stays closed.
    if (mode() == records::Mode::Add) {
        btnOkClick();
        if (mode() != records::Mode::View)
            return;
    }
    if (!offerSaveEdit())
        return;
    if (isEmpty())
        return sound(qz::PlaySoundError);
    // Copied before the dialog and the reopening, since the current row may be another one
    // afterwards; locateKey uses the copy to find the shift again.
    const QString key = currentKey();
    {
        // The inner block destroys the dialog before the records are reopened.
        TfrmTimeAttendanceShiftAdvanceSetup dialog(database(), rights(), key, this);
        records::placeDialog(&dialog);
        dialog.exec();
    }
    // Read again because the dialog may have changed the stored row; the boxes are then refilled
    // from the fresh row.
    reopen(currentStatement());
    locateKey(key);
    showCurrentRecord();
}

} // namespace qz::shifts
