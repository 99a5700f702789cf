#pragma once
// The holders and departments chosen as targets of a change to many holders, without widgets.
// A row is a target when its holder or its holder's department was chosen. Numbers are compared
// as keys compare (qz::sameKey).
#include <QString>

#include <vector>

namespace qz::pickers {

struct ChosenItem {
    QString number; // HolderNo or DepartmentNo, trimmed
    QString text;   // what the chosen tree shows
};

class TargetChoice {
public:
    // False (and nothing changes) when the number is empty or already chosen.
    bool chooseHolder(const QString& holderNo, const QString& text);
    bool chooseDepartment(const QString& departmentNo, const QString& text);
    void removeHolder(int index);
    void removeDepartment(int index);
    void clearHolders() { m_holders.clear(); }
    void clearDepartments() { m_departments.clear(); }
    void clear();

    const std::vector<ChosenItem>& holders() const { return m_holders; }
    const std::vector<ChosenItem>& departments() const { return m_departments; }
    bool isEmpty() const { return m_holders.empty() && m_departments.empty(); }
    // Both lists hold at least one entry.
    bool hasBoth() const { return !m_holders.empty() && !m_departments.empty(); }

    bool isTarget(const QString& holderNo, const QString& departmentNo) const;

private:
    std::vector<ChosenItem> m_holders;
    std::vector<ChosenItem> m_departments;
};

} // namespace qz::pickers
