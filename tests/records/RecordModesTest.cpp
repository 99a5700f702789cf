// The command rules of a master-data window per mode and query state, and when leaving an
// edited row offers to save it.
#include "qz/records/RecordModes.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace qz::records;

namespace {

// Pins two decisions as tables: what a command may do in a given window state, and whether leaving
// a row asks to save it. Each RuleCase feeds one run of the parameterized test, which passes
// command, state and refresh flag to ruleFor and compares the gate and target mode it returns. The
// two later tests walk their own local tables through asksToSave and saveOfferFor, using the same
// shared window states.
struct RuleCase {
    const char* name;
    Command command;
    WindowState state;
    // Matters in the table for Refresh in Add mode: the same command and state is refused with
    // false and offers a save with true.
    bool refreshWhileEditing;
    Gate gate;
    // The mode the rule names as its outcome; where the gate is Refuse or Ignore, it equals the
    // mode the window is already in.
    Mode target;
};

// GoogleTest finds this overload through the argument's namespace and uses it to show the
// parameter; without it a failing case would be printed as raw bytes.
void PrintTo(const RuleCase& c, std::ostream* os)
{
    *os << c.name;
}

// The values are mode, open and empty, in that order. A closed query therefore counts as empty
// too, as kClosed shows, while kViewEmpty is open but has no row.
constexpr WindowState kView{Mode::View, true, false};
constexpr WindowState kViewEmpty{Mode::View, true, true};
constexpr WindowState kClosed{Mode::View, false, true};
constexpr WindowState kAdd{Mode::Add, true, false};
constexpr WindowState kAddEmpty{Mode::Add, true, true};
constexpr WindowState kEdit{Mode::Edit, true, false};

// The same command can differ by state in both results. Edit proceeds to Edit from View, offers a
// save and stays in Edit mode from Add, and from Edit itself offers a save and ends in View, so a
// second Edit works as a switch. Without a row it is refused, and the mode stays as it was.
const RuleCase kRules[] = {
    {"AddOnClosedQueryDoesNothing", Command::Add, kClosed, false, Gate::Ignore, Mode::View},
    {"AddFromView", Command::Add, kView, false, Gate::Proceed, Mode::Add},
    {"AddInAddIsRefused", Command::Add, kAdd, false, Gate::Refuse, Mode::Add},
    {"AddFromEditOffersSave", Command::Add, kEdit, false, Gate::OfferSave, Mode::Add},
    {"EditFromView", Command::Edit, kView, false, Gate::Proceed, Mode::Edit},
    {"EditWithoutRowIsRefused", Command::Edit, kViewEmpty, false, Gate::Refuse, Mode::View},
    {"EditFromAddEditsCurrentRow", Command::Edit, kAdd, false, Gate::OfferSave, Mode::Edit},
    {"EditFromAddWithoutRowIsRefused", Command::Edit, kAddEmpty, false, Gate::Refuse, Mode::Add},
    {"SecondEditLeavesEditMode", Command::Edit, kEdit, false, Gate::OfferSave, Mode::View},
    {"OkInViewIsRefused", Command::Ok, kView, false, Gate::Refuse, Mode::View},
    {"OkInAddEndsInView", Command::Ok, kAdd, false, Gate::Proceed, Mode::View},
    {"OkInEditEndsInView", Command::Ok, kEdit, false, Gate::Proceed, Mode::View},
    {"CancelInViewIsRefused", Command::Cancel, kView, false, Gate::Refuse, Mode::View},
    {"CancelInAdd", Command::Cancel, kAdd, false, Gate::Proceed, Mode::View},
    {"CancelInEdit", Command::Cancel, kEdit, false, Gate::Proceed, Mode::View},
    {"DeleteInAddIsRefused", Command::Delete, kAdd, false, Gate::Refuse, Mode::Add},
    {"DeleteWithoutRowIsRefused", Command::Delete, kViewEmpty, false, Gate::Refuse, Mode::View},
    {"DeleteInEditEndsInView", Command::Delete, kEdit, false, Gate::Proceed, Mode::View},
    {"SearchInView", Command::Search, kView, false, Gate::Proceed, Mode::View},
    {"SearchInEditIsRefused", Command::Search, kEdit, false, Gate::Refuse, Mode::Edit},
    {"RefreshInView", Command::Refresh, kView, false, Gate::OfferSave, Mode::View},
    {"RefreshInAddIsRefused", Command::Refresh, kAdd, false, Gate::Refuse, Mode::Add},
    {"RefreshInAddWhereAllowed", Command::Refresh, kAdd, true, Gate::OfferSave, Mode::View},
    {"NavigateOnClosedQueryIsRefused", Command::Navigate, kClosed, false, Gate::Refuse, Mode::View},
    {"NavigateInEditOffersSaveAndStays", Command::Navigate, kEdit, false, Gate::OfferSave, Mode::Edit},
    {"NavigateInAddKeepsAddWithoutQuestion", Command::Navigate, kAdd, false, Gate::Proceed, Mode::Add},
};

class CommandRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(CommandRules, GateAndTargetMode)
{
    const RuleCase& c = GetParam();
    const CommandRule rule = ruleFor(c.command, c.state, c.refreshWhileEditing);
    EXPECT_EQ(rule.gate, c.gate);
    EXPECT_EQ(rule.target, c.target);
}

// The case name becomes part of the test name, so each name in kRules must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(ModeTable, CommandRules, ::testing::ValuesIn(kRules),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OfferSaveEdit, AsksOnlyForAFilledNewRowOrAChangedShownRow)
{
    struct Case {
        WindowState state;
        bool modified;
        bool requiredFilled;
        bool asks;
    };
    // Add mode ignores the modified flag: {kAdd, false, true} asks although nothing is marked as
    // changed. Edit mode needs the flag, the filled fields and a row that is not empty, so the
    // same flags on an empty Edit state do not ask.
    const Case cases[] = {
        // Add mode: the typed row is offered whenever its required fields are filled.
        {kAdd, false, true, true},   {kAdd, true, true, true},
        {kAdd, true, false, false},  {kAdd, false, false, false},
        // Edit mode: only a changed row, shown, with its required fields filled.
        {kEdit, true, true, true},   {kEdit, false, true, false},
        {kEdit, true, false, false}, {{Mode::Edit, true, true}, true, true, false},
        // View mode and a closed query never ask.
        {kView, true, true, false},  {{Mode::Add, false, true}, true, true, false},
    };
    // All the inputs go into the message because these cases have no names to tell them apart.
    for (const Case& c : cases)
        EXPECT_EQ(asksToSave(c.state, c.modified, c.requiredFilled), c.asks)
            << "mode " << int(c.state.mode) << " open " << c.state.open << " empty " << c.state.empty
            << " modified " << c.modified << " filled " << c.requiredFilled;
}

TEST(OfferSaveEdit, WithoutTheOkRightARowThatWouldBeOfferedIsDropped)
{
    struct Case {
        WindowState state;
        bool modified;
        bool mayOk;
        SaveOffer offer;
    };
    // The right to OK only chooses between Ask and Drop for a row that would be offered. For
    // example, an unmodified kAdd row with its fields filled gives Ask with the right and Drop
    // without it, while an unmodified kEdit row gives None either way.
    const Case cases[] = {
        {kAdd, false, true, SaveOffer::Ask},   {kAdd, false, false, SaveOffer::Drop},
        {kEdit, true, true, SaveOffer::Ask},   {kEdit, true, false, SaveOffer::Drop},
        // Nothing to offer stays nothing, with or without the right.
        {kEdit, false, false, SaveOffer::None}, {kView, true, false, SaveOffer::None},
    };
    // The required fields are passed as filled throughout, so that the right and the modified flag
    // alone decide; the unfilled row is checked after the loop.
    for (const Case& c : cases)
        EXPECT_EQ(saveOfferFor(c.state, c.modified, true, c.mayOk), c.offer)
            << "mode " << int(c.state.mode) << " modified " << c.modified << " OK right " << c.mayOk;
    // None, not Drop, even though the right is missing: the unfilled fields already rule out an
    // offer.
    EXPECT_EQ(saveOfferFor(kAdd, true, false, false), SaveOffer::None) << "a row missing required fields is dropped silently";
}

} // namespace
