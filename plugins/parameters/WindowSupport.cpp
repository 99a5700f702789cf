/*
 * Binds the parameter windows' language section to the plug-in library's text and message helpers,
 * so callers pass just a key; playSound hands its cue straight on.
 */
#include "WindowSupport.h"

#include "qz/plugin/SectionTexts.h"

namespace qz::parameters {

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

} // namespace qz::parameters
