/*
 * Turns markdown help pages into names that can be looked for among the texts of a live window. A
 * page is cut into sections by helpSections(), and a section's text goes on to textBlocks() or
 * emphasisedPhrases(). On the other side shownTexts() walks a widget tree and passes each string
 * through plain(). Both sides collapse white space and drop trailing colons, so showsName() can
 * compare them directly, case included. The functions keep no state between calls apart from two
 * constant patterns.
 */
#include "HelpPages.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QTabBar>
#include <QWidget>

namespace qztest {

namespace {

QString helpFolder()
{
    // Fixed at compile time, so the working directory does not matter. The closing slash is needed
    // because helpSections() appends the file name directly.
    return QStringLiteral(QZ_TEST_SOURCE_DIR "/resources/help/English/");
}

// A text as a reader finds it: no accelerator mark, one line, no trailing colon.
QString plain(QString text)
{
    text.remove(u'&');
    text = text.simplified();
    // Trimming after each cut lets a colon behind a space go too: "Name : :" ends as "Name".
    while (text.endsWith(u':'))
        text = text.chopped(1).trimmed();
    return text;
}

// The texts of a model's cells, its children included.
void modelTexts(const QAbstractItemModel* model, const QModelIndex& parent, QStringList& texts)
{
    for (int row = 0; row < model->rowCount(parent); ++row)
        for (int column = 0; column < model->columnCount(parent); ++column) {
            const QModelIndex index = model->index(row, column, parent);
            texts << plain(index.data().toString());
            // Only the first column is descended into, as Qt models conventionally hang children
            // there.
            if (column == 0 && model->hasChildren(index))
                modelTexts(model, index, texts);
        }
}

} // namespace

QStringList helpPageNames()
{
    QStringList names;
    for (const QString& file : QDir(helpFolder()).entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name))
        names << file.chopped(3);
    return names;
}

QList<HelpSection> helpSections(const QString& name)
{
    QFile file(helpFolder() + name + QStringLiteral(".md"));
    // An unreadable page gives an empty list, just as a page without headings does.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<HelpSection> sections;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        // Deeper headings such as "### " match neither prefix and stay in the section's text.
        // Lines before the first heading are dropped.
        if (line.startsWith(QLatin1String("# ")) || line.startsWith(QLatin1String("## ")))
            sections.append({line.section(u' ', 1).trimmed(), QString()});
        else if (!sections.isEmpty())
            sections.last().text += line + u'\n';
    }
    return sections;
}

QStringList textBlocks(const QString& text)
{
    QStringList blocks;
    QString block;
    // Closes the block gathered so far; an empty one adds nothing, so several blank lines in a row
    // do no harm.
    const auto finish = [&] {
        if (!block.trimmed().isEmpty())
            blocks << block.simplified();
        block.clear();
    };
    for (const QString& line : text.split(u'\n')) {
        const QString trimmed = line.trimmed();
        // A list item, a table row and a blank line each start a block of their own.
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("- ")) || trimmed.startsWith(u'|')
            || QRegularExpression(QStringLiteral("^\\d+\\. ")).match(trimmed).hasMatch())
            finish();
        // Wrapped lines join their block and the marker stays: "- one", "  two", "- three" give "-
        // one two" and "- three".
        block += line + u' ';
    }
    finish();
    return blocks;
}

QStringList emphasisedPhrases(const QString& text)
{
    static const QRegularExpression bold(QStringLiteral("\\*\\*([^*]+)\\*\\*"));
    // The look-arounds keep products such as 2*3*4 from counting as italics.
    static const QRegularExpression italics(QStringLiteral("(?<![*\\w])\\*([^*\\s][^*]*)\\*(?![*\\w])"));
    QStringList phrases;
    const auto take = [&phrases](const QString& phrase) {
        QString name = phrase.simplified();
        // A lead's colon and a sentence's full stop go; "..." (a button) stays.
        while (name.endsWith(u':') || (name.endsWith(u'.') && !name.endsWith(QLatin1String(".."))))
            name.chop(1);
        phrases << name;
    };
    // Bold first, then italics in what bold left; each keeps its place in the text.
    QList<std::pair<qsizetype, QString>> found;
    QString rest = text;
    for (auto match = bold.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        found.append({m.capturedStart(), m.captured(1)});
        // Blanking with equally many spaces keeps the offsets of both searches comparable. In
        // "**Open** then *File*" the bold at 0 becomes 8 spaces and the italics are still found at
        // 14.
        rest.replace(m.capturedStart(), m.capturedLength(), QString(m.capturedLength(), u' '));
    }
    for (auto match = italics.globalMatch(rest); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        found.append({m.capturedStart(), m.captured(1)});
    }
    // Start offsets are distinct, so sorting the pairs restores the reading order.
    std::sort(found.begin(), found.end());
    for (const auto& [at, phrase] : found)
        take(phrase);
    return phrases;
}

QStringList shownTexts(QWidget* window)
{
    QStringList texts{plain(window->windowTitle())};
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    // findChildren() returns descendants only, so the window's own actions and tool tip need it in
    // the list. Visibility is not tested: widgets on a tab page behind another count too.
    widgets.prepend(window);
    for (QWidget* widget : widgets) {
        texts << plain(widget->toolTip());
        for (QAction* action : widget->actions())
            texts << plain(action->text());
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            texts << plain(button->text());
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            texts << plain(label->text());
        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            texts << plain(group->title());
        } else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                texts << plain(tabs->tabText(i));
        } else if (auto* box = qobject_cast<QComboBox*>(widget)) {
            for (int i = 0; i < box->count(); ++i)
                texts << plain(box->itemText(i));
        } else if (auto* view = qobject_cast<QAbstractItemView*>(widget); view && view->model()) {
            for (int column = 0; column < view->model()->columnCount(); ++column)
                texts << plain(view->model()->headerData(column, Qt::Horizontal).toString());
            modelTexts(view->model(), QModelIndex(), texts);
        }
    }
    texts.removeAll(QString());
    texts.removeDuplicates();
    return texts;
}

bool showsName(const QStringList& texts, const QString& name)
{
    return std::any_of(texts.begin(), texts.end(), [&name](const QString& text) {
        if (text == name)
            return true;
        // "Analyze" finds "Analyze(S)", but "Import Door" does not find "Import Door Events
        // (PELVA)", since the rest begins with a word.
        if (text.startsWith(name) && QStringView(text).mid(name.size()).trimmed().startsWith(u'('))
            return true;
        return text.endsWith(QLatin1String(" : ") + name) || text.endsWith(u'=' + name);
    });
}

} // namespace qztest
