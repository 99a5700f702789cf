#pragma once
// The quick punch entry: the hand-entered punches of one holder on one day, opened from the day
// view. Add, correct, delete and print them; every save and every delete queues the holder-day
// for re-analysis and tells the day view that the day changed. The window keeps the holder-day
// it was opened for. The mouse wheel over the list moves its current row, a column title sorts
// it, and a click on a cell names the status its text begins with in the grid's hint.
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

class TfrmTimeAttendanceEasyIO : public QWidget {
    Q_OBJECT
public:
    using Mode = PunchMode;

    TfrmTimeAttendanceEasyIO(QSqlDatabase db, QuickDay day, int rights, QuickHooks hooks, QWidget* parent = nullptr);

    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnOkClick();
    void btnCancelClick();
    void btnRefreshClick();
    void btnOutputClick();
    void btnExitClick();

    Mode mode() const { return m_mode; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PunchEntryBoxes boxes() const;
    void fillBoxes();
    void loadList();
    void showPunchRecord();
    void fillDoorBox(const QVariant& selectDoor = {});
    void setMode(Mode mode);
    void moveTo(int row);
    // Makes the listed punch with this DataNo current and shows it (none such: nothing).
    void selectPunch(qint64 dataNo);
    // The list sorted by the clicked column title: descending first, then ascending.
    void titleClick(int column);
    bool askSaveEdit();
    // The holder's card; false (with the box shown and Add disabled) when the holder has none.
    bool lookUpCard();
    int currentRow() const;
    void reportFailure(const char* key, const QString& error);
    void markChanged();

    QSqlDatabase m_db;
    QuickDay m_day;
    int m_rights;
    QuickHooks m_hooks;
    Mode m_mode = Mode::View;
    bool m_modified = false;
    bool m_loading = false;
    bool m_shown = false;
    bool m_changedSinceOpen = false;
    QString m_card;
    qint64 m_loadedDataNo = 0;
    PunchListQuery m_listQuery;
    QString m_sort; // the list's order after a column title click; empty: the list's own

    QSqlQueryModel m_list;
    QTabWidget* m_pages = nullptr;
    QTableView* m_grid = nullptr;
    QLineEdit* m_holderNo = nullptr;
    QLineEdit* m_holderName = nullptr;
    QDateEdit* m_date = nullptr;
    QLineEdit* m_time = nullptr;
    QLineEdit* m_cardNo = nullptr;
    QComboBox* m_status = nullptr;
    QComboBox* m_device = nullptr;
    QComboBox* m_door = nullptr;
    QComboBox* m_reason = nullptr;
    QWidget* m_dataPanel = nullptr;
    QPushButton* m_add = nullptr;
    QStatusBar* m_statusBar = nullptr;
};

} // namespace qz::attendance
