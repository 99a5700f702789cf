#pragma once
// The holiday calendar: the holidays of one year at a time on a month calendar of 37 day slots,
// with the year's list beside it. A holiday is added by a double-click on a free day and edited
// by a double-click on a marked day (or Edit on the list); one row per date.
#include "HolidayCalendar.h"
#include "HolidayStore.h"

#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QWidget>

#include <array>

class QAction;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QSqlRecord;
class QTabWidget;
class QTableView;
class QToolButton;

namespace qz::basic {

class DayPanel;

class TfrmHoliday : public QWidget {
    Q_OBJECT
public:
    // rights: the rights mask of the holiday program, taken when the window is created.
    TfrmHoliday(QSqlDatabase db, int rights, QWidget* parent = nullptr);
    ~TfrmHoliday() override;

    enum class Mode { View, Add, Edit };
    Mode mode() const { return m_mode; }

    // Handlers of the controls.
    void btnMonthClick(int month);
    void cmbYearCloseUp();
    void pnDayClick(int slot);
    void pnDayDblClick(int slot);
    void btnEditClick();
    void btnDeleteClick();
    void btnOkClick();
    void btnCancelClick();
    void btnRefreshClick();
    void btnFirstClick();
    void btnPrevClick();
    void btnNextClick();
    void btnLastClick();
    void btnOutputClick();
    void dgdHDataTitleClick(int column);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Which row a load makes current: the holiday with this number, else the one on this date,
    // else the row at fallbackRow (the last row when the list is shorter).
    struct Locate {
        int holidayNo = 0;
        QDate date;
        int fallbackRow = 0;
    };

    void buildWindow();
    QWidget* buildCalendar();
    QWidget* buildPages();
    void applyRights();
    void fillYearBox();
    int yearBoxYear() const;
    void selectYear(int year);
    bool loadHolidayYear(int year, const Locate& locate);
    void drawHolidayMonth();
    void clearHolidayMonth();
    // Sinks the day panel of the current holiday when the calendar shows its month.
    void markCurrentDay();
    // Shows the current row on the data page; followMonth: the calendar turns to its month.
    void showCurrentRecord(bool followMonth);
    void enterMode(Mode mode);
    void enterEditMode();
    void enterAddMode(const QDate& date);
    // Saves the entry of the data page. True when the window may go back to view: the holiday
    // was saved (saved then locates it), or the one edited was deleted meanwhile. False keeps
    // the mode and the typed values.
    bool saveHoliday(Locate& saved);
    // Asks before Refresh drops an entry in progress. False when a save failed.
    bool askSaveHoliday();
    void backToView(int year, const Locate& locate, bool followMonth);
    void navigate(int row);
    int currentRow() const;
    QSqlRecord currentRecord() const;
    void setCurrentRow(int row);
    // The list row of the holiday on a day of the shown month, or -1.
    int holidayRow(int day) const;
    int messageBox(const char* key, int flags);
    void refuse();
    void paintNameBox(bool editable);

    HolidayStore m_store;
    QSqlDatabase m_db;
    int m_rights;
    Mode m_mode = Mode::View;
    bool m_busy = false;
    bool m_modified = false;
    bool m_shown = false;
    int m_shownYear = 0;
    int m_shownMonth = 1;
    int m_loadedYear = 0;
    MonthSlots m_slots;
    // The holiday being edited, or the date being added.
    int m_editNo = 0;
    QVariant m_editName; // the name of the edited holiday as read
    QDate m_entryDate;
    // index[month][day]: the list row of that date's holiday plus one; 0 for none.
    std::array<std::array<int, 32>, 13> m_index{};
    QString m_sortColumn;
    bool m_sortDescending = false;

    QSqlQueryModel m_model;
    QComboBox* m_year = nullptr;
    QButtonGroup* m_months = nullptr;
    std::array<QLabel*, kDaySlots + 1> m_dateLabels{};
    std::array<DayPanel*, kDaySlots + 1> m_dayPanels{};
    QTabWidget* m_pages = nullptr;
    QWidget* m_dataPage = nullptr;
    QWidget* m_viewPage = nullptr;
    QLabel* m_labYY = nullptr;
    QLabel* m_labMM = nullptr;
    QLabel* m_labDD = nullptr;
    QLineEdit* m_name = nullptr;
    QTableView* m_grid = nullptr;
    QLabel* m_modePanel = nullptr;
    QLabel* m_infoPanel = nullptr;
};

} // namespace qz::basic
