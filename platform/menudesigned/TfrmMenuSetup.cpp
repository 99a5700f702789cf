#include "TfrmMenuSetup.h"

#include "qz/Binders.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace qz::menudesigned {

namespace {

constexpr char kSection[] = "QZMenuDesigned";
constexpr int kMainRole = Qt::UserRole;
constexpr int kSubRole = Qt::UserRole + 1;
constexpr int kProgramRole = Qt::UserRole + 2;

QString caption(const QString& code)
{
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

} // namespace

TfrmMenuSetup::TfrmMenuSetup(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMenuSetup"));
    setWindowTitle(tr("Work Menu Manage"));
    tvMenu = new QTreeWidget(this);
    tvMenu->setObjectName(QStringLiteral("tvMenu"));
    tvMenu->setHeaderHidden(true);
    auto* btnRemove = new QPushButton(tr("&Remove"), this);
    btnRemove->setObjectName(QStringLiteral("btnRemove"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOk"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    connect(btnRemove, &QPushButton::clicked, this, &TfrmMenuSetup::btnRemoveClick);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmMenuSetup::btnOkClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tvMenu);
    layout->addWidget(btnRemove);
    layout->addWidget(buttons);
    resize(420, 520);
    if (SetupFormLanguage)
        SetupFormLanguage(this, kSection);
    QString error;
    if (GetMenuIniFile && m_layout.load(QString::fromUtf8(GetMenuIniFile()), &error))
        fillTree();
    else
        showMenuFileError();
}

void TfrmMenuSetup::fillTree()
{
    tvMenu->clear();
    QTreeWidgetItem* mainItem = nullptr;
    for (const MenuGroup& group : m_layout.groups()) {
        if (group.sub == 0) {
            mainItem = new QTreeWidgetItem(tvMenu, {caption(group.code)});
            continue;
        }
        auto* subItem = new QTreeWidgetItem(mainItem, {caption(group.code)});
        for (const MenuProgram& program : group.programs) {
            auto* item = new QTreeWidgetItem(subItem, {caption(program.code)});
            item->setData(0, kMainRole, group.main);
            item->setData(0, kSubRole, group.sub);
            item->setData(0, kProgramRole, program.program);
        }
    }
    tvMenu->expandAll();
}

void TfrmMenuSetup::btnRemoveClick()
{
    QTreeWidgetItem* item = tvMenu->currentItem();
    if (!item || !item->data(0, kProgramRole).isValid())
        return;
    if (m_layout.removeProgram(item->data(0, kMainRole).toInt(), item->data(0, kSubRole).toInt(),
                               item->data(0, kProgramRole).toInt()))
        fillTree();
}

void TfrmMenuSetup::btnOkClick()
{
    QString error;
    if (!m_layout.save(&error)) {
        showMenuFileError();
        return;
    }
    accept();
}

} // namespace qz::menudesigned
