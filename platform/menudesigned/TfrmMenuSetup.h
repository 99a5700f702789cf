#pragma once
// The menu designer: the program menu as a tree; a program removed here is gone from the main
// program's menu from its next start, and stays in the tree, marked, to be put back into its
// place. Nothing is written until OK.
#include "MenuLayout.h"

#include <QDialog>
#include <QPushButton>
#include <QTreeWidget>

namespace qz::menudesigned {

class TfrmMenuSetup : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMenuSetup(QWidget* parent = nullptr);

private:
    // Fills the tree from the layout and makes the given program current.
    void fillTree(int main = 0, int sub = 0, int place = 0);
    void enableButtons();
    void changeCurrent(bool remove);
    void btnRemoveClick();
    void btnRestoreClick();
    void btnOkClick();

    MenuLayout m_layout;
    QTreeWidget* tvMenu = nullptr;
    QPushButton* btnRemove = nullptr;
    QPushButton* btnRestore = nullptr;
};

} // namespace qz::menudesigned
