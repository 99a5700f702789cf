#pragma once
// Attendance rules: the holders on service by department, one holder's rule at a time (standard
// working time, annual and patch holiday balances in hours, patch ratio, overtime switches) and
// the mail list that the attendance notices copy. From here the user reaches the rule copy, the
// special holidays, the mail sender settings and the patch zero.
#include "MailList.h"

#include <QSortFilterProxyModel>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTableView;
class QTableWidget;
class QToolButton;
class QTreeWidget;

namespace qz::parameters {

class TfrmTimeAttendanceRules : public QWidget {
    Q_OBJECT
public:
    TfrmTimeAttendanceRules(QSqlDatabase db, int rights, QWidget* parent = nullptr);
    ~TfrmTimeAttendanceRules() override;

    enum class Mode { View = 0, Edit = 2 };
    Mode mode() const { return m_mode; }
    // Reads the list again and stays on the holder shown (the other windows changed rules).
    void reloadKeepingPosition();

    void trvDepartmentChange();
    void btnEditClick();
    void btnOkClick();
    void btnCancelClick();
    void btnFirstClick() { moveTo(0, false); }
    void btnPrevClick() { moveTo(-1, true); }
    void btnNextClick() { moveTo(1, true); }
    void btnLastClick() { moveTo(-2, false); }
    void btnRefreshClick();
    void btnAttendRuleCopyClick();
    void btnSpecialClick();
    void btnSenderSettingClick();
    void btnPatchZeroClick();
    void cmbDeptListCloseUp();
    void btnAddOneClick();
    void btnAddAllClick();
    void btnRemoveClick();
    void btnRemoveAllClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    QWidget* buildAttendancePage();
    QWidget* buildMailPage();
    // Builds the department tree and the mail page's department list from the user's
    // departments as they are now.
    void buildTree();
    void applyRights();
    void enterMode(Mode mode);
    // Opens the rule list of the selected node; stays on the holder when it is listed.
    void openRuleList(const QString& keepHolder = {});
    void showCurrentRule();
    // Shows a rule row in the fields and keeps it as the rule read.
    void showRule(const QSqlRecord& rule);
    void showMailList();
    // Whether the window may leave the rule shown: nothing changed, or the user answered the
    // save question and (after Yes) the save went through.
    bool leaveRule();
    bool saveRule();
    // step: 0 first, -2 last, else a relative move; relative moves at an end stay.
    void moveTo(int step, bool relative);
    void currentRowChanged(int previousRow);
    void selectRow(int row);
    QString currentHolder() const;
    QString currentHolderName() const;
    void setModified();
    void openMailHolders(const QString& department);

    QSqlDatabase m_db;
    int m_rights;
    Mode m_mode = Mode::View;
    bool m_modified = false;
    bool m_busy = false;
    bool m_shown = false;
    QString m_shownHolder;     // the holder whose rule the fields show
    // The fields as the rule was shown: a save writes only the fields changed since (a number box
    // the user typed into, a box ticked otherwise, the mail list changed), so that a balance
    // another window changed meanwhile is not written back.
    struct ShownFields {
        QString mailList;
        bool becomePatch = false, otNoArrange = false;
    };
    ShownFields m_shownFields;
    QSqlRecord m_shownRule; // the rule the fields show, as read
    MailList m_mail;

    QSqlQueryModel m_rules;
    QSortFilterProxyModel m_sortedRules;
    QSqlQueryModel m_mailHolders;
    QSortFilterProxyModel m_sortedMailHolders;

    QLabel* m_modePanel = nullptr;
    QTreeWidget* trvDepartment = nullptr;
    QTableView* dbgAttendRule = nullptr;
    QTabWidget* pcRule = nullptr;
    QWidget* tsAttendance = nullptr;
    QWidget* tsMail = nullptr;
    QLabel* pnlDepartment = nullptr;
    QLabel* pnlHolder = nullptr;
    QLineEdit* edtStandardWorkTime = nullptr;
    QLineEdit* edtSpecialHoliday = nullptr;
    QLineEdit* edtBatchHoliday = nullptr;
    QLineEdit* edtPatchRatio = nullptr;
    QCheckBox* chkBecomePatch = nullptr;
    QCheckBox* chkOtNoArrange = nullptr;
    QComboBox* cmbDeptList = nullptr;
    QTableView* dbgMail = nullptr;
    QTableWidget* dbgSetMail = nullptr;
};

} // namespace qz::parameters
