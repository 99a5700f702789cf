#pragma once
// What the shell's own windows (work-flow window, launch pads) use of the main window: the
// program table, running programs, and the shell's paths and state.
#include "ProgramTable.h"

#include <QString>

namespace qzmain {

class TMapProgram;

class ShellContext {
public:
    virtual ~ShellContext() = default;

    virtual ProgramTable& programTable() = 0;
    // Index of the first entry with this code, or -1.
    virtual int FindProgramByCode(const QString& code) = 0;
    // Runs the entry; false when it is a group, did not load or its entry failed.
    virtual bool RunProgram(int index) = 0;
    virtual bool RunProgramByCaption(const QString& caption) = 0;
    // The click of a work-flow picture button.
    virtual void ProgramButtonClick(TMapProgram* button) = 0;
    // Rebuilds the program tree and the Help menu for the current view mode.
    virtual void BuildProgramTree() = 0;

    virtual int viewMode() const = 0;
    virtual void setViewMode(int mode) = 0;
    // Program folder, ending with "/"; Image/, QZMenuKTR.ini and QZMain.ini lie in it.
    virtual QString programPath() const = 0;
    virtual bool isClosing() const = 0;
    // True once the start timer has built the program table and the picture controls.
    virtual bool isStarted() const = 0;
};

} // namespace qzmain
