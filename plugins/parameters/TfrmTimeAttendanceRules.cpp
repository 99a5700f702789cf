/*
 * Lets a user pick a department, see its holders and view or edit the attendance rule and mail
 * list of one holder. A change of department reads the holder list anew, a change of row shows
 * that holder's stored rule, and edits stay in the boxes until saveRule writes the fields that
 * changed. Moving to another row or department, closing and most commands first pass through
 * leaveRule, which settles unsaved edits and may forbid the step. m_shownHolder, m_shownRule and
 * m_shownFields remember what the boxes were filled from, and m_busy silences the selection
 * handlers while the code itself moves a selection.
 */
#include "TfrmTimeAttendanceRules.h"

#include "AttendRuleStore.h"
#include "ParameterForms.h"
#include "ParameterValues.h"
#include "TfrmSenderSetting.h"
#include "WindowSupport.h"

#include "qz/CharacterLimit.h"
#include "qz/KeyText.h"
#include "qz/records/CommandBar.h"
#include "qz/records/ModeBar.h"

#include "qz/records/ColumnCaptions.h"

#include "qz/records/ReadOnlyLook.h"
#include "qz/records/WindowPlacement.h"

#include "qz/Binders.h"
#include "qz/leave/NumberRanges.h"
#include "qz/pickers/HolderRights.h"
#include "qz/pickers/PermittedDepartments.h"
#include "qz/plugin/SectionTexts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace qz::parameters {

namespace {

// Item data role under which the department tree keeps the department number. The code reads the
// number from here and not from the item's text; an empty number leads to a list that is not
// narrowed to one department.
constexpr int kNumberRole = Qt::UserRole;
// The rights are bits tested one by one against m_rights. With rights of 0x14, for example, 0x04
// and 0x10 are set, so the Edit group and OK are enabled while Cancel (0x20) is not.
constexpr int kEditRight = 0x04;
constexpr int kOkRight = 0x10;
constexpr int kCancelRight = 0x20;

// Each key is handed to GetDBGridView at the first show and to SetDBGridView at closing. Both
// calls must use the same key for a grid, or the layout kept at closing is not the one asked for
// next time.
const char* const kRuleLayout = "QZTimeAttendanceParameterOfAttendRule";
const char* const kMailLayout = "QZTimeAttendanceParameterOfMailList";
const char* const kSetMailLayout = "QZTimeAttendanceParameterOfSetMail";

// A click selects a whole row and at most one, so the current index is enough to find the record
// behind it. Cells can't be edited in place; changes go through the boxes and buttons of the
// pages.
QTableView* gridView(QWidget* parent, const char* name)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(QLatin1String(name));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

// Shows only the named columns of a query model's grid.
void showColumns(QTableView* grid, const QSqlQueryModel& model, const QStringList& columns)
{
    // The record of the model carries the field names even when the query returned no rows. Other
    // columns are hidden and not left out of the query, because showCurrentRule still reads
    // DepartmentName and the rule's values from the same row.
    const QSqlRecord record = model.record();
    for (int i = 0; i < record.count(); ++i)
        grid->setColumnHidden(i, !columns.contains(record.fieldName(i), Qt::CaseInsensitive));
}

// Only the length is limited here, to 12 characters. Text that is no number can still be typed;
// saveRule checks it before anything is stored.
QLineEdit* numberEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    qz::holdToCharacters(edit, 12);
    edit->setMaximumWidth(110);
    return edit;
}

// The object name matters beyond styling: saveRule finds the label of a number box by this name to
// quote its caption when a value is out of range. Rename a label here and the name passed there
// must follow.
QLabel* label(QWidget* parent, const char* name, const QString& caption)
{
    auto* text = new QLabel(caption, parent);
    text->setObjectName(QLatin1String(name));
    return text;
}

} // namespace

// The order counts. The widgets must exist before anything fills them, the rules are synchronised
// before the list is read so that the list shows the result, and the tree comes before the list
// that depends on its current item.
TfrmTimeAttendanceRules::TfrmTimeAttendanceRules(QSqlDatabase db, int rights, QWidget* parent)
    : QWidget(parent), m_db(std::move(db)), m_rights(rights)
{
    // An accepted close also deletes the window, so code that calls close() on it should do so as
    // its last step.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmTimeAttendanceRules"));
    setWindowTitle(tr("Time Attendance Rules"));
    resize(920, 600);
    // The grids show the sorting proxies, not the query models. A grid row must go through
    // mapToSource before it is used with m_rules or m_mailHolders: once sorted, grid row 0 may be
    // row 7 of the query.
    m_sortedRules.setSourceModel(&m_rules);
    m_sortedMailHolders.setSourceModel(&m_mailHolders);
    buildWindow();
    // Rules of holders that are gone are removed, holders on service get an empty rule; a
    // failure leaves the table as it was and the window shows what there is.
    synchroniseRules(m_db);
    buildTree();
    // A department taken from the user leaves the tree at the next click on it, as at Refresh.
    pickers::keepToLoginUserDepartments(trvDepartment, kNumberRole, m_db);
    // buildTree fills the tree with m_busy set, so the handler for a changed department did
    // nothing. The first list is therefore opened by hand.
    trvDepartmentChange();
    // The empty department matches the first entry of the mail page's list, which stands for all
    // departments.
    openMailHolders(QString());
    enterMode(Mode::View);
    applyRights();
}

TfrmTimeAttendanceRules::~TfrmTimeAttendanceRules() = default;

