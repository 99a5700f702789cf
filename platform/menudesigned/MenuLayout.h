#pragma once
// The program menu of the menu ini ([Program]: Main-ii, Sub-ii-jj, Program-ii-jj-kk, each value
// "flags,code,..."), as the menu designer edits it. Each level ends at its first missing key,
// as the main program reads it, so a removed program's followers move up one place.
// A removed program is kept in the section [RemovedProgram] of the same file, under the key of
// the place it had among the programs of its group (the removed ones counted), so it can be put
// back where it was; the main program reads only [Program].
#include "qz/IniFile.h"

#include <QString>
#include <vector>

namespace qz::menudesigned {

struct MenuProgram {
    int sub = 0;
    int program = 0; // its number in the menu (Program-main-sub-program); 0 while removed
    QString code;
    QString value;   // the whole menu entry
    bool removed = false;
};

struct MenuGroup {
    int main = 0;
    int sub = 0; // 0 for a main group
    QString code;
    std::vector<MenuProgram> programs; // of a sub group, the removed ones in their places
};

class MenuLayout {
public:
    bool load(const QString& file, QString* error);
    bool save(QString* error);

    const std::vector<MenuGroup>& groups() const { return m_groups; }
    // Removes the program at place (1-based, among all programs of the sub group, removed ones
    // counted) from the menu; the later programs of the menu move up one place. False when
    // there is no such program or it is removed already.
    bool removeProgram(int main, int sub, int place);
    // Puts the removed program at place back into the menu, between the programs it stood
    // between. False when there is no such program or it is in the menu.
    bool restoreProgram(int main, int sub, int place);

private:
    void read();
    MenuGroup* findGroup(int main, int sub);
    bool setRemoved(int main, int sub, int place, bool removed);
    // Writes the group's [Program] and [RemovedProgram] keys from its programs.
    void write(const MenuGroup& group, int programKeysBefore);

    IniFile m_ini;
    std::vector<MenuGroup> m_groups;
};

} // namespace qz::menudesigned
