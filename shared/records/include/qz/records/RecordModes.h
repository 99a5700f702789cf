#pragma once
// The mode rules of a master-data window, without widgets: which command is accepted in which
// mode, which mode it leads to, and when leaving an edited row offers to save it.

namespace qz::records {

enum class Mode { View = 0, Add = 1, Edit = 2 };

enum class Command { Add, Edit, Ok, Cancel, Delete, Search, Refresh, Navigate };

// What a command does before it runs.
enum class Gate {
    Ignore,    // nothing happens, no sound
    Refuse,    // the error sound, nothing else
    OfferSave, // OfferSaveEdit first; when it says no, stop
    Proceed,   // run the command
};

struct CommandRule {
    Gate gate;
    Mode target; // the mode after the command ran (Ok: after a successful save)
};

struct WindowState {
    Mode mode = Mode::View;
    bool open = false;  // the main query is open
    bool empty = true;  // the main query holds no row
};

// refreshWhileEditing: Refresh is offered in add and edit mode (after OfferSaveEdit) instead of
// being refused.
CommandRule ruleFor(Command command, const WindowState& state, bool refreshWhileEditing = false);

// Whether OfferSaveEdit asks "SaveEdit" before the window leaves the row. Add mode asks when
// the required fields are filled; edit mode when besides the row was changed and one is shown.
bool asksToSave(const WindowState& state, bool modified, bool requiredFilled);

// What OfferSaveEdit does with a row that it would offer for saving.
enum class SaveOffer {
    None, // nothing to offer: the window goes on
    Ask,  // "SaveEdit"; Yes saves the row
    Drop, // the window's rights lack OK: the row is not saved, the error sound says so
};

// mayOk: the window's rights mask holds the OK bit, without which nothing is saved.
SaveOffer saveOfferFor(const WindowState& state, bool modified, bool requiredFilled, bool mayOk);

} // namespace qz::records
