#include "qz/plugin/SectionTexts.h"

#include "qz/Binders.h"

#include <QLabel>

namespace qz::plugin {

namespace {

void selectSection(const char* section)
{
    if (qz::SelectLanguage)
        qz::SelectLanguage(section);
}

} // namespace

int showSectionMessage(const char* section, const char* key, int flags)
{
    selectSection(section);
    return qz::ShowMessageBox ? qz::ShowMessageBox(key, "SystemMessage", flags) : 0;
}

int showSectionText(const char* section, const QString& text, int flags)
{
    const QString caption = sectionMessage(section, "SystemMessage");
    return qz::DisplayMessageBox
               ? qz::DisplayMessageBox(text.toUtf8().constData(), caption.toUtf8().constData(), flags)
               : 0;
}

QString sectionMessage(const char* section, const char* key)
{
    selectSection(section);
    return qz::GetMessageString ? QString::fromUtf8(qz::GetMessageString(key)) : QString::fromUtf8(key);
}

QString sectionFunction(const char* section, const char* key)
{
    selectSection(section);
    return qz::GetFunctionString ? QString::fromUtf8(qz::GetFunctionString(key)) : QString::fromUtf8(key);
}

QString shownCaption(const QLabel* label)
{
    QString shown = label ? label->text().remove(u'&').trimmed() : QString();
    while (shown.endsWith(u':'))
        shown = shown.chopped(1).trimmed();
    return shown;
}

void playCue(void (*cue)())
{
    if (cue)
        cue();
}

} // namespace qz::plugin
