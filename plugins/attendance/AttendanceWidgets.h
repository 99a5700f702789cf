#pragma once
// Widget helpers of the attendance windows: the department box ("ALL : All Department" and the
// departments the user may see), attend-type pictures from their blob column, the first showing
// of a window, date boxes and month buttons, the rows a grid's mouse wheel and column titles
// move and sort by, and the list, entry boxes and base window of hand-entered punches that the
// manual and the quick punch windows share.
#include "ManualPunch.h"

#include <QPixmap>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractItemModel;
class QBoxLayout;
class QCloseEvent;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QSqlQuery;
class QStatusBar;
class QTabWidget;
class QTableView;

namespace qz::attendance {

// How the items of a code-and-name box read: "code : name", or the name alone.
enum class ComboItems { CodeAndName, NameOnly };

// Appends one item per row of rows (positioned before its first row; code and name trimmed)
// to the box and its code to codes, item for item; what the box and codes held stays. A box
// that starts with an empty or an "ALL" item gives codes a first entry of its own for it.
void fillCodeNameCombo(QComboBox* box, QStringList& codes, QSqlQuery& rows, int codeColumn, int nameColumn,
                       ComboItems items = ComboItems::CodeAndName);

// Fills the box with "ALL : " + the "All Department" text and one "code : name" item per
// department the logged-in user may see, and codes (cleared first) with "All" and the
// department numbers, item for item; selects item 0. False when the departments cannot be read
// (the box then holds the "ALL" item alone).
bool fillDepartmentBox(QComboBox* box, QStringList& codes, QSqlDatabase& db);

// The departments of the logged-in user (UserRightDept); empty: every department; nullopt when
// they cannot be read (a list must then show nothing rather than every department).
std::optional<QStringList> loginUserDepartments(QSqlDatabase& db);

// Whether the logged-in user may act on the holder's records now (qz/pickers/HolderRights.h);
// when not, the refusal names the holder, and when that cannot be read "ReadError" says so.
bool holderYours(QSqlDatabase& db, const QString& holderNo);

// A picture from the bytes of a blob column: a JPEG through the suite's decoder, else any
// picture format the program reads; a null pixmap for an empty, unreadable or oversized blob.
QPixmap loadJpegFromBlob(const QByteArray& blob);

// Plays one of the suite's sounds when the sound library provides it.
void playSound(void (*sound)());

// The first showing of an attendance window: marks it shown, sets up the window's language
// under the plug-in's section, runs the window's own opening steps (openSteps, may be empty)
// and plays the opening sound. False, with nothing done, when the window was shown before.
bool firstShow(QWidget* window, bool& shown, const std::function<void()>& openSteps = {});

// The text of a function key (the mode names of the status bar) in the plug-in's section.
QString functionText(const char* key);

// The twelve month buttons "btn1" .. "btn12" appended to layout; a click hands its month to
// chosen.
void addMonthButtons(QBoxLayout* layout, QWidget* parent, int maxWidth, const std::function<void(int)>& chosen);
// The whole month of from's year in the two boxes.
void setMonthRange(QDateEdit* from, QDateEdit* to, int month);
// The save dialog "svdExport" of an Excel export, proposing proposedName + ".xlsx" in the user's
// documents folder; the chosen path, trimmed, or empty when the user cancelled.
QString askExportFile(QWidget* parent, const QString& proposedName);


// A status as the status box shows it: the code, "=" and the text of its message key.
QString punchStatusItem(int code);
// The read-only grid of a punch list on model: whole rows, one at a time, the status column's
// codes 11 to 16 with their names.
void setupPunchGrid(QTableView* grid, QAbstractItemModel* model);
// Opens the list on model for the period, captions its columns, hides those after the shown
// ones (kept for the commands) and selects the first row. False, with the reason in error,
// when the list cannot be read (the model is then empty).
bool loadPunchList(QSqlQueryModel& model, QTableView* grid, QSqlDatabase& db, const PunchListQuery& list,
                   const QDate& from, const QDate& to, QString* error);

// The modes of the punch windows.
enum class PunchMode { View, Add, Edit };
// The function key of a mode's status bar text.
const char* punchModeKey(PunchMode mode);
// The row the commands of a punch list act on: the current one, else the first; -1 for none.
int currentPunchRow(const QTableView* grid);

// The entry boxes of a hand-entered punch.
struct PunchEntryBoxes {
    QLineEdit* time = nullptr;
    QLineEdit* cardNo = nullptr;
    QComboBox* status = nullptr;
    QComboBox* device = nullptr; // items "DeviceNo=DeviceName"
    QComboBox* door = nullptr;   // items "DoorNo=DoorName"
    QComboBox* reason = nullptr;
};
// The six status items, for the codes 11 to 16.
void fillPunchStatusBox(QComboBox* box);
// The reason box of a punch: a phrase chosen or a text typed, cut at the length of the column
// (IOData.Reason) on every database alike.
QComboBox* newPunchReasonBox(QWidget* parent);
// An empty item, then the user-defined phrases.
void fillPunchReasonBox(QComboBox* box, QSqlDatabase& db);
// Time, card, reason, status and device of a list record into the boxes (the device box is
// left empty when none of its items is the record's device); the door list is the caller's.
void showPunchFields(const PunchEntryBoxes& boxes, const QSqlRecord& record);
// Time, status, device, door and reason usable (and the time painted editable) while editing;
// the card box painted read-only.
void setPunchBoxesEditable(const PunchEntryBoxes& boxes, bool editing);
// Every box emptied, the door list cleared.
void clearPunchFields(const PunchEntryBoxes& boxes);
// The status, time, card, device, door and reason of the boxes into punch. A status without a
// number or a time that is none gives the error sound and the stop box "InvalidIOStatus" or
// "InvalidIOTime", puts the focus on that box and returns false.
bool readPunchFields(const PunchEntryBoxes& boxes, ManualPunch& punch);
// The "SaveEdit" question before changed entry fields are left. Yes runs save, which returns
// whether the fields were stored, plays the OK sound and returns that; No plays the click sound
// and returns true (the changes are left behind).
bool confirmSaveEdit(const std::function<bool()>& save);
// The report language of the plug-in's section and the variables of the punch list report: "YYMMDD" with the date text and the names of the six
// statuses ("StartWork" .. "EndOT").
void addPunchReportVariables(const QString& dateText);
// Records the edit of a holder-day under the manual punch program.
void recordPunchEdit(const QDate& day, const QString& holderNo);
// Where the reminder that written punches need the re-analysis is given: in the box that
// reports them, or by the window that opened the writer, once, as it closes.
enum class AnalysisReminder { Here, ByOpener };
// The information box after punches were written for many days or holders: the lead text, how
// many punches were written and skipped and, when any was written and reminder is Here, that the
// days need analysing.
void showPunchesWritten(const QString& lead, int written, int skipped, AnalysisReminder reminder);

// What the manual and the quick punch windows share: the list of punches with its grid, the
// entry boxes, the view, add and edit modes, the save question before changed fields are left
// the moves through the list and the close. The windows build the controls and fill the members.
class PunchEntryWindow : public QWidget {
public:
    using Mode = PunchMode;

