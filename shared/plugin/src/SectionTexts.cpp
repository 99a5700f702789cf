/*
 * Turns keys of a language section into texts and message boxes through the language library's
 * functions, which are pointers that stay null until they are bound. Each use of them here is
 * therefore tested first and falls back to the key or to 0. The caption and range helpers prepare
 * the values that a caller fills into such a message.
 */
#include "qz/plugin/SectionTexts.h"

#include "qz/Binders.h"
#include "qz/records/RecordQueries.h"

#include <QAbstractButton>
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

int showSectionFailure(const char* section, const char* key, const QString& detail, int flags)
{
    return records::showFailure(section, key, detail, flags);
}

int showSectionText(const char* section, const QString& text, int flags)
{
    // The caption is looked up here because DisplayMessageBox gets finished texts, where
    // ShowMessageBox gets keys.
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

QString shownCaption(const QWidget* label)
{
    QString shown;
    if (const auto* text = qobject_cast<const QLabel*>(label))
        shown = text->text();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(label))
        shown = button->text();
    // For "&Start  Date :" this leaves "Start Date :", and the loop then cuts the colon and the
    // space before it. A null widget, or one that is neither label nor button, gives an empty
    // text.
    shown = shown.remove(u'&').simplified();
    while (shown.endsWith(u':'))
        shown = shown.chopped(1).trimmed();
    return shown;
}

QString numberOutOfRangeText(const char* section, const QString& caption, double lowest, double highest,
                             const QString& typed)
{
    // Fifteen digits keep a bound of 1000000 from showing as "1e+06", as the default six would.
    const auto bound = [](double value) { return QString::number(value, 'g', 15); };
    // One arg call with all four values fills the places in a single pass, so a "%1" typed by the
    // user stays as typed.
    return sectionMessage(section, "NumberOutOfRange").arg(caption, bound(lowest), bound(highest), typed.trimmed());
}

void playCue(void (*cue)())
{
    if (cue)
        cue();
}

} // namespace qz::plugin
