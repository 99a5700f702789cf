#pragma once
// The selection panel that the leave and overtime report windows share: a period with month
// shortcuts, and all departments the user may see, one department or one holder of it. The
// departments are kept by number, so two departments of the same name stay apart.
#include "qz/leave/RecordSummary.h"

#include <QDate>
#include <QSqlDatabase>
#include <QStringList>
#include <QWidget>

#include <optional>

class QComboBox;
class QDateEdit;
class QPushButton;
class QRadioButton;

namespace qz::leave {

class ReportSelectionWindow : public QWidget {
    Q_OBJECT
public:
    void btn1Click(int month);
    void edDepartmentChange();
    void cmbHolderChange();
    virtual void btnViewClick() = 0;

protected:
    // closeButton: the object name of the close button ("btnClose" or "btnCloseNew").
    ReportSelectionWindow(QSqlDatabase db, int rights, const char* objectName, const QString& title,
                          const char* closeButton, QWidget* parent);
    void closeEvent(QCloseEvent* event) override;

    // The range check of a View: when the end date lies before the start date the error box
    // "InvalidDate" is shown, the end date is set to the start date and false returned.
    bool checkPeriod();
    // The holders a View covers; nullopt when a department is asked for and none is listed.
    std::optional<SummaryRequest> selection(RecordKind kind) const;
    // The report variable "YYMMDD": both dates in the short date format.
    QString periodText() const;

    QSqlDatabase m_db;
    int m_rights = 0;

private:
    QDateEdit* picSDate = nullptr;
    QDateEdit* picEDate = nullptr;
    QRadioButton* rbAll = nullptr;
    QRadioButton* rbDepartment = nullptr;
    QRadioButton* rbHolder = nullptr;
    QComboBox* edDepartment = nullptr; // department names, DepartmentNo as item data
    QComboBox* cmbHolder = nullptr;    // "HolderNo=HolderName", HolderNo as item data
    QPushButton* btnView = nullptr;
};

} // namespace qz::leave
