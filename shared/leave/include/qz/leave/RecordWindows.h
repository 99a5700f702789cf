#pragma once
// What the windows over leave and overtime records share: the entry windows of the leave
// plug-in, their confirmation windows and the quick windows of the day view. RecordListWindow is
// the list of records: its grid, the period and its month buttons, the rights of the commands,
// moving through the list by buttons and the wheel, the Delete key, the refusals and question
// before a delete, and closing. RecordEntryWindow adds the view, add and edit modes of a window
// that enters records, with the save question and the refusal of an edit. What tells the windows
// apart (names, program code, messages and the flags of their boxes) is data of each window.
#include "qz/leave/LeaveRecords.h"
#include "qz/leave/TimeRules.h"
#include "qz/records/RecordQueries.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QWidget>

#include <span>

class QAbstractProxyModel;
class QBoxLayout;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QTableView;

namespace qz::leave {

// The names, the program code and the messages of one record window.
struct RecordWindowKind {
    const char* objectName;
    const char* title;
    const char* program;        // program code: rights and run log
    const char* gridName;
    const char* layoutKey;      // grid layout
    const char* section;        // language section of the texts and boxes
    const char* changedMessage; // shown at close when the window changed records
    int refusalFlags;           // flags of the boxes refusing to edit or delete a confirmed record
};

// A command button (or menu item) and the rights bit that enables it.
struct RightControl {
    const char* name;
    int bit;
};

// The list query of a record window on db: the columns given of the records of table dated
// within the period, joined to their holder (HolderData; a record is the holder's whatever blanks
// follow either number), type (AttendType) and department; of one department when given, of the
// departments permitted, of one holder when given; in the order given. Rows without their holder,
// type or department are left out. Every value is bound.
records::Statement periodListStatement(const QSqlDatabase& db, const QString& columns, const char* table,
                                       const char* dateColumn, const QString& department, const QStringList& restriction,
                                       const QString& holder, const QDate& from, const QDate& to, const QString& order);

class RecordListWindow : public QWidget {
    Q_OBJECT
public:
    ~RecordListWindow() override;

    virtual void btnDeleteClick() = 0;

protected:
    RecordListWindow(const RecordWindowKind& kind, QSqlDatabase db, int rights, QSize size, QWidget* parent);

    // The read-only list grid over shown (a proxy of the list query), whole rows selected,
    // its titles clickable; the window watches it for the wheel and the Delete key.
    QTableView* buildListGrid(QWidget* parent, QAbstractProxyModel* shown);
    // The period boxes dtpFromDate and dtpToDate with the twelve month buttons (monthButton
    // holds %1 for the month), each setting the period to its month of the From year.
    void addPeriod(QWidget* parent, QBoxLayout* layout, const char* monthButton);
    // The button btnScan ("Start Search") and the stretch after the search bar's controls.
    void addSearchButton(QWidget* parent, QBoxLayout* layout);
    // Takes the period for the next search; a To before From is refused with "InvalidDate" and
    // To set to From.
    bool takePeriod();
    // Enables each control that exists by its bit of the window's rights.
    void enableByRights(std::span<const RightControl> rights);
    // Connects First, Prior, Next and Last to the moves through the list.
    void connectMoves();

    // step 0 the first row, 2 the last, -1 and 1 the prior and the next one.
    void moveTo(int step);
    void selectShownRow(int row);
    int currentSourceRow() const;
    QVariant current(const char* column) const;

    // What a window does before it leaves the shown row, and after it moved to another one.
    virtual void leaveRow() {}
    virtual void rowMoved() {}
    // A notch of the wheel over the list: one row down (1) or up (-1).
    virtual void wheelTurned(int step);
    // What closing does besides the notice, the grid layout and the sound.
    virtual void closing() {}

    // The refusals before a delete (nothing to delete here: the error sound; a confirmed
    // record: "NotDeleteConfrim") and the question "DeleteRecord"; true on Yes.
    bool deleteAnswered(bool mayDelete, bool confirmed);
    // Deletes the records (deleteRecords). A delete the database refuses is told with
    // "DeleteError" and its reason, and deletes nothing. The window counts as having changed
    // records (its message at close) only once a record was deleted.
    DeleteResult deleteListed(RecordKind kind, const std::vector<qint64>& dataNos);

    int showMessage(const char* key, int flags) const;
    static void playSound(void (*cue)());

    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    const RecordWindowKind& m_kind;
    QSqlDatabase m_db;
    QSqlQueryModel m_list;
    QAbstractProxyModel* m_shownRows = nullptr; // the list as the grid shows it
    QTableView* m_grid = nullptr;
    int m_rights = 0;
    bool m_busy = false; // the window itself moves the list or fills the fields
    bool m_changedSinceOpen = false; // set by what the window wrote, never before a write is tried
    QDateEdit* dtpFromDate = nullptr;
    QDateEdit* dtpToDate = nullptr;
    QDate m_from;
    QDate m_to;
};

class RecordEntryWindow : public RecordListWindow {
    Q_OBJECT
public:
    enum class Mode { View = 0, Add = 1, Edit = 2 };
    ~RecordEntryWindow() override;

    void btnEditClick();
    void btnOkClick();
    void btnCancelClick();

protected:
    using RecordListWindow::RecordListWindow;

    virtual void setMode(Mode mode) = 0;
    // Copies the current row into the fields (the defaults without one); the entry is unchanged.
    virtual void showRecord() = 0;
    virtual bool save() = 0;
    // What Edit does after it entered edit mode on an unconfirmed record.
    virtual void editEntered() = 0;

    // The panel pnDataEdit of the fields on the data page; its grid.
    QGridLayout* addDataPanel(QWidget* page);
    // The status bar sbMain with the panel naming the mode.
    void addModeBar(QBoxLayout* layout);
    void setModified();
    // The question an entry with unsaved changes asks before the window leaves it.
    void offerSaveEdit();
    void leaveRow() override { offerSaveEdit(); }
    void rowMoved() override { showRecord(); }
    // Takes the list's current row as the record the fields show; each showRecord starts with it.
    void takeShownRecord();
    // The record the fields show while it is the list's current row; empty otherwise (in edit
    // mode the fields keep the record being edited when the list moves on).
    QSqlRecord shownListedRecord() const;
    // The unit and ratios of the record being edited as stored, which its boxes keep beyond the
    // ranges of a typed number, and its minutes while the entry keeps its day and type, which the
    // counts keep where the entry's times and numbers are still the record's; none when no record
    // is edited.
    StoredNumbers editedNumbers() const;

    // The list's row the fields were last loaded from, as read: an edit saves into this record
    // and Delete acts on it, never on another row the list moved to. Empty when none is shown.
    QSqlRecord m_shownRecord;
    bool m_modified = false;
    Mode m_mode = Mode::View;
    QLabel* m_modePanel = nullptr; // the status bar's panel naming the mode

    QTabWidget* pgcMain = nullptr;
    QWidget* tsView = nullptr;
    QWidget* tsData = nullptr;
    QWidget* pnDataEdit = nullptr;
    QLineEdit* edtHolderNo = nullptr;
    QLineEdit* edtHolderName = nullptr;
    QDateEdit* m_date = nullptr;
    QComboBox* cmbType = nullptr;
    QLineEdit* edtUnit = nullptr;
    QLineEdit* edtCountRatio = nullptr;
    QLineEdit* edtFromTime = nullptr;
    QLineEdit* edtToTime = nullptr;
    QLineEdit* edtTotalTime = nullptr;
    QLineEdit* edtReason = nullptr;
    QListWidget* lstPhrase = nullptr;
};

} // namespace qz::leave
