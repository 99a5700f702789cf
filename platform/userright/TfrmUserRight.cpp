/*
 * Edits users, their rights per program and their departments in one window. Selecting a user
 * leads through dgUserSelectionChanged to loadAccess, which fills the rights grid and department
 * list from the store. Changes to rights and departments stay in the widgets and set m_dirty until
 * Save writes them together or Undo reloads them; user name, administrator flag, password,
 * creation and deletion are written at once by their own buttons. updateControls derives what is
 * enabled from the selection, m_dirty, the window's rights and the logged-in user. Successful
 * writes are recorded through logEdit.
 */
#include "TfrmUserRight.h"

#include "RunLogWriter.h"
#include "TfrmUserEdit.h"
#include "Texts.h"

#include "qz/CharacterLimit.h"
#include "qz/KeyText.h"
#include "qz/records/WindowPlacement.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace qz::userright {

namespace {

// The seven rights bits with their check boxes' object names and design captions.
struct RightBit {
    int bit;
    const char* name;
    const char* caption;
};
// The index ties each entry to chkRights[i], so the order here is also the order of the boxes. A
// mask is the sum of its bits: 0x05 is Add (0x01) plus Edit (0x04).
constexpr std::array<RightBit, 7> kRightBits = {{{0x01, "chkAdd", "Add"},
                                                 {0x02, "chkSearch", "Search"},
                                                 {0x04, "chkEdit", "Edit"},
                                                 {0x08, "chkDelete", "Delete"},
                                                 {0x10, "chkOK", "OK"},
                                                 {0x20, "chkCancel", "Cancel"},
                                                 {0x40, "chkPrint", "Print"}}};

// These are tested against m_rights, what the window's own user may do, and not against the masks
// being edited. They must match the bits in kRightBits.
constexpr int kRightAdd = 0x01;
constexpr int kRightEdit = 0x04;
constexpr int kRightDelete = 0x08;

// Where dgRight keeps a row's mask.
constexpr int kMaskRole = Qt::UserRole;
// Where lstDept and cmbDept keep a department number.
constexpr int kNumberRole = Qt::UserRole;

template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The flags leave out Qt::ItemIsEditable, so the cell can be selected but not typed into.
QTableWidgetItem* readOnlyItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

// Number "12" with name "Sales" gives "12 - Sales"; without a name the number stands alone.
QString departmentCaption(const QString& number, const QString& name)
{
    return name.isEmpty() ? number : number + QStringLiteral(" - ") + name;
}

} // namespace

TfrmUserRight::TfrmUserRight(const QSqlDatabase& db, int rights, QWidget* parent)
    : QWidget(parent)
    , m_db(db)
    , m_store(db)
    , m_rights(rights)
{
    setObjectName(QStringLiteral("frmUserRight"));
    setWindowTitle(QStringLiteral("Users and rights"));
    // Qt deletes the window once a close is accepted, so it must be created with new and not be
    // used after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    // The controls must exist and carry their names before localize() looks for them.
    buildControls();
    localize(this);
    dgUser->setHorizontalHeaderLabels({fieldText("UserID", "User ID"),
                                       fieldText("UserName", "User Name"),
                                       fieldText("Administrator", "Administrator")});
    dgRight->setHorizontalHeaderLabels({fieldText("ProgramCode", "Program Code"),
                                        fieldText("ProgramName", "Program Name"),
                                        fieldText("RightMask", "Rights")});
    // Goes before loadUsers, because selecting a user runs loadAccess, which takes the department
    // captions from cmbDept.
    loadDepartmentChoices();
    loadUsers(actingUserId());
}

