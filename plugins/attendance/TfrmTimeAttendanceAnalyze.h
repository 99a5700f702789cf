#pragma once
// The analysis window: a department (or all the user may see), a range inside one calendar
// month and one attendance period, and the change-of-shift options; Analyze runs the analysis
// with a progress bar that Cancel stops (the run then rolls back), offers the review of the
// proposed shift changes and opens the month result view. DoorSet opens the door choice. While
// another workstation's analysis runs, the status line says that the run waits for it, and
// Cancel ends the wait.
#include <QDate>
#include <QDialog>
#include <QSqlDatabase>
#include <QStringList>

#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QProgressBar;
class QPushButton;

namespace qz::attendance {

struct ReasonTexts;
struct DayWithoutShift;

// The reasons of the automatic leave and overtime records from the language file; the analysis
// and the re-analysis of queued days write the same texts.
ReasonTexts automaticRecordTexts();
// The end message of an analysis that met days arranged with a shift that does not exist: the
// holders (number and name) with the shift number and the days, consecutive days as one span;
// the first holders only when there are many.
QString daysWithoutShiftText(QSqlDatabase db, const std::vector<DayWithoutShift>& days);

class TfrmTimeAttendanceAnalyze : public QDialog {
    Q_OBJECT
public:
    TfrmTimeAttendanceAnalyze(QSqlDatabase db, int rights, QWidget* parent = nullptr);

    void btnAnalysisClick();
    void btnDoorSetClick();
    void btnCancelNewClick();
    void btnMonthClick(int month);
    void picFromChange();
    void picToChange();
    void cmbDepartmentChange();
    void chkAutoCSClick();
    void chkManualCSClick();
    // Whether the range lies inside one attendance period; shows the refusal boxes when not.
    bool checkAnalyzeRange();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void reject() override;

private:
    void buildWindow();
    void setRange(const QDate& from, const QDate& to);
    bool runProgress(int percent);
    void openReview();

    QSqlDatabase m_db;
    int m_rights;
    QStringList m_departmentCodes;
    QStringList m_analyzeField;
    bool m_shown = false;
    bool m_running = false;
    bool m_cancelRequested = false;
    bool m_settingRange = false;

    QWidget* m_top = nullptr;
    QComboBox* m_department = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QCheckBox* m_autoCS = nullptr;
    QCheckBox* m_manualCS = nullptr;
    QPushButton* m_analysis = nullptr;
    QPushButton* m_doorSet = nullptr;
    QPushButton* m_cancel = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace qz::attendance
