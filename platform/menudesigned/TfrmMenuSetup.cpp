/*
 * Shows the menu layout as a tree of main groups, sub groups and programs, and lets the user take
 * programs out or put them back. Each program item carries its main number, sub number, place and
 * removed flag, so a button click can be turned into a call on the layout without searching. After
 * a change the whole tree is built anew from the layout and the same program is selected again.
 * The changes stay in the layout object until OK saves them; Cancel drops them with the dialog.
 */
#include "TfrmMenuSetup.h"

#include "qz/Binders.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace qz::menudesigned {

namespace {

constexpr char kSection[] = "QZMenuDesigned";
// Data roles of the program items. Group items carry none of them, so a valid kPlaceRole is the
// test for a program.
constexpr int kMainRole = Qt::UserRole;
constexpr int kSubRole = Qt::UserRole + 1;
constexpr int kPlaceRole = Qt::UserRole + 2;
constexpr int kRemovedRole = Qt::UserRole + 3;

QString caption(const QString& code)
{
    // Falls back to the code itself when the lookup is not bound or gives an empty text, so an
    // item always has a name to show where its code has one.
    const QString text = GetProgramString ? QString::fromUtf8(GetProgramString(code.toUtf8().constData())) : QString();
    return text.isEmpty() ? code : text;
}

// The designer's own message, looked up in its own section.
void showMenuFileError()
{
    if (SelectLanguage)
        SelectLanguage(kSection);
    if (ShowMessageBox)
        ShowMessageBox("MenuFileError", "SystemMessage", 16);
}

QString messageText(const char* key)
{
    // The section is selected before each lookup, since the key is looked up without naming one.
    // Unbound, the key itself is shown.
    if (SelectLanguage)
        SelectLanguage(kSection);
    return GetMessageString ? QString::fromUtf8(GetMessageString(key)) : QString::fromLatin1(key);
}

} // namespace

TfrmMenuSetup::TfrmMenuSetup(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMenuSetup"));
    setWindowTitle(tr("Work Menu Manage"));
    tvMenu = new QTreeWidget(this);
    tvMenu->setObjectName(QStringLiteral("tvMenu"));
    tvMenu->setHeaderHidden(true);
    btnRemove = new QPushButton(tr("&Remove"), this);
    btnRemove->setObjectName(QStringLiteral("btnRemove"));
    btnRestore = new QPushButton(tr("&Put back"), this);
    btnRestore->setObjectName(QStringLiteral("btnRestore"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOk"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    connect(btnRemove, &QPushButton::clicked, this, &TfrmMenuSetup::btnRemoveClick);
    connect(btnRestore, &QPushButton::clicked, this, &TfrmMenuSetup::btnRestoreClick);
    // Keyboard moves and clicks both change the current item, so the buttons follow the selection
    // from one place.
    connect(tvMenu, &QTreeWidget::currentItemChanged, this, &TfrmMenuSetup::enableButtons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmMenuSetup::btnOkClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tvMenu);
    auto* commands = new QHBoxLayout;
    commands->addWidget(btnRemove);
    commands->addWidget(btnRestore);
    commands->addStretch();
    layout->addLayout(commands);
    layout->addWidget(buttons);
    resize(420, 520);
    if (SetupFormLanguage)
        SetupFormLanguage(this, kSection);
    QString error;
    // An unbound GetMenuIniFile is treated like a file that cannot be read: the message is shown
    // and the dialog opens with an empty tree.
    if (GetMenuIniFile && m_layout.load(QString::fromUtf8(GetMenuIniFile()), &error))
        fillTree();
    else
        showMenuFileError();
    // Needed for the failed load, where fillTree() has not run and both buttons would still be
    // enabled.
    enableButtons();
}

// The defaults select nothing, because places start at 1 and no program matches place 0.
void TfrmMenuSetup::fillTree(int main, int sub, int place)
{
    // Deletes every item, so callers must have copied what they need from the current one
    // beforehand.
    tvMenu->clear();
    const QString removedMark = messageText("ProgramRemoved");
    QTreeWidgetItem* mainItem = nullptr;
    QTreeWidgetItem* current = nullptr;
    for (const MenuGroup& group : m_layout.groups()) {
        if (group.sub == 0) {
            // Becomes the parent of the sub groups that follow it, which works because the layout
            // lists a main group ahead of its sub groups.
            mainItem = new QTreeWidgetItem(tvMenu, {caption(group.code)});
            continue;
        }
        auto* subItem = new QTreeWidgetItem(mainItem, {caption(group.code)});
        for (size_t i = 0; i < group.programs.size(); ++i) {
            const MenuProgram& program = group.programs[i];
            // A removed program stays in its place, greyed and marked, so it can be put back.
            const QString text = program.removed ? caption(program.code) + QStringLiteral(" (") + removedMark + u')'
                                                 : caption(program.code);
            auto* item = new QTreeWidgetItem(subItem, {text});
            item->setData(0, kMainRole, group.main);
            item->setData(0, kSubRole, group.sub);
            // The place counts removed programs too, as removeProgram() and restoreProgram()
            // expect. In A, X (removed), B the program B has place 3, though it is number 2 in the
            // menu.
            item->setData(0, kPlaceRole, int(i) + 1);
            item->setData(0, kRemovedRole, program.removed);
            if (program.removed) {
                QFont font = item->font(0);
                font.setItalic(true);
                item->setFont(0, font);
                item->setForeground(0, palette().brush(QPalette::Disabled, QPalette::Text));
            }
            // Removing or restoring keeps a program's place in its group, so the old numbers find
            // it again in the new tree.
            if (group.main == main && group.sub == sub && int(i) + 1 == place)
                current = item;
        }
    }
    tvMenu->expandAll();
    if (current)
        tvMenu->setCurrentItem(current);
    enableButtons();
}

void TfrmMenuSetup::enableButtons()
{
    const QTreeWidgetItem* item = tvMenu->currentItem();
    // Without a current item, or on a group, both buttons are disabled; on a program exactly one
    // of them is enabled.
    const bool program = item && item->data(0, kPlaceRole).isValid();
    const bool removed = program && item->data(0, kRemovedRole).toBool();
    btnRemove->setEnabled(program && !removed);
    btnRestore->setEnabled(removed);
}

void TfrmMenuSetup::changeCurrent(bool remove)
{
    QTreeWidgetItem* item = tvMenu->currentItem();
    if (!item || !item->data(0, kPlaceRole).isValid())
        return;
    // The numbers are read out before the layout changes, since fillTree() deletes this item.
    const int main = item->data(0, kMainRole).toInt();
    const int sub = item->data(0, kSubRole).toInt();
    const int place = item->data(0, kPlaceRole).toInt();
    const bool changed = remove ? m_layout.removeProgram(main, sub, place) : m_layout.restoreProgram(main, sub, place);
    // A refused change leaves the tree as it is, with its selection.
    if (changed)
        fillTree(main, sub, place);
}

void TfrmMenuSetup::btnRemoveClick()
{
    changeCurrent(true);
}

void TfrmMenuSetup::btnRestoreClick()
{
    changeCurrent(false);
}

void TfrmMenuSetup::btnOkClick()
{
    QString error;
    // When saving fails the dialog stays open with the changes still in the layout, so the user
    // can try again or cancel.
    if (!m_layout.save(&error)) {
        showMenuFileError();
        return;
    }
    accept();
}

} // namespace qz::menudesigned
