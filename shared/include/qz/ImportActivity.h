#pragma once
// Which imports of the suite run on this workstation: a manual import marks itself for as long
// as it runs, and the main window's automatic import waits while any mark is held. A mark is a
// lock file in the program folder's "ImportRuns" folder; a program that ends, however it ends,
// leaves no mark that counts.
#include <QString>

#include <memory>

class QLockFile;

namespace qz {

class ImportActivity {
public:
    // Marks an import as running until the object is gone. programFolder ends with "/".
    explicit ImportActivity(const QString& programFolder);
    ~ImportActivity();
    ImportActivity(const ImportActivity&) = delete;
    ImportActivity& operator=(const ImportActivity&) = delete;

    // Whether an import of a running program holds a mark.
    static bool running(const QString& programFolder);

private:
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace qz
