/*
 * Edits the stored special holiday rules and applies the current one to the holders and
 * departments chosen in the picker. loadRules fills m_rules and sets m_current, showCurrentRule
 * puts that rule into the boxes, and typedRule reads the boxes back into a new rule for saveRule.
 * enterMode decides what can be typed, and m_modified records that something was. offerSaveRule
 * stands before moving, switching modes, counting and closing, so these go on only when changes
 * are saved or dropped. Counting and clearing run over the picker's choice.
 */
#include "TfrmTimeAttendanceSpecial.h"

#include "AttendRuleStore.h"
#include "ParameterForms.h"
#include "ParameterRun.h"
#include "ParameterValues.h"
#include "WindowSupport.h"

#include "qz/CharacterLimit.h"
#include "qz/KeyText.h"
#include "qz/records/CommandBar.h"
#include "qz/records/ModeBar.h"
#include "qz/records/DateBox.h"
#include "qz/records/ReadOnlyLook.h"

#include "qz/Binders.h"
#include "qz/attendance/AttendRules.h"
#include "qz/pickers/DepartmentHolderPicker.h"
#include "qz/plugin/SectionTexts.h"
#include "qz/reportdata/ReportParameters.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace qz::parameters {

namespace {

// The rule copy window passes the same layout key to its picker, so a change of the text here
// separates the two windows' picker layouts.
const QString kPickerLayout = QStringLiteral("QZTimeAttendanceParameterOfAttendRuleCopy");

// The name becomes the label's object name and is copied into it, so the text made on the fly for
// the numbered captions in buildEditor may end with the call.
QLabel* caption(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

} // namespace

// The order matters: buildWindow creates the boxes that the later calls write to, and loadRules
// must have set m_current before showCurrentRule reads it. An empty key makes the first rule the
// current one.
TfrmTimeAttendanceSpecial::TfrmTimeAttendanceSpecial(QSqlDatabase db, QWidget* parent)
    : QWidget(parent), m_db(std::move(db))
{
    // The window deletes itself once a close is accepted; a close that closeEvent ignores leaves
    // it alive with its typed values.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmTimeAttendanceSpecial"));
    setWindowTitle(tr("Special Holiday"));
    resize(1000, 600);
    buildWindow();
    loadRules(QString());
    enterMode(Mode::View);
    showCurrentRule();
}

// Puts the command bar on top, the editor and the picker side by side below it, and the mode bar
// at the foot. buildEditor must run here before anything calls enterMode or showCurrentRule, as
// both search pnlData for its boxes.
void TfrmTimeAttendanceSpecial::buildWindow()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const records::CommandButton buttons[] = {
        {"btnNew", tr("New")},       {"btnEdit", tr("Edit")},    {"btnDelete", tr("Delete")},
        {"btnSave", tr("Save")},     {"btnCancel", tr("Cancel")}, {nullptr, {}},
        {"btnFirst", tr("First")},   {"btnPrev", tr("Prior")},   {"btnNext", tr("Next")},
        {"btnLast", tr("Last")},     {nullptr, {}},              {"btnCount", tr("Count")},
        {"btnClearAll", tr("Clear")}, {"btnOutput", tr("Print")}, {nullptr, {}},
        {"btnExit", tr("Exit")},
    };
    // The keys must match the button names in the list above letter for letter, since the name is
    // the sole link between a button and its method.
    const QHash<QString, void (TfrmTimeAttendanceSpecial::*)()> handlers = {
        {"btnNew", &TfrmTimeAttendanceSpecial::btnNewClick},
        {"btnEdit", &TfrmTimeAttendanceSpecial::btnEditClick},
        {"btnDelete", &TfrmTimeAttendanceSpecial::btnDeleteClick},
        {"btnSave", &TfrmTimeAttendanceSpecial::btnSaveClick},
        {"btnCancel", &TfrmTimeAttendanceSpecial::btnCancelClick},
        {"btnFirst", &TfrmTimeAttendanceSpecial::btnFirstClick},
        {"btnPrev", &TfrmTimeAttendanceSpecial::btnPrevClick},
        {"btnNext", &TfrmTimeAttendanceSpecial::btnNextClick},
        {"btnLast", &TfrmTimeAttendanceSpecial::btnLastClick},
        {"btnCount", &TfrmTimeAttendanceSpecial::btnCountClick},
        {"btnClearAll", &TfrmTimeAttendanceSpecial::btnClearAllClick},
        {"btnOutput", &TfrmTimeAttendanceSpecial::btnOutputClick},
    };
    records::connectCommands(records::addCommandBar(this, layout, buttons), this, handlers);

