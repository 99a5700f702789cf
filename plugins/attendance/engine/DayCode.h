#pragma once
// The day-code string of one holder-day: slot 1 is the day code, slots 2k and 2k+1 the start
// and end status of shift section k (k = 1..6), two characters each.
#include <QHash>
#include <QString>

#include <array>
#include <vector>

namespace qz::attendance {

inline const QString kBlankSlot = QStringLiteral("  ");

// An attend type as the day-code rule and the record builders need it.
struct AttendTypeInfo {
    QString attendNo;
    int unit = 1;          // AttendUnit, at least 1
    double countRatio = 1; // CountRatio as stored; 1 when not above 0 in single precision
    int group = 0;         // 0 status, 1 overtime, 3 leave
};

// The attend types in AttendIndex order; answers the group of a code for the day-code rule.
class AttendTypes {
public:
    AttendTypes() = default;
    explicit AttendTypes(std::vector<AttendTypeInfo> types);

    const AttendTypeInfo* find(const QString& code) const;
    // Group of the first of the leading run of named types with this exact code, or -1.
    int composeGroup(const QString& code) const { return m_composeGroups.value(code, -1); }
    int unitOf(const QString& code) const;
    double ratioOf(const QString& code) const;

private:
    std::vector<AttendTypeInfo> m_types;
    QHash<QString, int> m_index;
    QHash<QString, int> m_composeGroups;
};

class DaySlots {
public:
    DaySlots() { reset(); }
    void reset();
    // Characters 2k-1..2k of the stored string into slot k; slots past its end become empty.
    void load(const QString& stored);
    QString& operator[](int slot) { return m_slots[size_t(slot)]; }
    const QString& operator[](int slot) const { return m_slots[size_t(slot)]; }

    // Sets slot 1 from the statuses: the first slot (2..13) holding an attend type other than
    // "VV" and "XX" decides; "VV" or "XX" only when no such slot exists, the last one winning.
    void compose(const AttendTypes& types);
    // The 26-character string, every empty slot written as two blanks.
    QString padded() const;

    bool operator==(const DaySlots&) const = default;

private:
    std::array<QString, 14> m_slots;
};

// Whether a text is empty after trimming.
inline bool isBlank(const QString& s)
{
    return s.trimmed().isEmpty();
}
// The string with characters 1-2 replaced by code.
QString withDayCode(const QString& s, const QString& code);
// The first slot after the day code (over the trimmed string) that is neither "VV" nor blank.
QString firstOpenStatus(const QString& s);

} // namespace qz::attendance