void TfrmTimeAttendanceRules::buildWindow()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    const records::CommandButton buttons[] = {
        {"btnEdit", tr("Edit")},         {"btnOk", tr("OK")},         {"btnCancel", tr("Cancel")},
        {nullptr, {}},                   {"btnFirst", tr("First")},   {"btnPrev", tr("Prior")},
        {"btnNext", tr("Next")},         {"btnLast", tr("Last")},     {nullptr, {}},
        {"btnAttendRuleCopy", tr("Rule Copy")}, {"btnSpecial", tr("Special Edit")},
        {"btnSenderSetting", tr("Sender")},     {"btnPatchZero", tr("PatchZero")}, {nullptr, {}},
        {"btnRefresh", tr("Refresh")},   {"btnExit", tr("Exit")},
    };
    // The keys must equal the button names above. applyRights looks the buttons up by the same
    // names, so a renamed button has to change in all three places.
    const QHash<QString, void (TfrmTimeAttendanceRules::*)()> handlers = {
        {"btnEdit", &TfrmTimeAttendanceRules::btnEditClick},
        {"btnOk", &TfrmTimeAttendanceRules::btnOkClick},
        {"btnCancel", &TfrmTimeAttendanceRules::btnCancelClick},
        {"btnFirst", &TfrmTimeAttendanceRules::btnFirstClick},
        {"btnPrev", &TfrmTimeAttendanceRules::btnPrevClick},
        {"btnNext", &TfrmTimeAttendanceRules::btnNextClick},
        {"btnLast", &TfrmTimeAttendanceRules::btnLastClick},
        {"btnAttendRuleCopy", &TfrmTimeAttendanceRules::btnAttendRuleCopyClick},
        {"btnSpecial", &TfrmTimeAttendanceRules::btnSpecialClick},
        {"btnSenderSetting", &TfrmTimeAttendanceRules::btnSenderSettingClick},
        {"btnPatchZero", &TfrmTimeAttendanceRules::btnPatchZeroClick},
        {"btnRefresh", &TfrmTimeAttendanceRules::btnRefreshClick},
    };
    records::connectCommands(records::addCommandBar(this, layout, buttons), this, handlers);

    auto* splitter = new QSplitter(this);
    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(2, 0, 0, 0);
    trvDepartment = new QTreeWidget(left);
    trvDepartment->setObjectName(QStringLiteral("trvDepartment"));
    trvDepartment->setHeaderHidden(true);
    // The user can't fold departments away, so the tree stays as it was filled.
    trvDepartment->setItemsExpandable(false);
    trvDepartment->setRootIsDecorated(false);
    dbgAttendRule = gridView(left, "dbgAttendRule");
    dbgAttendRule->setModel(&m_sortedRules);
    // Sorted by a click on a column title; until then in the statement's order.
    dbgAttendRule->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Enabling sorting sorts at once by the column the header indicates. The indicator is cleared
    // first for that reason; in the other order the rows would already be rearranged.
    dbgAttendRule->setSortingEnabled(true);
    // Wheel events reach the viewport of a scroll area and not the table view itself, so the
    // filter must sit on the viewport.
    dbgAttendRule->viewport()->installEventFilter(this);
    leftLayout->addWidget(trvDepartment, 2);
    leftLayout->addWidget(dbgAttendRule, 3);
    pcRule = new QTabWidget(splitter);
    pcRule->setObjectName(QStringLiteral("pcRule"));
    tsAttendance = buildAttendancePage();
    tsMail = buildMailPage();
    pcRule->addTab(tsAttendance, tr("Attendance"));
    pcRule->addTab(tsMail, tr("Mail Setting"));
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    layout->addWidget(splitter, 1);

    m_modePanel = records::addModeBar(this, layout, false).mode;

    // The signal comes when the tree has already moved. If leaveRule refuses, the previous item is
    // made current again, under m_busy so that this second change does not ask the save question
    // once more.
    connect(trvDepartment, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem*, QTreeWidgetItem* previous) {
        if (m_busy)
            return;
        if (!leaveRule()) {
            m_busy = true;
            trvDepartment->setCurrentItem(previous);
            m_busy = false;
            return;
        }
        trvDepartmentChange();
    });
    // Setting a model gives the view a new selection model, so this connection has to come after
    // setModel or it would listen to the wrong object. With no previous row, previous.row() is -1,
    // which selectRow ignores.
    connect(dbgAttendRule->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex&, const QModelIndex& previous) { currentRowChanged(previous.row()); });
}

