#pragma once
// A synthetic site written into a database whose tables the template defines (SQLite or a
// server): departments, holders with rules, 56 shift types (about 25 % night, 10 % flexible; among
// them shifts whose sections meet or whose breaks last 5 to 20 minutes, one with a tea break, an
// evening shift to midnight, nights whose break lies at midnight, shifts that start soon after
// midnight, with the thresholds the shift window presets), a month of
// arrangements, 2 to 6 punches per working holder-day with late, early and missing punches,
// one to three stretches of work, punched now and then twice, on about a fifth of the days
// without a shift of the holders whose rule makes such work overtime,
// passes through the door before, in and after the breaks and punches now and then tapped twice,
// confirmed leave on about 4 % and confirmed overtime after the shift on about 15 % of the working
// holder-days (after a shift that ends at or after midnight, now and then dated the next day). The same seed gives the same site, row for row in the same order. With a leave
// year, every holder also gets a year of leave and overtime records of all leave and overtime
// types, about a fifth of them unconfirmed (the summaries' data). No two punches of one holder
// fall on the same second unless same-second punches are asked for, and every holder's rule
// holds the special and batch holiday balances that his leave of those types needs. A few
// holders' punches may carry padded keys.
//
// On request the site also holds holders without an arrangement who work stretches in a row
// (nights, evenings, late evenings to early mornings, now and then two stretches of a day), with
// days off between runs, from the day before the month to the morning after it (those punches
// are written too); half of them under the rule that makes such work overtime. Their passes
// are now and then tapped twice, a pass in or a pass out is now and then forgotten, and a lone
// stray tap now and then falls on a day off. With them, ordinary holders whose day's shift meets
// the night or evening before now and then tap a pass out hours after the meeting whose return
// was not tapped. These draws come from a sequence of their own, so that the rest of the site is
// written as without them, row for row.
#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <vector>

namespace benchsupport {

struct SiteSpec {
    int holders = 300;
    QDate month{2024, 3, 1}; // the month of the arrangements and punches
    unsigned seed = 1;
    int leaveYear = 0; // 0: no year of leave and overtime records
    bool sameSecondPunches = false;
    // The punches of this many holders, spread evenly over them, carry their holder's key with a
    // blank after it, as a padded key column of another database delivers it.
    int paddedHolders = 0;
    // This many holders more, numbered after the others, without an arrangement (a month row of
    // blank days or none), who work stretches in a row; with them, stray taps after meetings of
    // two shifts. 0 writes the site without either.
    int unarrangedWorkers = 0;
};

struct SiteCounts {
    int departments = 0;
    long workingDays = 0, punches = 0, leaves = 0, overtimes = 0;
};

// What the generator meant a punch of a shift day to be (IOStatus 11 an arrival, 12 a leaving,
// 13 and 14 the way out and back of a pass through the door).
enum class PunchMeaning {
    Arrival,
    Leaving,
    PassBeforeBreak,    // in the early-leaving window before a break
    PassInBreak,        // one punch inside the break
    PassAfterBreak,     // in the late window after a break
    PassInFirstSection, // out on duty and back inside the first section
    StrayPunch,         // one punch anywhere in the first section
    // The pass in (IOStatus 11) or out (12) of a stretch of work on a day without a shift, dated the
    // day the stretch began (a pass out past midnight has a minute past 1440).
    WorkWithoutShift,
    StretchOutForgotten, // the pass in of a stretch whose pass out was not tapped
    StretchInForgotten,  // the pass out of a stretch whose pass in was not tapped
    StrayWithoutShift,   // a lone tap on a day off, hours away from any stretch
    StrayAfterMeeting,   // a pass out (13) hours after a meeting of two shifts, its return not tapped
};

struct PunchIntent {
    int holder = 0; // 1 for H000001
    QDate day;      // the day whose shift, or whose stretch of work without one, the punch belongs to
    int minute = 0; // from that day's midnight; past 1440 on the next morning
    int status = 0; // IOStatus as written
    PunchMeaning meaning = PunchMeaning::Arrival;
    // The section an arrival or leaving belongs to, or that a pass lies in or after; the stretch
    // (1, 2, ...) of work on a day without a shift; 0 for none.
    int section = 0;
    bool secondTap = false; // the pass's second tap, one to three minutes after its first
};

// Whether a day's shift meets the shift of the day before: it starts when that one ends or up
// to an hour later. previousEnd is the end of the day before's last section, in minutes from that
// day's midnight (past 1440 on this day's morning); start the first section's start of this day.
inline bool shiftsMeet(int previousEnd, int start)
{
    const int gap = start + 1440 - previousEnd;
    return gap >= 0 && gap <= 60;
}

// Writes the site in one transaction; false with the database's message in *error when a row
// cannot be written (nothing is then stored). With intents, what each punch written was meant to
// be, in the order written.
bool writeSyntheticSite(QSqlDatabase& db, const SiteSpec& spec, SiteCounts* counts = nullptr,
                        QString* error = nullptr, std::vector<PunchIntent>* intents = nullptr);

} // namespace benchsupport
