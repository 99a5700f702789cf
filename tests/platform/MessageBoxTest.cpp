// The message boxes of QZLanguage: the Windows flags mapped to Qt boxes, answers mapped back to
// Windows button codes, and the key-or-text resolution of the texts. Scripted through
// QZ_MESSAGEBOX_SCRIPT, and once through a real box under the offscreen platform.
#include "MessageScript.h"
#include "PlatformLibraries.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using qztest::LanguageApi;
using qztest::MessageScript;
using qztest::ShownMessage;

// Opens message boxes through the library's exports and checks what they show and which Windows
// button code they return. Most tests create a MessageScript before the call, which supplies
// queued answers or leaves the default to be taken, and then read back a record of each box from
// shown(). The last test has no script: a timer queued before the blocking call finds the modal
// box, notes its contents and presses a button. SetUp selects the section QZAlpha, and the
// expected texts depend on it.
class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qztest::copyPlatformLibraries(folder);
        qztest::writeSampleLanguages(folder);
        libraries = std::make_unique<qztest::PlatformLibraries>(folder);
        language().SelectLanguage("QZAlpha");
    }

    const LanguageApi& language() const { return libraries->language; }

    qztest::ProgramFolder folder;
    std::unique_ptr<qztest::PlatformLibraries> libraries;
};

TEST_F(MessageBoxTest, FlagsChooseButtonsIconAndDefault)
{
    struct Case {
        int flags;
        QStringList buttons;
        QString icon;
        int defaultAnswer;
    };
    // Flags are a sum of three parts: the button set, the icon in steps of 16 and the default
    // button in steps of 256. So 33 is 32 for the question icon plus 1 for OK and Cancel, and 36 +
    // 256 moves the default from Yes to No, code 7. In the last row 512 asks for a third button
    // where there are only two, and the default goes back to the first, Yes.
    const Case cases[] = {
        {0, {"OK"}, "None", 1},
        {16, {"OK"}, "Critical", 1},
        {33, {"OK", "Cancel"}, "Question", 1},
        {36, {"Yes", "No"}, "Question", 6},
        {48, {"OK"}, "Warning", 1},
        {64, {"OK"}, "Information", 1},
        {68, {"Yes", "No"}, "Information", 6},
        {2, {"Abort", "Retry", "Ignore"}, "None", 3},
        {3, {"Yes", "No", "Cancel"}, "None", 6},
        {5, {"Retry", "Cancel"}, "None", 4},
        {36 + 256, {"Yes", "No"}, "Question", 7},
        {3 + 512, {"Yes", "No", "Cancel"}, "None", 2},
        {4 + 512, {"Yes", "No"}, "None", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // A new script for each row, so shown() holds just this row's box. Nothing is queued, so
        // the call returns the default button.
        MessageScript script;
        EXPECT_EQ(language().ShowMessageBox("Go on?", "Question", c.flags), c.defaultAnswer);
        const std::vector<ShownMessage> shown = script.shown();
        // Has to stop the test on a wrong count, since the lines below index the first record.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].flags, c.flags);
        EXPECT_EQ(shown[0].buttons, c.buttons);
        EXPECT_EQ(shown[0].icon, c.icon);
        EXPECT_EQ(shown[0].answer, c.defaultAnswer);
        EXPECT_FALSE(shown[0].scripted.has_value());
    }
}

TEST_F(MessageBoxTest, AnswersMapToWindowsButtonCodes)
{
    struct Case {
        int flags;
        QString answer;
        int expected;
    };
    // An answer may be a button's name in either case or its code, so "no" and "7" both give 7.
    // Escape gives Cancel where there is one, and otherwise 7 for Yes and No, 3 for Abort, Retry
    // and Ignore, and 1 for a lone OK. An answer that fits no button is treated like Escape and
    // not like the default: "Maybe" on flags 36 gives 7, although the default is 6.
    const Case cases[] = {
        {33, "OK", 1},     {33, "Cancel", 2},  {33, "Escape", 2}, {36, "Yes", 6},
        {36, "no", 7},     {36, "7", 7},       {36, "Escape", 7}, {68, "Yes", 6},
        {68, "Escape", 7}, {0, "Escape", 1},   {64, "Cancel", 1}, {16, "OK", 1},
        {48, "1", 1},      {2, "Retry", 4},    {2, "Ignore", 5},  {2, "Escape", 3},
        {3, "Escape", 2},  {5, "Escape", 2},   {36, "", 6},       {36 + 256, "", 7},
        {36, "Maybe", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.flags) + " " + c.answer.toStdString());
        MessageScript script;
        script.answer(c.answer);
        EXPECT_EQ(language().ShowMessageBox("Go on?", "Question", c.flags), c.expected);
        const std::vector<ShownMessage> shown = script.shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].answer, c.expected);
        // The record keeps the answer as it was queued, even when it names no button of the box,
        // next to the code that was returned.
        EXPECT_EQ(shown[0].scripted, std::optional<QString>(c.answer));
    }
}

