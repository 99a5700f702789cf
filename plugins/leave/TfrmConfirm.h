#pragma once
// The confirmation windows of leave and of overtime: the records of a period and of the
// departments the user may see, confirmed or taken back one at a time (a click into the Confirm
// column) or all at once, marked for deletion (a click into the DelMark column, Mark All) and
// deleted one at a time or all marked together. Every change goes through the leave rules
// library, which writes it with its balance, punch and queue effects in one transaction.
#include "qz/KeyText.h"
#include "qz/leave/RecordWindows.h"

#include <QSortFilterProxyModel>
#include <QStringList>

#include <vector>

class QComboBox;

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

class ConfirmWindow : public RecordListWindow {
    Q_OBJECT
public:
    ~ConfirmWindow() override;

    void btnScanClick();
    void btnConfirmAllClick();
    void btnCancelAllClick();
    void btnMarkAllClick();
    void btnCancelMarkClick();
    void btnMultiDelClick();
    void btnDeleteClick() override;
    void btnRefreshClick();
    void gridCellClick(const QModelIndex& index);

protected:
    ConfirmWindow(const ConfirmDefinition& definition, QSqlDatabase db, int rights, QWidget* parent);

private:
    void buildWindow();
    void buildDepartments();
    void applyRights();
    void openList();
    // The holders whose rows a command over many rows refused, told once when it ends.
    struct Refusals {
        QStringList notYours;   // outside the user's departments
        QStringList outOfRange; // their balance would leave a balance's range, each once
        KeySet outOfRangeSeen;
    };
    // Confirms (or takes back) one listed row; false when the row was refused. A row of a holder
    // outside the user's departments, or whose balance the change would take out of a balance's
    // range, is refused: its holder goes into refusals when the caller tells them itself, else
    // the user is told at once.
    bool setConfirmed(int row, bool confirm, Refusals* refusals = nullptr);
    void setAllConfirmed(bool confirm);
    void setAllMarks(bool mark);
    void deleteRows(const std::vector<qint64>& dataNos);
    int sourceRow(int shownRow) const;
    QVariant cell(int sourceRow, const char* column) const;
    void sortByTitle(int column);

    const ConfirmDefinition& m_definition;
    QString m_sort; // the list's sort after the last title click: a field, " DESC" when descending
    MarkColumnsModel m_shown;
    QComboBox* cmbDepartment = nullptr;
};

class TfrmTimeAttendanceLeaveConfirm final : public ConfirmWindow {
    Q_OBJECT
public:
    TfrmTimeAttendanceLeaveConfirm(QSqlDatabase db, int rights, QWidget* parent = nullptr);
};

class TfrmTimeAttendanceOverTimeConfirm final : public ConfirmWindow {
    Q_OBJECT
public:
    TfrmTimeAttendanceOverTimeConfirm(QSqlDatabase db, int rights, QWidget* parent = nullptr);
};

} // namespace qz::leave