// Creates, names and lays out the controls, and connects the signals last. The grids start with no
// rows; the constructor fills them afterwards.
void TfrmUserRight::buildControls()
{
    pnlUser = named(new QGroupBox(QStringLiteral("Users"), this), "pnlUser");
    dgUser = named(new QTableWidget(0, 3, pnlUser), "dgUser");
    btnAddUser = named(new QPushButton(QStringLiteral("&New user"), pnlUser), "btnAddUser");
    btnPassword = named(new QPushButton(QStringLiteral("Set &password"), pnlUser), "btnPassword");
    btnDeleteUser = named(new QPushButton(QStringLiteral("&Delete user"), pnlUser), "btnDeleteUser");
    labUserName = named(new QLabel(QStringLiteral("User name"), pnlUser), "labUserName");
    edtUserName = named(new QLineEdit(pnlUser), "edtUserName");
    // The same limit as the name field of TfrmUserEdit, so a name accepted there also fits here.
    qz::holdToCharacters(edtUserName, 50);
    chkAdministrator =
        named(new QCheckBox(QStringLiteral("Administrator"), pnlUser), "chkAdministrator");
    btnSaveUser = named(new QPushButton(QStringLiteral("Save &user"), pnlUser), "btnSaveUser");

    pnlRight = named(new QGroupBox(QStringLiteral("Rights"), this), "pnlRight");
    dgRight = named(new QTableWidget(0, 3, pnlRight), "dgRight");
    // Box i stands for kRightBits[i]; the loops that read or set masks rely on this pairing.
    for (size_t i = 0; i < kRightBits.size(); ++i)
        chkRights[i] = named(new QCheckBox(QLatin1String(kRightBits[i].caption), pnlRight),
                             kRightBits[i].name);
    labAdministratorRights = named(
        new QLabel(QStringLiteral("Administrators hold every right."), pnlRight),
        "labAdministratorRights");

    pnlDept = named(new QGroupBox(QStringLiteral("Departments"), this), "pnlDept");
    lstDept = named(new QListWidget(pnlDept), "lstDept");
    cmbDept = named(new QComboBox(pnlDept), "cmbDept");
    btnAddDept = named(new QPushButton(QStringLiteral("&Add"), pnlDept), "btnAddDept");
    btnRemoveDept = named(new QPushButton(QStringLiteral("&Remove"), pnlDept), "btnRemoveDept");

    btnSave = named(new QPushButton(QStringLiteral("&Save"), this), "btnSave");
    btnUndo = named(new QPushButton(QStringLiteral("U&ndo"), this), "btnUndo");
    btnClose = named(new QPushButton(QStringLiteral("&Close"), this), "btnClose");

    for (QTableWidget* grid : {dgUser, dgRight}) {
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->verticalHeader()->hide();
        grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        grid->horizontalHeader()->setStretchLastSection(true);
    }
    // Several departments can be marked and removed in one step.
    lstDept->setSelectionMode(QAbstractItemView::ExtendedSelection);

    auto* userFields = new QGridLayout;
    userFields->addWidget(labUserName, 0, 0);
    userFields->addWidget(edtUserName, 0, 1);
    userFields->addWidget(chkAdministrator, 1, 1);
    userFields->addWidget(btnSaveUser, 2, 1, Qt::AlignRight);
    auto* userButtons = new QHBoxLayout;
    userButtons->addWidget(btnAddUser);
    userButtons->addWidget(btnPassword);
    userButtons->addWidget(btnDeleteUser);
    userButtons->addStretch();
    auto* userLayout = new QVBoxLayout(pnlUser);
    userLayout->addWidget(dgUser);
    userLayout->addLayout(userButtons);
    userLayout->addLayout(userFields);

    // The rights boxes in one row under the list, so that the list's three columns have the
    // panel's whole width.
    auto* rightBoxes = new QHBoxLayout;
    for (QCheckBox* box : chkRights)
        rightBoxes->addWidget(box);
    rightBoxes->addStretch();
    auto* rightLayout = new QVBoxLayout(pnlRight);
    rightLayout->addWidget(dgRight, 1);
    rightLayout->addLayout(rightBoxes);
    rightLayout->addWidget(labAdministratorRights);

    auto* deptEntry = new QHBoxLayout;
    deptEntry->addWidget(cmbDept, 1);
    deptEntry->addWidget(btnAddDept);
    deptEntry->addWidget(btnRemoveDept);
    auto* deptLayout = new QVBoxLayout(pnlDept);
    deptLayout->addWidget(lstDept);
    deptLayout->addLayout(deptEntry);

    auto* access = new QVBoxLayout;
    access->addWidget(pnlRight, 2);
    access->addWidget(pnlDept, 1);
    auto* panes = new QHBoxLayout;
    panes->addWidget(pnlUser, 1);
    panes->addLayout(access, 3);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnSave);
    bottom->addWidget(btnUndo);
    bottom->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(panes);
    layout->addLayout(bottom);
    // Wide enough for the three columns of the rights list.
    resize(1100, 600);

    connect(dgUser, &QTableWidget::itemSelectionChanged, this, &TfrmUserRight::dgUserSelectionChanged);
    connect(dgRight, &QTableWidget::itemSelectionChanged, this,
            &TfrmUserRight::dgRightSelectionChanged);
    // clicked is emitted for the user's action but not for setChecked(), so showing another row's
    // mask does not count as an edit.
    for (QCheckBox* box : chkRights)
        connect(box, &QCheckBox::clicked, this, &TfrmUserRight::chkRightClick);
    connect(btnAddUser, &QPushButton::clicked, this, &TfrmUserRight::btnAddUserClick);
    connect(btnPassword, &QPushButton::clicked, this, &TfrmUserRight::btnPasswordClick);
    connect(btnDeleteUser, &QPushButton::clicked, this, &TfrmUserRight::btnDeleteUserClick);
    connect(btnSaveUser, &QPushButton::clicked, this, &TfrmUserRight::btnSaveUserClick);
    connect(btnAddDept, &QPushButton::clicked, this, &TfrmUserRight::btnAddDeptClick);
    connect(btnRemoveDept, &QPushButton::clicked, this, &TfrmUserRight::btnRemoveDeptClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmUserRight::btnSaveClick);
    connect(btnUndo, &QPushButton::clicked, this, &TfrmUserRight::btnUndoClick);
    // Goes through closeEvent, so the button asks about unsaved changes just as the window frame
    // does.
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
}

