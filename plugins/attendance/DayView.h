#pragma once
// The rules of the day view without widgets: the holder-day it is opened for (read once, when
// the result view hands the day over, and kept by the window), the day's shift, the marks a
// correction leaves (the day code "RM", the arrangement cell, the re-analysis queue), the
// statements of its punch, leave and overtime lists, and the mail notice of the day as a
// mailto: link.
#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <array>
#include <optional>

namespace qz::attendance {

// The sections of a shift as the day view shows them; empty texts and no checks without one.
struct ShiftSections {
    QString shiftNo;
    QString shiftName;
    std::array<QString, 6> startTimes{};
    std::array<QString, 6> endTimes{};
    std::array<bool, 6> startChecks{};
    std::array<bool, 6> endChecks{};
};

// One holder-day as the result view hands it to the day view: the window takes its own copy,
// so a later double-click on another day changes nothing in a window already open.
struct DayHandover {
    QString holderNo;   // trimmed
    QString holderName; // trimmed
    QDate day;
    QString arrangement; // the day's arrangement cell, trimmed: a ShiftNo, "**" or ""
    ShiftSections shift;
    // Slot 0 the day code, slot 2k-1 the start and 2k the end status of section k: the name of
    // the attend type of each slot, "" for a blank slot or a code without an attend type.
    std::array<QString, 13> slotNames{};
    std::array<QString, 13> slotCodes{};
};

// The shift type with this number; nullopt when there is none (or it cannot be read).
std::optional<ShiftSections> loadShiftSections(QSqlDatabase& db, const QString& shiftNo);

// Reads what the day view shows of a holder-day besides its lists: the arrangement cell and
// its shift, and the names of the slots of the stored day code string. False, with the reason
// in error, when a statement fails, and when the holder is not in the logged-in user's
// departments (notYours set; qz/pickers/HolderRights.h): the day view opens on a holder whose
// records its commands may change.
bool loadDayHandover(QSqlDatabase& db, DayHandover& day, QString* error = nullptr, bool* notYours = nullptr);

// The holder's mail address (HolderData.Email), empty when there is none.
QString holderEmail(QSqlDatabase& db, const QString& holderNo);

// Marks the holder-day changed by hand: its day code becomes "RM", the section statuses stay.
// Nothing is written when the holder has no result row for the month. One transaction.
// Both writes here refuse a holder outside the logged-in user's departments (false, notYours set).
bool markDayChanged(QSqlDatabase& db, const QString& holderNo, const QDate& day, QString* error = nullptr,
                    bool* notYours = nullptr);

// Writes the arrangement cell of the holder-day (no row is created for a month without one).
bool writeDayArrangement(QSqlDatabase& db, const QString& holderNo, const QDate& day, const QString& shiftNo,
                         QString* error = nullptr, bool* notYours = nullptr);

// Queues the holder-day for re-analysis in a transaction of its own.
bool queueDay(QSqlDatabase& db, const QString& holderNo, const QDate& day, QString* error = nullptr);
// Queues a holder-day whose shift the view changed, and the next day, whose punches may belong
// to the day's night or open the next day's shift: in a transaction of its own.
bool queueShiftChangedDay(QSqlDatabase& db, const QString& holderNo, const QDate& day, QString* error = nullptr);

// The lists of the day view, each with the holder and the day's bounds bound: the punches on
// attendance doors of the day's date and of the dates on either side, by date and time, with
// their DataNo and an empty column PunchDay that the view fills with the day a punch belongs to
// (dayListsPunch()); leave and overtime with their DataNo (the row a confirmation acts on) and
// their totals in hours.
struct DayStatement {
    QString sql;
    QVariantList values;
};
DayStatement dayPunchesStatement(const QString& holderNo, const QDate& day);

// The day each punch that the day view of day may list belongs to, by the day rule of punches
// that the analysis and the working time share (engine/DayPunches.h), by DataNo. False, with the
// reason in error, when a statement fails.
bool readPunchDays(QSqlDatabase& db, const QString& holderNo, const QDate& day, QHash<qint64, QDate>& days,
                   QString* error = nullptr);
// Whether the day view of day lists a punch of date that belongs to owner: the day's own punches
// whatever their date, and the other punches of its date, marked with the day they belong to.
bool dayListsPunch(const QDate& day, const QDate& date, const QDate& owner);
DayStatement dayLeaveStatement(const QString& holderNo, const QDate& day);
DayStatement dayOverTimeStatement(const QString& holderNo, const QDate& day);

// The addresses of a stored mail list ("address[name];address[name];"), in order; an entry
// without a name is its address alone, empty entries are dropped.
QStringList mailListAddresses(const QString& mailList);

// What the mail notice of a holder-day says.
struct MailNotice {
    QString address;        // the holder's
    QStringList copies;     // the rule's mail list
    QString subjectWord;    // "Time Attendance System Notice" or the sender's subject
    QString holderNo;
    QString holderName;
    QString dateText;       // the date of the last punch, or the day without punches
    QString resultName;     // the name of the day code
    QString mark;           // the mail mark the user chose or typed
    QString shiftLine;      // "S1 : Morning", or the "no shift" text
    QStringList sectionLines; // "08:00~12:00" for each section in use
    QStringList punchLines;   // "date time" per punch, in order
    QString shiftTitle;       // "Shift Data"
    QString punchTitle;       // "Punch Card Record"
    QString nilText;          // "No Record"
    QString signature;        // the sender's name and address, or empty
};

// The subject and the body as plain text (line breaks "\n").
QString mailNoticeSubject(const MailNotice& notice);
QString mailNoticeBody(const MailNotice& notice);
// The mailto: link: every part percent-encoded, so names, marks and bodies holding blanks,
// "&", "?", "#" or non-Latin letters reach the mail program as they are.
QUrl mailNoticeUrl(const MailNotice& notice);

} // namespace qz::attendance
