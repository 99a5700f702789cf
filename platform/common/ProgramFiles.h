#pragma once
#include <QMutex>
#include <QString>

#include <array>

namespace qz::common {

// The program folder and the names of the suite's ini files in it. One instance serves the
// whole process, so what the main program sets is what every plug-in reads back.
class ProgramFiles {
public:
    enum class Ini { Program, Language, Menu, MenuAll };

    static ProgramFiles& instance();

    // Keeps the folder with a trailing "/"; an empty path goes back to the folder of the
    // running program.
    void setProgramPath(const QString& path);
    QString programPath() const;

    // Takes a bare file name (any folder part is dropped); an empty name restores the default.
    void setIniName(Ini ini, const QString& name);
    // Program folder + the file name.
    QString iniFile(Ini ini) const;

private:
    ProgramFiles();

    mutable QMutex m_mutex;
    QString m_programPath;
    std::array<QString, 4> m_iniNames;
};

} // namespace qz::common
