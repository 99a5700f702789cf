#pragma once
// The master-data window: one table edited one row at a time, in view, add and edit mode,
// through a tool bar and a mirrored menu (Add, Search, Edit, Delete, OK, Cancel, navigation,
// Refresh, Output, Exit), with a Data page of edits and a View page with the grid.
//
// A window derives from it, builds its Data page in its constructor with addTextField() (and
// its own controls), and calls openRecords() at the end of the constructor. It describes its
// table in a RecordTable and overrides the hooks below where it does more than the plain
// columns: lookup lists (prepareData), extra columns (showExtra/clearExtra/extraValues),
// its own mode decorations (modeEntered), its own delete (deleteRecord).
//
//   class TfrmShiftType : public records::MasterDataWindow {
//   public:
//       TfrmShiftType(QSqlDatabase db, int rights)
//           : MasterDataWindow(shiftTable(), std::move(db), rights)   // RecordTable constants
//       {
//           setObjectName("frmShiftType");                            // language section key
//           addTextField("lblShiftNo", "edShiftNo", "ShiftNo", 10, "PleaseInputShiftNo");
//           addTextField("lblShiftName", "edShiftName", "ShiftName", 20, "PleaseInputShiftName");
//           openRecords();
//       }
//   };
//
// The first field is the key: read-only in edit mode, tested for duplicates on insert. Writes
// are single-row statements with bound values; a failed write shows "SaveError" (or
// "DeleteError") with the database's reason below it and leaves the window in its mode. A save in
// edit mode writes only the columns whose stored values it changes, and only while nobody else
// changed them since the row was shown; a row another user deleted or changed meanwhile is
// reported ("RecordDeleted", "RecordChanged").
// The mode rules are in RecordModes.h.
#include "qz/records/RecordModes.h"
#include "qz/records/RecordQueries.h"

#include <QPointer>
#include <QSortFilterProxyModel>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QWidget>

#include <utility>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QTabWidget;
class QTableView;
class QToolButton;
class QHBoxLayout;
class QGridLayout;

namespace qz::records {

// A test that refuses a delete while another table still names the row: one statement with
// a single "?" for the key, and the refusal's message key.
struct ReferenceTest {
    QString sql;
    const char* refusalKey;
};

// The constants of one window.
struct RecordTable {
    QString table;          // constant of the code
    QString keyColumn;
    QString baseSelect;
    QString searchSelect;   // empty: no search dialog
    QString layoutKey;
    QString programCode;    // run log of saves and deletes
    const char* duplicateKey = nullptr;
    std::vector<ReferenceTest> references;
    QStringList gridColumns; // the columns shown (in the statement's order); the first sizedColumns share the width
    int sizedColumns = 0;
    bool refreshWhileEditing = false; // Refresh offers to save instead of being refused
    bool reopenCurrentAfterInsert = false; // an insert keeps a search condition
    const char* languageSection = "QZBasic";
};

class MasterDataWindow : public QWidget {
    Q_OBJECT
public:
    // rights: the rights mask of the window's own program code, taken when it is created.
    MasterDataWindow(RecordTable table, QSqlDatabase db, int rights, QWidget* parent = nullptr);
    ~MasterDataWindow() override;

    Mode mode() const { return m_mode; }
    int rights() const { return m_rights; }

    // Command handlers (buttons, menu items, keys and wheel run them).
    void btnAddClick();
    virtual void btnSearchClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnOkClick();
    void btnCancelClick();
    void btnFirstClick();
    void btnPrevClick();
    void btnNextClick();
    void btnLastClick();
    void btnRefreshClick();
    virtual void btnOutputClick();
    void dgViewTitleClick(int column);

protected:
    // Data page construction.
    QLineEdit* addTextField(const char* labelName, const char* editName, const QString& column,
                            int maxLength, const char* missingKey = nullptr);
    // Places a further control with its label on the next row of the Data page.
    void addDataRow(QWidget* label, QWidget* control);
    QGridLayout* dataLayout() const { return m_dataLayout; }
    QWidget* dataPage() const { return m_dataPage; }
    QTabWidget* pages() const { return m_pages; }
    QTableView* grid() const { return m_grid; }
    QHBoxLayout* toolBarLayout() const { return m_toolBar; }
    QToolButton* toolButton(const char* name) const;
    QAction* menuAction(const char* name) const;
    QLineEdit* keyEdit() const;
    // Adds a tool button before the Refresh button.
    QToolButton* addToolButton(const char* name);
    void hideCommand(const char* button, const char* menuItem);

    // Opening: prepareData, the base statement, view mode, rights, the wheel and keys.
    void openRecords();

