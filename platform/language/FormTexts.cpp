/*
 * Carries texts between a live window and string keys in both directions: one pass looks up a text
 * for each key and sets it, the other reads the current texts into key and text pairs. Both take
 * the window title first, then the tab pages, then the remaining named descendants, leaving out
 * the pages the tab pass has returned. The keys and the classes handled must stay alike in both
 * directions, or a text collected from a window would not find its way back.
 */
#include "FormTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QTabWidget>

namespace qz::language {

namespace {

const QString kCaptionKey = QStringLiteral("Caption");
const QString kHintSuffix = QStringLiteral(".Hint");

// Objects Qt creates inside its own widgets carry names starting with "qt_" or "_q_".
bool isNamedControl(const QObject* object)
{
    // An object without a name has no key to look up, so it is passed over in both directions.
    const QString name = object->objectName();
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"))
        && !name.startsWith(QLatin1String("_q_"));
}

// Nothing means the class has no caption here; collectFormTexts turns that into an empty text,
// which it then drops.
std::optional<QString> captionOf(const QObject* object)
{
    if (auto* button = qobject_cast<const QAbstractButton*>(object))
        return button->text();
    if (auto* label = qobject_cast<const QLabel*>(object))
        return label->text();
    if (auto* group = qobject_cast<const QGroupBox*>(object))
        return group->title();
    if (auto* menu = qobject_cast<const QMenu*>(object))
        return menu->title();
    if (auto* dock = qobject_cast<const QDockWidget*>(object))
        return dock->windowTitle();
    if (auto* action = qobject_cast<const QAction*>(object))
        return action->text();
    return std::nullopt;
}

// The counterpart of captionOf: a class added to one belongs in the other too. Objects of further
// classes are left as they are.
void setCaption(QObject* object, const QString& text)
{
    if (auto* button = qobject_cast<QAbstractButton*>(object))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(object))
        label->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(object))
        group->setTitle(text);
    else if (auto* menu = qobject_cast<QMenu*>(object))
        menu->setTitle(text);
    else if (auto* dock = qobject_cast<QDockWidget*>(object))
        dock->setWindowTitle(text);
    else if (auto* action = qobject_cast<QAction*>(object))
        action->setText(text);
}

// For an action without a tool tip of its own, Qt returns one derived from its text, so collecting
// yields a hint for such an action as well.
QString hintOf(const QObject* object)
{
    if (auto* widget = qobject_cast<const QWidget*>(object))
        return widget->toolTip();
    if (auto* action = qobject_cast<const QAction*>(object))
        return action->toolTip();
    return {};
}

void setHint(QObject* object, const QString& text)
{
    if (auto* widget = qobject_cast<QWidget*>(object))
        widget->setToolTip(text);
    else if (auto* action = qobject_cast<QAction*>(object))
        action->setToolTip(text);
}

// Tab pages get their texts on the tab, not on the page widget.
template <typename Visit>
QSet<const QObject*> visitTabPages(const QWidget* form, Visit visit)
{
    // The search is recursive, so tab widgets nested inside pages are visited too. A page
    // "pageUsers" at index 1 gives visit(tabs, 1, "pageUsers").
    QSet<const QObject*> pages;
    for (QTabWidget* tabs : form->findChildren<QTabWidget*>())
        for (int i = 0; i < tabs->count(); ++i) {
            QWidget* page = tabs->widget(i);
            pages.insert(page);
            if (isNamedControl(page))
                visit(tabs, i, page->objectName());
        }
    return pages;
}

} // namespace

void applyFormTexts(QWidget* form, const TextLookup& lookup)
{
    if (const std::optional<QString> title = lookup(kCaptionKey))
        form->setWindowTitle(*title);
    const auto applyToTab = [&](QTabWidget* tabs, int index, const QString& name) {
        if (const std::optional<QString> caption = lookup(name))
            tabs->setTabText(index, *caption);
        if (const std::optional<QString> hint = lookup(name + kHintSuffix))
            tabs->setTabToolTip(index, *hint);
    };
    const QSet<const QObject*> pages = visitTabPages(form, applyToTab);
    // Searches for QObject rather than QWidget because actions are not widgets.
    for (QObject* object : form->findChildren<QObject*>()) {
        if (!isNamedControl(object) || pages.contains(object))
            continue;
        const QString name = object->objectName();
        // A text that is found but empty is still set and clears the caption; a missing key leaves
        // it alone.
        if (const std::optional<QString> caption = lookup(name))
            setCaption(object, *caption);
        if (const std::optional<QString> hint = lookup(name + kHintSuffix))
            setHint(object, *hint);
    }
}

TextEntries collectFormTexts(const QWidget* form)
{
    TextEntries entries;
    // Leaving out empty texts also means that writing the result does not blank a key the language
    // file already holds.
    const auto add = [&](const QString& key, const QString& text) {
        if (!text.isEmpty())
            entries.emplace_back(key, text);
    };
    add(kCaptionKey, form->windowTitle());
    const auto collectTab = [&](QTabWidget* tabs, int index, const QString& name) {
        add(name, tabs->tabText(index));
        add(name + kHintSuffix, tabs->tabToolTip(index));
    };
    const QSet<const QObject*> pages = visitTabPages(form, collectTab);
    for (const QObject* object : form->findChildren<const QObject*>()) {
        if (!isNamedControl(object) || pages.contains(object))
            continue;
        const QString name = object->objectName();
        add(name, captionOf(object).value_or(QString()));
        add(name + kHintSuffix, hintOf(object));
    }
    // Keys are not merged: two children with the same name give two pairs with the same key.
    return entries;
}

} // namespace qz::language
