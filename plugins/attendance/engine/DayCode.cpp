/*
 * Indexes attend types by code and uses their groups to derive the day code of a holder-day from
 * its section statuses. DaySlots splits a stored string with load, sets slot 1 with compose and
 * joins the slots again with padded; compose reads slots 2 to 13, so they must be filled first.
 * The free functions work on the joined text directly.
 */
#include "engine/DayCode.h"

namespace qz::attendance {

AttendTypes::AttendTypes(std::vector<AttendTypeInfo> types) : m_types(std::move(types))
{
    bool leadingRun = true;
    for (int i = 0; i < int(m_types.size()); ++i) {
        const AttendTypeInfo& t = m_types[size_t(i)];
        // The first of several types with the same trimmed code wins, so the order of the list
        // matters.
        if (!m_index.contains(t.attendNo.trimmed()))
            m_index.insert(t.attendNo.trimmed(), i);
        // Only the run of named types from the first one on takes part in the day-code rule.
        if (t.attendNo.isEmpty())
            leadingRun = false;
        // Keyed by the untrimmed code, unlike m_index: composeGroup matches exactly, while find
        // ignores outer blanks.
        if (leadingRun && !m_composeGroups.contains(t.attendNo))
            m_composeGroups.insert(t.attendNo, t.group);
    }
}

const AttendTypeInfo* AttendTypes::find(const QString& code) const
{
    const auto it = m_index.constFind(code.trimmed());
    return it == m_index.constEnd() ? nullptr : &m_types[size_t(*it)];
}

int AttendTypes::unitOf(const QString& code) const
{
    const AttendTypeInfo* t = find(code);
    return t && t->unit > 0 ? t->unit : 1;
}

double AttendTypes::ratioOf(const QString& code) const
{
    const AttendTypeInfo* t = find(code);
    // Compared in single precision, so a ratio too small for a float counts as 0 and gives 1.
    return t && float(t->countRatio) > 0 ? t->countRatio : 1.0;
}

void DaySlots::reset()
{
    // Index 0 stays unused, so that slot numbers serve as indexes.
    for (int i = 1; i <= 13; ++i)
        m_slots[size_t(i)] = kBlankSlot;
}

void DaySlots::load(const QString& stored)
{
    // Most slots hold one of a few statuses: those share one text instead of a copy each.
    static const QString kVV = QStringLiteral("VV");
    static const QString kXX = QStringLiteral("XX");
    static const QString kNC = QStringLiteral("NC");
    const QStringView view(stored);
    for (int i = 1; i <= 13; ++i) {
        const QStringView part = view.mid(2 * (i - 1), 2);
        QString& slot = m_slots[size_t(i)];
        // Past the end of a short string the slot becomes empty, not blank; padded evens this out,
        // but operator== tells the two apart.
        if (part.size() != 2)
            slot = stored.mid(2 * (i - 1), 2);
        else if (part == kBlankSlot)
            slot = kBlankSlot;
        else if (part == kVV)
            slot = kVV;
        else if (part == kXX)
            slot = kXX;
        else if (part == kNC)
            slot = kNC;
        else
            slot = part.toString();
    }
}

void DaySlots::compose(const AttendTypes& types)
{
    // When no slot decides, slot 1 keeps the value it had before.
    for (int c = 2; c <= 13; ++c) {
        const QString& slot = m_slots[size_t(c)];
        if (slot.isEmpty() || slot == kBlankSlot)
            continue;
        switch (types.composeGroup(slot)) {
        case 1:
        case 3:
            m_slots[1] = slot;
            return;
        case 0:
            m_slots[1] = slot;
            // VV and XX are only provisional: with both in group 0, VV, XX, then a leave code sets
            // slot 1 three times and ends on the leave.
            if (slot != QLatin1String("VV") && slot != QLatin1String("XX"))
                return;
            break;
        // Codes outside the leading run have group -1 and are passed over.
        default:
            break;
        }
    }
}

QString DaySlots::padded() const
{
    QString s;
    s.reserve(26);
    for (int i = 1; i <= 13; ++i) {
        const QString& slot = m_slots[size_t(i)];
        s += QStringView(slot).trimmed().isEmpty() ? kBlankSlot : slot;
    }
    return s;
}

QString withDayCode(const QString& s, const QString& code)
{
    // Too short to hold a day code, the text is replaced whole.
    if (s.size() < 2)
        return code;
    QString r;
    r.reserve(code.size() + s.size() - 2);
    return r.append(code).append(QStringView(s).mid(2));
}

QString firstOpenStatus(const QString& s)
{
    const QStringView t = QStringView(s).trimmed();
    // Starts behind the day code: "XXVVNC" skips VV and returns NC.
    for (int i = 2; i < t.size(); i += 2) {
        const QStringView slot = t.mid(i, 2);
        if (!slot.trimmed().isEmpty() && slot != QLatin1String("VV"))
            return slot.toString();
    }
    return QString();
}

} // namespace qz::attendance
