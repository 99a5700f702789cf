/*
 * Does the widget work for leave and overtime entries: building boxes, filling the type list,
 * copying fields into records, arranging grids and telling the user why an entry is refused. The
 * type box carries each type's code, unit and ratio in its item data, from which later lookups and
 * defaults are read. Refusals of times and numbers take the faulty box and its label from small
 * structs filled beforehand, so that message and focus point at the same place. Reason phrases are
 * kept in an ini file under the caller's section.
 */
#include "qz/leave/EntryWidgets.h"

#include "qz/Binders.h"
#include "qz/IniFile.h"
#include "qz/KeyText.h"
#include "qz/TextUtil.h"
#include "qz/leave/ClockText.h"
#include "qz/pickers/HolderRights.h"
#include "qz/plugin/SectionTexts.h"
#include "qz/records/TimeBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>

#include <cmath>

namespace qz::leave {

namespace {

QString listFile()
{
    // The file name is appended without a separator, so the program path has to end in one.
    // Without the path function the result is empty, and the phrase functions below then neither
    // read nor write.
    return qz::GetProgramPath ? QString::fromUtf8(qz::GetProgramPath()) + QStringLiteral("QZList.ini") : QString();
}

// A time box left empty reads as its mask's bare colon; it is stored as an empty text.
QString timeText(const QLineEdit* time)
{
    return isBlankTime(time->text()) ? QStringLiteral("") : time->text().trimmed();
}

} // namespace

QLineEdit* namedLineEdit(QWidget* parent, const char* name, int width)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    if (width > 0)
        edit->setMaximumWidth(width);
    return edit;
}

QLineEdit* namedTimeEdit(QWidget* parent, const char* name)
{
    QLineEdit* edit = namedLineEdit(parent, name, 80);
    records::setTimeMask(edit, QStringLiteral("99:99"));
    return edit;
}

// Appends to what the box already holds and adds nothing when the query fails. The item data is
// code, unit and count ratio in this order; chosenTypeCode, typeIndexOf and fillTypeDefaults read
// it by index, so all four must change together.
void fillTypeBox(QComboBox* box, QSqlDatabase& db, int attendGroup)
{
    QSqlQuery types(db);
    types.prepare(QStringLiteral("SELECT AttendNo, AttendName, AttendUnit, CountRatio FROM AttendType "
                                 "WHERE AttendGroup = ? ORDER BY AttendIndex, AttendNo"));
    types.addBindValue(attendGroup);
    if (types.exec())
        while (types.next()) {
            const QString code = types.value(0).toString().trimmed();
            box->addItem(code + QStringLiteral(" : ") + types.value(1).toString().trimmed(),
                         QVariantList{code, types.value(2), types.value(3)});
        }
}

QString chosenTypeCode(const QComboBox* box)
{
    return box->currentData().toList().value(0).toString();
}

int typeIndexOf(const QComboBox* box, const QString& code)
{
    int index = -1;
    // The loop runs on after a match, so of codes that differ only in case the last one counts; -1
    // means no match.
    for (int i = 0; i < box->count(); ++i)
        if (box->itemData(i).toList().value(0).toString().compare(code, Qt::CaseInsensitive) == 0)
            index = i;
    return index;
}

void fillTypeDefaults(const QComboBox* box, QLineEdit* unit, QLineEdit* countRatio, const QString& unitWithoutType)
{
    const QVariantList type = box->currentData().toList();
    unit->setText(type.isEmpty() ? unitWithoutType : type.value(1).toString().trimmed());
    // Rounds to one decimal, halves away from zero: 1.25 becomes 12.5, then 13, and shows as 1.3.
    countRatio->setText(type.isEmpty() ? QStringLiteral("1") : QString::number(std::round(type.value(2).toDouble() * 10) / 10));
}

