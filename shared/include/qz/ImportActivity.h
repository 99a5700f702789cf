#pragma once
// Which imports of the suite run on this workstation: a manual import and an attempt of the main
// window's automatic import each mark themselves for as long as they run. The automatic import
// waits while a manual import runs, and a manual import waits while an automatic attempt runs.
// A mark is a lock file in the program folder's "ImportRuns" folder; a program that ends,
// however it ends, leaves no mark that counts.
#include <QString>

#include <memory>

class QLockFile;

namespace qz {

class ImportActivity {
public:
    enum class Kind { Manual, Automatic };

    // Marks an import of that kind as running until the object is gone. programFolder ends
    // with "/".
    explicit ImportActivity(const QString& programFolder, Kind kind = Kind::Manual);
    ~ImportActivity();
    ImportActivity(const ImportActivity&) = delete;
    ImportActivity& operator=(const ImportActivity&) = delete;

    // Whether an import of that kind of a running program holds a mark.
    static bool running(const QString& programFolder, Kind kind = Kind::Manual);

private:
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace qz
