/*
 * Wraps bound function pointers for captions, message boxes and sounds, testing each one before
 * the call, so that a missing caption function yields the caller's fallback and a missing sound is
 * skipped. Box, form and field lookups first select this library's section, since the section is
 * not among their arguments. Captions come in as UTF-8 and go out as QString.
 */
#include "Texts.h"

#include "qz/Binders.h"
#include "qz/records/RecordQueries.h"

#include <QLineEdit>
#include <QWidget>

namespace qz::userright {

namespace {

void selectSection()
{
    if (qz::SelectLanguage)
        qz::SelectLanguage(kLanguageSection);
}

// The low four bits name the button set: 36 & 0x0F is 4, so a question that cannot be shown counts
// as No, while 16 leaves 0 and gives OK.
int safeAnswer(int flags)
{
    switch (flags & 0x0F) {
    case 1: // OK and Cancel
        return AnswerCancel;
    case 4: // Yes and No
        return AnswerNo;
    default:
        return AnswerOk;
    }
}

} // namespace

int showMessage(const char* key, int flags)
{
    // The bits in 0xF0 choose the sound: 16 stays 16, and 36 is 32 after masking.
    if ((flags & 0xF0) == BoxError && qz::PlaySoundError)
        qz::PlaySoundError();
    else if ((flags & 0xF0) == 32 && qz::PlaySoundQuestion)
        qz::PlaySoundQuestion();
    if (!qz::ShowMessageBox)
        return safeAnswer(flags);
    selectSection();
    return qz::ShowMessageBox(key, "SystemMessage", flags);
}

void showFailure(const char* key, const QString& reason)
{
    if (qz::PlaySoundError)
        qz::PlaySoundError();
    records::showFailure(kLanguageSection, key, reason, BoxError);
}

QString formText(const char* key, const char* fallback)
{
    if (!qz::GetFormString)
        return QString::fromUtf8(fallback);
    selectSection();
    return QString::fromUtf8(qz::GetFormString(key));
}

QString fieldText(const char* field, const char* fallback)
{
    if (!qz::GetTableNameString)
        return QString::fromUtf8(fallback);
    selectSection();
    return QString::fromUtf8(qz::GetTableNameString(field));
}

QString programText(const QString& code, const QString& fallback)
{
    if (!qz::GetProgramString)
        return fallback;
    // The language answers a code it has no caption for with the code itself.
    const QString caption = QString::fromUtf8(qz::GetProgramString(code.toUtf8().constData())).trimmed();
    // A caption of blanks also takes the fallback, being empty after the trim.
    return caption.isEmpty() || caption == code ? fallback : caption;
}

void localize(QWidget* form)
{
    if (qz::SetupFormLanguage)
        qz::SetupFormLanguage(form, kLanguageSection);
}

SecretBytes takePassword(QLineEdit* edit)
{
    QString text = edit->text();
    // setText, unlike clear(), also drops the edit's undo history of typed characters.
    edit->setText(QString());
    return SecretBytes(std::move(text));
}

void playLoginSound()
{
    if (qz::PlaySoundLogin)
        qz::PlaySoundLogin();
}

void playLogoutSound()
{
    if (qz::PlaySoundLogout)
        qz::PlaySoundLogout();
}

} // namespace qz::userright
