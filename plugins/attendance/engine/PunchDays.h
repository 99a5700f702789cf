#pragma once
// The day each punch of a holder belongs to: one rule for the analysis and the working time.
//
// In a sentence: a passage belongs to its calendar day, unless a neighbouring day's shift, or a
// stretch of work without a shift begun the day before, needs it to read whole (the night before
// its leaving, the next day's shift its arrival: a passage on time for it unless a later one can
// be; the stretch its pass out: the first passage after its pass in, which a later lone tap never
// takes, as its pass in is the passage its pass out answers, which an earlier lone tap never
// takes; taps of one passage at a meeting, the leaving or pass out and the arrival), decided by
// the shifts of the days around it and the passages near it, never by a stray tap hours away.
// Every run reads those passages whatever its range (AnalysisLoader::loadPunches()), so the day
// of a punch never depends on where a run starts or ends. In detail:
//
// A punch belongs to its calendar day, but for two neighbours. The morning of a night: a punch in
// the span of the day before's shift (up to its last section's effective end) is that night's, up
// to the opening of the day's own shift. The evening before a shift that checks in then: a punch
// from that shift's opening is the next day's, once the day's own shift has closed. Where the two
// shifts overlap, the later one takes the punches from its opening, but on the evening a passage
// that a later one follows as its arrival stays the earlier day's leaving. Between, where one day's
// shift and the next day's meet, the passages at the door (the taps a few minutes apart of one
// pass) are read as the one day's leaving and the next day's arrival:
//
// - once the earlier day has its leaving (a passage in its last section's leaving window on
//   time), a later passage is the next day's: so work on a day without a shift that begins inside
//   a night's leaving window is that day's;
// - while the earlier day waits for its leaving, a passage from the next shift's opening is its
//   leaving where a later passage is the next shift's arrival, within the earlier day's span and
//   not before its last section's absent limit (where it would be no leaving): so a night left on
//   time, or an evening shift left just after midnight, keeps its leaving when the next shift is
//   arrived at later, and an arrival long before a day shift that follows a night is the day's;
//   and where the earlier day was begun and not left (the holder still at work) while the next
//   shift has no passage yet, also where no later passage is its arrival: the next shift not
//   worked, or its arrival forgotten (but for a passage nearer to its start than to the earlier
//   day's end, and, where the two shifts meet, a passage on time for the next shift that is
//   worked after it without an arrival of its own: its arrival, the earlier day's leaving
//   forgotten); else it is its own calendar day's;
// - where the earlier day so waits and the next day's work follows without an arrival of its own,
//   the taps of one passage at the meeting (an out and an in the same minute or up to three
//   minutes apart) are the earlier day's leaving and the next day's arrival, parted where they lie
//   furthest apart; where the two shifts meet, only where the next shift is worked without an
//   arrival of its own after the taps; so too a stretch without a shift, the holder at work,
//   whose pass out is tapped with the next shift's arrival, in its arrival window, the shift
//   worked without an arrival of its own after the taps: the stretch's pass out and the
//   arrival. A shift is so worked after a passage where the next passage lies within its span and
//   can be no arrival (ShiftFrame::arrivalAt(): in the first section past its absent limit, or in
//   a later section nearer its end than its start): a tap past the next shift's absent limit is a
//   stray one or a pass out, and the on-time tap at the meeting is never given up for it; only
//   the next passage decides, and a stray tap hours later changes nothing at the meeting;
// - on a day without a shift, a passage after a night's end, while the night waits for its
//   leaving on time, is the leaving of a night begun and not left (the holder in after its
//   arrival, or after a pass out and back in); of any other (none began it, or it was left early:
//   a passage after its arrival window and an even number of passages) only where the day's later
//   passages pair up as passes in and out without it, and never after a passage of the morning
//   that is the day's: so work after a night left early is that day's;
// - on the evening before a shift that checks in then, while the day's own shift waits for its
//   leaving, a passage from the next shift's opening is its leaving where it was not left early,
//   and else only where a later passage is the next shift's arrival: so the next shift's
//   arrival after an evening left early is the next day's;
// - on the evening of a day without a shift, a passage from the next shift's opening is that
//   shift's arrival, unless a later passage lies in its arrival window, or the holder is at work
//   and the next shift is not worked: then it ends the day's work (or its taps the day's pass out
//   and the arrival, as at a meeting);
// - work on a day without a shift is a stretch from a pass in to its pass out, dated the day it
//   began, less than 16 hours long (a pass in that no passage follows so soon is a lone tap), and
//   may run past midnight: where the holder is at work after the day's last passage (the passages
//   the day keeps, read as passes in and out, leave the holder in; its first is not kept where it
//   ended a stretch of the day before by this same rule, taken from the three days before at the
//   most; or the last is the pass in that the next morning's first passage answers, which an
//   earlier lone tap never takes: that passage lies within 13 hours of it, before 09:00, and can be
//   nothing else, a lone tap of a day without a shift or a day off, or a passage before the next
//   day's shift opens, and the passage before the last is then the lone tap), the next morning's
//   first passage ends the stretch before the next day's shift opens, or in the shift's arrival
//   window where a later passage is the arrival or the shift is not worked, its taps the pass out
//   and the arrival where it is worked after them without an arrival of its own (as at a meeting,
//   above); on a next day without a shift, where it lies no further from that pass in than from its
//   own next passage that day, or that passage is a lone tap (none follows it within 16 hours but
//   those the day leaves to others), or within 13 hours of it (a twelve-hour shift and its leeway)
//   where the day's later passages pair up without it (the day's last passage left to the next
//   morning where that one lies within 13 hours of it). So each morning of nights or evenings
//   worked in a row ends its stretch, a stray tap the day before, the next day or between two
//   nights takes nothing of them, and the time at home between two stretches is never one;
// - a day off, or a day arranged on a number of no shift type (its shift deleted since), is no
//   day without a shift (kNoWorkDay): its passages begin no stretch, so a passage on its evening
//   takes nothing of the next day's work, while its first passage may still end a stretch begun
//   the day before.
#include "engine/AnalysisTypes.h"