    Mode mode() const { return m_mode; }

protected:
    // logName names the window in the log lines of its failures.
    PunchEntryWindow(QSqlDatabase db, int rights, const char* logName, QWidget* parent,
                     Qt::WindowFlags flags = {});

    // Stores the entry fields as Save does.
    virtual void savePunch() = 0;
    // Shows the current punch of the list in the entry fields.
    virtual void showPunchRecord() = 0;
    // Opens the list again, in the order m_sort when that is set.
    virtual void reloadList() = 0;

    // What the list's grid does, once m_grid and m_pages exist: in view mode the fields follow
    // the current row however it moves (click, keyboard, wheel); in the other modes a click marks
    // the fields changed. A click names in the grid's hint the status its cell's text begins
    // with; a double click opens the data page; the wheel moves the current row; the Delete key
    // acts as btnDelete while that is enabled; a column title sorts the list.
    void setupListGrid();
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Makes the listed punch with this DataNo current and shows it; false when none is listed.
    bool selectPunch(qint64 dataNo);
    // The window's mode and what its boxes allow in it.
    virtual void setMode(Mode mode) = 0;
    // The punch the fields show as the list reads it, while it is the list's current row; empty
    // otherwise (also in add mode).
    QSqlRecord shownListedPunch() const;
    // The commands on one punch (btnDelete, and btnRecordCopy and btnPatch where the window has
    // them) enabled only while the fields show the list's current punch: what the list marks and
    // what the fields show are the same punch, the one the command acts on.
    void updateRecordCommands();
    // Stores the entered punch and says what came of it: true once saved, with the punch as
    // stored kept as the loaded row. A new punch is appended. An edited one is changed against
    // the loaded row, as updateManualPunch does: a punch another user deleted is reported
    // ("RecordDeleted") and the window shows the list again in view mode; a column another user
    // changed meanwhile asks "RecordChanged", whose Yes shows the punch as stored and whose No
    // keeps the entry as typed. A punch the holder has at that day and time already is refused
    // ("PunchPresent") with the entry kept as typed. A failure is reported.
    bool storeEnteredPunch(ManualPunch& punch);

