#pragma once
// A main window for the shell's own windows in tests: it keeps a program table, records what the
// windows ask of it, and answers runs as told. FakeLibraries stands in for the outside
// libraries' exports the windows call, recording each call.
#include "ProgramTable.h"
#include "ShellContext.h"

#include "ProgramFolder.h"

#include "qz/Binders.h"
#include "qz/Loader.h"

#include <QColor>
#include <QStringList>
#include <QTreeWidget>
#include <QWidget>

#include <string>
#include <vector>

namespace shelltest {

class FakeShell : public qzmain::ShellContext {
public:
    explicit FakeShell(QString programPath)
        : m_programPath(std::move(programPath))
    {
    }

    qzmain::ProgramTable& programTable() override { return table; }
    int FindProgramByCode(const QString& code) override
    {
        searchedCodes << code;
        return table.findByCode(code);
    }
    bool RunProgram(int index) override
    {
        runIndexes.push_back(index);
        return runSucceeds;
    }
    bool RunProgramByCaption(const QString& caption) override
    {
        runCaptions << caption;
        return runSucceeds;
    }
    void ProgramButtonClick(qzmain::TMapProgram* button) override { clickedButtons.push_back(button); }
    void BuildProgramTree() override { ++treeBuilds; }
    int viewMode() const override { return mode; }
    void setViewMode(int newMode) override { mode = newMode; }
    QString programPath() const override { return m_programPath; }
    bool isClosing() const override { return false; }
    bool isStarted() const override { return true; }

    qzmain::ProgramTable table;
    bool runSucceeds = true;
    QStringList searchedCodes;
    std::vector<int> runIndexes;
    QStringList runCaptions;
    std::vector<qzmain::TMapProgram*> clickedButtons;
    int treeBuilds = 0;
    int mode = 0;

private:
    QString m_programPath;
};

// Fills a tree from the table the way the main window does (groups and programs in table
// order, depth-first) and gives every entry its node's absolute index.
inline void buildTree(QTreeWidget* tree, qzmain::ProgramTable& table)
{
    tree->clear();
    QTreeWidgetItem* mainNode = nullptr;
    QTreeWidgetItem* subNode = nullptr;
    int index = 0;
    for (qzmain::ProgramEntry& entry : table.entries()) {
        if (entry.kind == qzmain::EntryKind::MainGroup)
            subNode = mainNode = new QTreeWidgetItem(tree, {entry.caption});
        else if (entry.kind == qzmain::EntryKind::SubGroup)
            subNode = new QTreeWidgetItem(mainNode, {entry.caption});
        else if (subNode)
            new QTreeWidgetItem(subNode, {entry.caption});
        else
            new QTreeWidgetItem(tree, {entry.caption});
        entry.treeIndex = index++;
    }
}

// Calls of the outside libraries, as "Name" or "Name(arguments)".
inline QStringList g_libraryCalls;

// Binds recording stand-ins to the exports the shell's windows call; unbinds them on leaving.
class FakeLibraries {
public:
    FakeLibraries()
    {
        unbind();
        g_libraryCalls.clear();
        qz::PlaySoundOk = [] { g_libraryCalls << "PlaySoundOk"; };
        qz::PlaySoundQuestion = [] { g_libraryCalls << "PlaySoundQuestion"; };
        qz::PlaySoundOpen = [] { g_libraryCalls << "PlaySoundOpen"; };
        qz::PlaySoundClose = [] { g_libraryCalls << "PlaySoundClose"; };
        qz::PlaySoundMaximize = [] { g_libraryCalls << "PlaySoundMaximize"; };
        qz::PlaySoundMinimize = [] { g_libraryCalls << "PlaySoundMinimize"; };
        qz::SelectFormLanguage = [](QWidget* form, const char* section) {
            g_libraryCalls << QStringLiteral("SelectFormLanguage(%1,%2)").arg(form->objectName(), section);
        };
        qz::ShowMessageBox = [](const char* message, const char* caption, int flags) {
            g_libraryCalls << QStringLiteral("ShowMessageBox(%1,%2,%3)").arg(message, caption).arg(flags);
            return 1;
        };
        qz::GetProgramString = [](const char* code) {
            thread_local std::string text;
            text = std::string("Caption of ") + code;
            return text.c_str();
        };
        qz::GetSystemLanguage = [] { return "English"; };
        qz::GetLanguageFontName = [] { return "DejaVu Serif"; };
        qz::GetLanguageFontSize = [] { return 11; };
    }
    ~FakeLibraries() { unbind(); }
    FakeLibraries(const FakeLibraries&) = delete;
    FakeLibraries& operator=(const FakeLibraries&) = delete;

    // The sound cues played, in order.
    static QStringList sounds()
    {
        QStringList result;
        for (const QString& call : g_libraryCalls)
            if (call.startsWith(QLatin1String("PlaySound")))
                result << call;
        return result;
    }

private:
    // With no library loaded the binders leave every pointer empty.
    static void unbind()
    {
        qz::BindCommonLibrary();
        qz::BindLanguageLibrary();
    }
};

// The built platform libraries loaded from a program folder with the shipped settings, texts
// and pictures, as the main window loads them; freed and unbound on leaving. Delete the
// windows that used them first.
class RealLibraries {
public:
    explicit RealLibraries(const qztest::ProgramFolder& folder)
    {
        folder.copyFromApp({"QZCommon.so", "QZLanguage.so", "QZUserRight.so", "QZCom.so", "QZUtility.so",
                            "QZMain.ini", "QZLanguage.ini", "Language", "Image"});
        m_loaded = qz::LoadOutsideLibraries(folder.path());
    }
    ~RealLibraries()
    {
        qz::FreeOutsideLibraries();
        qz::BindCommonLibrary();
        qz::BindLanguageLibrary();
    }
    RealLibraries(const RealLibraries&) = delete;
    RealLibraries& operator=(const RealLibraries&) = delete;

    bool loaded() const { return m_loaded; }

private:
    bool m_loaded = false;
};

} // namespace shelltest