QWidget* TfrmTimeAttendanceRules::buildAttendancePage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsAttendance"));
    auto* layout = new QVBoxLayout(page);
    pnlDepartment = label(page, "pnlDepartment", QString());
    pnlHolder = label(page, "pnlHolder", QString());
    for (QLabel* panel : {pnlDepartment, pnlHolder}) {
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setMinimumHeight(26);
        panel->setAlignment(Qt::AlignCenter);
        QFont font = panel->font();
        font.setBold(true);
        panel->setFont(font);
        layout->addWidget(panel);
    }

    auto* workTime = new QGroupBox(tr("Work Time"), page);
    workTime->setObjectName(QStringLiteral("gbWorkTime"));
    auto* workLayout = new QGridLayout(workTime);
    edtStandardWorkTime = numberEdit(workTime, "edtStandardWorkTime");
    workLayout->addWidget(label(workTime, "lblStandardWorkTime", tr("Standard Work Time:")), 0, 0);
    workLayout->addWidget(edtStandardWorkTime, 0, 1);
    workLayout->addWidget(label(workTime, "lblStandardWorkTimeUnit", tr("hr / Month")), 0, 2);
    // Column 3 holds nothing and takes the spare width, which keeps the box and its unit next to
    // the label. The other groups do the same.
    workLayout->setColumnStretch(3, 1);
    layout->addWidget(workTime);

    auto* annual = new QGroupBox(tr("Annual Holiday"), page);
    annual->setObjectName(QStringLiteral("gbAnnualHoliday"));
    auto* annualLayout = new QGridLayout(annual);
    edtSpecialHoliday = numberEdit(annual, "edtSpecialHoliday");
    annualLayout->addWidget(label(annual, "lblSpecialHoliday", tr("Annual Holiday:")), 0, 0);
    annualLayout->addWidget(edtSpecialHoliday, 0, 1);
    annualLayout->addWidget(label(annual, "lblSpecialHolidayUnit", tr("hours")), 0, 2);
    annualLayout->setColumnStretch(3, 1);
    layout->addWidget(annual);

    auto* overtime = new QGroupBox(tr("Over Time Rule"), page);
    overtime->setObjectName(QStringLiteral("gbOverTimeRule"));
    auto* overtimeLayout = new QGridLayout(overtime);
    chkBecomePatch = new QCheckBox(tr("Become Patch Holiday"), overtime);
    chkBecomePatch->setObjectName(QStringLiteral("chkBecomePatch"));
    edtPatchRatio = numberEdit(overtime, "edtPatchRatio");
    edtBatchHoliday = numberEdit(overtime, "edtBatchHoliday");
    chkOtNoArrange = new QCheckBox(tr("To Set Overtime If No Arrange"), overtime);
    chkOtNoArrange->setObjectName(QStringLiteral("chkOtNoArrange"));
    overtimeLayout->addWidget(chkBecomePatch, 0, 0, 1, 3);
    overtimeLayout->addWidget(label(overtime, "lblPatchRatio", tr("PatchRatio:")), 1, 0);
    overtimeLayout->addWidget(edtPatchRatio, 1, 1);
    overtimeLayout->addWidget(label(overtime, "lblBatchHoliday", tr("Batch:")), 2, 0);
    overtimeLayout->addWidget(edtBatchHoliday, 2, 1);
    overtimeLayout->addWidget(label(overtime, "lblBatchHolidayUnit", tr("hours")), 2, 2);
    overtimeLayout->addWidget(chkOtNoArrange, 3, 0, 1, 3);
    overtimeLayout->setColumnStretch(3, 1);
    layout->addWidget(overtime);
    layout->addStretch();

    // textEdited and clicked fire for the user's input only, not for setText or setChecked.
    // Filling the boxes from a stored rule therefore does not mark it as modified; textChanged or
    // toggled would.
    for (QLineEdit* edit : {edtStandardWorkTime, edtSpecialHoliday, edtBatchHoliday, edtPatchRatio})
        connect(edit, &QLineEdit::textEdited, this, &TfrmTimeAttendanceRules::setModified);
    for (QCheckBox* box : {chkBecomePatch, chkOtNoArrange})
        connect(box, &QCheckBox::clicked, this, &TfrmTimeAttendanceRules::setModified);
    // Enter moves on to the next balance.
    connect(edtStandardWorkTime, &QLineEdit::returnPressed, edtSpecialHoliday, qOverload<>(&QWidget::setFocus));
    connect(edtSpecialHoliday, &QLineEdit::returnPressed, edtPatchRatio, qOverload<>(&QWidget::setFocus));
    connect(edtBatchHoliday, &QLineEdit::returnPressed, edtPatchRatio, qOverload<>(&QWidget::setFocus));
    return page;
}

QWidget* TfrmTimeAttendanceRules::buildMailPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsMail"));
    auto* layout = new QGridLayout(page);
    cmbDeptList = new QComboBox(page);
    cmbDeptList->setObjectName(QStringLiteral("cmbDeptList"));
    dbgMail = gridView(page, "dbgMail");
    dbgMail->setModel(&m_sortedMailHolders);
    // Sorted by a click on a column title; until then in the statement's order.
    dbgMail->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    dbgMail->setSortingEnabled(true);
    dbgSetMail = new QTableWidget(0, 1, page);
    dbgSetMail->setObjectName(QStringLiteral("dbgSetMail"));
    dbgSetMail->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgSetMail->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgSetMail->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgSetMail->verticalHeader()->hide();
    dbgSetMail->horizontalHeader()->setStretchLastSection(true);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    // The buttons are connected further down by their position in this array, 0 to 3. A new or
    // moved entry must be matched in those connections.
    const std::pair<const char*, QString> names[] = {{"btnAddOne", tr("Add One")},
                                                     {"btnAddAll", tr("Add All")},
                                                     {"btnRemove", tr("Remove")},
                                                     {"btnRemoveAll", tr("Remove All")}};
    QList<QPushButton*> created;
    for (const auto& [name, caption] : names) {
        auto* button = new QPushButton(caption, page);
        button->setObjectName(QLatin1String(name));
        buttons->addWidget(button);
        created << button;
    }
    buttons->addStretch();
    layout->addWidget(label(page, "lblDeptList", tr("Department:")), 0, 0);
    layout->addWidget(cmbDeptList, 0, 1);
    layout->addWidget(dbgMail, 1, 0, 1, 2);
    layout->addLayout(buttons, 1, 2);
    layout->addWidget(dbgSetMail, 1, 3);
    layout->setColumnStretch(1, 3);
    layout->setColumnStretch(3, 3);

    connect(created[0], &QPushButton::clicked, this, &TfrmTimeAttendanceRules::btnAddOneClick);
    connect(created[1], &QPushButton::clicked, this, &TfrmTimeAttendanceRules::btnAddAllClick);
    connect(created[2], &QPushButton::clicked, this, &TfrmTimeAttendanceRules::btnRemoveClick);
    connect(created[3], &QPushButton::clicked, this, &TfrmTimeAttendanceRules::btnRemoveAllClick);
    connect(dbgMail, &QTableView::doubleClicked, this, &TfrmTimeAttendanceRules::btnAddOneClick);
    connect(dbgSetMail, &QTableWidget::cellDoubleClicked, this, &TfrmTimeAttendanceRules::btnRemoveClick);
    // activated is sent only when the user chooses an entry. buildTree can clear and refill the
    // list without a query being run for each step.
    connect(cmbDeptList, &QComboBox::activated, this, &TfrmTimeAttendanceRules::cmbDeptListCloseUp);
    return page;
}

