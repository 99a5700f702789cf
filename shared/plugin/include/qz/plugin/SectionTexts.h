#pragma once
// Texts and message boxes of a plug-in's language section. Each call selects the section first,
// since the language library keeps one selected section for the whole process.
#include <QString>

class QWidget;

namespace qz::plugin {

// A message box with the text of the key and the caption "SystemMessage"; the pressed button
// (0 when the language library is not bound).
int showSectionMessage(const char* section, const char* key, int flags);
// A message box with the text of the key and below it the detail, what the database said of a
// failure (nothing below the text when the detail is empty); the pressed button.
int showSectionFailure(const char* section, const char* key, const QString& detail, int flags);
// A message box with a text made by the caller (a message with values filled in) under the
// section's caption "SystemMessage"; the pressed button (0 when the library is not bound).
int showSectionText(const char* section, const QString& text, int flags);
// The message or function text of a key; the key itself when the library is not bound.
QString sectionMessage(const char* section, const char* key);
QString sectionFunction(const char* section, const char* key);
// A label's (or a check box's) caption as the window shows it, for a message that names the box
// beside it: without its accelerator mark and closing colon ("&Start Date:" gives "Start Date").
QString shownCaption(const QWidget* label);
// The refusal of a number outside the range its box takes (message NumberOutOfRange of the
// section): the box by its caption, the range and what the box holds.
QString numberOutOfRangeText(const char* section, const QString& caption, double lowest, double highest,
                             const QString& typed);
// Plays a sound cue of the common library when it is bound.
void playCue(void (*cue)());

} // namespace qz::plugin
