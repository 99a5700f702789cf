#pragma once
// The arranged shift of one holder-day and the day's punches at attendance doors: what the
// leave and overtime rules count against and what the entry windows show.
#include "qz/leave/ClockText.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <vector>

namespace qz::leave {

struct ShiftSection {
    QString startText; // as stored, for the shift panel
    QString endText;
    Section time;      // minutes of the day
    bool startCheck = false;
    bool endCheck = false;
};

struct ShiftDay {
    bool arranged = false; // a shift is arranged for the day (not empty, not "**", known)
    QString shiftNo;
    QString shiftName;
    bool flexible = false;
    int otEarTime = 0;
    int otLastTime = 0;
    // The sections in use, from section 1 upward: a section whose start or end is blank ends
    // the list. Each day is read afresh, so nothing of another shift carries over.
    std::vector<ShiftSection> sections;

    // The sections on the shift's time line, where a time of the day's leave lies.
    ShiftTimeline timeline() const;
};

// The day's shift from ArrangeData and ShiftType. nullopt (error set) when the tables cannot be
// read; an unknown holder or an unarranged day gives a ShiftDay that is not arranged. Here and in
// the punches below the holder's rows are found by the key as stored, also where older data
// stored it with blanks after it (holderKeyIs of qz/attendance/AttendRules.h).
std::optional<ShiftDay> loadShiftDay(QSqlDatabase& db, const QString& holderNo, const QDate& day,
                                     QString* error = nullptr);

struct DayPunch {
    QString time;     // IOTime as stored
    QString doorName; // DoorUnit.DoorName
    int minutes = -1; // minutes of the day; -1 when IOTime is unreadable
};

// The holder's punches of the day at attendance doors, in time order.
std::optional<std::vector<DayPunch>> loadDayPunches(QSqlDatabase& db, const QString& holderNo,
                                                    const QDate& day, QString* error = nullptr);

} // namespace qz::leave