    auto* splitter = new QSplitter(this);
    pnlData = buildEditor();
    pnlData->setParent(splitter);
    auto* pnlFilter = new QWidget(splitter);
    pnlFilter->setObjectName(QStringLiteral("pnlFilter"));
    auto* filterLayout = new QVBoxLayout(pnlFilter);
    auto* ruleRow = new QHBoxLayout;
    cmbRule = new QComboBox(pnlFilter);
    cmbRule->setObjectName(QStringLiteral("cmbRule"));
    ruleRow->addWidget(caption(pnlFilter, "lblRule", tr("RuleNo :")));
    ruleRow->addWidget(cmbRule, 1);
    filterLayout->addLayout(ruleRow);
    m_picker = new pickers::DepartmentHolderPicker(m_db, ruleHolderList(m_db), kPickerLayout,
                                                   QString::fromLatin1(kLanguageSection), pnlFilter);
    filterLayout->addWidget(m_picker, 1);
    splitter->addWidget(pnlData);
    splitter->addWidget(pnlFilter);
    // Index 1 is the filter pane, so extra width goes to the picker while the editor keeps its
    // size.
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    m_modePanel = records::addModeBar(this, layout, false).mode;
    // activated fires on a choice by the user and not on setCurrentIndex, so filling the list or
    // moving with the buttons does not come back into cmbRuleChange.
    connect(cmbRule, &QComboBox::activated, this, &TfrmTimeAttendanceSpecial::cmbRuleChange);
}