// Asks the session on each call instead of keeping a copy, so the answer follows the current
// login. With nobody logged in it is false.
bool TfrmUserRight::actingIsAdministrator() const
{
    const std::optional<LoginUser> user = Session::instance().user();
    return user && user->administrator;
}

QString TfrmUserRight::actingUserId() const
{
    const std::optional<LoginUser> user = Session::instance().user();
    return user ? user->id : QString();
}

// Only an administrator changes an administrator; other users with the right change the rest.
bool TfrmUserRight::mayChange(const UserRecord& user) const
{
    return actingIsAdministrator() || !user.administrator;
}

// Grid row i shows m_users[i], so the row serves as the index. The pointer leads into m_users and
// is invalid after loadUsers refills it. The selection is tested as well, because a current row
// can remain when nothing is selected.
const UserRecord* TfrmUserRight::selectedUser() const
{
    const int row = dgUser->currentRow();
    return row >= 0 && row < static_cast<int>(m_users.size()) && !dgUser->selectedItems().isEmpty()
        ? &m_users[static_cast<size_t>(row)]
        : nullptr;
}

// Reads all users again and selects selectId, or the first user if that id is not in the list. The
// selection then reloads the name field, rights and departments.
void TfrmUserRight::loadUsers(const QString& selectId)
{
    // After a failed read the list is emptied, so grid and m_users still agree.
    if (!m_store.listUsers(m_users)) {
        m_users.clear();
        showMessage("DatabaseError", BoxError);
    }
    {
        // Holds back itemSelectionChanged while the rows are replaced, so that loadAccess does not
        // run for half-filled rows. The block ends with this scope, as selectRow below needs the
        // signal.
        const QSignalBlocker blocker(dgUser);
        dgUser->clearContents();
        dgUser->setRowCount(static_cast<int>(m_users.size()));
        for (int row = 0; row < static_cast<int>(m_users.size()); ++row) {
            const UserRecord& user = m_users[static_cast<size_t>(row)];
            dgUser->setItem(row, 0, readOnlyItem(user.id));
            dgUser->setItem(row, 1, readOnlyItem(user.name));
            // Reuses the check box's translated caption as the cell text, without its shortcut
            // mark.
            dgUser->setItem(row, 2, readOnlyItem(user.administrator ? chkAdministrator->text().remove(u'&')
                                                                    : QString()));
        }
        // With nothing selected, selectRow below is a real change and emits the signal even for
        // the same row number as before.
        dgUser->clearSelection();
        dgUser->setCurrentItem(nullptr);
    }
    // Ids are compared without regard to case, so "ANNA" finds "anna".
    auto match = std::find_if(m_users.begin(), m_users.end(), [&](const UserRecord& user) {
        return user.id.compare(selectId.trimmed(), Qt::CaseInsensitive) == 0;
    });
    if (match == m_users.end() && !m_users.empty())
        match = m_users.begin();
    // With no users there is no row to select and no signal, so the handler is called directly to
    // clear the details.
    if (match != m_users.end())
        dgUser->selectRow(static_cast<int>(match - m_users.begin()));
    else
        dgUserSelectionChanged();
}