    PunchEntryBoxes boxes() const;
    int currentRow() const;
    // The status bar text of the mode.
    void showModeText(Mode mode);
    // The "SaveEdit" question when fields were changed in add or edit mode; false when a save
    // was asked for and refused (the user stays where the values are).
    bool askSaveEdit();
    // The save question, then the row (kept within the list) made current and shown.
    void moveTo(int row);
    // What a punch window does as it closes: the save question (a refused save keeps it open:
    // false, with the event ignored), "AddEditIOData" after changes, storeLayouts (the grid
    // layouts) once the window was shown, and the closing sound.
    bool acceptClose(QCloseEvent* event, const std::function<void()>& storeLayouts);
    // The failure in the log, the error sound and the stop box with the message key.
    void reportFailure(const char* key, const QString& error);
    // A save that failed: "SaveError" with the reason (the database's own text) below it.
    void reportSaveFailure(const QString& error);
    // The punch of the entry fields for the holder and day, checked as Save checks it: the
    // holder must exist in one of allowedDepartments (empty: any department), status and time
    // must read, an edit must know its punch. The punch carries the holder's number as the
    // holder table stores it. Nullopt, with the user told, when the save must stop.
    std::optional<ManualPunch> enteredPunch(const QString& holderNo, const QDate& day,
                                            const QStringList& allowedDepartments);

    QSqlDatabase m_db;
    int m_rights;
    const char* m_logName;
    Mode m_mode = Mode::View;
    bool m_modified = false;
    bool m_loading = false;
    bool m_shown = false;
    bool m_changedSinceOpen = false;
    // The punch the entry fields were loaded from, as read, or as this window last stored it: an
    // edit saves into this punch and writes only what the fields changed of this row, whether or
    // not the list still shows the punch. Empty: none (a new punch).
    QSqlRecord m_loadedRow;
    qint64 loadedDataNo() const;
    PunchListQuery m_listQuery;
    QString m_sort; // the list's order after a column title click; empty: the list's own

    QSqlQueryModel m_list;
    QTabWidget* m_pages = nullptr;
    QTableView* m_grid = nullptr;
    QLineEdit* m_time = nullptr;
    QLineEdit* m_cardNo = nullptr;
    QComboBox* m_status = nullptr;
    QComboBox* m_device = nullptr;
    QComboBox* m_door = nullptr;
    QComboBox* m_reason = nullptr;
    QStatusBar* m_statusBar = nullptr;

private:
    // The list sorted by the clicked column title: descending first, then ascending; the punch
    // that was current stays current.
    void titleClick(int column);
};

// The delete of a listed punch after the "DeleteRecord" question.
enum class PunchDelete { Declined, Failed, Deleted, Gone, NotYours };
// Asks, then deletes the punch of record (queueing its day), records the edit and plays the
// recycle sound. Failed: the reason in error, nothing said to the user yet. NotYours: the
// punch's holder is not in the user's departments now; the user was told, nothing deleted.
PunchDelete askDeletePunch(QSqlDatabase& db, const QSqlRecord& record, QString* error);

} // namespace qz::attendance
