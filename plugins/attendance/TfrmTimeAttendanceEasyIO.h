#pragma once
// The quick punch entry: the hand-entered punches of one holder on one day, opened from the day
// view. Add, correct, delete and print them; every save and every delete queues the holder-day
// for re-analysis and tells the day view that the day changed. The window keeps the holder-day
// it was opened for.
#include "AttendanceWidgets.h"
#include "ManualPunch.h"
#include "QuickWindows.h"

#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QWidget>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTableView;

namespace qz::attendance {

class TfrmTimeAttendanceEasyIO : public PunchEntryWindow {
    Q_OBJECT
public:
    TfrmTimeAttendanceEasyIO(QSqlDatabase db, QuickDay day, int rights, QuickHooks hooks, QWidget* parent = nullptr);

    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnOkClick();
    void btnCancelClick();
    void btnRefreshClick();
    void btnOutputClick();
    void btnExitClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void savePunch() override { btnOkClick(); }
    void showPunchRecord() override;
    void reloadList() override;

private:
    void fillBoxes();
    void fillDoorBox(const QVariant& selectDoor = {});
    void setMode(Mode mode) override;
    // The holder's card; false (with the box shown and Add disabled) when the holder has none.
    bool lookUpCard();
    void markChanged();

    QuickDay m_day;
    QuickHooks m_hooks;
    QString m_card;

    QLineEdit* m_holderNo = nullptr;
    QLineEdit* m_holderName = nullptr;
    QDateEdit* m_date = nullptr;
    QWidget* m_dataPanel = nullptr;
    QPushButton* m_add = nullptr;
};

} // namespace qz::attendance
