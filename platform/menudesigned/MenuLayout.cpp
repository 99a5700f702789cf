/*
 * Reads the numbered menu entries of an ini into groups of programs and rewrites the keys of one
 * sub group when a program is taken out or put back. The ini held in memory is the master copy:
 * load() fills it, read() derives the groups from it, and setRemoved() writes a changed group into
 * it and reads it all again. The disk is touched only by load() and save(). Pointers and
 * references into the groups do not outlive a successful change.
 */
#include "MenuLayout.h"

#include <algorithm>
#include <map>

namespace qz::menudesigned {

namespace {

const QString kProgram = QStringLiteral("Program");
const QString kRemoved = QStringLiteral("RemovedProgram");

QString programKey(int main, int sub, int program)
{
    // Numbers are padded to two digits, so 1, 2, 3 gives Program-01-02-03.
    return QString::asprintf("Program-%02d-%02d-%02d", main, sub, program);
}

// The code of a "flags,code,..." value; empty when the value ends the level (as the main
// program reads it: shorter than 4 characters or without two commas).
QString codeOf(const QString& value)
{
    // In "1,ABC,x" the commas stand at 1 and 5, so the code is the 3 characters from 2: "ABC". A
    // value such as "0,,x" passes the length test but has an empty code, which ends the level as
    // well.
    const int first = value.indexOf(u',');
    const int second = first < 0 ? -1 : value.indexOf(u',', first + 1);
    if (value.size() < 4 || second < 0)
        return {};
    return value.mid(first + 1, second - first - 1);
}

// The removed programs of one sub group by their places: keys Program-main-sub-place.
std::map<int, QString> removedOf(const IniFile& ini, int main, int sub)
{
    const QString prefix = QString::asprintf("Program-%02d-%02d-", main, sub);
    std::map<int, QString> removed;
    for (const QString& key : ini.keys(kRemoved)) {
        if (!key.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        bool ok = false;
        const int place = key.mid(prefix.size()).toInt(&ok);
        const QString value = ini.value(kRemoved, key);
        // Entries without a positive number or a code are passed over, and the next write() of
        // this group deletes them. When two keys name the same place, such as -7 and -07, emplace
        // keeps the first.
        if (ok && place > 0 && !codeOf(value).isEmpty())
            removed.emplace(place, value);
    }
    return removed;
}

} // namespace

bool MenuLayout::load(const QString& file, QString* error)
{
    if (!m_ini.load(file, error))
        return false;
    read();
    return true;
}

bool MenuLayout::save(QString* error)
{
    return m_ini.save(error);
}

void MenuLayout::read()
{
    m_groups.clear();
    for (int i = 1; i <= 99; ++i) {
        const QString mainCode = codeOf(m_ini.value(kProgram, QString::asprintf("Main-%02d", i)));
        if (mainCode.isEmpty())
            return;
        // The main group goes in before its sub groups, with sub 0; the tree builder relies on
        // this order to find the parent.
        m_groups.push_back({i, 0, mainCode, {}});
        for (int j = 1; j <= 99; ++j) {
            const QString subCode = codeOf(m_ini.value(kProgram, QString::asprintf("Sub-%02d-%02d", i, j)));
            if (subCode.isEmpty())
                break;
            std::vector<MenuProgram> inMenu;
            for (int k = 1; k <= 99; ++k) {
                const QString value = m_ini.value(kProgram, programKey(i, j, k));
                const QString code = codeOf(value);
                if (code.isEmpty())
                    break;
                inMenu.push_back({j, k, code, value, false});
            }
            // The removed programs take their places; the menu's programs fill the others in
            // their order. Places beyond the end (the menu was shortened by hand) come last.
            std::map<int, QString> removed = removedOf(m_ini, i, j);
            MenuGroup group{i, j, subCode, {}};
            auto next = inMenu.begin();
            // Each pass takes exactly one program, so the loop ends. With A and B in the menu and
            // X removed from place 2, the result is A, X, B. With only A in the menu and X at
            // place 9, place 2 finds neither, so X is taken early and lands at 2.
            for (int place = 1; next != inMenu.end() || !removed.empty(); ++place) {
                auto found = removed.find(place);
                if (found == removed.end() && next == inMenu.end())
                    found = removed.begin();
                if (found != removed.end()) {
                    group.programs.push_back({j, 0, codeOf(found->second), found->second, true});
                    removed.erase(found);
                } else {
                    group.programs.push_back(*next++);
                }
            }
            m_groups.push_back(group);
        }
    }
}

MenuGroup* MenuLayout::findGroup(int main, int sub)
{
    // Main groups are stored with sub 0 and have no programs of their own, so they never match.
    for (MenuGroup& group : m_groups)
        if (group.main == main && group.sub == sub && sub != 0)
            return &group;
    return nullptr;
}

void MenuLayout::write(const MenuGroup& group, int programKeysBefore)
{
    // The programs in the menu are numbered from 1 without gaps, because a gap would cut off those
    // behind it.
    int number = 0;
    for (const MenuProgram& program : group.programs)
        if (!program.removed)
            m_ini.setValue(kProgram, programKey(group.main, group.sub, ++number), program.value);
    // Taking one of 5 programs out writes keys 1 to 4, and key 5 must go or the last program would
    // show twice. After a restore number exceeds the old count and nothing is deleted.
    for (int k = number + 1; k <= programKeysBefore; ++k)
        m_ini.removeKey(kProgram, programKey(group.main, group.sub, k));

    const QString prefix = QString::asprintf("Program-%02d-%02d-", group.main, group.sub);
    // All old places are cleared before the current ones are written, so a restored program does
    // not stay listed as removed.
    for (const QString& key : m_ini.keys(kRemoved))
        if (key.startsWith(prefix, Qt::CaseInsensitive))
            m_ini.removeKey(kRemoved, key);
    for (size_t place = 0; place < group.programs.size(); ++place)
        if (group.programs[place].removed)
            m_ini.setValue(kRemoved, programKey(group.main, group.sub, int(place) + 1), group.programs[place].value);
    if (m_ini.keys(kRemoved).isEmpty())
        m_ini.removeSection(kRemoved);
}

bool MenuLayout::removeProgram(int main, int sub, int place)
{
    return setRemoved(main, sub, place, true);
}

bool MenuLayout::restoreProgram(int main, int sub, int place)
{
    return setRemoved(main, sub, place, false);
}

bool MenuLayout::setRemoved(int main, int sub, int place, bool removed)
{
    MenuGroup* group = findGroup(main, sub);
    if (!group || place < 1 || place > int(group->programs.size()) || group->programs[size_t(place) - 1].removed == removed)
        return false;
    // Works on a copy, so the groups change only through read(), which also leaves the group
    // pointer dangling.
    MenuGroup changed = *group;
    const auto inMenu = [](const MenuProgram& p) { return !p.removed; };
    // Counted before the flag changes: write() needs the number of keys now in the ini to find the
    // surplus one.
    const int keys = int(std::count_if(changed.programs.begin(), changed.programs.end(), inMenu));
    changed.programs[size_t(place) - 1].removed = removed;
    write(changed, keys);
    read();
    return true;
}

} // namespace qz::menudesigned