// Creates the boxes and connects their change signals to setModified. Boxes made here under the
// returned panel are reached later through findChildren, so a new line edit is cleared and locked
// with the others without further code.
QWidget* TfrmTimeAttendanceSpecial::buildEditor()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlData"));
    auto* grid = new QGridLayout(panel);
    // The width also chooses the text limit: a box wider than 100 takes 50 characters and may
    // grow, a narrower one takes 10 and keeps its width as maximum. edtRuleNo asks for 140 and
    // would get 50, which is why its limit is set again to 20.
    const auto edit = [this, panel](const char* name, int width) {
        auto* field = new QLineEdit(panel);
        field->setObjectName(QLatin1String(name));
        qz::holdToCharacters(field, width > 100 ? 50 : 10);
        if (width <= 100)
            field->setMaximumWidth(width);
        // textEdited reports typing but not setText, so showing a rule does not count as a change.
        connect(field, &QLineEdit::textEdited, this, &TfrmTimeAttendanceSpecial::setModified);
        return field;
    };
    edtRuleNo = edit("edtRuleNo", 140);
    qz::holdToCharacters(edtRuleNo, 20);
    edtRuleName = edit("edtRuleName", 200);
    dtpBaseDate = new QDateEdit(QDate::currentDate(), panel);
    dtpBaseDate->setObjectName(QStringLiteral("dtpBaseDate"));
    qz::records::setupDateBox(dtpBaseDate);
    // Unlike textEdited, this signal also fires when the code calls setDate. The places that set
    // the date therefore hold m_busy, or showing a rule during editing would mark it modified.
    connect(dtpBaseDate, &QDateEdit::userDateChanged, this, &TfrmTimeAttendanceSpecial::setModified);

    int row = 0;
    grid->addWidget(caption(panel, "lblRuleNo", tr("RuleNo:")), row, 0);
    grid->addWidget(edtRuleNo, row++, 1, 1, 5);
    grid->addWidget(caption(panel, "lblRuleName", tr("RuleName:")), row, 0);
    grid->addWidget(edtRuleName, row++, 1, 1, 5);
    grid->addWidget(caption(panel, "lblBaseDate", tr("BaseDate:")), row, 0);
    grid->addWidget(dtpBaseDate, row++, 1, 1, 3);
    // Each pass lays out one bracket: from year, to year, days. The arrays count from 0 and the
    // object names from 1, so for k = 2 the boxes edtY[4], edtY[5] and edtD[2] are named edtY5,
    // edtY6 and edtD3.
    for (int k = 0; k < 5; ++k) {
        edtY[size_t(2 * k)] = edit(QStringLiteral("edtY%1").arg(2 * k + 1).toLatin1().constData(), 50);
        edtY[size_t(2 * k + 1)] = edit(QStringLiteral("edtY%1").arg(2 * k + 2).toLatin1().constData(), 50);
        edtD[size_t(k)] = edit(QStringLiteral("edtD%1").arg(k + 1).toLatin1().constData(), 50);
        grid->addWidget(edtY[size_t(2 * k)], row, 1);
        grid->addWidget(new QLabel(QStringLiteral("~"), panel), row, 2);
        grid->addWidget(edtY[size_t(2 * k + 1)], row, 3);
        grid->addWidget(caption(panel, QStringLiteral("lblYear%1").arg(k + 1).toLatin1().constData(), tr("Year")), row, 4);
        grid->addWidget(edtD[size_t(k)], row, 5);
        grid->addWidget(caption(panel, QStringLiteral("lblDay%1").arg(k + 1).toLatin1().constData(), tr("Day")), row++, 6);
    }
    edtOver = edit("edtOver", 50);
    edtPer = edit("edtPer", 50);
    edtIncDay = edit("edtIncDay", 50);
    edtDayHr = edit("edtDayHr", 50);
    edtYearDay = edit("edtYearDay", 50);
    edtMax = edit("edtMax", 50);
    grid->addWidget(caption(panel, "lblOver", tr("Over:")), row, 0);
    grid->addWidget(edtOver, row, 1);
    grid->addWidget(caption(panel, "lblOverYear", tr("Year")), row, 2);
    grid->addWidget(caption(panel, "lblPer", tr("per")), row, 3);
    grid->addWidget(edtPer, row, 4);
    grid->addWidget(caption(panel, "lblPerYear", tr("Year")), row++, 5);
    grid->addWidget(caption(panel, "lblAdd", tr("Add:")), row, 0);
    grid->addWidget(edtIncDay, row, 1);
    grid->addWidget(caption(panel, "lblAddDay", tr("Day")), row++, 2);
    grid->addWidget(caption(panel, "lblParameter", tr("Parameter:")), row++, 0);
    grid->addWidget(caption(panel, "lblDayHr", tr("Day=")), row, 0, Qt::AlignRight);
    grid->addWidget(edtDayHr, row, 1);
    grid->addWidget(caption(panel, "lblDayHrUnit", tr("Hr")), row++, 2);
    grid->addWidget(caption(panel, "lblYearDay", tr("Year=")), row, 0, Qt::AlignRight);
    grid->addWidget(edtYearDay, row, 1);
    grid->addWidget(caption(panel, "lblYearDayUnit", tr("Day")), row++, 2);
    grid->addWidget(caption(panel, "lblMax", tr("Maximum:")), row, 0, Qt::AlignRight);
    grid->addWidget(edtMax, row, 1);
    grid->addWidget(caption(panel, "lblMaxUnit", tr("Day")), row++, 2);
    chkLast = new QCheckBox(tr("Last calculation"), panel);
    chkLast->setObjectName(QStringLiteral("chkLast"));
    connect(chkLast, &QCheckBox::clicked, this, &TfrmTimeAttendanceSpecial::setModified);
    grid->addWidget(chkLast, row++, 0, 1, 6);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(7, 1);
    return panel;
}

// Reads the rules again and makes the one with the given key current; without a match the first is
// current, and with no rules m_current is -1. The vector is replaced, so a pointer from
// currentRule taken before this call must not be used after it.
void TfrmTimeAttendanceSpecial::loadRules(const QString& current)
{
    // A failed read is treated like an empty list, so the callers need no separate error path.
    m_rules = loadSpecialRules(m_db).value_or(std::vector<SeniorityRule>{});
    m_current = m_rules.empty() ? -1 : 0;
    for (int i = 0; i < int(m_rules.size()); ++i)
        if (!current.isEmpty() && sameKey(m_rules[size_t(i)].ruleNo, current))
            m_current = i;
    fillRuleList();
}

