// QZLanguage: texts by section and key, window localisation, the language font and message
// boxes. The file format is described in LanguageStore.cpp, the box flags and the scripted mode
// in MessageBoxes.h.
#include "FormTexts.h"
#include "LanguageStore.h"
#include "MessageBoxes.h"

#include "qz/ExportText.h"

#include "qz/Binders.h"
#include "qz/ExportTypes.h"
#include "qz/Guard.h"

#include <QWidget>

#include <type_traits>

using qz::language::LanguageStore;
using qz::language::MessageBoxRequest;
using qz::platform::keptText;
using qz::platform::textArgument;

namespace {

// The lent main connection; this library runs no queries, it only keeps the handle.
QSqlDatabase* g_connection = nullptr;

const QString kMessages = QStringLiteral("Messages");
const QString kForms = QStringLiteral("Forms");

// Caption of the system-error boxes when the language has no "SystemError" text.
const QString kSystemErrorCaption = QStringLiteral("System Error");
constexpr int kSystemErrorFlags = 16; // error icon, OK button

// Getting the instance reads no file; the store loads the language when a lookup first needs it.
LanguageStore& store()
{
    return LanguageStore::instance();
}

// A key of the current section (or the shared texts) is shown as its text, anything else as given.
QString resolveMessage(const QString& keyOrText)
{
    // The search covers the section's file, the shared file and then English. An empty argument is
    // never looked up and stays empty.
    return store().find(store().currentSection(), kMessages, keyOrText).value_or(keyOrText);
}

// The flags give a box with a single OK button, so the result is 1 however it is closed or
// scripted. The request's caption stays unset because these exports take none; only the resolved
// captionText is filled.
int systemErrorBox(const char* exportName, const QString& message, const QString& text)
{
    MessageBoxRequest request;
    request.exportName = exportName;
    request.message = message;
    request.messageText = text;
    request.captionText = store().find(store().currentSection(), kMessages, QStringLiteral("SystemError"))
                              .value_or(kSystemErrorCaption);
    request.flags = kSystemErrorFlags;
    return qz::language::showMessageBox(request);
}

} // namespace

// Returns 1 once the handles have been passed on. Nothing here reloads the store, so a language
// loaded earlier stays in use until LoadLanguage or SetLanguage.
QZ_EXPORT int SetGlobalFunction(void* common, void* language, void* userRight, void* com,
                                void* utility, int /*reserved*/)
{
    return qz::guarded(0, [&] {
        qz::StoreHandlesAndBind(common, language, userRight, com, utility);
        return 1;
    });
}

// Replaces the stored pointer and releases nothing; null is accepted and also returns 1.
QZ_EXPORT int SetADOConnection(QSqlDatabase* connection)
{
    g_connection = connection;
    return 1;
}

// Uses the section passed in, not the selected one, and the form's object name as the group. A
// form without an object name gets the font but no texts, because the store finds nothing in an
// empty group.
QZ_EXPORT void SetupFormLanguage(QWidget* form, const char* section)
{
    qz::guarded([&] {
        if (!form)
            return;
        const QString sectionName = textArgument(section);
        const QString window = form->objectName();
        // Child widgets without a font of their own inherit this one from the form.
        form->setFont(store().font().toFont());
        // Each key goes through the fallback files separately, so a partly translated window shows
        // English for the missing keys where English has them.
        qz::language::applyFormTexts(form, [&](const QString& key) {
            return store().find(sectionName, window, key);
        });
    });
}
QZ_CHECK_EXPORT(SetupFormLanguage);

// Writes into the language in use, under the same section and window names SetupFormLanguage
// reads. The store refuses a section that is not a plain file name, and the caller is not told.
QZ_EXPORT void WriteFormLanguage(QWidget* form, const char* section)
{
    qz::guarded([&] {
        if (form)
            store().write(textArgument(section), form->objectName(), qz::language::collectFormTexts(form));
    });
}
QZ_CHECK_EXPORT(WriteFormLanguage);

// The form plays no part: the selection holds for the whole process, exactly as with
// SelectLanguage.
QZ_EXPORT void SelectFormLanguage(QWidget* /*form*/, const char* section)
{
    qz::guarded([&] { store().selectSection(textArgument(section)); });
}
QZ_CHECK_EXPORT(SelectFormLanguage);

// Only stores the name, without checking it or loading a file. With a name that is not a plain
// path component, lookups skip the section file and the Put exports write to Language.ini.
QZ_EXPORT void SelectLanguage(const char* section)
{
    qz::guarded([&] { store().selectSection(textArgument(section)); });
}
QZ_CHECK_EXPORT(SelectLanguage);

// Gives the folder's spelling: with "english" chosen and a folder "English", the result is
// "English".
QZ_EXPORT const char* GetSystemLanguage()
{
    // One buffer per thread and per export, outliving the call, so other threads and other exports
    // do not overwrite this text.
    thread_local QByteArray text;
    return keptText(text, [] { return store().language(); });
}
QZ_CHECK_EXPORT(GetSystemLanguage);

// The selected section survives the reload. Windows already set up keep their texts until
// SetupFormLanguage runs on them again.
QZ_EXPORT void LoadLanguage()
{
    qz::guarded([] { store().reload(); });
}
QZ_CHECK_EXPORT(LoadLanguage);

