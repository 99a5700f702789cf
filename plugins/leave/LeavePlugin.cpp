#include "LeavePlugin.h"

#include "qz/Binders.h"

#include <QLocale>

namespace qz::leave {

namespace {

void selectSection()
{
    if (qz::SelectLanguage)
        qz::SelectLanguage(kLanguageSection);
}

} // namespace

int showMessage(const char* key, int flags)
{
    selectSection();
    return qz::ShowMessageBox ? qz::ShowMessageBox(key, "SystemMessage", flags) : 0;
}

QString messageText(const char* key)
{
    selectSection();
    return qz::GetMessageString ? QString::fromUtf8(qz::GetMessageString(key)) : QString::fromUtf8(key);
}

QString functionText(const char* key)
{
    selectSection();
    return qz::GetFunctionString ? QString::fromUtf8(qz::GetFunctionString(key)) : QString::fromUtf8(key);
}

void playSound(void (*cue)())
{
    if (cue)
        cue();
}

void logEdit(const char* programCode, const QString& key)
{
    if (qz::AddProgramRunEdit)
        qz::AddProgramRunEdit(programCode, key.toUtf8().constData());
}

QString recordKey(const QDate& date, const QString& holderNo)
{
    return QLocale().toString(date, QLocale::ShortFormat) + QStringLiteral("_") + holderNo.trimmed();
}

} // namespace qz::leave