// Rebuilds the combo box in the order of m_rules. The two must stay in step, because cmbRuleChange
// takes the combo index directly as the index into m_rules.
void TfrmTimeAttendanceSpecial::fillRuleList()
{
    m_busy = true;
    cmbRule->clear();
    for (const SeniorityRule& rule : m_rules)
        cmbRule->addItem(rule.ruleNo + u'=' + rule.ruleName, rule.ruleNo);
    cmbRule->setCurrentIndex(m_current);
    m_busy = false;
}

// Returns a pointer into m_rules, or null when no rule is current. It holds until the next
// loadRules.
const SeniorityRule* TfrmTimeAttendanceSpecial::currentRule() const
{
    return m_current >= 0 && m_current < int(m_rules.size()) ? &m_rules[size_t(m_current)] : nullptr;
}

// Fills the boxes from the loaded copy without reading the database, so calling it also throws
// away what was typed. It ends with m_modified false and does not touch the mode.
void TfrmTimeAttendanceSpecial::showCurrentRule()
{
    m_busy = true;
    const SeniorityRule* rule = currentRule();
    // Numbers are shown to four decimals; a box left as shown keeps the rule's own number.
    m_shownNumbers.clear();
    // A missing value gives a blank box, which typedRule turns back into a missing value and not
    // into 0.
    const auto show = [this](QLineEdit* box, const std::optional<double>& value) {
        if (value)
            m_shownNumbers.show(box, *value, 4);
        else
            box->clear();
    };
    if (!rule) {
        // findChildren searches deeply and so also finds the line edit inside the date box. The
        // date must be set after this loop, or its text would stay cleared.
        for (QLineEdit* field : pnlData->findChildren<QLineEdit*>())
            field->clear();
        dtpBaseDate->setDate(QDate::currentDate());
        chkLast->setChecked(false);
    } else {
        edtRuleNo->setText(rule->ruleNo);
        edtRuleName->setText(rule->ruleName);
        // A date box shows some date in any case, so a rule without a valid base date appears with
        // today's.
        dtpBaseDate->setDate(rule->baseDate.isValid() ? rule->baseDate : QDate::currentDate());
        for (int k = 0; k < 5; ++k) {
            const SeniorityBracket& bracket = rule->brackets[size_t(k)];
            show(edtY[size_t(2 * k)], bracket.startYears);
            show(edtY[size_t(2 * k + 1)], bracket.endYears);
            // The days are whole numbers and are shown as they are, without going through
            // m_shownNumbers.
            edtD[size_t(k)]->setText(bracket.days ? QString::number(*bracket.days) : QString());
        }
        show(edtOver, rule->overYear);
        show(edtPer, rule->perYear);
        show(edtIncDay, rule->incDay);
        show(edtDayHr, rule->dayHr);
        show(edtYearDay, rule->yearDay);
        show(edtMax, rule->maxDays);
        chkLast->setChecked(rule->lastCalculation);
        cmbRule->setCurrentIndex(m_current);
    }
    m_modified = false;
    m_busy = false;
}

// Switches the boxes between locked and writable and clears m_modified, so unsaved changes must
// have been dealt with by offerSaveRule before. Only New empties the boxes; for View and Edit the
// caller fills them with showCurrentRule where needed. m_current stays as it is in New, which lets
// a dropped new rule give way to the one shown before.
void TfrmTimeAttendanceSpecial::enterMode(Mode mode)
{
    m_mode = mode;
    m_modified = false;
    const char* key = mode == Mode::New ? "AddMode" : mode == Mode::Edit ? "EditMode" : "ViewMode";
    m_modePanel->setText(functionText(key));
    const bool editable = mode != Mode::View;
    for (QLineEdit* field : pnlData->findChildren<QLineEdit*>()) {
        // The rule number can be typed only for a new rule. In Edit it stays locked, so saveRule
        // can find the edited rule again under the number it was loaded with.
        const bool writable = editable && !(field == edtRuleNo && mode == Mode::Edit);
        field->setReadOnly(!writable);
        records::paintEditable(field, writable);
    }
    dtpBaseDate->setReadOnly(!editable);
    dtpBaseDate->setButtonSymbols(editable ? QAbstractSpinBox::UpDownArrows : QAbstractSpinBox::NoButtons);
    records::paintEditable(dtpBaseDate, editable);
    chkLast->setEnabled(editable);
    // Another rule can be picked from the list only in View, while no typed values are at stake.
    cmbRule->setEnabled(mode == Mode::View);
    if (mode == Mode::New) {
        m_busy = true;
        // The numbers remembered from the rule shown before must go too, so that the boxes of a
        // new rule are read from what is typed in them.
        m_shownNumbers.clear();
        for (QLineEdit* field : pnlData->findChildren<QLineEdit*>())
            field->clear();
        dtpBaseDate->setDate(QDate::currentDate());
        m_busy = false;
        edtRuleNo->setFocus();
    } else if (mode == Mode::Edit) {
        edtRuleName->setFocus();
    }
}

