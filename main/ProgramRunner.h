#pragma once
// Runs the programs of the program table: a library is loaded once, handed the module handles
// and the main connection, and entered through its named export; an ".exe" entry starts as a
// separate process. Also the open-window test over every loaded library and their unloading.
#include "ProgramTable.h"

#include <QSqlDatabase>
#include <QString>

namespace qzmain {

class ProgramRunner {
public:
    ProgramRunner(ProgramTable& table, QString programPath, QSqlDatabase* connection);

    // Runs entry `index`; true when the program started. Load and handshake failures are shown
    // as message boxes. A success moves the code to the front of the Last Run list.
    bool RunProgram(int index);
    // True when a library window or a window of the utility library is open.
    bool AnyProgramFormOpen() const;
    // Frees every loaded library once.
    void UnloadPrograms();

    // Entries after which the shell reloads its texts, tree and menus.
    static bool isReloadEntry(const QString& entry);
    // The program folder file of a menu File value, or empty when it resolves outside the folder.
    QString resolveInProgramFolder(const QString& file) const;

private:
    bool loadLibrary(ProgramEntry& entry);
    bool startExecutable(const ProgramEntry& entry);
    void updateLastRun(const QString& code);

    ProgramTable& m_table;
    QString m_programPath;
    QSqlDatabase* m_connection;
};

} // namespace qzmain
