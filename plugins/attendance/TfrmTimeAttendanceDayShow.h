#pragma once
// The day view: one holder-day as the analysis left it, and the place where it is corrected.
// The shift with its six sections and the start and end status the analysis found, the day
// code's name, the punches on attendance doors, the leave and overtime records. From here the
// user changes the day's shift, opens the quick punch, leave and overtime windows, confirms
// leave and overtime (a click in their Confirm column) and mails the holder a notice of the
// day. The window keeps the holder-day it was opened for; a changed day is queued for
// re-analysis when the window closes (confirmations queue it at once).
#include "DayView.h"
#include "qz/leave/Confirmation.h"

#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace qz::attendance {

class DayPunchFilter;
struct QuickHooks;

class TfrmTimeAttendanceDayShow : public QWidget {
    Q_OBJECT
public:
    // rights: the mask of the result view's program; refreshView runs when the window is left
    // with its Close button after a change.
    TfrmTimeAttendanceDayShow(QSqlDatabase db, DayHandover day, int rights, std::function<void()> refreshView = {},
                              QWidget* parent = nullptr);

    // The open day view, or nullptr: one at a time.
    static TfrmTimeAttendanceDayShow* openInstance();

    const DayHandover& day() const { return m_day; }
    bool changed() const { return m_changed; }
    void setChanged() { m_changed = true; }

    // Reads the lists again.
    void reloadPunches();
    void reloadLeave();
    void reloadOverTime();

    void btnShiftClick();
    void cmbShiftChange();
    void btnIOClick();
    void btnLeaveClick();
    void btnOverTimeClick();
    void btnMailNoticeClick();
    void btnCloseNewClick();
    void dgLeaveDataCellClick(const QModelIndex& index);
    void dgOverTimeDataCellClick(const QModelIndex& index);
    void dgIODataCellClick(const QModelIndex& index);

    // The window's fixed size: it fits a small screen, the lists scroll.
    QSize sizeHint() const override { return {1080, 660}; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    QTableView* buildGrid(const char* name, QAbstractItemModel* model);
    void fillShiftBox();
    void showShift();
    void setShiftEditable(bool editable);
    bool openList(QSqlQueryModel& model, QTableView* grid, const DayStatement& statement);
    // Fits the punch list's date columns to the day's punches, whose dates may be marked as the
    // next day or the day before (a stored layout keeps the other columns).
    void fitPunchDates();
    // Asks the question before a change of the day; true on Yes. The day is marked changed by
    // hand ("RM") only once a change is written: by the shift box or a quick window's save.
    bool askToChange(const char* question);
    QString lastSectionEnd() const;
    void reportFailure(const char* key, const QString& error);
    // What a quick window opened from here does back: a saved change marks the day changed by
    // hand and changed for this window; its closing, however it closes, reads this window's list
    // again (reloadList).
    QuickHooks quickHooks(void (TfrmTimeAttendanceDayShow::*reloadList)());
    using ConfirmWrite = leave::ConfirmResult (*)(QSqlDatabase&, qint64, bool);
    // A click on the Confirm column of a leave or overtime list: without the correcting right a
    // beep; otherwise flips the row's confirmation with write and logs it under program, or
    // tells why it was refused (refusedMessage) or failed. Refused for want of the right reads
    // as Unchanged.
    leave::ConfirmResult flipConfirmation(const QSqlQueryModel& model, int row, ConfirmWrite write,
                                          const char* program, const char* refusedMessage);

    QSqlDatabase m_db;
    DayHandover m_day;
    int m_rights;
    std::function<void()> m_refreshView;
    bool m_changed = false;
    bool m_shiftChanged = false; // the shift of the day was changed: its next day is queued too
    bool m_shown = false;
    bool m_shiftEditable = false;
    QString m_email;

    QSqlQueryModel m_punches;
    // The punches listed: the day's own and the others of its date (DayPunchFilter).
    DayPunchFilter* m_punchList = nullptr;
    QSqlQueryModel m_leave;
    QSqlQueryModel m_overTime;
    QWidget* m_shiftPanel = nullptr;
    QLabel* m_holderName = nullptr;
    QComboBox* m_shiftBox = nullptr;
    QLabel* m_shiftName = nullptr;
    QLabel* m_startTimes[6] = {};
    QLabel* m_endTimes[6] = {};
    QCheckBox* m_startChecks[6] = {};
    QCheckBox* m_endChecks[6] = {};
    QLabel* m_results[12] = {};
    QLabel* m_resultName = nullptr;
    QLabel* m_dateShow = nullptr;
    QTableView* m_punchGrid = nullptr;
    QTableView* m_leaveGrid = nullptr;
    QTableView* m_overTimeGrid = nullptr;
    QComboBox* m_mailMark = nullptr;
    QPushButton* m_actions[5] = {};
};

} // namespace qz::attendance