// Changes count only outside View and while the code itself is not filling the boxes, which is
// what m_busy marks.
void TfrmTimeAttendanceSpecial::setModified()
{
    if (!m_busy && m_mode != Mode::View)
        m_modified = true;
}

// Returns true when the caller may go on: nothing was changed, the save went through, or the user
// dropped the changes. False means the save was refused or failed, and the caller must leave rule
// and window as they are. After a drop, Edit mode stays on while New falls back to View.
bool TfrmTimeAttendanceSpecial::offerSaveRule()
{
    if (!m_modified)
        return true;
    playSound(qz::PlaySoundQuestion);
    if (showMessage("SaveEdit", 36) == 6)
        return saveRule();
    // Dropping the changes means showing the loaded rule again, which also clears m_modified, so
    // the caller's next step does not ask a second time.
    showCurrentRule();
    if (m_mode == Mode::New)
        enterMode(Mode::View);
    return true;
}

// Reads the boxes into a new rule, stopping at the first one that does not pass; the user gets a
// message, the box gets the focus, and the result is empty. Nothing is stored here and m_rules is
// not touched.
std::optional<SeniorityRule> TfrmTimeAttendanceSpecial::typedRule()
{
    const auto refuse = [](const char* key, QLineEdit* field) {
        playSound(qz::PlaySoundError);
        showMessage(key, 64);
        field->setFocus();
        field->selectAll();
        return std::nullopt;
    };
    // The two optional layers keep two cases apart. The outer one is empty when the text cannot be
    // read as a number, which is an error; the inner one is empty when the box is blank, which is
    // allowed. So a blank box passes as "no value", while "abc" is refused.
    const auto optionalNumber = [this](QLineEdit* field) -> std::optional<std::optional<double>> {
        if (field->text().trimmed().isEmpty())
            return std::optional<double>();
        const std::optional<double> value = m_shownNumbers.read(field);
        if (!value)
            return std::nullopt;
        return value;
    };
    SeniorityRule rule;
    rule.ruleNo = edtRuleNo->text().trimmed();
    rule.ruleName = edtRuleName->text().trimmed();
    // The trimmed texts go back into the boxes, so the user sees what will be saved.
    edtRuleNo->setText(rule.ruleNo);
    edtRuleName->setText(rule.ruleName);
    if (rule.ruleNo.isEmpty())
        return refuse("PleaseInputRuleNo", edtRuleNo);
    rule.baseDate = dtpBaseDate->date();
    for (int k = 0; k < 5; ++k) {
        const auto start = optionalNumber(edtY[size_t(2 * k)]);
        if (!start)
            return refuse("PleaseInputNumber", edtY[size_t(2 * k)]);
        const auto end = optionalNumber(edtY[size_t(2 * k + 1)]);
        if (!end)
            return refuse("PleaseInputNumber", edtY[size_t(2 * k + 1)]);
        const auto days = optionalNumber(edtD[size_t(k)]);
        // Days must be whole and at most 3660 either way: 2.5 differs from its truncated 2 and is
        // refused, and so is 3661. The check comes before the cast to int below, which therefore
        // neither cuts off a fraction nor overflows.
        if (!days || (*days && (**days != std::trunc(**days) || std::fabs(**days) > 3660)))
            return refuse("PleaseInputWholeDays", edtD[size_t(k)]);
        rule.brackets[size_t(k)] = {*start, *end, *days ? std::optional<int>(int(**days)) : std::nullopt};
    }
    // These five go straight to the number read, without the blank case that the bracket boxes and
    // the maximum have, because the rule holds them as plain numbers.
    const std::pair<QLineEdit*, double*> numbers[] = {{edtOver, &rule.overYear}, {edtPer, &rule.perYear},
                                                      {edtIncDay, &rule.incDay}, {edtDayHr, &rule.dayHr},
                                                      {edtYearDay, &rule.yearDay}};
    for (const auto& [field, target] : numbers) {
        const std::optional<double> value = m_shownNumbers.read(field);
        if (!value)
            return refuse("PleaseInputNumber", field);
        *target = *value;
    }
    const auto maximum = optionalNumber(edtMax);
    if (!maximum)
        return refuse("PleaseInputNumber", edtMax);
    rule.maxDays = *maximum;
    // The ceiling a count writes, DayHr x MaxNo x 60 minutes, fits a balance.
    const auto refuseRange = [](const char* key, QLineEdit* field, const leave::NumberRange& range) {
        playSound(qz::PlaySoundError);
        plugin::showSectionText(kLanguageSection,
                                messageText(key).arg(QString::number(range.lowest, 'g', 15),
                                                     QString::number(range.highest, 'g', 15)),
                                64);
        field->setFocus();
        field->selectAll();
        return std::nullopt;
    };
    // With 8 hours a day and a maximum of 30 days the ceiling is 8 x 30 x 60 = 14400 minutes.
    // Limiting both factors limits the product. A blank maximum has no number to test and passes.
    if (!kDayHoursRange.holds(rule.dayHr))
        return refuseRange("RuleDayHrOutOfRange", edtDayHr, kDayHoursRange);
    if (rule.maxDays && !kMaxDaysRange.holds(*rule.maxDays))
        return refuseRange("RuleMaxOutOfRange", edtMax, kMaxDaysRange);
    rule.lastCalculation = chkLast->isChecked();
    return rule;
}

