#pragma once
// Null-safe calls of the outside libraries that the shell's own windows make: a pointer that no
// library bound is skipped (or yields a neutral text), so the windows also work without them.
#include "qz/Binders.h"

#include <QMdiSubWindow>
#include <QString>
#include <QWidget>

namespace qzmain {

// Language section of the main program's texts.
inline constexpr char kShellLanguageSection[] = "QZMainKTR";

inline void playSound(void (*sound)())
{
    if (sound)
        sound();
}

inline void setupShellLanguage(QWidget* window)
{
    if (qz::SetupFormLanguage)
        qz::SetupFormLanguage(window, kShellLanguageSection);
}

inline void selectShellLanguage(QWidget* window)
{
    if (qz::SelectFormLanguage)
        qz::SelectFormLanguage(window, kShellLanguageSection);
}

// A text of the [Forms] group; the key itself without a language library.
inline QString formText(const char* key)
{
    return qz::GetFormString ? QString::fromUtf8(qz::GetFormString(key)) : QString::fromUtf8(key);
}

// Shows a keyed message box (keys resolved in the current language section); 0 without one.
inline int showMessage(const char* messageKey, const char* captionKey, int flags)
{
    return qz::ShowMessageBox ? qz::ShowMessageBox(messageKey, captionKey, flags) : 0;
}

// Shows a keyed message box whose text has its %1 filled with detail (such as the system's reason
// of a failure); 0 without a language library.
inline int showMessage(const char* messageKey, const QString& detail, const char* captionKey, int flags)
{
    if (!qz::DisplayMessageBox || !qz::GetMessageString)
        return 0;
    const QString text = QString::fromUtf8(qz::GetMessageString(messageKey)).arg(detail);
    return qz::DisplayMessageBox(text.toUtf8().constData(), qz::GetMessageString(captionKey), flags);
}

// Closes a window of the shell through its MDI frame when it has one, so no empty frame stays
// behind.
inline void closeWindowFrame(QWidget* window)
{
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        frame->close();
    else
        window->close();
}

} // namespace qzmain