void TfrmUserRight::loadDepartmentChoices()
{
    std::vector<NamedCode> departments;
    if (!m_store.departmentChoices(departments, m_departmentTable))
        showMessage("DatabaseError", BoxError);
    // With a department table the numbers are chosen from it; otherwise they are typed.
    cmbDept->setEditable(!m_departmentTable);
    cmbDept->clear();
    // The number is stored as item data, because the visible text may also contain the name.
    for (const NamedCode& department : departments)
        cmbDept->addItem(departmentCaption(department.code, department.name), department.code);
}

// Fills the rights grid and department list for the selected user from the database, dropping
// whatever was edited there. Without a user both end up empty.
void TfrmUserRight::loadAccess()
{
    const UserRecord* user = selectedUser();
    std::vector<NamedCode> programs;
    std::vector<ProgramRight> rights;
    QStringList departments;
    // The chain stops at the first failed read, so there is one message at most, and without a
    // user nothing is queried.
    if (user
        && (!m_store.programCodes(programs) || !m_store.userRights(user->id, rights)
            || !m_store.userDepartments(user->id, departments)))
        showMessage("DatabaseError", BoxError);

    // Every program code of the menu, and the codes the user holds that the menu lacks.
    std::map<QString, std::pair<NamedCode, int>> rows;
    // The case-folded code is the key, so spellings differing only in case share a row, and the
    // map yields the rows sorted by it. Menu programs start with mask 0, no rights.
    for (const NamedCode& program : programs)
        rows.try_emplace(program.code.toCaseFolded(), program, 0);
    // try_emplace returns the existing row or a new one, and the mask is set in either case. If
    // the menu has "Orders" and the user holds "ORDERS" with 0x05, the one row keeps the spelling
    // "Orders" and gets 0x05.
    for (const ProgramRight& right : rights)
        rows.try_emplace(right.code.toCaseFolded(), NamedCode{right.code, {}}, 0).first->second.second =
            right.mask;
    {
        // Keeps dgRightSelectionChanged from running while cells are still missing.
        const QSignalBlocker blocker(dgRight);
        dgRight->clearContents();
        dgRight->setRowCount(user ? static_cast<int>(rows.size()) : 0);
        int row = 0;
        for (const auto& [folded, entry] : rows) {
            if (!user)
                break;
            QTableWidgetItem* code = readOnlyItem(entry.first.code);
            // The mask in the first cell's data is what Save reads; the third column only shows it
            // as text.
            code->setData(kMaskRole, entry.second);
            dgRight->setItem(row, 0, code);
            dgRight->setItem(row, 1, readOnlyItem(programText(entry.first.code, entry.first.name)));
            dgRight->setItem(row, 2, readOnlyItem(rightsSummary(entry.second)));
            ++row;
        }
        dgRight->clearSelection();
        dgRight->setCurrentItem(nullptr);
    }
    // The signals are on again here, so this puts the first row's mask into the check boxes.
    if (dgRight->rowCount() > 0)
        dgRight->selectRow(0);

    lstDept->clear();
    for (const QString& number : departments) {
        // Qt::MatchFixedString ignores case by default. A number not among the choices is still
        // listed, shown without a name.
        const int choice = cmbDept->findData(number, kNumberRole, Qt::MatchFixedString);
        // Giving lstDept as the parent also appends the item to it.
        auto* item = new QListWidgetItem(choice >= 0 ? cmbDept->itemText(choice) : number, lstDept);
        item->setData(kNumberRole, number);
    }
    // The widgets now show what was loaded, so Save and Undo go off and the user list is unlocked.
    setDirty(false);
}

