#pragma once
// The punch data view: the punches of a date range, narrowed by a time-of-day window and one of
// seven filters, reduced per holder and day, previewed through the report engine with or
// without their status. It only reads the database.
#include "PunchDataView.h"

#include <QSqlDatabase>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace qz::reportdata {
class ReportDataFile;
}

namespace qz::attendance {

class TfrmAttendanceIODataView : public QWidget {
    Q_OBJECT
public:
    TfrmAttendanceIODataView(QSqlDatabase db, int rights, QWidget* parent = nullptr);

    void btnViewClick();
    void btn1Click(int month);
    void btnHolderNoClick();
    void btnHolderNameClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct TimeEdit {
        QLineEdit* edit = nullptr;
        QScrollBar* bar = nullptr;
        int highest = 23; // 23 for hours, 59 for minutes
    };

    void fillLists();
    void filterChosen();
    void setTimeWindow(bool on);
    void timeTyped(int index);
    void timeScrolled(int index);
    void focusAfter(int index);
    PunchFilter chosenFilter() const;
    QString statusText(int code) const;
    void fail(const char* key);

    QSqlDatabase m_db;
    reportdata::ReportDataFile* m_dataFile = nullptr;
    bool m_shown = false;
    bool m_timeTyping = false; // a time edit moves its bar: the bar must not write back

    QDateEdit* dtStart = nullptr;
    QDateEdit* dtEnd = nullptr;
    QCheckBox* chkTime = nullptr;
    TimeEdit m_times[4]; // start hour, start minute, end hour, end minute
    QCheckBox* chkShowTwo = nullptr;
    QCheckBox* chkEarliest = nullptr;
    QCheckBox* chkShowStatus = nullptr;
    QRadioButton* rbAll = nullptr;
    QRadioButton* rbCardNo = nullptr;
    QRadioButton* rbStaff = nullptr;
    QRadioButton* rbHolder = nullptr;
    QRadioButton* rbDepartment = nullptr;
    QRadioButton* rbDevice = nullptr;
    QRadioButton* rbReason = nullptr;
    QLineEdit* edCardNo = nullptr;
    QLineEdit* edStaff = nullptr;
    QLineEdit* edHolder = nullptr;
    QPushButton* btnHolderNo = nullptr;
    QPushButton* btnHolderName = nullptr;
    QComboBox* edDepartment = nullptr;
    QComboBox* edDevice = nullptr;
    QComboBox* cmbReason = nullptr;
    QPushButton* btnView = nullptr;
};

} // namespace qz::attendance