void TfrmTimeAttendanceRules::buildTree()
{
    // The departments as the user may see them now; the department chosen in the tree and in
    // the mail page's list stays chosen while it is still there.
    const std::optional<pickers::PermittedDepartments> permitted =
        pickers::loadPermittedDepartments(m_db, pickers::loginUserId());
    // Both numbers are read before the widgets are cleared, because clear() deletes the items and
    // with them the data that tells what was chosen.
    QTreeWidgetItem* node = trvDepartment->currentItem();
    const QString shownDepartment = node ? node->data(0, kNumberRole).toString() : QString();
    const QString mailDepartment = cmbDeptList->currentData().toString();
    m_busy = true;
    trvDepartment->clear();
    cmbDeptList->clear();
    const QString all = messageText("All Department");
    pickers::fillDepartmentTree(trvDepartment, all, kNumberRole, permitted);
    // The first top-level item is the entry for all departments and the departments are its direct
    // children; the search below relies on fillDepartmentTree building it that way. A department
    // that is gone matches no child, and the current item stays as the fill left it.
    QTreeWidgetItem* root = trvDepartment->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i)
        if (!shownDepartment.isEmpty() && root->child(i)->data(0, kNumberRole).toString() == shownDepartment)
            trvDepartment->setCurrentItem(root->child(i));
    cmbDeptList->addItem(all, QString());
    if (permitted)
        for (const pickers::DepartmentEntry& department : permitted->departments)
            cmbDeptList->addItem(department.number + QStringLiteral(":") + department.name, department.number);
    // findData gives -1 for a department that is no longer listed; the maximum with 0 turns that
    // into the first entry, all departments.
    cmbDeptList->setCurrentIndex(std::max(0, cmbDeptList->findData(mailDepartment)));
    m_busy = false;
}

// Sets the command buttons only, once, from the rights given to the constructor. enterMode does
// not touch these buttons, so the click handlers check the mode themselves, and leaveRule tests
// the OK right again before it saves.
void TfrmTimeAttendanceRules::applyRights()
{
    const auto allow = [this](const char* name, int bit) {
        if (auto* button = findChild<QToolButton*>(QLatin1String(name)))
            button->setEnabled((m_rights & bit) != 0);
    };
    // Everything that changes rules, also through the windows reached from here, needs Edit.
    for (const char* name : {"btnEdit", "btnAttendRuleCopy", "btnSpecial", "btnSenderSetting", "btnPatchZero"})
        allow(name, kEditRight);
    allow("btnOk", kOkRight);
    allow("btnCancel", kCancelRight);
}

// Switches the look and the access of both pages. It drops the modified mark without asking, so a
// caller that may have unsaved edits must have called leaveRule before.
void TfrmTimeAttendanceRules::enterMode(Mode mode)
{
    m_mode = mode;
    m_modified = false;
    const bool editing = mode == Mode::Edit;
    m_modePanel->setText(functionText(editing ? "EditMode" : "ViewMode"));
    for (QLineEdit* edit : {edtStandardWorkTime, edtSpecialHoliday, edtBatchHoliday, edtPatchRatio}) {
        edit->setReadOnly(!editing);
        records::paintEditable(edit, editing);
    }
    for (QCheckBox* box : {chkBecomePatch, chkOtNoArrange})
        box->setEnabled(editing);
    // The mail list is chosen only while a rule is edited.
    for (QWidget* control : tsMail->findChildren<QWidget*>())
        control->setEnabled(editing);
    for (QWidget* control : std::initializer_list<QWidget*>{cmbDeptList, dbgMail, dbgSetMail})
        records::paintEditable(control, editing);
    if (editing) {
        pcRule->setCurrentWidget(tsAttendance);
        edtStandardWorkTime->setFocus();
    }
}

// openRuleList selects a row with m_busy set, so currentRowChanged does not show the rule; it has
// to be shown here. The other callers of openRuleList do the same.
void TfrmTimeAttendanceRules::trvDepartmentChange()
{
    openRuleList();
    showCurrentRule();
}

// Reads the holders of the current department, or of all the user may see when none is chosen, and
// selects keepHolder. Without keepHolder, or when that holder is no longer in the list, the first
// row is taken; an empty list leaves no current row.
void TfrmTimeAttendanceRules::openRuleList(const QString& keepHolder)
{
    QTreeWidgetItem* node = trvDepartment->currentItem();
    const QString department = node ? node->data(0, kNumberRole).toString() : QString();
    // Reopening the model changes the current row. Without this guard that would run leaveRule and
    // show rules in the middle of the reload.
    m_busy = true;
    // The user's departments are read at each opening: one taken from the user meanwhile is
    // listed no more.
    records::openModel(m_rules, m_db, ruleListStatement(m_db, department, pickers::loginUserRestriction(m_db)));
    records::captionColumns(m_rules, kLanguageSection);
    showColumns(dbgAttendRule, m_rules, {QStringLiteral("HolderNo"), QStringLiteral("HolderName")});
    int row = 0;
    if (!keepHolder.isEmpty()) {
        // The search runs over the proxy's rows, so the row found fits the order on screen. Column
        // 0 is taken to be the holder number, which the rule list statement has to keep as its
        // first field.
        for (int r = 0; r < m_sortedRules.rowCount(); ++r)
            if (sameKey(m_sortedRules.index(r, 0).data().toString(), keepHolder))
                row = r;
    }
    if (m_sortedRules.rowCount() > 0)
        dbgAttendRule->setCurrentIndex(m_sortedRules.index(row, 0));
    m_busy = false;
}