// Joins the captions of the set bits in box order: 0x05 becomes "Add, Edit" with the design
// captions, and 0 gives an empty text.
QString TfrmUserRight::rightsSummary(int mask) const
{
    QStringList names;
    for (size_t i = 0; i < kRightBits.size(); ++i)
        if (mask & kRightBits[i].bit)
            names << chkRights[i]->text().remove(u'&');
    return names.join(QStringLiteral(", "));
}

// Change the flag through here, so that the controls that depend on it follow at once.
void TfrmUserRight::setDirty(bool dirty)
{
    m_dirty = dirty;
    updateControls();
}

void TfrmUserRight::updateControls()
{
    const UserRecord* user = selectedUser();
    const bool changeable = user && mayChange(*user);
    // Needs both the window's Edit right and a user whom the logged-in user may change.
    const bool editable = (m_rights & kRightEdit) && changeable;
    // Selecting another user would run loadAccess and lose the pending edits, so the list stays
    // locked until Save or Undo. The buttons that write the user directly are locked as well.
    dgUser->setEnabled(!m_dirty);
    btnAddUser->setEnabled((m_rights & kRightAdd) && !m_dirty);
    btnDeleteUser->setEnabled((m_rights & kRightDelete) && changeable && !m_dirty);
    btnPassword->setEnabled(editable && !m_dirty);
    edtUserName->setEnabled(editable && !m_dirty);
    btnSaveUser->setEnabled(editable && !m_dirty);
    chkAdministrator->setEnabled(editable && actingIsAdministrator() && !m_dirty);

    // editable is true only with a user selected, so the dereference after it never meets a null
    // pointer. An administrator's boxes stay disabled, as the label below them explains.
    const bool rightsEditable = editable && !user->administrator && dgRight->currentRow() >= 0;
    for (QCheckBox* box : chkRights)
        box->setEnabled(rightsEditable);
    labAdministratorRights->setVisible(user && user->administrator);
    // The departments can be looked through even where the user may not be changed; adding and
    // removing follow editable.
    lstDept->setEnabled(user != nullptr);
    cmbDept->setEnabled(editable);
    btnAddDept->setEnabled(editable);
    btnRemoveDept->setEnabled(editable);
    btnSave->setEnabled(m_dirty);
    btnUndo->setEnabled(m_dirty);
}

// Shows the user's own fields first; loadAccess then loads the rest and, through setDirty, updates
// the controls. With no selection the fields are cleared.
void TfrmUserRight::dgUserSelectionChanged()
{
    const UserRecord* user = selectedUser();
    edtUserName->setText(user ? user->name : QString());
    chkAdministrator->setChecked(user && user->administrator);
    loadAccess();
}

