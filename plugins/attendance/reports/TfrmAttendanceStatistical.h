#pragma once
// The attendance statistics window: a period, the department tree of the user's departments and
// the statistics of the last scan, one row per holder and one column per attend type switched
// on for the statistics when the window was opened. The result is read as a grid, name by name
// on page "Data", printed and exported as text; TypeSetup replaces the window by the attend-type
// setup, whose Exit opens a new statistics window with the new columns.
#include "AttendanceStatistics.h"

#include <QSqlDatabase>
#include <QStandardItemModel>
#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QStatusBar;
class QTabWidget;
class QTableView;
class QTreeWidget;

namespace qz::reportdata {
class ReportDataFile;
}

namespace qz::attendance {

class TfrmAttendanceStatistical : public QWidget {
    Q_OBJECT
public:
    TfrmAttendanceStatistical(QSqlDatabase db, int rights, QWidget* parent = nullptr);

    void btnScanClick();
    void btnPrintAClick();
    void btnExportClick();
    void btnAttendTypeSetupClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildViewPage(QWidget* page);
    void buildDataPage(QWidget* page);
    void buildExportPage(QWidget* page);
    void readSettings();
    void writeSettings();
    void yearChoice(QCheckBox* box, int firstMonth, int lastMonth);
    void monthChosen(int month);
    void dtStartChange();
    void departmentChanged();
    void fillDisplaySet();
    void showDetails();
    void moveTo(int row);
    void showRecordCount();
    ExportSeparators separators() const;
    std::vector<QStringList> exportRows() const;
    void buildExportSample();

    QSqlDatabase m_db;
    // The attend types of the columns, fixed when the window is made, and their codes, which key
    // the columns: two types may share a name.
    std::vector<StatisticsType> m_columnTypes;
    QStringList m_columns;
    std::optional<QString> m_departmentKey; // "" for all departments; unset before the first choice
    StatisticsResult m_result;
    std::vector<QStringList> m_shownRows;
    StatisticsUnit m_unit = StatisticsUnit::Minutes;
    bool m_scanning = false;
    bool m_shown = false;
    QString m_exportFolder;
    QString m_exportName; // the file name last chosen for the export; empty until then
    reportdata::ReportDataFile* m_dataFile = nullptr;
    QStandardItemModel m_model;

    QDateEdit* dtStart = nullptr;
    QDateEdit* dtEnd = nullptr;
    QCheckBox* chkAllYear = nullptr;
    QCheckBox* chkHalfYear = nullptr;
    QCheckBox* chkHalfYearB = nullptr;
    QLabel* pnlUnit = nullptr;
    QTabWidget* pcData = nullptr;
    QTreeWidget* trvHolder = nullptr;
    QTableView* dgdAttendType = nullptr;
    QList<QLabel*> m_nameLabels;
    QList<QLabel*> m_valueLabels;
    QList<QComboBox*> m_separatorBoxes; // edFirstChar, edSpaceChar, edFieldFirstChar, edFieldLastChar, edLastChar
    QLineEdit* edtExample = nullptr;
    QStatusBar* sbMain = nullptr;
};

} // namespace qz::attendance