// A name that is not a plain folder name changes nothing. A plain name without a folder is still
// written to the ini file, while the store goes on with English.
QZ_EXPORT void SetLanguage(const char* language)
{
    qz::guarded([&] { store().setLanguage(textArgument(language)); });
}
QZ_CHECK_EXPORT(SetLanguage);

// Lookups of one group; a key missing everywhere comes back as the key.
#define QZ_LOOKUP_EXPORT(name, group)                                                              \
    QZ_EXPORT const char* name(const char* key)                                                    \
    {                                                                                              \
        thread_local QByteArray text;                                                              \
        return keptText(text, [&] { return store().text(QStringLiteral(group), textArgument(key)); }); \
    }                                                                                              \
    QZ_CHECK_EXPORT(name);

// GetFormString("Total") asks for "Total" in [Forms] of the selected section and its fallbacks.
// Each expansion has its own buffer, so a form text and a message text can be held side by side.
QZ_LOOKUP_EXPORT(GetFormString, "Forms")
QZ_LOOKUP_EXPORT(GetMessageString, "Messages")
QZ_LOOKUP_EXPORT(GetAssignString, "Assign")
QZ_LOOKUP_EXPORT(GetFunctionString, "Functions")
QZ_LOOKUP_EXPORT(GetTableNameString, "Tables")
QZ_LOOKUP_EXPORT(GetProgramString, "Programs")
#undef QZ_LOOKUP_EXPORT

QZ_EXPORT void PutFormString(const char* key, const char* text)
{
    // Each call saves the whole file, so many texts for one window are better written through
    // WriteFormLanguage.
    qz::guarded([&] { store().put(kForms, textArgument(key), textArgument(text)); });
}
QZ_CHECK_EXPORT(PutFormString);

QZ_EXPORT void PutMessageString(const char* key, const char* text)
{
    // Goes into the group resolveMessage reads, so ShowMessageBox can then be given this key.
    qz::guarded([&] { store().put(kMessages, textArgument(key), textArgument(text)); });
}
QZ_CHECK_EXPORT(PutMessageString);

// The font getters read the shared files only; the selected section has no influence on them.
QZ_EXPORT int GetLanguageFontCharset()
{
    return qz::guarded(0, [] { return store().font().charset; });
}
QZ_CHECK_EXPORT(GetLanguageFontCharset);

// A language without a font name takes the English one before the built-in default.
QZ_EXPORT const char* GetLanguageFontName()
{
    thread_local QByteArray text;
    return keptText(text, [] { return store().font().name; });
}
QZ_CHECK_EXPORT(GetLanguageFontName);

QZ_EXPORT int GetLanguageFontSize()
{
    return qz::guarded(0, [] { return store().font().size; });
}
QZ_CHECK_EXPORT(GetLanguageFontSize);

QZ_EXPORT int GetLanguageFontStyle()
{
    return qz::guarded(0, [] { return store().font().style; });
}
QZ_CHECK_EXPORT(GetLanguageFontStyle);

// LanguageFont::toFont does not apply the color, so a caller has to set it separately. Red is in
// the lowest byte: pure red is 255, pure blue 16711680.
QZ_EXPORT int GetLanguageFontColor()
{
    return qz::guarded(0, [] { return store().font().color; });
}
QZ_CHECK_EXPORT(GetLanguageFontColor);

// Message and caption are resolved independently, so one may be a key and the other plain text.
// The given and the resolved forms are both kept because the scripted mode records both.
QZ_EXPORT int ShowMessageBox(const char* message, const char* caption, int flags)
{
    return qz::guarded(0, [&] {
        MessageBoxRequest request;
        request.exportName = "ShowMessageBox";
        request.message = textArgument(message);
        request.messageText = resolveMessage(request.message);
        request.caption = textArgument(caption);
        request.captionText = resolveMessage(request.caption);
        request.flags = flags;
        return qz::language::showMessageBox(request);
    });
}
QZ_CHECK_EXPORT(ShowMessageBox);

// The key is passed along with its text so that a recorded box shows which message was asked for.
QZ_EXPORT int ShowSystemErrorMessageBox(const char* message)
{
    return qz::guarded(0, [&] {
        const QString key = textArgument(message);
        return systemErrorBox("ShowSystemErrorMessageBox", key, resolveMessage(key));
    });
}
QZ_CHECK_EXPORT(ShowSystemErrorMessageBox);

// Looks nothing up: a text that happens to equal a message key is shown as given.
QZ_EXPORT int DisplayMessageBox(const char* text, const char* caption, int flags)
{
    return qz::guarded(0, [&] {
        MessageBoxRequest request;
        request.exportName = "DisplayMessageBox";
        request.message = request.messageText = textArgument(text);
        request.caption = request.captionText = textArgument(caption);
        request.flags = flags;
        return qz::language::showMessageBox(request);
    });
}
QZ_CHECK_EXPORT(DisplayMessageBox);

// The text is shown as given, but the caption still comes from the language.
QZ_EXPORT int DisplaySystemErrorMessageBox(const char* text)
{
    return qz::guarded(0, [&] {
        const QString given = textArgument(text);
        return systemErrorBox("DisplaySystemErrorMessageBox", given, given);
    });
}
QZ_CHECK_EXPORT(DisplaySystemErrorMessageBox);