void TfrmUserRight::dgRightSelectionChanged()
{
    const int row = dgRight->currentRow();
    // Without a current row the mask is 0 and all boxes are unticked.
    const int mask = row >= 0 && dgRight->item(row, 0) ? dgRight->item(row, 0)->data(kMaskRole).toInt() : 0;
    for (size_t i = 0; i < kRightBits.size(); ++i) {
        const QSignalBlocker blocker(chkRights[i]);
        chkRights[i]->setChecked(mask & kRightBits[i].bit);
    }
    // The rights boxes are enabled only with a current row, so they are updated when it changes.
    updateControls();
}

void TfrmUserRight::chkRightClick()
{
    const int row = dgRight->currentRow();
    if (row < 0 || !dgRight->item(row, 0))
        return;
    // The mask is built anew from all boxes instead of flipping one bit: with Add and Edit ticked,
    // ticking Print gives 0x01 + 0x04 + 0x40 = 0x45.
    int mask = 0;
    for (size_t i = 0; i < kRightBits.size(); ++i)
        if (chkRights[i]->isChecked())
            mask |= kRightBits[i].bit;
    dgRight->item(row, 0)->setData(kMaskRole, mask);
    dgRight->item(row, 2)->setText(rightsSummary(mask));
    // Marks the window as changed even if the click brought back the loaded mask.
    setDirty(true);
}

void TfrmUserRight::btnAddDeptClick()
{
    // With a department table the number is the chosen item's data, since its text may include the
    // name; otherwise the typed text is the number.
    const QString number = (m_departmentTable ? cmbDept->currentData(kNumberRole).toString()
                                              : cmbDept->currentText())
                               .trimmed();
    if (number.isEmpty())
        return;
    // A department already listed is not added twice; the click then does nothing and leaves the
    // dirty flag alone.
    for (int i = 0; i < lstDept->count(); ++i)
        if (qz::sameKey(lstDept->item(i)->data(kNumberRole).toString(), number))
            return;
    auto* item = new QListWidgetItem(m_departmentTable ? cmbDept->currentText() : number, lstDept);
    item->setData(kNumberRole, number);
    setDirty(true);
}

void TfrmUserRight::btnRemoveDeptClick()
{
    const QList<QListWidgetItem*> selected = lstDept->selectedItems();
    if (selected.isEmpty())
        return;
    // Deleting a QListWidgetItem also takes it out of its list. selectedItems() returned a
    // separate list, so the loop is not disturbed.
    qDeleteAll(selected);
    setDirty(true);
}

// Collects the whole grid and list from the widgets and hands them to the store in one call. The
// dirty flag is cleared only after success.
void TfrmUserRight::btnSaveClick()
{
    const UserRecord* user = selectedUser();
    if (!user)
        return;
    std::vector<ProgramRight> rights;
    // Rows with mask 0 are passed on too, so the store receives every program shown, not only the
    // changed ones.
    for (int row = 0; row < dgRight->rowCount(); ++row)
        rights.push_back({dgRight->item(row, 0)->text(), dgRight->item(row, 0)->data(kMaskRole).toInt()});
    QStringList departments;
    for (int i = 0; i < lstDept->count(); ++i)
        departments << lstDept->item(i)->data(kNumberRole).toString();
    if (!m_store.saveAccess(user->id, rights, departments)) {
        // The transaction was rolled back; the edits stay on screen to be saved again.
        showFailure("SaveError", m_store.lastError());
        return;
    }
    logEdit(user->id);
    setDirty(false);
}

// Reading from the database again replaces the edits, and loadAccess clears the dirty flag at its
// end.
void TfrmUserRight::btnUndoClick()
{
    loadAccess();
}