// Returns the trimmed number of the holder on the current grid row, or an empty text when there is
// none. The callers take the empty text as having no rule to show, edit or copy.
QString TfrmTimeAttendanceRules::currentHolder() const
{
    const QModelIndex index = dbgAttendRule->currentIndex();
    if (!index.isValid())
        return {};
    return records::trimmedValue(m_rules.record(m_sortedRules.mapToSource(index).row()), QStringLiteral("HolderNo"));
}

QString TfrmTimeAttendanceRules::currentHolderName() const
{
    const QModelIndex index = dbgAttendRule->currentIndex();
    if (!index.isValid())
        return {};
    return records::trimmedValue(m_rules.record(m_sortedRules.mapToSource(index).row()), QStringLiteral("HolderName"));
}

void TfrmTimeAttendanceRules::showCurrentRule()
{
    const QModelIndex index = dbgAttendRule->currentIndex();
    const QString holder = currentHolder();
    // Notes whose values the boxes hold. When the user clicks another row, currentHolder already
    // names the new holder while the boxes still hold the old one's edits, so saveRule must go by
    // m_shownHolder.
    m_shownHolder = holder;
    if (holder.isEmpty()) {
        for (QLabel* panel : {pnlDepartment, pnlHolder})
            panel->clear();
        for (QLineEdit* edit : {edtStandardWorkTime, edtSpecialHoliday, edtBatchHoliday, edtPatchRatio})
            edit->clear();
        chkBecomePatch->setChecked(false);
        chkOtNoArrange->setChecked(false);
        m_mail.clear();
    } else {
        const QSqlRecord row = m_rules.record(m_sortedRules.mapToSource(index).row());
        pnlDepartment->setText(records::trimmedValue(row, QStringLiteral("DepartmentName")));
        pnlHolder->setText(holder + QStringLiteral(" - ") + records::trimmedValue(row, QStringLiteral("HolderName")));
        // The rule as stored now: the list may have been read before another window changed it.
        showRule(readRuleRow(m_db, holder).value_or(row));
        return;
    }
    // With no holder there is nothing to compare with or save, so the remembered row and fields
    // are emptied as well and don't linger from the holder shown before.
    m_shownRule = QSqlRecord();
    m_shownFields = {};
    showMailList();
    m_modified = false;
}

// Fills the boxes from a stored row and takes that row as the starting point for the next save.
// Whatever was typed before is overwritten and no longer counts as modified.
void TfrmTimeAttendanceRules::showRule(const QSqlRecord& rule)
{
    m_shownRule = rule;
    const RuleValues values = ruleValuesOf(rule);
    edtStandardWorkTime->setText(hoursText(values.standardWorkTime));
    edtSpecialHoliday->setText(hoursText(values.specialHoliday));
    edtBatchHoliday->setText(hoursText(values.batchHoliday));
    edtPatchRatio->setText(shortestText(values.patchRatio, 1));
    chkBecomePatch->setChecked(values.becomePatch);
    chkOtNoArrange->setChecked(values.otNoArrange);
    m_mail = MailList::parse(values.mailList);
    // The mail list is remembered as joined again after parsing, not as stored. saveRule compares
    // joined with joined, so a stored text that merely has another form is not taken for a change
    // by the user.
    m_shownFields = {m_mail.joined(), chkBecomePatch->isChecked(), chkOtNoArrange->isChecked()};
    showMailList();
    m_modified = false;
}

// Row i of the table is entry i of m_mail, and btnRemoveClick removes by that number. The table
// must therefore stay unsorted and be rebuilt after each change of m_mail. The rebuild puts the
// selection back on the first row.
void TfrmTimeAttendanceRules::showMailList()
{
    dbgSetMail->setHorizontalHeaderLabels({records::fieldCaption(kLanguageSection, QStringLiteral("SetMail"))});
    dbgSetMail->setRowCount(int(m_mail.entries().size()));
    for (int i = 0; i < m_mail.entries().size(); ++i)
        dbgSetMail->setItem(i, 0, new QTableWidgetItem(m_mail.entries()[i]));
    if (dbgSetMail->rowCount() > 0)
        dbgSetMail->setCurrentCell(0, 0);
}

void TfrmTimeAttendanceRules::setModified()
{
    if (m_mode == Mode::Edit && !m_busy)
        m_modified = true;
}

// Returns true when the caller may go on, because nothing was changed, the changes were given up
// or they were saved; false means stay on this rule.
bool TfrmTimeAttendanceRules::leaveRule()
{
    if (!m_modified)
        return true;
    // Without the OK right nothing is saved, neither by OK nor by this question: the changes
    // are dropped and the error sound says so.
    if (!(m_rights & kOkRight)) {
        playSound(qz::PlaySoundError);
        m_modified = false;
        return true;
    }
    playSound(qz::PlaySoundQuestion);
    // The answer 6 is Yes. With any other answer only the modified mark is cleared: the boxes
    // still show the typed text, and putting the stored values back is left to the caller.
    if (showMessage("SaveEdit", 36) != 6) {
        m_modified = false;
        return true;
    }
    return saveRule();
}

