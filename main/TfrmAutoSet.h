#pragma once
// The settings of the automatic import: on or off, and its periods, each kept within its range
// while it is typed; Save writes them into [System] of QZMain.ini and switches the import at
// once. Beside them a time table (CheckAutoRun) keeps times of day, each with its "Got" mark.
#include <QSqlDatabase>
#include <QWidget>

#include <functional>

class QGridLayout;
class QLabel;
class QLineEdit;
class QModelIndex;
class QRadioButton;
class QSqlQueryModel;
class QSpinBox;
class QTableView;
class QTimer;

namespace qzmain {

class AutoImportDriver;

class TfrmAutoSet : public QWidget {
    Q_OBJECT
public:
    // db: the main connection, which holds the time table.
    TfrmAutoSet(QString programPath, QSqlDatabase db, AutoImportDriver* driver, QWidget* parent = nullptr);

    void btnSaveClick();
    void TimerTimer();
    void btnAddClick();
    void btnDelClick();
    void edtHHChange(QLineEdit* edit, int maximum);
    void dbgCheckAutoRunCellClick(const QModelIndex& index);
    void dbgCheckAutoRunTitleClick(int column);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QSpinBox* addPeriod(QGridLayout* grid, const char* label, const QString& caption, const char* name,
                        int minimum, int maximum);
    QWidget* createTimeTable();
    // Reads the time table again in the current order, with the row of time current when given.
    void loadTimes(const QString& currentTime = QString());
    // Runs the statements of body in one write transaction; a failure is told and gives false.
    bool writeTimes(const std::function<bool(QString*)>& body);

    QString m_programPath;
    QSqlDatabase m_db;
    AutoImportDriver* m_driver;
    bool m_shown = false;
    QLabel* m_time = nullptr;
    QRadioButton* m_off = nullptr;
    QRadioButton* m_on = nullptr;
    QSpinBox* m_errorPeriod = nullptr;
    QSpinBox* m_datePeriod = nullptr;
    QSpinBox* m_alarmPeriod = nullptr;
    QSpinBox* m_period = nullptr;
    QTimer* m_clock = nullptr;
    QSqlQueryModel* m_times = nullptr;
    QTableView* m_timeGrid = nullptr;
    QLineEdit* m_hour = nullptr;
    QLineEdit* m_minute = nullptr;
    QString m_order = QStringLiteral("CTime"); // the grid's order: a column name, " DESC" when descending
};

} // namespace qzmain
