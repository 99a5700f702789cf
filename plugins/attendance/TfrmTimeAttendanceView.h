#pragma once
// The month result view: one row per holder and one column per day of the month, the day codes
// of AttendResult on page Attend (drawn as the pictures or colours of their attend types) and
// the arrangement of ArrangeData on page Arrange. The user chooses the department (those the
// user may see), the date and with it the month, or one holder by number.
#include "MonthModel.h"

#include <QDate>
#include <QHash>
#include <QPixmap>
#include <QSqlDatabase>
#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace qz::attendance {

class TfrmTimeAttendanceView : public QWidget {
    Q_OBJECT
public:
    TfrmTimeAttendanceView(QSqlDatabase db, int rights, QWidget* parent = nullptr);

    int viewYear() const { return m_year; }
    int viewMonth() const { return m_month; }

    // Handlers of the controls.
    void picSelectDateCloseUp();
    void cmbDepartmentChange();
    void edtHolderNoReturn();
    void btnMonthClick(int month);
    void btnFirstClick();
    void btnPrevClick();
    void btnNextClick();
    void btnLastClick();
    void btnRefreshClick();
    void btnMonthlyReportClick();
    void btnAnalyzeClick();
    void btnUpdateModifyClick();
    void btnImportIOClick();
    void dgAttendDblClick(const QModelIndex& index);
    void dgAttendCellClick(const QModelIndex& index);
    void dgArrangeCellClick(const QModelIndex& index);
    // Reads the month again and keeps the current result row (the day view after a change).
    void refreshKeepingRow();

    // An attend type of the day cells: its name and picture (null: drawn as a coloured tile).
    struct AttendLook {
        QString name;
        QPixmap picture;
    };

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    QTableView* buildGrid(const char* name, MonthModel* model);
    void loadAttendTypes();
    void selectStoredDepartment();
    void applyRights();
    MonthFilter currentFilter() const;
    // Reads both grids for the shown month with the current filter.
    void reload();
    void sizeColumns(QTableView* grid);
    void showTitles();
    void move(int step);
    void showStatus();

    QSqlDatabase m_db;
    int m_rights;
    int m_year = 0;
    int m_month = 0;
    int m_day = 0;
    bool m_shown = false;
    QString m_holderFilter; // the holder number searched for, or empty
    QStringList m_departmentCodes;
    QHash<QString, AttendLook> m_looks; // by trimmed AttendNo
    QHash<QString, QString> m_shiftNames; // by trimmed ShiftNo

    MonthModel m_attend;
    MonthModel m_arrange;
    QComboBox* m_department = nullptr;
    QLineEdit* m_holder = nullptr;
    QDateEdit* m_date = nullptr;
    QTabWidget* m_pages = nullptr;
    QTableView* m_attendGrid = nullptr;
    QTableView* m_arrangeGrid = nullptr;
    QPushButton* m_monthlyReport = nullptr;
    QPushButton* m_analyze = nullptr;
    QPushButton* m_update = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace qz::attendance
