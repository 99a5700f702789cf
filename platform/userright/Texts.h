#pragma once
// Texts, message boxes and sounds of this library, through the language and common libraries.
// Every call tests the bound pointer first; without the language library a box is not shown and
// its safe answer (OK, Cancel or No) is returned.
#include "PasswordHash.h"

#include <QString>

class QLineEdit;
class QWidget;

namespace qz::userright {

// The language section of this library.
inline constexpr char kLanguageSection[] = "QZUserRight";
// The program code of the user-right window in the menu and in rights checks.
inline constexpr char kUserRightProgram[] = "SystemUserRightI";

// Box flags as the language library takes them.
enum BoxFlags { BoxError = 16, BoxQuestionYesNo = 36 };
// Buttons a box returns.
enum BoxAnswer { AnswerOk = 1, AnswerCancel = 2, AnswerYes = 6, AnswerNo = 7 };

// Shows the message of key (section QZUserRight) with the "SystemMessage" caption and returns
// the pressed button; an error box plays the error sound, a question the question sound.
int showMessage(const char* key, int flags);
// An error box of key with the database's reason for a refused write below its text, and the
// error sound.
void showFailure(const char* key, const QString& reason);

// Captions by key from the groups [Forms] and [Tables] of QZUserRight; the English fallback
// when the language library is not bound.
QString formText(const char* key, const char* fallback);
QString fieldText(const char* field, const char* fallback);
// The caption of a program code from the group [Programs] of the language files; the fallback
// when the language has none.
QString programText(const QString& code, const QString& fallback);

// Gives the window and its controls their texts by object name.
void localize(QWidget* form);

// Takes the typed password out of the edit: the edit is emptied, its undo history dropped and
// the returned bytes wipe themselves.
SecretBytes takePassword(QLineEdit* edit);

void playLoginSound();
void playLogoutSound();

} // namespace qz::userright
