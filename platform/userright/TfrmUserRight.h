#pragma once
// The window that keeps users, their rights masks per program code and the departments they may
// see. Users are added, renamed, given a password or deleted at once; a user's rights and
// departments are edited together and written in one transaction by btnSave. While such edits
// are unsaved the user list is locked, so no edit is lost by choosing another user.
#include "Session.h"
#include "UserStore.h"

#include <QWidget>

#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace qz::userright {

class TfrmUserRight : public QWidget {
    Q_OBJECT
public:
    // rights is the logged-in user's mask for the window's own program code: Add allows new
    // users, Edit changes, Delete deletions.
    TfrmUserRight(const QSqlDatabase& db, int rights, QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void dgUserSelectionChanged();
    void dgRightSelectionChanged();
    void chkRightClick();
    void btnAddUserClick();
    void btnPasswordClick();
    void btnDeleteUserClick();
    void btnSaveUserClick();
    void btnAddDeptClick();
    void btnRemoveDeptClick();
    void btnSaveClick();
    void btnUndoClick();

private:
    void buildControls();
    void loadUsers(const QString& selectId);
    void loadDepartmentChoices();
    void loadAccess();
    const UserRecord* selectedUser() const;
    bool actingIsAdministrator() const;
    QString actingUserId() const;
    bool mayChange(const UserRecord& user) const;
    void setDirty(bool dirty);
    void updateControls();
    QString rightsSummary(int mask) const;
    void logEdit(const QString& userId);

    QSqlDatabase m_db;
    UserStore m_store;
    const int m_rights;
    std::vector<UserRecord> m_users;
    bool m_departmentTable = false;
    bool m_dirty = false;

    QGroupBox* pnlUser;
    QTableWidget* dgUser;
    QPushButton* btnAddUser;
    QPushButton* btnPassword;
    QPushButton* btnDeleteUser;
    QLabel* labUserName;
    QLineEdit* edtUserName;
    QCheckBox* chkAdministrator;
    QPushButton* btnSaveUser;

    QGroupBox* pnlRight;
    QTableWidget* dgRight;
    std::array<QCheckBox*, 7> chkRights; // chkAdd, chkSearch, chkEdit, chkDelete, chkOK, chkCancel, chkPrint
    QLabel* labAdministratorRights;

    QGroupBox* pnlDept;
    QListWidget* lstDept;
    QComboBox* cmbDept;
    QPushButton* btnAddDept;
    QPushButton* btnRemoveDept;

    QPushButton* btnSave;
    QPushButton* btnUndo;
    QPushButton* btnClose;
};

} // namespace qz::userright