QString storedNumberText(double value)
{
    // Gives the fewest digits that read back as the same double and never an exponent: 0.1 stays
    // 0.1, and 1000000 is not written as 1e+06.
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

void readEntryFields(const EntryFields& fields, EntryRecord& record)
{
    record.fromTime = timeText(fields.fromTime);
    record.toTime = timeText(fields.toTime);
    record.unit = fields.unit->text().trimmed().toDouble();
    record.countRatio = fields.countRatio->text().trimmed().toDouble();
    record.reason = fields.reason->text();
}

void readPatchFields(const QCheckBox* becomePatch, const QLineEdit* patchRatio, double patchMinutes,
                     OverTimeRecord& record)
{
    record.becomePatch = becomePatch->isChecked();
    record.patchRatio = patchRatio->text().trimmed().toDouble();
    record.patchTime = patchMinutes;
}

void showColumnsInOrder(QTableView* grid, const QSqlRecord& record, const QStringList& shown)
{
    // Field index and grid column are taken as the same, so record must match the columns of the
    // grid's model.
    for (int i = 0; i < record.count(); ++i)
        grid->setColumnHidden(i, !shown.contains(record.fieldName(i), Qt::CaseInsensitive));
    // The statement may return the columns in any order; the grid shows them in the given one.
    QHeaderView* header = grid->horizontalHeader();
    for (int position = 0; position < shown.size(); ++position) {
        const int logical = record.indexOf(shown[position]);
        // Each move shifts the columns in between, so the visual index is asked for anew. With A,
        // B, C and shown C, A, moving C first gives C, A, B, and A is then found at 1.
        if (logical >= 0)
            header->moveSection(header->visualIndex(logical), position);
    }
    grid->resizeColumnsToContents();
}

void refuseTypedHolder(const char* section, const HolderLookup& holder, const QString& listedHolder, int flags)
{
    // The refusal for lack of rights appears only if the typed number is the listed one; for other
    // such numbers the plain not-found text is shown, and flags applies to that text alone.
    if (holder.notYours && !listedHolder.trimmed().isEmpty() && sameKey(holder.holderNo, listedHolder))
        return pickers::refuseHolders(section, {holder.holderNo});
    plugin::playCue(qz::PlaySoundError);
    plugin::showSectionMessage(section, "NotFindHolder", flags);
}

bool leaveBalanceAllows(const char* section, QSqlDatabase& db, const QString& holderNo, const QString& attendNo,
                        int minutes, std::optional<qint64> editedDataNo)
{
    QString error;
    const std::optional<BalanceCheck> balance = checkLeaveBalance(db, holderNo, attendNo, minutes, editedDataNo, &error);
    // No value means the balance could not be read, a value without passed that it does not
    // suffice. Both refuse the entry, each with its own message.
    if (balance && balance->passed)
        return true;
    plugin::playCue(qz::PlaySoundError);
    if (balance)
        plugin::showSectionMessage(section, balanceShortKey(attendNo), 16);
    else
        plugin::showSectionText(section, plugin::sectionMessage(section, "BalanceReadError").arg(error), 16);
    return false;
}

void refuseBalanceOutOfRange(const char* section, const QStringList& holderNos)
{
    plugin::playCue(qz::PlaySoundError);
    // The three texts go into one arg call, which fills the places in a single pass, so a percent
    // sign in a holder number is not taken for a place.
    plugin::showSectionText(section,
                            plugin::sectionMessage(section, "BalanceOutOfRange")
                                .arg(holderNos.join(QStringLiteral(", ")),
                                     QString::number(kBalanceHoursRange.lowest, 'f', 0),
                                     QString::number(kBalanceHoursRange.highest, 'f', 0)),
                            16);
}

TimeBoxes entryTimeBoxes(const QWidget* window, QLineEdit* from, QLineEdit* to)
{
    return {from, to, window->findChild<QLabel*>(QStringLiteral("lblFromTime")),
            window->findChild<QLabel*>(QStringLiteral("lblToTime"))};
}

void refuseEntryTimes(const char* section, TimeFault fault, const TimeBoxes& boxes)
{
    plugin::playCue(qz::PlaySoundError);
    // Faults not listed here point at the To box, ToNotAfterFrom among them; its message names
    // both boxes.
    const bool atFrom = fault == TimeFault::FromNotTime || fault == TimeFault::FromOutsideShift
        || fault == TimeFault::FromInsideShift;
    QLineEdit* box = atFrom ? boxes.from : boxes.to;
    const QString name = plugin::shownCaption(atFrom ? boxes.fromLabel : boxes.toLabel);
    const QString time = box->text().trimmed();
    const auto message = [section](const char* key) { return plugin::sectionMessage(section, key); };
    QString text;
    switch (fault) {
    case TimeFault::None:
        text = message("NotValidTime");
        break;
    case TimeFault::FromNotTime:
    case TimeFault::ToNotTime:
        text = isBlankTime(time) ? message("EntryTimeMissing").arg(name) : message("EntryTimeNotValid").arg(name, time);
        break;
    case TimeFault::ToNotAfterFrom:
        text = message("EntryToNotAfterFrom")
                   .arg(plugin::shownCaption(boxes.fromLabel), boxes.from->text().trimmed(), name, time);
        break;
    case TimeFault::FromOutsideShift:
    case TimeFault::ToOutsideShift:
        text = message("EntryTimeOutsideShift").arg(name, time);
        break;
    case TimeFault::FromInsideShift:
    case TimeFault::ToInsideShift:
        text = message("EntryTimeInsideShift").arg(name, time);
        break;
    }
    plugin::showSectionText(section, text, 16);
    // None has no box to blame, so the focus stays where it is.
    if (fault != TimeFault::None) {
        box->setFocus();
        box->selectAll();
    }
}

NumberBoxes entryNumberBoxes(const QWidget* window, QLineEdit* unit, QLineEdit* countRatio, QLineEdit* patchRatio)
{
    const auto label = [window](const char* name) { return window->findChild<QWidget*>(QLatin1String(name)); };
    // Without a label of its own, the ratio is named in messages by the caption of the check box.
    const QWidget* patchRatioLabel = label("lblPatchRatio");
    return {unit, countRatio, patchRatio, label("lblUnit"), label("lblCountRatio"),
            patchRatioLabel ? patchRatioLabel : label("chkBecomePatch")};
}

void refuseEntryNumber(const char* section, RuleOutcome outcome, EntryNumber number, const NumberBoxes& boxes)
{
    plugin::playCue(qz::PlaySoundError);
    QLineEdit* box = number == EntryNumber::Unit ? boxes.unit
        : number == EntryNumber::CountRatio      ? boxes.countRatio
                                                 : boxes.patchRatio;
    const QWidget* label = number == EntryNumber::Unit ? boxes.unitLabel
        : number == EntryNumber::CountRatio            ? boxes.countRatioLabel
                                                       : boxes.patchRatioLabel;
    const QString caption = plugin::shownCaption(label);
    const QString held = box ? box->text().trimmed() : QString();
    const NumberRange range = entryNumberRange(number);
    // For MinutesOutOfRange the limit shown is the highest minutes of a record, not the range of
    // the number itself.
    plugin::showSectionText(section,
                            outcome == RuleOutcome::MinutesOutOfRange
                                ? plugin::sectionMessage(section, "EntryMinutesOutOfRange")
                                      .arg(caption, held, QString::number(kRecordMinutesRange.highest, 'f', 0))
                                : plugin::numberOutOfRangeText(section, caption, range.lowest, range.highest, held),
                            16);
    if (box) {
        box->setFocus();
        box->selectAll();
    }
}

bool dayOffNumbersTaken(const char* section, const NumberBoxes& boxes, bool showRefusal,
                        const StoredNumbers& stored)
{
    const EntryNumber outside = numberOutOfRange(boxes.unit->text(), boxes.countRatio->text(), QString(), stored);
    if (outside != EntryNumber::None && showRefusal)
        refuseEntryNumber(section, RuleOutcome::NumberOutOfRange, outside, boxes);
    // With showRefusal off, this result is the only sign of a refusal.
    return outside == EntryNumber::None;
}

void askToSaveChanges(const char* section, bool& modified, const std::function<void()>& save,
                      const std::function<void()>& revert)
{
    if (!modified)
        return;
    plugin::playCue(qz::PlaySoundQuestion);
    // Only the answer 6 saves; every other answer drops the changes through revert.
    if (plugin::showSectionMessage(section, "SaveEdit", 36) == 6) {
        save();
        plugin::playCue(qz::PlaySoundOk);
    } else {
        revert();
        plugin::playCue(qz::PlaySoundClick);
    }
    // Cleared after the callbacks, so that a mark they set by refilling boxes does not survive.
    modified = false;
}

QStringList readReasonPhrases(const char* section)
{
    const QString file = listFile();
    if (file.isEmpty())
        return {};
    return qz::splitCommaText(qz::IniFile::read(file, QLatin1String(section), QStringLiteral("Reason"), QString()));
}

void writeReasonPhrases(const char* section, const QListWidget* list)
{
    const QString file = listFile();
    if (file.isEmpty())
        return;
    QStringList phrases;
    for (int i = 0; i < list->count(); ++i)
        phrases << list->item(i)->text();
    // Replaces the whole stored list in the order shown; section, key and comma form must match
    // what readReasonPhrases reads.
    qz::IniFile::write(file, QLatin1String(section), QStringLiteral("Reason"), qz::joinCommaText(phrases));
}

} // namespace qz::leave
