#pragma once
// The program table: the menu ini's groups and programs in menu order, and the Last Run list.
#include "qz/ExportTypes.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace qzmain {

enum class EntryKind { MainGroup = 1, SubGroup = 2, Library = 3, Executable = 4 };

struct ProgramEntry {
    EntryKind kind = EntryKind::MainGroup;
    int flags = 0;
    int main = 0;
    int sub = 0;
    int program = 0;
    int treeIndex = -1;
    QString code;
    QString caption;
    QString pictureOrFile; // group picture in Image/, or the program's file
    QString entry;         // entry export of a library program
    void* module = nullptr;
    qz::types::CheckFormStatus_t formTest = nullptr;

    bool isProgram() const { return kind == EntryKind::Library || kind == EntryKind::Executable; }
    bool isGroup() const { return !isProgram(); }
};

// One key of the menu ini, split by the rules of its level.
struct MenuKey {
    int flags = 0;
    QString code;
    QString rest;  // picture (groups) or "File,Entry" (programs)
    QString file;  // programs only
    QString entry; // programs only
};

class ProgramTable {
public:
    using CaptionLookup = std::function<QString(const QString& code)>;
    using ValueLookup = std::function<QString(const QString& key)>;

    // Reads the [Program] keys of the menu ini: Main-ii, Sub-ii-jj, Program-ii-jj-kk, each level
    // ending at the first value shorter than 4 characters or without its commas.
    void load(const ValueLookup& value, const CaptionLookup& caption);
    // The same walk, one callback per key in menu order (used to rebuild table ProgramCode).
    static void walk(const ValueLookup& value,
                     const std::function<void(EntryKind, int main, int sub, int program, const MenuKey&)>& visit);
    static bool parseGroupValue(const QString& value, MenuKey* key);
    static bool parseProgramValue(const QString& value, MenuKey* key);

    std::vector<ProgramEntry>& entries() { return m_entries; }
    const std::vector<ProgramEntry>& entries() const { return m_entries; }
    int size() const { return int(m_entries.size()); }

    // First entry whose trimmed code equals the trimmed code (case-sensitive), or -1.
    int findByCode(const QString& code) const;
    // First entry whose trimmed caption equals the trimmed text, or -1.
    int findByCaption(const QString& caption) const;
    // The entry shown at this absolute tree index, or -1.
    int findByTreeIndex(int treeIndex) const;
    // The group an entry belongs to: the entry itself for a group, else the nearest group
    // before it; -1 when there is none.
    int groupOf(int index) const;

private:
    std::vector<ProgramEntry> m_entries;
};

// The Last Run list: at most 20 codes, most recent first, kept as [LastRun] Program01..20.
// Returns the key writes, in order, that put code first (nothing when it already is first).
std::vector<std::pair<QString, QString>> lastRunWrites(const QStringList& storedValues, const QString& code);

} // namespace qzmain
