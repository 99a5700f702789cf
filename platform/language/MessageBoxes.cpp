/*
 * Turns Windows-style flags into a message box and returns the code of the chosen button. The
 * flags are first worked out into a layout of buttons, icon, default and escape button, which both
 * ways of answering share. When QZ_MESSAGEBOX_SCRIPT names a folder, no box appears: the answer is
 * taken from a file there and the outcome is appended to another. Otherwise a modal QMessageBox
 * asks the user. Either way the answer is one of the layout's buttons.
 */
#include "MessageBoxes.h"

#include "LanguageStore.h"

#include "qz/SaveFile.h"
#include "qz/TitleWidth.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace qz::language {

namespace {

using Button = QMessageBox::StandardButton;

// Ties a Qt button to its Windows result code, IDOK (1) to IDNO (7), and to the name used in
// scripts and records.
struct ButtonName {
    Button button;
    int code;
    const char* name;
};

// Every button layoutFor can choose needs an entry here, since describe reports an unlisted one as
// OK.
constexpr ButtonName kButtons[] = {
    {QMessageBox::Ok, 1, "OK"},         {QMessageBox::Cancel, 2, "Cancel"},
    {QMessageBox::Abort, 3, "Abort"},   {QMessageBox::Retry, 4, "Retry"},
    {QMessageBox::Ignore, 5, "Ignore"}, {QMessageBox::Yes, 6, "Yes"},
    {QMessageBox::No, 7, "No"}};

struct IconName {
    int flag;
    QMessageBox::Icon icon;
    const char* name;
};

// The first entry is also the fallback for icon flags that match none.
constexpr IconName kIcons[] = {{0, QMessageBox::NoIcon, "None"},
                               {16, QMessageBox::Critical, "Critical"},
                               {32, QMessageBox::Question, "Question"},
                               {48, QMessageBox::Warning, "Warning"},
                               {64, QMessageBox::Information, "Information"}};

// What the flags ask for.
struct BoxLayout {
    std::vector<Button> buttons; // in the order of the Windows box
    IconName icon;
    Button defaultButton;
    Button escapeButton;
};

const ButtonName& describe(Button button)
{
    for (const ButtonName& entry : kButtons)
        if (entry.button == button)
            return entry;
    return kButtons[0];
}

// Example: 292 is 0x124, so 4 gives Yes and No, 0x20 the question icon, and 0x100 makes the second
// button, No, the default; No is also the escape button.
BoxLayout layoutFor(int flags)
{
    BoxLayout layout;
    // Zero and the values above 5 share the default branch and get a lone OK.
    switch (flags & 0x0F) {
    case 1: layout.buttons = {QMessageBox::Ok, QMessageBox::Cancel}; break;
    case 2: layout.buttons = {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore}; break;
    case 3: layout.buttons = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}; break;
    case 4: layout.buttons = {QMessageBox::Yes, QMessageBox::No}; break;
    case 5: layout.buttons = {QMessageBox::Retry, QMessageBox::Cancel}; break;
    default: layout.buttons = {QMessageBox::Ok}; break;
    }
    layout.icon = kIcons[0];
    // The icon bits are compared as a whole: 16 and 64 together make 80, which matches no entry
    // and leaves the box without an icon.
    for (const IconName& icon : kIcons)
        if (icon.flag == (flags & 0xF0))
            layout.icon = icon;
    // A zero-based position: 256 means the second button, 512 the third. A position past the last
    // button falls back to the first.
    const size_t defaultIndex = size_t((flags & 0xF00) >> 8);
    layout.defaultButton =
        defaultIndex < layout.buttons.size() ? layout.buttons[defaultIndex] : layout.buttons.front();
    const auto has = [&](Button button) {
        return std::find(layout.buttons.begin(), layout.buttons.end(), button) != layout.buttons.end();
    };
    layout.escapeButton = layout.buttons.front();
    // The order decides: Yes, No, Cancel escapes to Cancel, Yes, No to No, and Abort, Retry,
    // Ignore to Abort.
    for (Button candidate : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok, QMessageBox::Abort})
        if (has(candidate)) {
            layout.escapeButton = candidate;
            break;
        }
    return layout;
}