// Stores the typed rule, by insert in New and by update in Edit. True means there was nothing to
// save or the rule is stored; after any other outcome the result is false and offerSaveRule stops
// its caller, even when the user has accepted the newer stored rule.
bool TfrmTimeAttendanceSpecial::saveRule()
{
    if (m_mode == Mode::View)
        return true;
    const std::optional<SeniorityRule> rule = typedRule();
    if (!rule)
        return false;
    if (m_mode == Mode::New) {
        // An empty result means the lookup itself failed. The insert is then still tried, and its
        // own failure is reported below.
        const std::optional<bool> exists = specialRuleExists(m_db, rule->ruleNo);
        if (exists && *exists) {
            playSound(qz::PlaySoundError);
            showMessage("RuleNoDouble", 64);
            edtRuleNo->setFocus();
            return false;
        }
    }
    QString error;
    // The insert's yes or no is turned into the update's result type, so one switch handles both.
    // The update gets the rule as loaded beside the typed one, and it can also report that the
    // stored rule is gone or has changed.
    const records::RowUpdate result = m_mode == Mode::New
        ? (insertSpecialRule(m_db, *rule, &error) ? records::RowUpdate::Saved : records::RowUpdate::Failed)
        : updateSpecialRule(m_db, *currentRule(), *rule, &error);
    switch (result) {
    case records::RowUpdate::Failed:
        playSound(qz::PlaySoundError);
        plugin::showSectionFailure(kLanguageSection, "SaveError", error, 16);
        return false;
    case records::RowUpdate::Gone:
        // Nothing is left to save: the list loses the rule and the window leaves edit mode.
        playSound(qz::PlaySoundError);
        showMessage("RecordDeleted", 16);
        // The list is read before the mode changes and the boxes are filled, so that the window
        // shows a rule that still exists, or blank boxes if none is left.
        loadRules(QString());
        enterMode(Mode::View);
        showCurrentRule();
        return false;
    case records::RowUpdate::Changed:
        // Yes shows the rule as stored now, still in edit mode; No keeps the typed values.
        playSound(qz::PlaySoundQuestion);
        if (showMessage("RecordChanged", 36) == 6) {
            // Reading the list again also renews the loaded copy that the next save hands to the
            // update. After No that copy stays the earlier one.
            loadRules(rule->ruleNo);
            showCurrentRule();
        }
        return false;
    case records::RowUpdate::Saved:
        break;
    }
    playSound(qz::PlaySoundOk);
    // The saved rule stays the current one, so Count reads what the editor shows.
    loadRules(rule->ruleNo);
    // Only New changes the mode. A rule saved in Edit stays open for further typing, with
    // m_modified cleared by showCurrentRule.
    if (m_mode == Mode::New)
        enterMode(Mode::View);
    showCurrentRule();
    return true;
}

