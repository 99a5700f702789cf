#pragma once
// What the parameter windows share: their language section, message boxes and texts by key,
// sounds.
#include <QString>

namespace qz::parameters {

inline constexpr const char* kLanguageSection = "QZTimeAttendance";

// A message box with the text of the key and the caption "SystemMessage"; the pressed button.
int showMessage(const char* key, int flags);
QString messageText(const char* key);
QString functionText(const char* key);
void playSound(void (*cue)());

} // namespace qz::parameters