#include <array>
#include <functional>
#include <optional>
#include <span>

namespace qz::attendance {

// Where a shift lies on the time line of the day it is arranged for, as its windows lie: minutes
// from that day's midnight, below 0 on the evening before, past 1440 on the next morning. A
// threshold stored blank counts as its section's own start or end; an effective start or end
// stored blank lets the shift reach an hour before its start or after its end.
struct ShiftFrame {
    int open = 0;         // the first section's effective start (or start), from which the day's punches begin
    int close = 0;        // the last section's effective end (or end), up to which they reach
    int start = 0;        // the first section's start
    int end = 0;          // the last section's end
    int leavingFrom = 0;  // the last section's early limit: a passage from here on is the leaving on time
    int leavingAbsentFrom = 0; // the last section's absent limit: a passage before it is no leaving at all
    int arrivalOnTimeUntil = 0; // the first section's late limit: a passage up to here arrives on time
    int arrivalUntil = 0; // the first section's absent limit: a passage up to here may be the arrival
    // Each section from its effective start to its effective end, with its start and end and the
    // start of its leaving windows (its early absent limit; its end where no leaving is required).
    struct Section {
        int from = 0, start = 0, end = 0, to = 0, leaving = 0;
    };
    std::array<Section, 6> sections{};
    int sectionCount = 0;

    // Whether a passage at minute `at` of the day's time line may begin work: in the first
    // section up to its absent limit, or in the span of a later section (the first that reaches
    // it) nearer that section's start than its end, a late arrival; one nearer the end (a leaving,
    // a pass out and back, a stray tap) does not, nor one in the first section past its absent
    // limit.
    bool arrivalAt(int at) const;

    // nullopt for a shift without sections or whose clock values form no time of day.
    static std::optional<ShiftFrame> of(const ShiftDef& shift);
};

// What a FrameOfDay gives a day on which no work is read although it is no day without a shift: a
// day off, or a day arranged on a number of no shift type (its shift deleted since) or on a shift
// whose frame cannot be placed. Its passages are its own where no neighbour's shift or stretch
// takes them, and they begin no stretch of work.
extern const ShiftFrame kNoWorkDay;

// The frame of the holder's shift of a day (a Julian day); nullptr for a day without a shift (none
// arranged) or a day whose arrangement is not known; &kNoWorkDay for a day on which no work is read.
using FrameOfDay = std::function<const ShiftFrame*(qint64 julianDay)>;

// How many days before a passage's day its reading reaches at the most (a day without a shift
// reads whether the holder is at work after the day before's last passage, which reads the day
// before that, and so on): a read of a range's punches starts this many days before it.
inline constexpr int kDaysReadBefore = 3;

// How far a holder's punches around a range are read for the day of each of the range's punches
// to be found as a run of any range finds it, by the frames of the days around (nullptr for a day
// without a shift or a day not known; a day on which no work is read, kNoWorkDay, is read as one
// without a shift). Before the range, minutes
// from its first day's midnight from which they are read (0: none), frameOf(d) the frame of that
// day + d (d from -3 to 0): a day without a shift before it reads it and the day before it whole,
// and the last passages of the day before that (whether the holder is at work after its last
// passage depends on its passages and the days before, PunchDays.h); a night reaching into the
// range, or overlapping the evening from which the first day's shift opens, reads from its
// opening (what it has of its shift); a first day's shift that opens the evening before reads from
// that opening. After the range, minutes from the day after's midnight up to which they are read
// (-1: none; past 1439 into the day after that), frameOf(d) the frame of its last day + d (d 0 or
// 1): the whole next day where the last day has no shift (or a night that runs into a day without
// one), and where that next day has no shift either, the day after it up to a stretch's length
// (which passages after a night's end are its leaving depends on a next day without a shift's
// passages; whether those pair up or are lone taps, on the passages of the next morning), where
// it has one that runs past midnight, up to its close (whether a later passage works it decides
// whether its first is its arrival or the pass out of a stretch of the last day); else up
// to the close of the next day's shift where the last day's reaches into it; up to the next
// shift's arrival limit where it opens the evening before (its close where the last day's shift
// overlaps that evening).
int punchesReadBefore(const std::function<const ShiftFrame*(int day)>& frameOf);
int punchesReadAfter(const std::function<const ShiftFrame*(int day)>& frameOf);

// The day of each of a holder's punches, given in time order as minutes of the time line
// (minuteAt()), as an offset from its calendar day: -1 the day before (a night's morning), 0 its
// own day, +1 the next day (its arrival on the evening before). days has one entry per punch; the
// taps of one passage get the same day.
void assignPunchDays(std::span<const Minute> punches, const FrameOfDay& frameOfDay, std::span<qint8> days);

} // namespace qz::attendance
