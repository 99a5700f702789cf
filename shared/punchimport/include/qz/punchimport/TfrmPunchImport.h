#pragma once
// The punch import window: a list of source databases (stored in QZMain.ini), one password
// typed for the run, a date range or all punches, and Convert, which merges the devices, doors
// and punches of each source into the main database (see PunchImport.h). The same window
// serves the attendance plug-in (TfrmTimeAttendanceIOImport, opened from the result view) and
// the leave plug-in (TfrmDBConvert, its record-collection program); both check the right of
// the record-collection program, and Convert needs its OK right.
#include "qz/punchimport/PunchImport.h"

#include <QSqlDatabase>
#include <QWidget>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace qz::punchimport {

// The program code whose rights both windows take, and the language section of their texts.
inline constexpr const char* kRecordCollectionProgram = "TimeAttendanceRecordCollectionI";
inline constexpr const char* kImportLanguageSection = "QZTimeAttendance";
inline constexpr int kConvertRight = 0x10;

class PunchImportWindow : public QWidget {
    Q_OBJECT
public:
    enum class Variant { ResultView, RecordCollection };

    PunchImportWindow(QSqlDatabase db, int rights, Variant variant, QWidget* parent = nullptr);

    // Handlers of the controls.
    void btnOpenSourceClick();
    void btnAddDBClick();
    void btnDeleteDBClick();
    void btnMonthClick(int month);
    void chkAllImportClick();
    void btnConvertClick();
    void btnExitClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void loadSources();
    QStringList locations() const;
    void appendSource(const QString& location);
    void setFlag(int row, int column, bool on);
    void setRunning(bool running);
    void showCount(const QString& text);
    void showProgress(Pass pass, int done, int total);
    QString countsText(const ImportCounts& counts) const;

    QSqlDatabase m_db;
    int m_rights;
    Variant m_variant;
    bool m_running = false;
    bool m_loaded = false;
    Pass m_pass = Pass::Devices;

    QStandardItemModel* m_sources = nullptr;
    QLineEdit* m_path = nullptr;
    QLineEdit* m_password = nullptr;
    QTableView* m_grid = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QLabel* m_fromLabel = nullptr;
    QLabel* m_toLabel = nullptr;
    QCheckBox* m_all = nullptr;
    QPushButton* m_convert = nullptr;
    QPushButton* m_exit = nullptr;
    QPushButton* m_delete = nullptr;
    QLabel* m_count = nullptr;
    QProgressBar* m_progress = nullptr;
};

// The import window of the attendance plug-in's result view.
class TfrmTimeAttendanceIOImport : public PunchImportWindow {
    Q_OBJECT
public:
    TfrmTimeAttendanceIOImport(QSqlDatabase db, int rights, QWidget* parent = nullptr);
};

// The record-collection window of the leave and overtime plug-in.
class TfrmDBConvert : public PunchImportWindow {
    Q_OBJECT
public:
    TfrmDBConvert(QSqlDatabase db, int rights, QWidget* parent = nullptr);
};

} // namespace qz::punchimport