// Checks the boxes, collects the fields that changed and hands them over for storing. True means
// that nothing is left to save; after false the typed values are still wanted or a newer row was
// loaded, and the caller must not move away.
bool TfrmTimeAttendanceRules::saveRule()
{
    if (m_shownHolder.isEmpty())
        return false;
    const auto refuse = [this](const char* key, QLineEdit* field) {
        playSound(qz::PlaySoundError);
        showMessage(key, 64);
        pcRule->setCurrentWidget(tsAttendance);
        field->setFocus();
        field->selectAll();
        return false;
    };
    // A number of a box: refused when it is none, negative where the box takes none, or outside
    // the range the box takes (named by the label beside it).
    const auto number = [&](QLineEdit* field, const char* labelName, bool negative,
                            const leave::NumberRange& range) -> std::optional<double> {
        const std::optional<double> typed = numberFromText(field->text());
        if (!typed) {
            refuse("PleaseInputNumber", field);
            return std::nullopt;
        }
        if (!negative && *typed < 0) {
            refuse("NumberNotNegative", field);
            return std::nullopt;
        }
        if (!range.holds(*typed)) {
            playSound(qz::PlaySoundError);
            const QString caption = plugin::shownCaption(findChild<QLabel*>(QLatin1String(labelName)));
            // The lower limit in the message is 0 for a box that takes no negatives, since that
            // sign check applies before the range and the range itself may begin lower.
            plugin::showSectionText(kLanguageSection,
                                    plugin::numberOutOfRangeText(kLanguageSection, caption,
                                                                 negative ? range.lowest : 0, range.highest,
                                                                 field->text()),
                                    64);
            pcRule->setCurrentWidget(tsAttendance);
            field->setFocus();
            field->selectAll();
            return std::nullopt;
        }
        return typed;
    };
    // Hours are stored as whole minutes. Balances may be below 0: leave confirmed beyond the
    // balance debits it.
    if (!number(edtStandardWorkTime, "lblStandardWorkTime", false, leave::kBalanceHoursRange)
        || !number(edtSpecialHoliday, "lblSpecialHoliday", true, leave::kBalanceHoursRange))
        return false;
    const std::optional<double> ratio = number(edtPatchRatio, "lblPatchRatio", false, leave::kRatioRange);
    if (!ratio || !number(edtBatchHoliday, "lblBatchHoliday", true, leave::kBalanceHoursRange))
        return false;
    RuleValues values;
    // The results are used without a test, which relies on the number checks above having passed
    // for the same texts. A box with 7.5 hours gives 450 minutes. The ratio is no time and is kept
    // as typed.
    values.standardWorkTime = *minutesFromHoursText(edtStandardWorkTime->text());
    values.specialHoliday = *minutesFromHoursText(edtSpecialHoliday->text());
    values.batchHoliday = *minutesFromHoursText(edtBatchHoliday->text());
    values.patchRatio = *ratio;
    values.becomePatch = chkBecomePatch->isChecked();
    values.otNoArrange = chkOtNoArrange->isChecked();
    values.mailList = m_mail.joined();
    RuleFields changed;
    // A number box counts as changed when the user typed into it, even to the text it showed: a
    // ratio of 1.25 shown as "1.3" and typed as "1.3" is saved as 1.3.
    changed.setFlag(RuleField::StandardWorkTime, typedInto(edtStandardWorkTime));
    changed.setFlag(RuleField::SpecialHoliday, typedInto(edtSpecialHoliday));
    changed.setFlag(RuleField::BatchHoliday, typedInto(edtBatchHoliday));
    changed.setFlag(RuleField::PatchRatio, typedInto(edtPatchRatio));
    // The ticks and the mail list are compared with what was shown, unlike the numbers. A box
    // ticked and unticked again, or an address added and removed again, is no change.
    changed.setFlag(RuleField::BecomePatch, values.becomePatch != m_shownFields.becomePatch);
    changed.setFlag(RuleField::OtNoArrange, values.otNoArrange != m_shownFields.otNoArrange);
    changed.setFlag(RuleField::MailList, values.mailList != m_shownFields.mailList);
    bool notYours = false;
    QString error;
    // The namespace is needed: a plain saveRule would find this member function. The row as it was
    // shown goes along with the new values, and the outcome tells a failure, a deleted rule, a
    // rule changed meanwhile and a finished save apart.
    switch (parameters::saveRule(m_db, m_shownRule, values, changed, &error, &notYours)) {
    case records::RowUpdate::Failed:
        if (notYours) {
            pickers::refuseHolders(kLanguageSection, {m_shownHolder});
            return false;
        }
        playSound(qz::PlaySoundError);
        plugin::showSectionFailure(kLanguageSection, "SaveError", error, 16);
        return false;
    case records::RowUpdate::Gone:
        // Nothing is left to save: the list loses the rule and the window leaves edit mode.
        playSound(qz::PlaySoundError);
        showMessage("RecordDeleted", 16);
        // View mode must come first: it clears m_modified, and reloadKeepingPosition returns at
        // once while that is set, which would leave the deleted rule in the list.
        enterMode(Mode::View);
        reloadKeepingPosition();
        return true;
    case records::RowUpdate::Changed:
        // Yes shows the rule as stored now, still in edit mode; No keeps the typed values.
        playSound(qz::PlaySoundQuestion);
        if (showMessage("RecordChanged", 36) == 6) {
            // showRule makes the newer row the starting point, so the next save is compared with
            // that one. If the row can't be read, the typed values stay. Either way the result is
            // false and the caller remains on the rule.
            if (const std::optional<QSqlRecord> stored = readRuleRow(m_db, m_shownHolder))
                showRule(*stored);
        }
        return false;
    case records::RowUpdate::Saved:
        break;
    }
    // The hook is a pointer that may be unset, so it is tested before the call. It is reached for
    // a finished save only, since the other outcomes have returned by then.
    if (qz::AddProgramRunEdit)
        qz::AddProgramRunEdit(kRulesProgram, m_shownHolder.toUtf8().constData());
    m_modified = false;
    playSound(qz::PlaySoundOk);
    return true;
}

// Runs after the grid has moved. The old holder's edits are settled first, and if they can't be,
// the grid goes back to the row it came from; only then may the new holder's rule fill the boxes.
void TfrmTimeAttendanceRules::currentRowChanged(int previousRow)
{
    if (m_busy)
        return;
    if (!leaveRule()) {
        selectRow(previousRow);
        return;
    }
    showCurrentRule();
}

void TfrmTimeAttendanceRules::selectRow(int row)
{
    // Without the guard, going back to the row would run currentRowChanged again and repeat the
    // save question.
    m_busy = true;
    if (row >= 0 && row < m_sortedRules.rowCount())
        dbgAttendRule->setCurrentIndex(m_sortedRules.index(row, 0));
    m_busy = false;
}

