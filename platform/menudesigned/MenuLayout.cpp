#include "MenuLayout.h"

namespace qz::menudesigned {

namespace {

const QString kProgram = QStringLiteral("Program");

QString programKey(int main, int sub, int program)
{
    return QString::asprintf("Program-%02d-%02d-%02d", main, sub, program);
}

// The code of a "flags,code,..." value; empty when the value ends the level (as the main
// program reads it: shorter than 4 characters or without two commas).
QString codeOf(const QString& value)
{
    const int first = value.indexOf(u',');
    const int second = first < 0 ? -1 : value.indexOf(u',', first + 1);
    if (value.size() < 4 || second < 0)
        return {};
    return value.mid(first + 1, second - first - 1);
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
        m_groups.push_back({i, 0, mainCode, {}});
        for (int j = 1; j <= 99; ++j) {
            const QString subCode = codeOf(m_ini.value(kProgram, QString::asprintf("Sub-%02d-%02d", i, j)));
            if (subCode.isEmpty())
                break;
            MenuGroup group{i, j, subCode, {}};
            for (int k = 1; k <= 99; ++k) {
                const QString code = codeOf(m_ini.value(kProgram, programKey(i, j, k)));
                if (code.isEmpty())
                    break;
                group.programs.push_back({j, k, code});
            }
            m_groups.push_back(group);
        }
    }
}

bool MenuLayout::removeProgram(int main, int sub, int program)
{
    int last = program;
    while (!codeOf(m_ini.value(kProgram, programKey(main, sub, last + 1))).isEmpty())
        ++last;
    if (codeOf(m_ini.value(kProgram, programKey(main, sub, program))).isEmpty())
        return false;
    for (int k = program; k < last; ++k)
        m_ini.setValue(kProgram, programKey(main, sub, k), m_ini.value(kProgram, programKey(main, sub, k + 1)));
    m_ini.removeKey(kProgram, programKey(main, sub, last));
    read();
    return true;
}

} // namespace qz::menudesigned
