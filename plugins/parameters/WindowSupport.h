#pragma once
// What the parameter windows share: their language section, message boxes and texts by key,
// sounds, the look of fields that cannot be typed into, and grid captions from the language
// files.
#include <QString>

class QSqlQueryModel;
class QWidget;

namespace qz::parameters {

inline constexpr const char* kLanguageSection = "QZTimeAttendance";

// A message box with the text of the key and the caption "SystemMessage"; the pressed button.
int showMessage(const char* key, int flags);
QString messageText(const char* key);
QString functionText(const char* key);
void playSound(void (*cue)());

// Fields that cannot be typed into are sky blue with readable text; others take the window's
// colours.
void paintEditable(QWidget* control, bool editable);

// The caption of a column from the language files ([Tables]); the column name when there is
// none.
QString columnCaption(const QString& column);
// Captions every column of the model.
void captionColumns(QSqlQueryModel& model);

} // namespace qz::parameters
