#pragma once
// Arrange System: the department tree, the shifts the chosen department may use, the year and
// the twelve months, and two pages: the month's arrangement of every holder on service and their
// week rules. Month rows are created on every month choice; Arrange and Arrange All fill months
// from the week rules; cells are edited by double-click, keys, copy and paste; F6 marks a day off
// taken as leave AH.
#include "ArrangeStore.h"

#include "qz/pickers/PermittedDepartments.h"
#include "qz/records/RecordQueries.h"

#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QWidget>

#include <array>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class QTreeWidget;
class QVBoxLayout;

namespace qz::shifts {

class TfrmTimeAttendanceShiftArrange : public QWidget {
    Q_OBJECT
public:
    TfrmTimeAttendanceShiftArrange(QSqlDatabase db, int rights, QWidget* parent = nullptr);
    ~TfrmTimeAttendanceShiftArrange() override;

    int year() const { return m_year; }
    int month() const { return m_month; }

    // Handlers.
    void trvDepartmentChange();
    void btnMonthClick(int month);
    void edtHolderNoKeyPress();
    void btnWeekRuleArrangeClick();
    void btnWeekRuleArrangeAllClick();
    void btnArrangeOutputClick();
    void btnWeekRuleOutputClick();
    void btnAPShiftPrintClick();
    void btnArrangeCopyClick();
    void btnWeekRuleCopyClick();
    void btnWidthClick();
    void dgdArrangeDblClick();
    void dbgDepartShiftDblClick();
    void dgdAttendRuleDblClick();
    void dgdAttendRuleCellClick(const QModelIndex& index);
    void CopyClick();
    void PasteClick();
    void btnArrangeClearDayClick();
    void btnArrangeClearDayAllClick();
    void btnArrangeClearHolderClick();
    void btnArrangeClearHolderAllClick();
    void btnWeekRuleClearDayClick();
    void btnWeekRuleClearDayAllClick();
    void btnWeekRuleClearHolderClick();
    void btnWeekRuleClearHolderAllClick();

    // The lists reloaded after a change made elsewhere (the copy windows).
    void reloadLists();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* toolButton(QWidget* bar, const char* name, const QString& caption, void (TfrmTimeAttendanceShiftArrange::*handler)());
    // A row of command buttons at the top of a page.
    static QWidget* toolRow(QWidget* page, QVBoxLayout* pageLayout);
    void addNavigation(QWidget* bar, const char* first, const char* prev, const char* next, const char* last);
    // The DepartmentNo of the tree's current node; "" for the root.
    QString nodeDepartment() const;
    void loadShiftList();
    // Shows the month of the year: its holidays, the rows of the holders without one, the lists.
    void chooseMonth(int year, int month);
    // Creates the rows of the holders on service that the month lacks (missing: their number).
    void ensureMonthRows(int missing);
    void loadArrangementLists();
    records::Statement scopeCondition(const QString& holderColumn) const;
    // The week-rule list's statement, within the user's departments as they are now.
    records::Statement weekRuleStatement() const;
    void keepPosition(QTableView* grid, QSqlQueryModel& model, const records::Statement& statement);
    void syncOtherList(QTableView* from, QTableView* to, QSqlQueryModel& toModel);
    void showHolderName();
    QString currentHolder(const QTableView* grid, const QSqlQueryModel& model) const;
    // The holders of a list as it is read now (both lists are read again), for a command that acts
    // on every listed holder.
    QStringList listedHoldersNow(const QSqlQueryModel& model);
    QString chosenShift() const;
    // The day of the arrangement grid's current column, or 0 for the number and name columns.
    int currentDay() const;
    bool mayChange() const { return (m_rights & 0x10) != 0; }
    bool ask(const char* key);
    int messageBox(const char* key, int flags);
    void refused();
    void reportFailure(const ArrangeStore& store);
    // Tells the user of the holders a write left as they were because they are not in the user's
    // departments now, and shows the lists as they are; false when there are none.
    bool toldNotYours(const QStringList& holders);
    // What a write for one holder came to: a refusal is told (and the lists read again), a failure
    // reported; true when the cell was written.
    bool written(Outcome outcome, const QString& holderNo);
    // A read that failed: the database's message (a lost connection, a conflict) or "ReadError".
    void reportReadFailure();
    void handleArrangeKey(int key);
    void handleWeekRuleKey(int key);
    void navigate(int step);

    QSqlDatabase m_db;
    int m_rights;
    ArrangeStore m_store;
    int m_year = 0;
    int m_month = 0;
    bool m_monthPressed = false;
    bool m_shown = false;
    // The holder-number box's search while it is shown: one holder, or (empty) every holder the
    // user may see; none while the lists follow the tree.
    std::optional<QString> m_search;
    HolidayFlags m_holidays;
    QString m_copiedCell;
    records::Statement m_arrangeStatement;

    QTreeWidget* m_tree = nullptr;
    QTableView* m_shiftGrid = nullptr;
    QTableView* m_arrangeGrid = nullptr;
    QTableView* m_weekGrid = nullptr;
    QSpinBox* m_yearBox = nullptr;
    QLineEdit* m_holderBox = nullptr;
    QTabWidget* m_pages = nullptr;
    QLabel* m_holderName = nullptr;
    std::array<QPushButton*, 13> m_monthButtons{};
    QSqlQueryModel m_shifts;
    QSqlQueryModel m_arrangement;
    QSqlQueryModel m_weekRules;
    QList<QWidget*> m_changeControls;
    QList<QWidget*> m_printControls;
};

} // namespace qz::shifts
