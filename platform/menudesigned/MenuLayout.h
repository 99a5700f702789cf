#pragma once
// The program menu of the menu ini ([Program]: Main-ii, Sub-ii-jj, Program-ii-jj-kk, each value
// "flags,code,..."), as the menu designer edits it. Each level ends at its first missing key,
// as the main program reads it, so a removed program's followers move up one place.
#include "qz/IniFile.h"

#include <QString>
#include <vector>

namespace qz::menudesigned {

struct MenuProgram {
    int sub = 0;
    int program = 0;
    QString code;
};

struct MenuGroup {
    int main = 0;
    int sub = 0; // 0 for a main group
    QString code;
    std::vector<MenuProgram> programs; // of a sub group
};

class MenuLayout {
public:
    bool load(const QString& file, QString* error);
    bool save(QString* error);

    const std::vector<MenuGroup>& groups() const { return m_groups; }
    // Removes Program-main-sub-program; the later programs of its sub group move up one place.
    bool removeProgram(int main, int sub, int program);

private:
    void read();

    IniFile m_ini;
    std::vector<MenuGroup> m_groups;
};

} // namespace qz::menudesigned
