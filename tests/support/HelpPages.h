#pragma once
// The shipped help pages read as a reader follows them: their sections, the paragraphs and list
// items of a section, and the phrases they set in bold or italics, which name the programs,
// groups, menus, windows and buttons the reader is sent to; and what a window shows a user, to
// find such a name by.
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace qztest {

// One section of a help page: its heading (the page's title for the text before the first
// "## " heading) and its text.
struct HelpSection {
    QString heading;
    QString text;
};

// The names of the shipped English help pages, without ".md".
QStringList helpPageNames();
// The sections of the page resources/help/English/<name>.md, in order.
QList<HelpSection> helpSections(const QString& name);
// The paragraphs and list items of a section's text, each on one line.
QStringList textBlocks(const QString& text);
// The phrases a text sets in bold or italics, in order, each on one line and without a trailing
// colon or full stop.
QStringList emphasisedPhrases(const QString& text);

// The texts a window shows a user to find a route by: its title, the texts of its buttons,
// labels, group boxes, tabs, combo box items, grid column titles and tree items, and its tool
// tips, without accelerator marks and trailing colons.
QStringList shownTexts(QWidget* window);
// Whether the texts show the name: as it stands, with a bracket after it ("Import Door Events
// (PELVA)", "Analyze(S)"), or as the name of a "code : name" or "code=name" item.
bool showsName(const QStringList& texts, const QString& name);

} // namespace qztest