void TfrmTimeAttendanceSpecial::btnNewClick()
{
    if (!offerSaveRule())
        return;
    playSound(qz::PlaySoundOk);
    enterMode(Mode::New);
}

// Works as a switch: in Edit it goes back to View, otherwise it opens the current rule for
// editing. Without a current rule Edit is not entered, since saveRule needs the loaded copy for
// the update.
void TfrmTimeAttendanceSpecial::btnEditClick()
{
    if (!offerSaveRule())
        return;
    if (!currentRule())
        return playSound(qz::PlaySoundError);
    enterMode(m_mode == Mode::Edit ? Mode::View : Mode::Edit);
    // Coming from New the boxes are empty, so the current rule has to be filled in again.
    showCurrentRule();
}

void TfrmTimeAttendanceSpecial::btnSaveClick()
{
    if (m_mode == Mode::View)
        return playSound(qz::PlaySoundError);
    // The result is not needed here, as saveRule has already told the user what went wrong.
    saveRule();
}

// Changed values are first offered for saving, so Cancel drops them only after the user declines.
// A failed save keeps the window in its mode.
void TfrmTimeAttendanceSpecial::btnCancelClick()
{
    if (!offerSaveRule())
        return;
    showCurrentRule();
    enterMode(Mode::View);
}

void TfrmTimeAttendanceSpecial::btnDeleteClick()
{
    playSound(qz::PlaySoundQuestion);
    const SeniorityRule* rule = currentRule();
    if (m_mode != Mode::View || !rule)
        return;
    if (showMessage("DeleteRecord", 33) != 1)
        return;
    const QString ruleNo = rule->ruleNo;
    // loadRules sets m_current back to the first rule, so the position is kept beforehand to stay
    // near the deleted one.
    const int position = m_current;
    QString error;
    if (!deleteSpecialRule(m_db, ruleNo, &error)) {
        playSound(qz::PlaySoundError);
        plugin::showSectionFailure(kLanguageSection, "DeleteError", error, 16);
        return;
    }
    loadRules(QString());
    // The rule that moved up takes the deleted one's place, or the new last one when the end was
    // deleted: removing index 4 of five leaves four, and min(4, 3) gives 3. The list is filled
    // again because loadRules had selected another entry.
    m_current = m_rules.empty() ? -1 : std::min(position, int(m_rules.size()) - 1);
    fillRuleList();
    showCurrentRule();
}

// Takes a wanted index that may lie outside the list; with five rules, -1 becomes 0 and 5 becomes
// 4. The empty list must return first, since std::clamp needs an upper bound that is not below the
// lower one.
void TfrmTimeAttendanceSpecial::moveTo(int index)
{
    if (m_rules.empty())
        return;
    if (!offerSaveRule())
        return;
    playSound(qz::PlaySoundClick);
    m_current = std::clamp(index, 0, int(m_rules.size()) - 1);
    showCurrentRule();
}

void TfrmTimeAttendanceSpecial::cmbRuleChange()
{
    if (m_busy)
        return;
    // The choice is read before offerSaveRule, because a save fills the combo box again and
    // selects the saved rule.
    const int chosen = cmbRule->currentIndex();
    if (!offerSaveRule()) {
        // The user's choice is already visible in the box, so on a refused change the list is set
        // back to the rule the editor still shows.
        fillRuleList();
        return;
    }
    m_current = chosen;
    showCurrentRule();
}