// The answer a script line gives for the box.
Button scriptedButton(const BoxLayout& layout, const QString& line)
{
    const QString answer = line.trimmed();
    if (answer.isEmpty())
        return layout.defaultButton;
    // A number is compared with the codes, anything else with the names, so "2" and "cancel" both
    // pick Cancel.
    bool isCode = false;
    const int code = answer.toInt(&isCode);
    for (Button button : layout.buttons) {
        const ButtonName& entry = describe(button);
        if (isCode ? entry.code == code : answer.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return button;
    }
    // An answer the box does not offer counts as closing it: "6" for an OK and Cancel box gives
    // Cancel, code 2.
    return layout.escapeButton;
}

// Removes and returns the first line of the answers file; nothing when it is missing or empty.
std::optional<QString> takeAnswer(const QString& folder)
{
    const QString path = folder + QStringLiteral("/answers");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray content = file.readAll();
    file.close();
    if (content.isEmpty())
        return std::nullopt;
    // With "yes\nno\n" this call returns "yes" and leaves "no\n" for the next box. A blank first
    // line is still used up and returned as an empty text, which selects the default button.
    const qsizetype end = content.indexOf('\n');
    const QByteArray first = end < 0 ? content : content.left(end);
    saveFile(path, end < 0 ? QByteArray() : content.mid(end + 1));
    // Lines ending in CR LF leave a carriage return behind, which is dropped here.
    return QString::fromUtf8(first).remove(u'\r');
}

// Appends one compact JSON object per line. "answer" holds the numeric code; "scripted" holds the
// line as read, or null when there was none, which tells a blank line from a missing one.
void record(const QString& folder, const MessageBoxRequest& request, const BoxLayout& layout,
            Button answer, const std::optional<QString>& scripted)
{
    QJsonArray buttons;
    for (Button button : layout.buttons)
        buttons.append(QLatin1String(describe(button).name));
    const QJsonObject box{{QStringLiteral("export"), QLatin1String(request.exportName)},
                          {QStringLiteral("message"), request.message},
                          {QStringLiteral("messageText"), request.messageText},
                          {QStringLiteral("caption"), request.caption},
                          {QStringLiteral("captionText"), request.captionText},
                          {QStringLiteral("flags"), request.flags},
                          {QStringLiteral("buttons"), buttons},
                          {QStringLiteral("icon"), QLatin1String(layout.icon.name)},
                          {QStringLiteral("answer"), describe(answer).code},
                          {QStringLiteral("scripted"), scripted ? QJsonValue(*scripted) : QJsonValue()}};
    QFile file(folder + QStringLiteral("/shown.jsonl"));
    // If the file cannot be opened the box goes unrecorded and the answer still stands.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(QJsonDocument(box).toJson(QJsonDocument::Compact) + '\n');
}

int scriptedAnswer(const QString& folder, const MessageBoxRequest& request, const BoxLayout& layout)
{
    const std::optional<QString> line = takeAnswer(folder);
    const Button answer = line ? scriptedButton(layout, *line) : layout.defaultButton;
    record(folder, request, layout, answer, line);
    return describe(answer).code;
}

int askUser(const MessageBoxRequest& request, const BoxLayout& layout)
{
    QMessageBox box(layout.icon.icon, request.captionText, request.messageText, QMessageBox::NoButton,
                    QApplication::activeWindow());
    // Keeps Qt from taking markup-like characters in a message for rich text.
    box.setTextFormat(Qt::PlainText);
    box.setFont(LanguageStore::instance().font().toFont());
    for (Button button : layout.buttons)
        box.addButton(button);
    box.setDefaultButton(layout.defaultButton);
    // Needs the button object itself, so the buttons must have been added before.
    box.setEscapeButton(box.button(layout.escapeButton));
    qz::fitWidthToTitle(&box);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    const Button answer = clicked ? box.standardButton(clicked) : layout.escapeButton;
    // Without this test, describe would turn NoButton into OK and report a consent the user never
    // gave.
    return describe(answer == QMessageBox::NoButton ? layout.escapeButton : answer).code;
}

} // namespace

int showMessageBox(const MessageBoxRequest& request)
{
    const BoxLayout layout = layoutFor(request.flags);
    // Read on every call; an empty value counts as unset.
    const QString scriptFolder = qEnvironmentVariable("QZ_MESSAGEBOX_SCRIPT");
    if (!scriptFolder.isEmpty())
        return scriptedAnswer(scriptFolder, request, layout);
    return askUser(request, layout);
}

} // namespace qz::language