TEST_F(MessageBoxTest, QueuedAnswersAreTakenInOrderThenDefaults)
{
    MessageScript script;
    script.answer(QStringLiteral("No"));
    // A number is queued as text, which is why the record below holds "2".
    script.answer(2);
    EXPECT_EQ(language().ShowMessageBox("First", "", 36), 7);
    EXPECT_EQ(script.pendingAnswers(), 1);
    EXPECT_EQ(language().ShowMessageBox("Second", "", 33), 2);
    // The queue is empty by now, so this box takes its default, Yes, and its record has no
    // scripted answer.
    EXPECT_EQ(language().ShowMessageBox("Third", "", 36), 6);
    EXPECT_EQ(script.pendingAnswers(), 0);

    const std::vector<ShownMessage> shown = script.shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].scripted, std::optional<QString>(QStringLiteral("No")));
    EXPECT_EQ(shown[1].scripted, std::optional<QString>(QStringLiteral("2")));
    EXPECT_EQ(shown[2].scripted, std::nullopt);
}

TEST_F(MessageBoxTest, KeysAreLookedUpAndTextsShownAsGiven)
{
    struct Case {
        const char* name;
        // Called only inside the loop, after the section has been reset and the script created.
        std::function<int()> show;
        ShownMessage expected;
    };
    const LanguageApi& api = language();
    // The Show exports look their texts up and the Display exports use them as given: "Greeting"
    // becomes "Hello from Alpha" in the first and stays "Greeting" in the second. The two system
    // error boxes take no caption or flags. Their caption is the shared text "System Error" and
    // their flags are 16, and this holds for the Display one too.
    const Case cases[] = {
        {"keys", [&] { return api.ShowMessageBox("Greeting", "SystemMessage", 64); },
         {"ShowMessageBox", "Greeting", "Hello from Alpha", "SystemMessage", "System Message", 64, {"OK"},
          "Information", 1, {}}},
        {"texts", [&] { return api.ShowMessageBox("Already looked up", "Own caption", 0); },
         {"ShowMessageBox", "Already looked up", "Already looked up", "Own caption", "Own caption", 0,
          {"OK"}, "None", 1, {}}},
        {"other section",
         [&] {
             api.SelectLanguage("QZBeta");
             return api.ShowMessageBox("Greeting", "Shared", 36);
         },
         {"ShowMessageBox", "Greeting", "Hello from Beta", "Shared", "Shared message", 36, {"Yes", "No"},
          "Question", 6, {}}},
        {"display", [&] { return api.DisplayMessageBox("Greeting", "SystemMessage", 48); },
         {"DisplayMessageBox", "Greeting", "Greeting", "SystemMessage", "SystemMessage", 48, {"OK"},
          "Warning", 1, {}}},
        {"system error key", [&] { return api.ShowSystemErrorMessageBox("Greeting"); },
         {"ShowSystemErrorMessageBox", "Greeting", "Hello from Alpha", "", "System Error", 16, {"OK"},
          "Critical", 1, {}}},
        {"system error text", [&] { return api.DisplaySystemErrorMessageBox("Greeting"); },
         {"DisplaySystemErrorMessageBox", "Greeting", "Greeting", "", "System Error", 16, {"OK"},
          "Critical", 1, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The "other section" row leaves QZBeta selected. Without this reset the later "system
        // error key" row would show "Hello from Beta".
        api.SelectLanguage("QZAlpha");
        MessageScript script;
        EXPECT_EQ(c.show(), c.expected.answer);
        const std::vector<ShownMessage> shown = script.shown();
        ASSERT_EQ(shown.size(), 1u);
        const ShownMessage& box = shown[0];
        EXPECT_EQ(box.exportName, c.expected.exportName);
        EXPECT_EQ(box.message, c.expected.message);
        EXPECT_EQ(box.messageText, c.expected.messageText);
        EXPECT_EQ(box.caption, c.expected.caption);
        EXPECT_EQ(box.captionText, c.expected.captionText);
        EXPECT_EQ(box.flags, c.expected.flags);
        EXPECT_EQ(box.buttons, c.expected.buttons);
        EXPECT_EQ(box.icon, c.expected.icon);
        EXPECT_EQ(box.answer, c.expected.answer);
    }
}

// What a real box showed, and the button the test pressed on it.
struct RealBox {
    QString text;
    QString title;
    // Given a value so that a box that was never seen does not leave the icon undefined.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Waits for the modal message box, notes what it shows, then presses a button (or Escape).
void pressWhenShown(RealBox& seen, QMessageBox::StandardButton press)
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
        // The box is not up yet, so try again on the next pass of the event loop. seen is held by
        // reference and has to outlive the retries; it does, because the caller waits in
        // ShowMessageBox until the box is closed.
        QTimer::singleShot(0, [&seen, press] { pressWhenShown(seen, press); });
        return;
    }
    // Noted before the press, which closes the box.
    seen = {box->text(), box->windowTitle(), box->icon(), box->standardButtons()};
    // Escape serves as a marker here and is no button of the box, so looking it up would give
    // null. A key event is sent instead. Any other value must be one of the box's buttons.
    if (press == QMessageBox::Escape) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &escape);
    } else {
        box->button(press)->click();
    }
}

