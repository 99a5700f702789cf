#pragma once
// The absence view: the absence records of a period of the on-service holders of a department
// (or of every department the user may see), narrowed to one holder and one type, with the total
// of their minutes as hours and minutes; the records listed are printed through the report
// engine and exported to a workbook. It only reads the database.
#include "AbsenceList.h"

#include <QSortFilterProxyModel>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QStringList>
#include <QWidget>

#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;
class QTableView;
class QTreeWidget;

namespace qz::records {
class DepartmentTreeKeeper;
}

namespace qz::reportdata {
class ReportDataFile;
}

namespace qz::attendance {

class TfrmTimeAttendanceAbsenceView : public QWidget {
    Q_OBJECT
public:
    TfrmTimeAttendanceAbsenceView(QSqlDatabase db, int rights, QWidget* parent = nullptr);

    void trvDepartmentChange();
    void btnScanClick();
    void btnRefreshClick();
    void btnOutputClick();
    void btnExportClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The filter of the tree's current node: one department, or every department the user may
    // see (read anew).
    AbsenceFilter nodeFilter();
    void fillHolders(const AbsenceFilter& filter);
    // Opens the grid on the list of filter for the period; false after a box said why not.
    bool loadList(const AbsenceFilter& filter, const QDate& from, const QDate& to);
    void showTotals();
    void titleClick(int column);
    void moveTo(int row);
    // Before a print or an export of the list: the listed holders no longer in the user's
    // departments, whom the user is told are left out; nullopt (the failure told) when that
    // cannot be read.
    std::optional<QStringList> listedHoldersNotYours();

    QSqlDatabase m_db;
    int m_rights;
    bool m_shown = false;
    QStringList m_holderCodes; // item for item of cmbHolder; "" for the blank item
    QStringList m_typeCodes;   // item for item of cmbType
    QString m_holderNo;        // the holder chosen last; "" for every holder
    QString m_attendNo;        // the type chosen last; "" for every type
    AbsenceFilter m_listFilter; // what the grid lists, over m_listFrom .. m_listTo
    QDate m_listFrom;
    QDate m_listTo;
    QString m_sort;       // the grid's order after the last title click; "" for the list's own
    QString m_reportSort; // the order the next report follows, once; "" for its own
    double m_totalMinutes = 0; // of the records listed
    reportdata::ReportDataFile* m_dataFile = nullptr; // the report's records

    QSqlQueryModel m_list;
    QSortFilterProxyModel m_sorted;
    QTreeWidget* trvDepartment = nullptr;
    records::DepartmentTreeKeeper* m_treeKeeper = nullptr;
    QDateEdit* dtStart = nullptr;
    QDateEdit* dtEnd = nullptr;
    QComboBox* cmbHolder = nullptr;
    QComboBox* cmbType = nullptr;
    QTableView* dgdAbsentData = nullptr;
    QLabel* pnlHr = nullptr;
    QLabel* pnlMin = nullptr;
};

} // namespace qz::attendance
