#pragma once
// The frame that the quick leave and quick overtime windows of the day view share: a list page
// with the holder's rows of the one day the day view shows, a data page with the fields of one
// row, a toolbar and menu enabled by the rights of the window's program code, view, add and
// edit modes with the save question, the reason phrases kept in QZList.ini, delete, sorting and
// closing. The holder and the day are the copy the day view handed over when it opened the
// window; nothing the day view does later changes them.
#include "QuickWindows.h"

#include "qz/leave/EntryWidgets.h"
#include "qz/leave/LeaveRecords.h"
#include "qz/leave/RecordWindows.h"

#include <QIdentityProxyModel>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QGridLayout;
class QMenuBar;

namespace qz::attendance {

// Counts a window that the quick windows open (the windows themselves, the device and door
// picker) among the open windows of the plug-in that holds them. The plug-in sets it once;
// without it the windows are not counted.
void setQuickWindowTracker(std::function<void(QWidget*)> tracker);
void trackQuickWindow(QWidget* window);

// Shows the Confirm column as a check or a cross instead of its number.
class ConfirmMarkModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    void setMarkColumn(int column) { m_column = column; }
    QVariant data(const QModelIndex& index, int role) const override;

private:
    int m_column = -1;
};

// What tells the two quick windows apart for the frame; its changed message is shown at close
// after a save or delete.
struct QuickEntryKind : leave::RecordWindowKind {
    leave::RecordKind kind;
    const char* dateName;
    const char* listSection; // QZList.ini section of the phrases
    int attendGroup;
    const char* unitWithoutType;
};

class QuickEntryFrame : public leave::RecordEntryWindow {
    Q_OBJECT
public:
    ~QuickEntryFrame() override;

    void btnAddClick();
    void btnDeleteClick() override;
    void btnRefreshClick();
    void btnExitClick();
    void btnAddPhraseClick();
    void btnRemovePhraseClick();
    void lstPhraseDblClick();
    // The sort of the list by a clicked column title: descending first, then ascending.
    void titleClick(int column);

protected:
    QuickEntryFrame(const QuickEntryKind& kind, QSqlDatabase db, const QuickDay& day, QuickHooks hooks);
    // Builds the window, runs the opening steps and loads the list; the windows call it at the
    // end of their constructors (extraFields then adds their own fields).
    void open();
    void editEntered() override;
    void closing() override;

    // What each window adds or does in its own way.
    virtual void extraFields(QGridLayout* grid, int& row) = 0;
    virtual QString listSql() const = 0;
    virtual QStringList shownColumns() const = 0;
    virtual void enterAddMode() = 0;
    virtual void loadDayArrangement() = 0;
    // A type chosen from the list by the user.
    virtual void typeChosen() = 0;
    // A time, unit or ratio field was left.
    virtual void timeFieldLeft() = 0;
    // Whether a grid row becomes the shown record in the current mode.
    virtual bool showsRowIn(Mode mode) const = 0;

    void setMode(Mode mode) override;
    // Reopens the list, keeping the row dataNo current when it is listed.
    void reloadList(std::optional<qint64> keep = std::nullopt);
    bool hasRow() const;
    QString typeCode() const;
    // Unit and ratio of the chosen type (the defaults without one).
    void fillTypeDefaults();
    void selectType(int index);
    void setTimeFieldsEnabled(bool enabled);
    // What every save checks first: a mode that edits, the holder on file and a chosen type. The
    // holder, or nothing after the refusal was shown.
    std::optional<leave::HolderLookup> holderToSave();
    // The row that an edit rewrites, the one the fields were loaded from; nothing when adding.
    std::optional<qint64> editedDataNo() const;
    // That row as the list read it (an empty record when adding): the save writes only what the
    // entry changes of it.
    QSqlRecord editedRecord() const;
    // Shows a refused write, or ends a save: back to view mode after an add, the list reopened
    // on the row written.
    bool saved(const leave::WriteResult& result);
    // The part of a record both kinds share: the holder, the window's day, the chosen type, the
    // minutes counted, and the times, unit, ratio and reason of the fields.
    void fillEntryRecord(leave::EntryRecord& record, const leave::HolderLookup& holder, int totalMinutes) const;
    // Records the write in the run log, sets the changed marks and tells the day view.
    void written();
    // Hours of minutes with one decimal, as the total fields show them.
    static QString hoursText(double minutes);

    const QuickEntryKind& m_definition;
    const QuickDay m_day;
    const QuickHooks m_hooks;

    ConfirmMarkModel m_shown;
    QString m_sort;

    QMenuBar* mnuMain = nullptr;
    // The fields a window adds that take input in add and edit mode.
    std::vector<QWidget*> m_extraEditable;

private:
    void buildWindow();
    QWidget* buildDataPage();
    void loadTypesAndPhrases();
};

} // namespace qz::attendance
