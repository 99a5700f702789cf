#pragma once
// The confirmation windows of leave and of overtime: the records of a period and of the
// departments the user may see, confirmed or taken back one at a time (a click into the Confirm
// column) or all at once, marked for deletion (a click into the DelMark column, Mark All) and
// deleted one at a time or all marked together. Every change goes through the leave rules
// library, which writes it with its balance, punch and queue effects in one transaction.
#include <QDate>
#include <QSortFilterProxyModel>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QStringList>
#include <QWidget>

#include <vector>

class QComboBox;
class QDateEdit;
class QLabel;
class QTableView;

namespace qz::leave {

struct ConfirmDefinition;

// Shows the Confirm and DelMark columns as a check or a cross.
class MarkColumnsModel : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setMarkColumns(std::vector<int> columns) { m_markColumns = std::move(columns); }
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<int> m_markColumns;
};

class ConfirmWindow : public QWidget {
    Q_OBJECT
public:
    ~ConfirmWindow() override;

    void btnScanClick();
    void btn1Click(int month);
    void btnConfirmAllClick();
    void btnCancelAllClick();
    void btnMarkAllClick();
    void btnCancelMarkClick();
    void btnMultiDelClick();
    void btnDeleteClick();
    void btnRefreshClick();
    void gridCellClick(const QModelIndex& index);

protected:
    ConfirmWindow(const ConfirmDefinition& definition, QSqlDatabase db, int rights, QWidget* parent);
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void buildDepartments();
    void applyRights();
    void openList();
    // Confirms (or takes back) one listed row; false when the user was shown a refusal.
    bool setConfirmed(int row, bool confirm);
    void setAllConfirmed(bool confirm);
    void setAllMarks(bool mark);
    void deleteRows(const std::vector<qint64>& dataNos);
    int sourceRow(int shownRow) const;
    QVariant cell(int sourceRow, const char* column) const;
    int columnOf(const char* column) const;
    void selectShownRow(int row);
    void sortByTitle(int column);

    const ConfirmDefinition& m_definition;
    QSqlDatabase m_db;
    int m_rights;
    bool m_changed = false;
    QStringList m_restriction; // the user's departments; empty: all
    QDate m_from;
    QDate m_to;

    QSqlQueryModel m_list;
    MarkColumnsModel m_shown;

    QComboBox* cmbDepartment = nullptr;
    QDateEdit* dtpFromDate = nullptr;
    QDateEdit* dtpToDate = nullptr;
    QTableView* m_grid = nullptr;
};

class TfrmTimeAttendanceLeaveConfirm : public ConfirmWindow {
    Q_OBJECT
public:
    TfrmTimeAttendanceLeaveConfirm(QSqlDatabase db, int rights, QWidget* parent = nullptr);
};

class TfrmTimeAttendanceOverTimeConfirm : public ConfirmWindow {
    Q_OBJECT
public:
    TfrmTimeAttendanceOverTimeConfirm(QSqlDatabase db, int rights, QWidget* parent = nullptr);
};

} // namespace qz::leave
