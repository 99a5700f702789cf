#pragma once
// The re-analysis of the queued holder-days (ReAnalyseData), opened by the result view's
// Update button: Update analyses every queued day, one transaction per day, with a progress
// bar; then the result view comes back at the date it had.
#include <QDate>
#include <QSqlDatabase>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace qz::attendance {

class TfrmTimeAttendanceAnalyzeUpdate : public QWidget {
    Q_OBJECT
public:
    // returnDate: the date at which the result view opens again.
    TfrmTimeAttendanceAnalyzeUpdate(QSqlDatabase db, int rights, const QDate& returnDate, QWidget* parent = nullptr);

    void btnAnalysisClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showQueueSize();

    QSqlDatabase m_db;
    int m_rights;
    QDate m_returnDate;
    bool m_shown = false;
    bool m_running = false;
    QWidget* m_top = nullptr;
    QLabel* m_queue = nullptr;
    QPushButton* m_analysis = nullptr;
    QProgressBar* m_progress = nullptr;
};

} // namespace qz::attendance