    // Hooks.
    virtual void prepareData() {}
    // The statement of Refresh and of the list after an insert (the base SELECT unless the
    // window narrows it, for example to the user's departments).
    virtual Statement baseStatement() const { return {m_table.baseSelect, {}}; }
    // The statement the window opens on.
    virtual Statement initialStatement() const { return baseStatement(); }
    virtual void showExtra(const QSqlRecord& /*row*/) {}
    virtual void clearExtra() {}
    // Extra columns written by insert and update (column names are constants of the window).
    virtual std::vector<std::pair<QString, QVariant>> extraValues() const { return {}; }
    // Extra columns written by insert only.
    virtual std::vector<std::pair<QString, QVariant>> insertOnlyValues() const { return {}; }
    // Checks of OK after the required fields, before the row is written: false refuses the save
    // (the window shows why) and leaves the window in its mode with the values as typed.
    virtual bool acceptRecord() { return true; }
    // The key an insert stores for the trimmed key typed (a window may put a prefix in front).
    virtual QString storedKey(const QString& typedKey) const { return typedKey; }
    virtual void modeEntered(Mode /*mode*/) {}
    // Checks the typed values before an insert or update (the required fields are filled);
    // shows its own message and returns false to keep the window in its mode, nothing written.
    virtual bool inputAccepted() { return true; }
    // After a successful insert, update, delete or refresh (reload lookup lists).
    virtual void recordsChanged() {}
    // The question and the deletion of the current row (after the reference tests). True when
    // the row is gone. The default asks "DeleteRecord" and deletes the row by its key.
    virtual bool deleteRecord(const QString& key);

    // Services for derived windows.
    void setModified() { if (!m_busy) m_modified = true; }
    bool isModified() const { return m_modified; }
    bool isOpen() const { return m_open; }
    bool isEmpty() const { return m_model.rowCount() == 0; }
    QSqlDatabase& database() { return m_db; }
    QSqlDatabase database() const { return m_db; }
    // The caption of a table column from the language files; the column's name when none.
    QString fieldCaption(const QString& column) const;
    const RecordTable& table() const { return m_table; }
    // The current row of the grid; an empty record when there is none.
    QSqlRecord currentRow() const;
    QString currentKey() const;
    // Opens the main query on a statement, the first row current. False when it failed.
    bool reopen(const Statement& statement);
    // Makes the row with this key current; false when it is not listed.
    bool locateKey(const QString& key);
    Statement currentStatement() const { return m_statement; }
    void showCurrentRecord();
    // Enters a mode: status text, pages, edit colours; add mode clears the fields.
    void enterMode(Mode mode);
    bool offerSaveEdit();
    int messageBox(const char* key, int flags);
    // A failed database action: the error sound and the box of key ("SaveError" by default; the
    // data is unchanged) with the database's reason, error, below its text, or the box of a lost
    // connection or a conflict with another workstation.
    void reportWriteError(const char* key = "SaveError", const QString& error = {});
    void sound(void (*cue)()) const;
    // The suite's one read-only look (ReadOnlyLook.h).
    void paintEditable(QWidget* control, bool editable);

    // Wide enough for the grid's columns at their captions' widths.
    QSize sizeHint() const override;

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Field {
        QString column;
        QLineEdit* edit;
        const char* missingKey;
    };

    void buildFrame();
    // Column captions of the grid from the language files, after every opening of the query.
    void applyColumnCaptions();
    // The first sizedColumns share the grid's width; the others are as wide as their caption
    // and contents; none narrower than its caption.
    void fitColumns();
    void applyProgramRights();
    void clearDataFields();
    void trimEdits();
    // The first required field that is empty, or nullptr.
    const Field* missingField() const;
    bool insertRecord();
    bool updateRecord();
    // The columns and values an update would write: the data edits after the key, then the
    // window's extra values.
    std::vector<std::pair<QString, QVariant>> editedValues() const;
    void navigate(int target);
    void currentRowChanged();
    CommandRule rule(Command command) const;

    RecordTable m_table;
    QSqlDatabase m_db;
    int m_rights;
    Mode m_mode = Mode::View;
    bool m_busy = false;
    bool m_modified = false;
    bool m_open = false;
    bool m_shown = false;
    bool m_sortDescending = false;
    Statement m_statement;
    std::vector<Field> m_fields;
    // The row last shown and what the window showed of it: a save compares against them (the
    // values shown stand for the columns the row does not hold).
    QSqlRecord m_shownRow;
    std::vector<std::pair<QString, QVariant>> m_shownValues;

    QSqlQueryModel m_model;
    QSortFilterProxyModel m_sorted;
    QMenuBar* m_menuBar = nullptr;
    QHBoxLayout* m_toolBar = nullptr;
    QTabWidget* m_pages = nullptr;
    QWidget* m_dataPage = nullptr;
    QGridLayout* m_dataLayout = nullptr;
    QTableView* m_grid = nullptr;
    QLabel* m_modePanel = nullptr;
    QLabel* m_infoPanel = nullptr;
    int m_dataRows = 0;
};

} // namespace qz::records