void TfrmUserRight::btnAddUserClick()
{
    // Only an administrator can tick the administrator box of the new user.
    TfrmUserEdit form(TfrmUserEdit::Mode::NewUser, m_store, {}, actingIsAdministrator(), this);
    qz::records::placeDialog(&form);
    if (form.exec() != QDialog::Accepted)
        return;
    logEdit(form.savedUser().id);
    // Reloads so that the new user appears, and selects it.
    loadUsers(form.savedUser().id);
}

void TfrmUserRight::btnPasswordClick()
{
    const UserRecord* user = selectedUser();
    // Checks again what updateControls already uses to disable the button, so the rule does not
    // depend on the button's state alone.
    if (!user || !mayChange(*user))
        return;
    TfrmUserEdit form(TfrmUserEdit::Mode::Password, m_store, user->id, false, this);
    qz::records::placeDialog(&form);
    // The grid shows nothing of the password, so no reload is needed.
    if (form.exec() == QDialog::Accepted)
        logEdit(user->id);
}

void TfrmUserRight::btnDeleteUserClick()
{
    const UserRecord* user = selectedUser();
    if (!user || !mayChange(*user))
        return;
    // A copy, because loadUsers refills m_users and would leave the user pointer dangling.
    const QString id = user->id;
    // A deletion that would be refused is refused before the question.
    UserChange result = m_store.checkDelete(id, actingUserId());
    if (result == UserChange::Done) {
        if (showMessage("SureToDeleteUser", BoxQuestionYesNo) != AnswerYes)
            return;
        // The result is taken anew, because the data may have changed while the question was open.
        result = m_store.deleteUser(id, actingUserId());
    }
    switch (result) {
    case UserChange::Done:
    // A user who no longer exists is handled like a finished deletion: logged, and the list is
    // read again.
    case UserChange::NotFound:
        logEdit(id);
        loadUsers(actingUserId());
        return;
    case UserChange::IsActingUser:
        showMessage("CannotDeleteSelf", BoxError);
        return;
    case UserChange::LastAdministrator:
        showMessage("CannotDeleteLastAdministrator", BoxError);
        return;
    default:
        showFailure("SaveError", m_store.lastError());
        return;
    }
}

void TfrmUserRight::btnSaveUserClick()
{
    const UserRecord* user = selectedUser();
    if (!user || !mayChange(*user))
        return;
    // Copied for the same reason as in btnDeleteUserClick: loadUsers(id) replaces the records.
    const QString id = user->id;
    const QString name = edtUserName->text().trimmed();
    // Cases that reload the list return, since user is then no longer valid. The refused ones
    // break to the line after the switch, where user still holds the values from before the
    // change.
    switch (m_store.updateUser(id, name, chkAdministrator->isChecked(), actingUserId())) {
    case UserChange::Done:
        Session::instance().renamed(id, name);
        logEdit(id);
        loadUsers(id);
        return;
    case UserChange::IsActingUser:
        showMessage("CannotRemoveOwnAdministrator", BoxError);
        break;
    case UserChange::LastAdministrator:
        showMessage("CannotRemoveLastAdministrator", BoxError);
        break;
    case UserChange::NotFound:
        loadUsers(actingUserId());
        return;
    default:
        showFailure("SaveError", m_store.lastError());
        break;
    }
    // Puts the tick back to the loaded value after a refused change; the typed name stays for
    // another try.
    chkAdministrator->setChecked(user->administrator);
}

// Records who acted, under this window's program code, and which user was affected.
void TfrmUserRight::logEdit(const QString& userId)
{
    runLogWriter().add(m_db, actingUserId(), QLatin1String(kUserRightProgram), userId);
}

void TfrmUserRight::closeEvent(QCloseEvent* event)
{
    // Asks only when rights or departments are unsaved. Any answer but Yes keeps the window open,
    // including the No that showMessage returns when no box can be shown.
    if (m_dirty && showMessage("DiscardChanges", BoxQuestionYesNo) != AnswerYes) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace qz::userright
