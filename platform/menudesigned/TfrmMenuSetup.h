#pragma once
// The menu designer: the program menu as a tree; a program removed here is gone from the main
// program's menu from its next start. Nothing is written until OK.
#include "MenuLayout.h"

#include <QDialog>
#include <QTreeWidget>

namespace qz::menudesigned {

class TfrmMenuSetup : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMenuSetup(QWidget* parent = nullptr);

private:
    void fillTree();
    void btnRemoveClick();
    void btnOkClick();

    MenuLayout m_layout;
    QTreeWidget* tvMenu = nullptr;
};

} // namespace qz::menudesigned
