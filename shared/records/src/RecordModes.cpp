/*
 * Decides, from a window's state alone, how a record window answers a command and whether unsaved
 * entries lead to a question. ruleFor pairs a gate with the mode to be in afterwards; a command
 * refused or ignored names the current mode, so nothing moves. Where the gate is OfferSave,
 * saveOfferFor settles whether there is anything to offer, using asksToSave for the test. Nothing
 * is stored here and no database is touched.
 */
#include "qz/records/RecordModes.h"

namespace qz::records {

CommandRule ruleFor(Command command, const WindowState& s, bool refreshWhileEditing)
{
    const bool hasRow = s.open && !s.empty;
    switch (command) {
    case Command::Add:
        if (!s.open)
            return {Gate::Ignore, s.mode};
        if (s.mode == Mode::Add)
            return {Gate::Refuse, s.mode};
        // Only open is tested, not hasRow, so the first row can be added to an empty set.
        return {s.mode == Mode::Edit ? Gate::OfferSave : Gate::Proceed, Mode::Add};
    case Command::Edit:
        if (!hasRow)
            return {Gate::Refuse, s.mode};
        if (s.mode == Mode::View)
            return {Gate::Proceed, Mode::Edit};
        // A second Edit leaves edit mode; Edit in add mode edits the current row.
        return {Gate::OfferSave, s.mode == Mode::Edit ? Mode::View : Mode::Edit};
    case Command::Ok:
        // A saved row is shown in view mode, whether it was added or edited.
        if (s.mode == Mode::Add || (s.mode == Mode::Edit && s.open))
            return {Gate::Proceed, Mode::View};
        return {Gate::Refuse, s.mode};
    case Command::Cancel:
        return s.mode == Mode::View ? CommandRule{Gate::Refuse, s.mode} : CommandRule{Gate::Proceed, Mode::View};
    case Command::Delete:
        if (s.mode == Mode::Add || !hasRow)
            return {Gate::Refuse, s.mode};
        return {Gate::Proceed, Mode::View};
    case Command::Search:
        return s.mode == Mode::View ? CommandRule{Gate::Proceed, Mode::View} : CommandRule{Gate::Refuse, s.mode};
    case Command::Refresh:
        if (s.mode != Mode::View && !refreshWhileEditing)
            return {Gate::Refuse, s.mode};
        // View mode gets OfferSave too, which asks nothing there because asksToSave is false in
        // view mode.
        return {Gate::OfferSave, Mode::View};
    case Command::Navigate:
        if (!s.open)
            return {Gate::Refuse, s.mode};
        return {s.mode == Mode::Edit && !s.empty ? Gate::OfferSave : Gate::Proceed, s.mode};
    }
    return {Gate::Refuse, s.mode};
}

bool asksToSave(const WindowState& s, bool modified, bool requiredFilled)
{
    if (!s.open)
        return false;
    switch (s.mode) {
    case Mode::Add:
        // A new row counts as unsaved once its required fields are filled, whatever modified says.
        return requiredFilled;
    case Mode::Edit:
        return modified && !s.empty && requiredFilled;
    case Mode::View:
        return false;
    }
    return false;
}

SaveOffer saveOfferFor(const WindowState& s, bool modified, bool requiredFilled, bool mayOk)
{
    if (!asksToSave(s, modified, requiredFilled))
        return SaveOffer::None;
    // Without the right to press Ok there is no question: the entries are dropped.
    return mayOk ? SaveOffer::Ask : SaveOffer::Drop;
}

} // namespace qz::records