TEST_F(MessageBoxTest, RealBoxShowsTheTextsAndReturnsThePressedButton)
{
    // With a script in force the answers would come from it and not from the button pressed here.
    ASSERT_TRUE(qEnvironmentVariableIsEmpty("QZ_MESSAGEBOX_SCRIPT"));
    struct Case {
        int flags;
        QMessageBox::StandardButton press;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        int expected;
    };
    const Case cases[] = {
        {36, QMessageBox::No, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, 7},
        {68, QMessageBox::Yes, QMessageBox::Information, QMessageBox::Yes | QMessageBox::No, 6},
        {33, QMessageBox::Escape, QMessageBox::Question, QMessageBox::Ok | QMessageBox::Cancel, 2},
        {16, QMessageBox::Ok, QMessageBox::Critical, QMessageBox::Ok, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        RealBox seen;
        // Queued before the call because ShowMessageBox blocks; the timer then fires inside the
        // box's own event loop.
        QTimer::singleShot(0, [&seen, press = c.press] { pressWhenShown(seen, press); });
        EXPECT_EQ(language().ShowMessageBox("Greeting", "SystemMessage", c.flags), c.expected);
        EXPECT_EQ(seen.text, QStringLiteral("Hello from Alpha"));
        EXPECT_EQ(seen.title, QStringLiteral("System Message"));
        EXPECT_EQ(seen.icon, c.icon);
        EXPECT_EQ(seen.buttons, c.buttons);
    }
}

} // namespace