// With relative set, step counts rows from the current one; otherwise a step of 0 means the first
// row and any other the last. For 10 rows with row 9 current, a relative step of 1 gives 10, which
// is held to 9, so the row stays.
void TfrmTimeAttendanceRules::moveTo(int step, bool relative)
{
    const int rows = m_sortedRules.rowCount();
    if (rows == 0)
        return;
    playSound(qz::PlaySoundClick);
    const int current = dbgAttendRule->currentIndex().isValid() ? dbgAttendRule->currentIndex().row() : 0;
    const int row = relative ? std::clamp(current + step, 0, rows - 1) : step == 0 ? 0 : rows - 1;
    if (row == current) {
        // Staying on the row still offers to save it.
        if (leaveRule())
            showCurrentRule();
        return;
    }
    // The rule is not shown here: m_busy is off, so this change of row runs currentRowChanged,
    // which asks about unsaved edits and shows the new rule.
    dbgAttendRule->setCurrentIndex(m_sortedRules.index(row, 0));
}

// Works as a switch. In view mode it starts editing; pressed again it ends editing, after the save
// question. In both directions the rule is read anew, so editing begins with the stored values and
// not with those of an older list.
void TfrmTimeAttendanceRules::btnEditClick()
{
    if (currentHolder().isEmpty())
        return playSound(qz::PlaySoundError);
    if (m_mode == Mode::Edit) {
        if (!leaveRule())
            return;
        enterMode(Mode::View);
        showCurrentRule();
        return;
    }
    playSound(qz::PlaySoundOk);
    enterMode(Mode::Edit);
    showCurrentRule();
}

void TfrmTimeAttendanceRules::btnOkClick()
{
    if (m_mode != Mode::Edit || currentHolder().isEmpty())
        return playSound(qz::PlaySoundError);
    // Showing the rule again replaces m_shownRule and m_shownFields, which still describe the row
    // from before the save and would be the wrong base for the next one. Edit mode stays on after
    // a successful save.
    if (saveRule())
        showCurrentRule();
}

void TfrmTimeAttendanceRules::btnCancelClick()
{
    if (m_mode != Mode::Edit)
        return;
    // Cancel does not simply throw edits away: it asks first, and a Yes saves them. If that save
    // is refused, the window stays in edit mode with the typed values.
    if (!leaveRule())
        return;
    enterMode(Mode::View);
    showCurrentRule();
}

void TfrmTimeAttendanceRules::btnRefreshClick()
{
    if (!leaveRule())
        return;
    playSound(qz::PlaySoundOk);
    // The departments too: one taken from the user or given to the user meanwhile leaves the
    // tree and the mail page's list, or joins them.
    buildTree();
    openMailHolders(cmbDeptList->currentData().toString());
    openRuleList();
    enterMode(Mode::View);
    showCurrentRule();
}

void TfrmTimeAttendanceRules::reloadKeepingPosition()
{
    if (m_modified)
        return; // a rule being edited keeps what the user typed; its save writes it
    // The holder is noted before the reload, as the current row belongs to the new list
    // afterwards.
    const QString holder = currentHolder();
    openRuleList(holder);
    showCurrentRule();
}

void TfrmTimeAttendanceRules::btnAttendRuleCopyClick()
{
    if (currentHolder().isEmpty())
        return playSound(qz::PlaySoundError);
    if (!leaveRule())
        return;
    // The holder is asked for again here and not kept from the first test, because a save inside
    // leaveRule may have reloaded the list and moved the current row.
    ParameterForms::instance().showRuleCopy(m_db, currentHolder(), currentHolderName());
}

void TfrmTimeAttendanceRules::btnSpecialClick()
{
    // The edits are settled before the other window opens. close() runs leaveRule a second time
    // through closeEvent, but the modified mark is cleared by then, so no second question appears.
    // If the other window does not open, this one stays.
    if (!leaveRule())
        return;
    // The special-holiday window takes this window's place and brings it back when it closes.
    if (ParameterForms::instance().showSpecial(m_db))
        close();
}

// open() returns at once and blocks input to the parent window while the dialog is up. Unsaved
// edits are not asked about, since this window stays open with its boxes untouched.
void TfrmTimeAttendanceRules::btnSenderSettingClick()
{
    auto* settings = new TfrmSenderSetting(window());
    records::placeDialog(settings);
    settings->open();
}

void TfrmTimeAttendanceRules::btnPatchZeroClick()
{
    if (!leaveRule())
        return;
    if (ParameterForms::instance().showPatchZero(m_db))
        close();
}

void TfrmTimeAttendanceRules::openMailHolders(const QString& department)
{
    // The condition that is true for each row lets the others be added with AND, whether or not a
    // department is chosen. The values must follow the order of the question marks: first the
    // department, then those of the user's restriction.
    records::Statement statement{QStringLiteral("SELECT HolderNo, HolderName, Email FROM HolderData WHERE 1 = 1"), {}};
    if (!department.isEmpty()) {
        statement.sql += QStringLiteral(" AND DepartmentNo = ?");
        statement.values << department;
    }
    const records::Statement scope =
        pickers::departmentCondition(QStringLiteral("DepartmentNo"), pickers::loginUserRestriction(m_db));
    statement.sql += scope.sql + QStringLiteral(" ORDER BY HolderNo");
    statement.values += scope.values;
    records::openModel(m_mailHolders, m_db, statement);
    records::captionColumns(m_mailHolders, kLanguageSection);
    if (m_sortedMailHolders.rowCount() > 0)
        dbgMail->setCurrentIndex(m_sortedMailHolders.index(0, 0));
}

void TfrmTimeAttendanceRules::cmbDeptListCloseUp()
{
    openMailHolders(cmbDeptList->currentData().toString());
}

