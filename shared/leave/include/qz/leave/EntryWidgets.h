#pragma once
// The controls that the leave and overtime entry windows of the leave plug-in and the quick
// leave and quick overtime windows of the day view share: the type box over AttendType, the
// unit and ratio a chosen type proposes, the fields read into a record, the grid columns a list
// page shows, and the reason phrases of QZList.ini.
#include "qz/leave/LeaveRecords.h"
#include "qz/leave/TimeRules.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSqlRecord;
class QTableView;
class QWidget;

namespace qz::leave {

// A line edit with the object name (texts and layouts attach by it), at most width wide when
// width is above 0.
QLineEdit* namedLineEdit(QWidget* parent, const char* name, int width = 0);
// A From or To box: a named line edit with the time mask "99:99" ("1530" gives 15:30).
QLineEdit* namedTimeEdit(QWidget* parent, const char* name);

// Adds the types of an AttendType group to the box, in their order: "code : name", with the
// code, unit and ratio as the item's data.
void fillTypeBox(QComboBox* box, QSqlDatabase& db, int attendGroup);
// The code of the chosen type; empty without one.
QString chosenTypeCode(const QComboBox* box);
// The item of a type code (compared without case); -1 when the box has none.
int typeIndexOf(const QComboBox* box, const QString& code);
// The unit and the ratio (to one decimal) of the chosen type; without a type unitWithoutType
// and 1.
void fillTypeDefaults(const QComboBox* box, QLineEdit* unit, QLineEdit* countRatio, const QString& unitWithoutType);
// A unit or ratio of a stored record as its box shows it: the shortest text that reads back as
// the same number (1.25, 500), so that a record saved again without a change of the box keeps it.
QString storedNumberText(double value);

// The fields every entry window has for the part of a record both kinds share.
struct EntryFields {
    QLineEdit* unit = nullptr;
    QLineEdit* countRatio = nullptr;
    QLineEdit* fromTime = nullptr;
    QLineEdit* toTime = nullptr;
    QLineEdit* reason = nullptr;
};
// Times (empty when left blank), unit and ratio trimmed, the reason as typed.
void readEntryFields(const EntryFields& fields, EntryRecord& record);
// The patch columns of an overtime: the patch box, the ratio as typed, and the patch minutes the
// time rule gave, with their fraction (PatchTime is not rounded).
void readPatchFields(const QCheckBox* becomePatch, const QLineEdit* patchRatio, double patchMinutes,
                     OverTimeRecord& record);

// The From and To boxes of an entry with the labels that name them in the window.
struct TimeBoxes {
    QLineEdit* from = nullptr;
    QLineEdit* to = nullptr;
    const QLabel* fromLabel = nullptr;
    const QLabel* toLabel = nullptr;
};
// The From and To boxes of an entry window with its labels "lblFromTime" and "lblToTime".
TimeBoxes entryTimeBoxes(const QWidget* window, QLineEdit* from, QLineEdit* to);
// Refuses the times the time rule did not count: the error sound and a stop box of the language
// section that names the box at fault by its label's caption as the window shows it and says what
// is wrong with it; that box takes the focus with its text selected. Without a fault the box says
// that a time is missing or not valid.
void refuseEntryTimes(const char* section, TimeFault fault, const TimeBoxes& boxes);

// The number boxes of an entry with the captions that name them in the window.
struct NumberBoxes {
    QLineEdit* unit = nullptr;
    QLineEdit* countRatio = nullptr;
    QLineEdit* patchRatio = nullptr; // overtime only
    const QWidget* unitLabel = nullptr;
    const QWidget* countRatioLabel = nullptr;
    const QWidget* patchRatioLabel = nullptr;
};
// The number boxes of an entry window with its labels "lblUnit", "lblCountRatio" and
// "lblPatchRatio"; a patch ratio without a label of its own is named by the check box
// "chkBecomePatch" beside it.
NumberBoxes entryNumberBoxes(const QWidget* window, QLineEdit* unit, QLineEdit* countRatio,
                             QLineEdit* patchRatio = nullptr);
// Refuses a number the rules do not take, with the error sound and a stop box of the language
// section that names the box by its caption: a number outside its range
// (RuleOutcome::NumberOutOfRange) with the range it takes and what it holds, or a record's own
// number whose minutes the record cannot hold (RuleOutcome::MinutesOutOfRange) with that number
// and the most minutes a record holds. That box takes the focus with its text selected.
void refuseEntryNumber(const char* section, RuleOutcome outcome, EntryNumber number, const NumberBoxes& boxes);
// The unit and count ratio of a day off, which counts as no minutes but stores them: true when
// both are taken (within their ranges or as the record stores them); else false, and with
// showRefusal the refusal that names the box.
bool dayOffNumbersTaken(const char* section, const NumberBoxes& boxes, bool showRefusal,
                        const StoredNumbers& stored);

// Shows only the shown columns of the grid's query, in the order given, sized to their content.
void showColumnsInOrder(QTableView* grid, const QSqlRecord& record, const QStringList& shown);

// The question an entry with unsaved changes asks before the window leaves it (message SaveEdit
// of the language section): Yes saves, No shows the row as it is stored again. Either way the
// entry counts as unchanged afterwards; nothing is asked when it is unchanged.
void askToSaveChanges(const char* section, bool& modified, const std::function<void()>& save,
                      const std::function<void()>& revert);

// Tells why a holder number is not taken (lookupHolder did not find it among the user's
// departments): for the holder the window itself shows (listedHolder: the record edited, the
// day's holder), now outside those departments, the refusal that names the holder
// (pickers::refuseHolders); otherwise the error sound and "NotFindHolder" with the flags given,
// so a number typed for a holder the user may not see is told as one that does not exist. Both
// in the language section.
void refuseTypedHolder(const char* section, const HolderLookup& holder, const QString& listedHolder = {},
                       int flags = 16);

// The balance check of a leave before it is saved: true when the leave may be saved. A balance
// that does not cover the leave is refused with the type's message (balanceShortKey); a balance
// that could not be read with "BalanceReadError" and the database's reason. Both with the error
// sound, in the language section.
bool leaveBalanceAllows(const char* section, QSqlDatabase& db, const QString& holderNo, const QString& attendNo,
                        int minutes, std::optional<qint64> editedDataNo);

// Refuses the confirmations that would leave the holders' holiday balances outside a balance's
// range (ConfirmOutcome::BalanceOutOfRange): the error sound and one stop box of the language
// section ("BalanceOutOfRange") that names the holders and the range in hours.
void refuseBalanceOutOfRange(const char* section, const QStringList& holderNos);

// The reason phrases of a section of QZList.ini in the program folder (key Reason), and the
// phrases of a list written back to it as comma text.
QStringList readReasonPhrases(const char* section);
void writeReasonPhrases(const char* section, const QListWidget* list);

} // namespace qz::leave
