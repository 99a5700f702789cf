#include "engine/SettledShiftChanges.h"

#include "engine/AnalysisEngine.h"

#include <algorithm>
#include <iterator>
#include <map>

namespace qz::attendance {

namespace {

// The holders of one later run: member[h] is the holder's index in the later run's input, or -1
// for a holder that the later run leaves alone.
struct Group {
    std::vector<int> holders; // indexes in in, in their order there
    std::vector<int> member;

    bool has(const AnalysisInput& in, const QString& holderNo) const
    {
        const int h = in.holderOf(holderNo);
        return h != -1 && member[size_t(h)] != -1;
    }
};

// The input of a run of the group's holders from the day after lastKept to the end of the range,
// with the shifts that out's changes up to lastKept gave them. The punches from lastKept on are
// kept: those of the evening before may open a shift starting at midnight, and earlier ones
// concern only days before the run.
AnalysisInput laterDaysInput(const AnalysisInput& in, const AnalysisOutput& out, const Group& group,
                             const QDate& lastKept)
{
    AnalysisInput later;
    later.from = lastKept.addDays(1);
    later.to = in.to;
    later.reanalysis = in.reanalysis;
    later.shiftChange = in.shiftChange;
    later.texts = in.texts;
    later.shifts = in.shifts;
    later.shiftIndex = in.shiftIndex;
    later.types = in.types;
    later.punchTimes = in.punchTimes;
    for (int h : group.holders) {
        later.holderIndex.insert(foldedKey(in.holders[size_t(h)].holderNo), int(later.holders.size()));
        later.holders.push_back(in.holders[size_t(h)]);
    }
    // The cells changed up to lastKept hold their new shifts. Whether the holder has an
    // arrangement row stays as loaded, so the days without a shift keep the strings this run
    // gives them; the writer creates a missing row with the first changed cell.
    for (const ArrangeCellWrite& cell : out.arrangeCells) {
        const int h = in.holderOf(cell.holderNo);
        if (h != -1 && group.member[size_t(h)] != -1 && cell.day <= lastKept.day())
            later.holders[size_t(group.member[size_t(h)])].arrange[size_t(cell.day)] = cell.shiftNo.trimmed();
    }
    for (const PunchRow& p : in.punches)
        if (p.holder >= 0 && group.member[size_t(p.holder)] != -1 && p.date >= lastKept)
            later.punches.push_back({group.member[size_t(p.holder)], p.time, p.date});
    const auto inLaterRange = [&](const QString& holderNo, const QDate& day) {
        return day >= later.from && day <= later.to && group.has(in, holderNo);
    };
    // The kept rows before the later run's range (the last kept day's) and after it lie beside it.
    for (const LeaveRow& row : in.leave)
        if (group.has(in, row.holderNo))
            (inLaterRange(row.holderNo, row.date) ? later.leave : later.leaveBeside).push_back(row);
    for (const OverTimeRow& row : in.overtime)
        if (group.has(in, row.holderNo))
            (inLaterRange(row.holderNo, row.date) ? later.overtime : later.overtimeBeside).push_back(row);
    for (const LeaveRow& row : in.leaveBeside)
        if (group.has(in, row.holderNo))
            later.leaveBeside.push_back(row);
    for (const OverTimeRow& row : in.overtimeBeside)
        if (group.has(in, row.holderNo))
            later.overtimeBeside.push_back(row);
    return later;
}

// Replaces what out holds for the group's holders after lastKept by what the later run found.
void takeLaterDays(const AnalysisInput& in, AnalysisOutput& out, const Group& group, const QDate& lastKept,
                   AnalysisOutput&& later)
{
    const auto afterKept = [&](const QString& holderNo, const QDate& day) {
        return day > lastKept && group.has(in, holderNo);
    };
    std::erase_if(out.arrangeCells, [&](const ArrangeCellWrite& c) {
        return c.day > lastKept.day() && group.has(in, c.holderNo);
    });
    std::erase_if(out.absent, [&](const AbsentRecord& r) { return afterKept(r.holderNo, r.arrangeDate); });
    std::erase_if(out.overtime, [&](const OverTimeRecord& r) { return afterKept(r.holderNo, r.overTimeDate); });
    std::erase_if(out.leave, [&](const LeaveRecord& r) { return afterKept(r.holderNo, r.leaveDate); });
    std::move(later.arrangeCells.begin(), later.arrangeCells.end(), std::back_inserter(out.arrangeCells));
    std::move(later.absent.begin(), later.absent.end(), std::back_inserter(out.absent));
    std::move(later.overtime.begin(), later.overtime.end(), std::back_inserter(out.overtime));
    std::move(later.leave.begin(), later.leave.end(), std::back_inserter(out.leave));

    // Day strings: the stored ones, then the pass's, then the later run's; a holder's row is
    // written when one of the analysed days differs from what is stored.
    std::vector<std::array<QString, 32>> days;
    days.reserve(group.holders.size());
    for (int h : group.holders) {
        const std::vector<QString>& stored = in.holders[size_t(h)].storedDays;
        days.emplace_back();
        std::copy(stored.begin(), stored.begin() + qMin<ptrdiff_t>(ptrdiff_t(stored.size()), 32), days.back().begin());
    }
    for (std::vector<ResultRowWrite>* rows : {&out.results, &later.results})
        for (ResultRowWrite& row : *rows)
            if (group.has(in, row.holderNo))
                for (auto& [day, text] : row.days)
                    days[size_t(group.member[size_t(in.holderOf(row.holderNo))])][size_t(day)] = std::move(text);
    std::erase_if(out.results, [&](const ResultRowWrite& row) { return group.has(in, row.holderNo); });
    for (size_t m = 0; m < group.holders.size(); ++m) {
        const HolderMonth& holder = in.holders[size_t(group.holders[m])];
        bool changed = false;
        for (int d = in.from.day(); d <= in.to.day() && !changed; ++d)
            changed = days[m][size_t(d)] != holder.storedDay(size_t(d));
        if (!changed)
            continue;
        ResultRowWrite row{holder.resultNo, in.from.year(), in.from.month(), {}};
        for (int d = in.from.day(); d <= in.to.day(); ++d)
            row.days.emplace_back(d, std::move(days[m][size_t(d)]));
        out.results.push_back(std::move(row));
    }
}

} // namespace

void settleShiftChanges(const AnalysisInput& in, AnalysisOutput& out)
{
    // Each holder's earliest changed day; the holders whose earliest change falls on the same
    // day before the range's last day are run on together from the next day.
    std::vector<int> earliest(in.holders.size(), 0);
    for (const ArrangeCellWrite& cell : out.arrangeCells) {
        const int h = in.holderOf(cell.holderNo);
        if (h != -1 && (earliest[size_t(h)] == 0 || cell.day < earliest[size_t(h)]))
            earliest[size_t(h)] = cell.day;
    }
    std::map<int, Group> groups;
    for (size_t h = 0; h < in.holders.size(); ++h) {
        if (earliest[h] == 0 || earliest[h] >= in.to.day())
            continue;
        Group& group = groups[earliest[h]];
        if (group.member.empty())
            group.member.assign(in.holders.size(), -1);
        group.member[h] = int(group.holders.size());
        group.holders.push_back(int(h));
    }
    for (const auto& [day, group] : groups) {
        const QDate lastKept(in.to.year(), in.to.month(), day);
        const AnalysisInput later = laterDaysInput(in, out, group, lastKept);
        // The later run settles its own changes the same way before it answers.
        AnalysisEngine engine(later);
        takeLaterDays(in, out, group, lastKept, engine.run());
    }
}

} // namespace qz::attendance
