/*
 * Ties the plug-in's language section to the shared message, text and sound helpers, and writes
 * its run log entries.
 */
#include "LeavePlugin.h"

#include "qz/Binders.h"
#include "qz/plugin/SectionTexts.h"

#include <QLocale>

namespace qz::leave {

int showMessage(const char* key, int flags)
{
    return plugin::showSectionMessage(kLanguageSection, key, flags);
}

QString messageText(const char* key)
{
    return plugin::sectionMessage(kLanguageSection, key);
}

QString functionText(const char* key)
{
    return plugin::sectionFunction(kLanguageSection, key);
}

void playSound(void (*cue)())
{
    plugin::playCue(cue);
}

void logEdit(const char* programCode, const QString& key)
{
    // Without a bound log function the edit goes unrecorded and the caller is not told.
    if (qz::AddProgramRunEdit)
        qz::AddProgramRunEdit(programCode, key.toUtf8().constData());
}

QString recordKey(const QDate& date, const QString& holderNo)
{
    // The date part follows the default locale, so its form can differ between machines.
    return QLocale().toString(date, QLocale::ShortFormat) + QStringLiteral("_") + holderNo.trimmed();
}

} // namespace qz::leave
