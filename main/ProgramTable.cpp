/*
 * Turns the comma-separated values of the menu ini into a flat list of groups and programs,
 * searches that list, and works out the writes that move a code to the front of the Last Run list.
 * The walk builds each key, asks the caller's lookup for its value, splits it and hands the pieces
 * to a callback; loading is one such callback, which adds the caption and stores an entry. A group
 * is stored ahead of its members, so a position in the list is enough to find the owning group.
 */
#include "ProgramTable.h"

namespace qzmain {

namespace {

QString key2(const char* prefix, int a) { return QString::asprintf("%s-%02d", prefix, a); }
QString key3(const char* prefix, int a, int b) { return QString::asprintf("%s-%02d-%02d", prefix, a, b); }
QString key4(const char* prefix, int a, int b, int c)
{
    return QString::asprintf("%s-%02d-%02d-%02d", prefix, a, b, c);
}

// Text that is not a whole number counts as 0, so a bad flags field does not reject the key.
int flagsOf(const QString& text)
{
    bool ok = false;
    const int flags = text.trimmed().toInt(&ok);
    return ok ? flags : 0;
}

} // namespace

// Only the first two commas split the value: "1,A01,x,y" gives flags 1, code "A01" and rest "x,y".
// On false the key is left untouched.
bool ProgramTable::parseGroupValue(const QString& value, MenuKey* key)
{
    if (value.size() < 4)
        return false;
    const int first = value.indexOf(u',');
    const int second = first < 0 ? -1 : value.indexOf(u',', first + 1);
    if (second < 0)
        return false;
    key->flags = flagsOf(value.left(first));
    key->code = value.mid(first + 1, second - first - 1);
    key->rest = value.mid(second + 1);
    return true;
}

// Splits the rest once more at its first comma: "0,P1,a.dll,Run" gives file "a.dll" and entry
// "Run". When that comma is missing, flags, code and rest are already filled although the result
// is false.
bool ProgramTable::parseProgramValue(const QString& value, MenuKey* key)
{
    if (!parseGroupValue(value, key))
        return false;
    const int third = key->rest.indexOf(u',');
    if (third < 0)
        return false;
    key->file = key->rest.left(third);
    key->entry = key->rest.mid(third + 1);
    return true;
}

void ProgramTable::walk(const ValueLookup& value,
                        const std::function<void(EntryKind, int, int, int, const MenuKey&)>& visit)
{
    for (int i = 1; i <= 99; ++i) {
        MenuKey group;
        // A gap hides what follows it: without Main-02 the whole walk ends, even if Main-03
        // exists. A missing Sub or Program key ends only its own loop.
        if (!parseGroupValue(value(key2("Main", i)).left(199), &group))
            return;
        visit(EntryKind::MainGroup, i, 0, 0, group);
        for (int j = 1; j <= 99; ++j) {
            MenuKey sub;
            if (!parseGroupValue(value(key3("Sub", i, j)).left(199), &sub))
                break;
            visit(EntryKind::SubGroup, i, j, 0, sub);
            for (int k = 1; k <= 99; ++k) {
                MenuKey program;
                if (!parseProgramValue(value(key4("Program", i, j, k)).left(199), &program))
                    break;
                // Only lower-case ".exe" marks a separate program, as the menu files write it.
                const EntryKind kind = program.file.contains(QLatin1String(".exe")) ? EntryKind::Executable
                                                                                    : EntryKind::Library;
                visit(kind, i, j, k, program);
            }
        }
    }
}

void ProgramTable::load(const ValueLookup& value, const CaptionLookup& caption)
{
    m_entries.clear();
    walk(value, [&](EntryKind kind, int i, int j, int k, const MenuKey& key) {
        ProgramEntry entry;
        entry.kind = kind;
        entry.flags = key.flags;
        entry.main = i;
        entry.sub = j;
        entry.program = k;
        entry.code = key.code;
        entry.caption = caption(key.code);
        // The file field is filled only for programs, so groups take the unsplit rest.
        entry.pictureOrFile = kind == EntryKind::MainGroup || kind == EntryKind::SubGroup ? key.rest : key.file;
        entry.entry = key.entry;
        m_entries.push_back(entry);
    });
}

int ProgramTable::findByCode(const QString& code) const
{
    const QString wanted = code.trimmed();
    for (int i = 0; i < size(); ++i)
        if (m_entries[size_t(i)].code.trimmed() == wanted)
            return i;
    return -1;
}

int ProgramTable::findByCaption(const QString& caption) const
{
    const QString wanted = caption.trimmed();
    for (int i = 0; i < size(); ++i)
        if (m_entries[size_t(i)].caption.trimmed() == wanted)
            return i;
    return -1;
}

int ProgramTable::findByTreeIndex(int treeIndex) const
{
    for (int i = 0; i < size(); ++i)
        if (m_entries[size_t(i)].treeIndex == treeIndex)
            return i;
    return -1;
}

int ProgramTable::groupOf(int index) const
{
    // Searches backwards, so a program yields its sub group, not the main group above it.
    for (int i = index; i >= 0 && i < size(); --i)
        if (m_entries[size_t(i)].isGroup())
            return i;
    return -1;
}

std::vector<std::pair<QString, QString>> lastRunWrites(const QStringList& storedValues, const QString& code)
{
    auto stored = [&](int n) { return n - 1 < storedValues.size() ? storedValues[n - 1].left(79) : QString(); };
    // 20 stands for "not in the list"; a found code gives its zero-based slot.
    int p = 20;
    for (int i = 0; i < 20; ++i) {
        if (stored(i + 1).trimmed() == code.trimmed()) {
            p = i;
            break;
        }
    }
    std::vector<std::pair<QString, QString>> writes;
    if (p == 0)
        return writes;
    // Moves the slots before the old place down by one. With the code third (p = 2), Program03
    // gets the second value, Program02 the first, and later slots stay. A code not found starts at
    // 19, so the twentieth value drops out.
    for (int n = std::min(p, 19); n >= 1; --n)
        writes.emplace_back(QString::asprintf("Program%02d", n + 1), stored(n));
    writes.emplace_back(QStringLiteral("Program01"), code);
    return writes;
}

} // namespace qzmain
