#pragma once
// What every service of the utility library shares: the lent main connection, the test for a
// usable GUI thread and the texts of the library's language section.
#include <QString>

class QSqlDatabase;
class QWidget;

namespace qz::utility {

// The language section of the library's own texts (Language/<language>/QZUtility.ini).
inline constexpr const char* kLanguageSection = "QZUtility";

// The main program's connection; kept, never closed.
void setMainConnection(QSqlDatabase* connection);
// The connection when it is lent and open, else null.
QSqlDatabase* mainConnection();

// True on the thread of a QApplication, the only place where windows may be created.
bool guiAvailable();

// Puts the section's captions on a window of the library by its controls' object names.
void localise(QWidget* window);
// The text of a message key of the section, or fallback when the language library has none.
// Selects the section as the context of the lookups and message boxes that follow.
QString messageText(QWidget* window, const char* key, const QString& fallback);
// Shows a message box through the language library (nothing when it is not bound); message and
// caption are texts or keys of the section, flags those of the language library.
int showMessage(QWidget* window, const QString& message, const char* captionKey, int flags);

// Flags of the language library's message boxes.
inline constexpr int kErrorBox = 16;
inline constexpr int kInformationBox = 64;

} // namespace qz::utility