void TfrmTimeAttendanceRules::btnAddOneClick()
{
    if (m_mode != Mode::Edit)
        return;
    const QModelIndex index = dbgMail->currentIndex();
    if (!index.isValid())
        return playSound(qz::PlaySoundError);
    const QSqlRecord row = m_mailHolders.record(m_sortedMailHolders.mapToSource(index).row());
    const QString address = records::trimmedValue(row, QStringLiteral("Email"));
    if (address.isEmpty())
        return playSound(qz::PlaySoundError);
    // Only an address that was really added marks the rule as modified. A duplicate gives the
    // error sound without a message, while a full list and a text that is no mail address are
    // explained.
    switch (m_mail.add(address, records::trimmedValue(row, QStringLiteral("HolderName")))) {
    case MailList::AddResult::Added:
        playSound(qz::PlaySoundOk);
        setModified();
        break;
    case MailList::AddResult::Duplicate:
        playSound(qz::PlaySoundError);
        break;
    case MailList::AddResult::Full:
        playSound(qz::PlaySoundError);
        showMessage("MailListFull", 64);
        break;
    case MailList::AddResult::NotAnAddress:
        playSound(qz::PlaySoundError);
        showMessage("NotMailAddress", 64);
        break;
    }
    showMailList();
}

void TfrmTimeAttendanceRules::btnAddAllClick()
{
    if (m_mode != Mode::Edit)
        return;
    // Replaces the list instead of adding to it, so addresses chosen earlier are lost unless the
    // grid holds them too. Addresses go in as the grid is sorted, which decides who gets in when
    // the list fills up.
    m_mail.clear();
    bool skipped = false;
    bool full = false;
    for (int r = 0; r < m_sortedMailHolders.rowCount(); ++r) {
        const QSqlRecord row = m_mailHolders.record(m_sortedMailHolders.mapToSource(m_sortedMailHolders.index(r, 0)).row());
        const QString address = records::trimmedValue(row, QStringLiteral("Email"));
        if (address.isEmpty())
            continue;
        // Holders without an address and duplicates are passed over in silence. An invalid address
        // is noted and the loop goes on; a full list ends it and keeps what was added so far. The
        // messages follow after the loop, so each appears at most once.
        const MailList::AddResult result = m_mail.add(address, records::trimmedValue(row, QStringLiteral("HolderName")));
        skipped = skipped || result == MailList::AddResult::NotAnAddress;
        if (result == MailList::AddResult::Full) {
            full = true;
            break;
        }
    }
    setModified();
    showMailList();
    if (full) {
        playSound(qz::PlaySoundError);
        showMessage("MailListFull", 64);
    }
    if (skipped) {
        playSound(qz::PlaySoundError);
        showMessage("MailAddressesSkipped", 64);
    }
}

void TfrmTimeAttendanceRules::btnRemoveClick()
{
    if (m_mode != Mode::Edit)
        return;
    // An empty table has no current row and gives -1, which is refused before it can be used as an
    // entry number.
    const int row = dbgSetMail->currentRow();
    if (row < 0)
        return playSound(qz::PlaySoundError);
    m_mail.removeAt(row);
    setModified();
    showMailList();
}

void TfrmTimeAttendanceRules::btnRemoveAllClick()
{
    if (m_mode != Mode::Edit)
        return;
    m_mail.clear();
    setModified();
    showMailList();
}

void TfrmTimeAttendanceRules::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events come each time the window appears, for example after being hidden. The language,
    // the captions and the kept layouts are applied the first time only, so later changes to the
    // columns by the user survive.
    if (m_shown)
        return;
    m_shown = true;
    if (qz::SetupFormLanguage)
        qz::SetupFormLanguage(this, kLanguageSection);
    records::captionColumns(m_rules, kLanguageSection);
    records::captionColumns(m_mailHolders, kLanguageSection);
    if (qz::GetDBGridView) {
        qz::GetDBGridView(dbgAttendRule, kRuleLayout);
        qz::GetDBGridView(dbgMail, kMailLayout);
        qz::GetDBGridView(dbgSetMail, kSetMailLayout);
    }
    // Done after the layouts are applied, so that the rule grid ends up with these two columns
    // whatever a layout brought along.
    showColumns(dbgAttendRule, m_rules, {QStringLiteral("HolderNo"), QStringLiteral("HolderName")});
    playSound(qz::PlaySoundOpen);
}

void TfrmTimeAttendanceRules::closeEvent(QCloseEvent* event)
{
    // A changed rule is offered for saving; a save that fails keeps the window open.
    if (!leaveRule()) {
        // Ignoring the event keeps the window open and, as deletion is tied to closing, also alive
        // with its typed values.
        event->ignore();
        return;
    }
    // A window closed before it was ever shown has not taken over the kept layouts; writing its
    // default columns would replace them.
    if (qz::SetDBGridView && m_shown) {
        qz::SetDBGridView(dbgAttendRule, kRuleLayout);
        qz::SetDBGridView(dbgMail, kMailLayout);
        qz::SetDBGridView(dbgSetMail, kSetMailLayout);
    }
    playSound(qz::PlaySoundClose);
    QWidget::closeEvent(event);
}

bool TfrmTimeAttendanceRules::eventFilter(QObject* watched, QEvent* event)
{
    // The wheel over the holder grid moves one holder per turn, through the save question.
    if (watched == dbgAttendRule->viewport() && event->type() == QEvent::Wheel) {
        // Turning the wheel down gives a negative value and moves to the next holder. Only the
        // sign counts: -120 and -240 both move one row.
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        if (delta < 0)
            btnNextClick();
        else if (delta > 0)
            btnPrevClick();
        // The event ends here, even with no vertical movement, so the grid does not also scroll by
        // itself.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qz::parameters