void TfrmTimeAttendanceSpecial::btnCountClick()
{
    if (!somethingChosen(*m_picker))
        return;
    // Count reads the rule as stored: an edited rule is saved first or dropped.
    if (!offerSaveRule())
        return;
    // The pointer is taken after offerSaveRule, as a save replaces m_rules. An untouched new rule
    // passes that question with the mode still New, and its blank boxes do not show the current
    // rule, so counting is refused.
    const SeniorityRule* rule = currentRule();
    if (!rule || m_mode == Mode::New) {
        playSound(qz::PlaySoundError);
        showMessage("ChooseRuleFirst", 64);
        return;
    }
    // countProblem returns the key of the message to show, or null when the rule can be counted
    // with.
    if (const char* problem = countProblem(*rule)) {
        playSound(qz::PlaySoundError);
        showMessage(problem, 64);
        return;
    }
    playSound(qz::PlaySoundQuestion);
    if (showMessage("CountSpecialHoliday?", 36) != 6)
        return;
    reportRun(pickers::runOverTargets(m_db, parameterRun(m_db, *m_picker), m_picker->choice(),
                                      countWriter(m_db, *rule, messageText("CountBalanceOutOfRange"))));
}

// Needs no rule, only chosen targets, so it neither asks about unsaved changes nor alters the
// editor.
void TfrmTimeAttendanceSpecial::btnClearAllClick()
{
    if (!somethingChosen(*m_picker))
        return;
    playSound(qz::PlaySoundQuestion);
    if (showMessage("ZeroAllSpecialHoliday?", 36) != 6)
        return;
    reportRun(pickers::runOverTargets(m_db, parameterRun(m_db, *m_picker), m_picker->choice(),
                                      clearSpecialHolidayWriter(m_db)));
}

// Builds the report's query as text and hands over the department numbers as named parameters. The
// report functions are pointers tested before use, so a step whose function is not set is left
// out.
void TfrmTimeAttendanceSpecial::btnOutputClick()
{
    // Every holder on service with a rule, in the departments the user may see now.
    QString select =
        QStringLiteral("SELECT AttendRule.*, HolderData.HolderName, HolderData.StartDate, HolderData.ExpiredDate, "
                       "HolderData.PunchCard, HolderData.DepartmentNo, DepartmentData.DepartmentName "
                       "FROM (DepartmentData INNER JOIN HolderData ON DepartmentData.DepartmentNo = HolderData.DepartmentNo) "
                       "INNER JOIN AttendRule ON %1 WHERE HolderData.PunchCard = 1")
            .arg(attendance::holderKeysMatch(m_db, QStringLiteral("HolderData.HolderNo"),
                                             QStringLiteral("AttendRule.HolderNo")));
    const QStringList restriction = m_picker->restriction();
    // Two departments give "IN (:dept0, :dept1)", with the values registered under the same names
    // without the colon. An empty list adds no department condition, which also avoids an IN with
    // nothing in it.
    if (!restriction.isEmpty()) {
        QStringList names;
        for (int i = 0; i < restriction.size(); ++i) {
            names << QStringLiteral(":dept%1").arg(i);
            reportdata::addReportParameter(QStringLiteral("dept%1").arg(i), restriction[i]);
        }
        select += QStringLiteral(" AND HolderData.DepartmentNo IN (%1)").arg(names.join(QStringLiteral(", ")));
    }
    select += QStringLiteral(" ORDER BY HolderData.DepartmentNo, AttendRule.HolderNo");
    if (qz::SelectReportLanguage)
        qz::SelectReportLanguage(kLanguageSection);
    if (qz::AddReportVariable)
        qz::AddReportVariable("TimeUnit", messageText("TimeUnit").toUtf8().constData());
    if (qz::ShowReport)
        qz::ShowReport("SpecialHoliday.frf", select.toUtf8().constData());
}

void TfrmTimeAttendanceSpecial::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Showing the window again after it was hidden comes through here too; language setup and
    // sound belong to the first time only.
    if (m_shown)
        return;
    m_shown = true;
    if (qz::SetupFormLanguage)
        qz::SetupFormLanguage(this, kLanguageSection);
    playSound(qz::PlaySoundOpen);
}

// A failed or refused save keeps the window open with the typed values. Otherwise the picker's
// layout is saved while the picker still exists, and the rules window is brought up.
void TfrmTimeAttendanceSpecial::closeEvent(QCloseEvent* event)
{
    if (!offerSaveRule()) {
        event->ignore();
        return;
    }
    m_picker->saveLayout();
    playSound(qz::PlaySoundClose);
    QWidget::closeEvent(event);
    ParameterForms::instance().showRules(m_db);
}

} // namespace qz::parameters
