/*
 * Keeps the holders and departments a user has chosen as two separate lists in order of choice.
 * Numbers are trimmed on entry and compared as keys, both when adding and when isTarget tests a
 * row.
 */
#include "qz/pickers/TargetChoice.h"

#include "qz/KeyText.h"

namespace qz::pickers {

namespace {

bool contains(const std::vector<ChosenItem>& items, const QString& number)
{
    const QString wanted = number.trimmed();
    for (const ChosenItem& item : items)
        if (sameKey(item.number, wanted))
            return true;
    return false;
}

bool choose(std::vector<ChosenItem>& items, const QString& number, const QString& text)
{
    const QString trimmed = number.trimmed();
    // Blank numbers and repeats are refused with false, so a list holds a key once and the text of
    // the first entry stays.
    if (trimmed.isEmpty() || contains(items, trimmed))
        return false;
    items.push_back({trimmed, text});
    return true;
}

void removeAt(std::vector<ChosenItem>& items, int index)
{
    // An index outside the list, such as -1 for no selected row, changes nothing.
    if (index >= 0 && index < int(items.size()))
        items.erase(items.begin() + index);
}

} // namespace

bool TargetChoice::chooseHolder(const QString& holderNo, const QString& text)
{
    return choose(m_holders, holderNo, text);
}

bool TargetChoice::chooseDepartment(const QString& departmentNo, const QString& text)
{
    return choose(m_departments, departmentNo, text);
}

void TargetChoice::removeHolder(int index)
{
    removeAt(m_holders, index);
}

void TargetChoice::removeDepartment(int index)
{
    removeAt(m_departments, index);
}

void TargetChoice::clear()
{
    m_holders.clear();
    m_departments.clear();
}

// One match is enough: a holder counts when chosen itself or through its department.
bool TargetChoice::isTarget(const QString& holderNo, const QString& departmentNo) const
{
    return contains(m_holders, holderNo) || contains(m_departments, departmentNo);
}

} // namespace qz::pickers
