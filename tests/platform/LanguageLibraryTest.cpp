// QZLanguage through its exports: lookups with their fallbacks, the language choice, the font,
// window localisation and the writing exports.
#include "PlatformLibraries.h"

#include "qz/IniFile.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using qztest::LanguageApi;

// Exercises the built language library from outside, through function pointers bound by export
// name, and compares the texts it returns with a small set of sample languages. Each fixture test
// gets a program folder of its own, filled before the library is loaded from it. Two pieces of
// state inside the library drive most results: the loaded language, which chooseLanguage changes
// through the settings file and a reload, and the current section, which the Select calls change
// and which stays selected across a reload. Exported texts are copied into a QString at once, so a
// comparison never depends on how long the library keeps its buffer. The tests at the end read the
// shipped English files instead of the samples.
QString text(const char* exported)
{
    return QString::fromUtf8(exported);
}

class LanguageLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the PlatformLibraries constructor opens both libraries from the
        // folder and then loads the language, so the copies and the language files have to be
        // there first.
        qztest::copyPlatformLibraries(folder);
        qztest::writeSampleLanguages(folder);
        libraries = std::make_unique<qztest::PlatformLibraries>(folder);
    }

    const LanguageApi& language() const { return libraries->language; }

    // Chooses a language the way a user's setting does, then reloads.
    void chooseLanguage(const QByteArray& name) const
    {
        folder.writeFile(QStringLiteral("QZLanguage.ini"), "[System]\nLanguage=" + name + "\n");
        // SetUp has already loaded a language by the time a test gets here, so the new setting
        // needs another load to take effect.
        language().LoadLanguage();
    }

    // Declared before libraries and therefore destroyed after it: the loaded libraries are let go
    // while their folder still exists.
    qztest::ProgramFolder folder;
    std::unique_ptr<qztest::PlatformLibraries> libraries;
};

// Each row stops at a different step of the search. With Deutsch and QZAlpha, "Overridden" stands
// in neither German file, so the search moves to English and begins again with the section: "Alpha
// version" is found before the "Shared version" of Language.ini. "SystemMessage" is found in the
// German shared file and never gets as far as English.
TEST_F(LanguageLibraryTest, LookupsFallBackFromSectionToSharedToEnglishToKey)
{
    struct Case {
        QByteArray language;
        const char* section;
        const char* lookup;
        const char* key;
        QString expected;
    };
    // The groups of a file are kept apart as well: "Greeting" stands under [Messages] only, so
    // GetFormString finds nothing for it and returns the key.
    const Case cases[] = {
        {"English", "QZAlpha", "GetMessageString", "Greeting", QStringLiteral("Hello from Alpha")},
        {"English", "QZBeta", "GetMessageString", "Greeting", QStringLiteral("Hello from Beta")},
        {"English", "QZAlpha", "GetMessageString", "Overridden", QStringLiteral("Alpha version")},
        {"English", "QZBeta", "GetMessageString", "Overridden", QStringLiteral("Shared version")},
        {"English", "QZAlpha", "GetMessageString", "Shared", QStringLiteral("Shared message")},
        // A text in double quotes keeps its edge blanks; quotes inside a text stay.
        {"English", "QZAlpha", "GetMessageString", "Padded", QStringLiteral(" and more ")},
        {"English", "QZAlpha", "GetMessageString", "Quoted", QStringLiteral("say \"hi\"")},
        {"English", "", "GetMessageString", "Greeting", QStringLiteral("Greeting")},
        {"English", "QZAlpha", "GetFormString", "Title", QStringLiteral("Alpha title")},
        {"English", "QZBeta", "GetFormString", "SharedForm", QStringLiteral("Shared form text")},
        {"English", "QZAlpha", "GetFormString", "Greeting", QStringLiteral("Greeting")},
        {"English", "QZAlpha", "GetFunctionString", "AddMode", QStringLiteral("Add Mode")},
        {"English", "QZAlpha", "GetTableNameString", "HolderNo", QStringLiteral("Holder Number")},
        {"English", "QZAlpha", "GetProgramString", "TimeAttendanceAnalyzeB",
         QStringLiteral("Analyse Attendance")},
        {"English", "QZAlpha", "GetAssignString", "Shift", QStringLiteral("Shift Assignment")},
        {"English", "QZAlpha", "GetMessageString", "NoSuchKey", QStringLiteral("NoSuchKey")},
        {"English", "QZAlpha", "GetProgramString", "NoSuchProgramB", QStringLiteral("NoSuchProgramB")},
        {"Deutsch", "QZAlpha", "GetMessageString", "Greeting", QStringLiteral("Hallo von Alpha")},
        {"Deutsch", "QZAlpha", "GetMessageString", "SystemMessage", QStringLiteral("Systemmeldung")},
        {"Deutsch", "QZAlpha", "GetMessageString", "Overridden", QStringLiteral("Alpha version")},
        {"Deutsch", "QZBeta", "GetMessageString", "Greeting", QStringLiteral("Hello from Beta")},
        {"Deutsch", "QZAlpha", "GetFunctionString", "AddMode", QStringLiteral("Add Mode")},
        {"Deutsch", "QZAlpha", "GetMessageString", "NoSuchKey", QStringLiteral("NoSuchKey")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language.toStdString() + " " + c.section + " " + c.lookup + " " + c.key);
        chooseLanguage(c.language);
        language().SelectLanguage(c.section);
        const auto lookup = libraries->languageLookup(c.lookup);
        // An export that cannot be resolved comes back as null, and the next line would call it.
        // The assertion ends the whole test, so later rows do not run either.
        ASSERT_NE(lookup, nullptr);
        EXPECT_EQ(text(lookup(c.key)), c.expected);
    }
}

// "Greeting" is in both section files with different texts and not in the shared one, so its value
// tells which section is current. Selecting with a window and selecting by name set the same
// section, and the last call wins. Going back to QZAlpha shows that the first choice can be made
// again after another one.
TEST_F(LanguageLibraryTest, SelectingASectionSwitchesLookups)
{
    QWidget window;
    language().SelectFormLanguage(&window, "QZAlpha");
    EXPECT_EQ(text(language().GetMessageString("Greeting")), QStringLiteral("Hello from Alpha"));
    language().SelectLanguage("QZBeta");
    EXPECT_EQ(text(language().GetMessageString("Greeting")), QStringLiteral("Hello from Beta"));
    language().SelectFormLanguage(&window, "QZAlpha");
    EXPECT_EQ(text(language().GetMessageString("Greeting")), QStringLiteral("Hello from Alpha"));
}

TEST_F(LanguageLibraryTest, SystemLanguageFallsBackToEnglish)
{
    struct Case {
        const char* setting; // nullptr: no QZLanguage.ini
        QString expected;
    };
    // The name is matched without regard to case and reported in the spelling of its folder, so
    // "deutsch" gives "Deutsch". A name with no folder gives English. So does the last value,
    // although it would lead to the German folder if it were joined to the Language path: the
    // setting has to be a language name, not a path.
    const Case cases[] = {
        {nullptr, QStringLiteral("English")},
        {"[System]\n", QStringLiteral("English")},
        {"[System]\nLanguage=Deutsch\n", QStringLiteral("Deutsch")},
        {"[System]\nLanguage=deutsch\n", QStringLiteral("Deutsch")},
        {"[System]\nLanguage=Klingon\n", QStringLiteral("English")},
        {"[System]\nLanguage=../Language/Deutsch\n", QStringLiteral("English")},
    };
    // Selected once for all rows. The section outlives each LoadLanguage below, which the greeting
    // check in the loop relies on.
    language().SelectLanguage("QZAlpha");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "no file");
        // Clears what the row before has written. Without this, a row with a null setting would
        // still find a file if it were moved further down the table.
        QFile::remove(folder.path() + QStringLiteral("QZLanguage.ini"));
        if (c.setting)
            folder.writeFile(QStringLiteral("QZLanguage.ini"), c.setting);
        language().LoadLanguage();
        EXPECT_EQ(text(language().GetSystemLanguage()), c.expected);
        // The reported name and the loaded texts are checked together, since a fallback that
        // changed only one of them would leave the name English over German texts, or the reverse.
        EXPECT_EQ(text(language().GetMessageString("Greeting")),
                  c.expected == QLatin1String("English") ? QStringLiteral("Hello from Alpha")
                                                          : QStringLiteral("Hallo von Alpha"));
    }
}

TEST_F(LanguageLibraryTest, SetLanguageStoresTheChoiceAndReloads)
{
    language().SelectLanguage("QZAlpha");
    // No LoadLanguage follows: SetLanguage has to reload by itself, and has to keep the section
    // selected above.
    language().SetLanguage("Deutsch");
    EXPECT_EQ(text(language().GetSystemLanguage()), QStringLiteral("Deutsch"));
    EXPECT_EQ(text(language().GetMessageString("Greeting")), QStringLiteral("Hallo von Alpha"));
    // Read straight from the file, because the two checks above would also pass if the choice were
    // held in memory only.
    EXPECT_EQ(qz::IniFile::read(folder.path() + QStringLiteral("QZLanguage.ini"), QStringLiteral("System"),
                                QStringLiteral("Language")),
              QStringLiteral("Deutsch"));
}

// The German Language.ini has no [Font] group, so for Deutsch all five values have to come from
// the English file.
TEST_F(LanguageLibraryTest, FontComesFromTheLanguageOrEnglish)
{
    for (const QByteArray& name : {QByteArray("English"), QByteArray("Deutsch")}) {
        SCOPED_TRACE(name.toStdString());
        chooseLanguage(name);
        EXPECT_EQ(text(language().GetLanguageFontName()), QStringLiteral("DejaVu Serif"));
        EXPECT_EQ(language().GetLanguageFontSize(), 11);
        EXPECT_EQ(language().GetLanguageFontCharset(), 0);
        EXPECT_EQ(language().GetLanguageFontStyle(), 3);
        // The sample file holds this value as the text 0x0000FF, so the number has to be read as
        // hexadecimal: 255.
        EXPECT_EQ(language().GetLanguageFontColor(), 0xFF);
    }
}

// A window with named controls of the kinds the suite's windows use.
struct SampleWindow {
    // The object names are the keys of the [frmSample] group in the sample QZAlpha.ini, and the
    // starting captions differ from the texts there, so a caption that was applied can be told
    // from one left alone. btnUnlisted has no key on purpose of the tests that expect "Keep me" to
    // stay.
    SampleWindow()
    {
        // Names the group that holds the window's texts. A test that wants another group renames
        // the window after construction.
        window.setObjectName(QStringLiteral("frmSample"));
        window.setWindowTitle(QStringLiteral("untitled"));
        // The layout makes the window the parent of each widget added to it, so the window deletes
        // them all and the pointers below own nothing.
        auto* layout = new QVBoxLayout(&window);
        save = add<QPushButton>(layout, "btnSave", "save");
        unlisted = add<QPushButton>(layout, "btnUnlisted", "Keep me");
        name = add<QLabel>(layout, "labName", "name");
        data = add<QGroupBox>(layout, "grpData", "data");
        active = add<QCheckBox>(layout, "chkActive", "active");
        edit = add<QLineEdit>(layout, "edtName", "");
        tabs = new QTabWidget;
        layout->addWidget(tabs);
        auto* page = new QWidget;
        // A tab has no object name of its own. Its texts are filed under the name of its page,
        // here tabGeneral.
        page->setObjectName(QStringLiteral("tabGeneral"));
        tabs->addTab(page, QStringLiteral("general"));
        print = new QAction(QStringLiteral("print"), &window);
        print->setObjectName(QStringLiteral("actPrint"));
        // The window already owns the action as its parent; this also puts it in the window's list
        // of actions.
        window.addAction(print);
    }

    template <typename W>
    W* add(QVBoxLayout* layout, const char* objectName, const char* caption)
    {
        auto* widget = new W;
        widget->setObjectName(QLatin1String(objectName));
        // QGroupBox has setTitle but no setText, and the other classes used here have it the other
        // way round. With a plain if both branches would have to compile for each W, and neither
        // kind would.
        if constexpr (std::is_same_v<W, QGroupBox>)
            widget->setTitle(QLatin1String(caption));
        else
            widget->setText(QLatin1String(caption));
        layout->addWidget(widget);
        return widget;
    }

    QWidget window;
    // These pointers are valid only as long as window lives.
    QPushButton* save;
    QPushButton* unlisted;
    QLabel* name;
    QGroupBox* data;
    QCheckBox* active;
    QLineEdit* edit;
    QTabWidget* tabs;
    QAction* print;
};

// Three kinds of key are followed from the sample file to the window: Caption becomes the title, a
// bare object name the caption, and a name with .Hint the tool tip. For instance btnSave.Hint=Save
// the record ends up as the tool tip of save.
TEST_F(LanguageLibraryTest, SetupFormLanguageAppliesTitleCaptionsHintsAndFont)
{
    SampleWindow sample;
    language().SetupFormLanguage(&sample.window, "QZAlpha");

    EXPECT_EQ(sample.window.windowTitle(), QStringLiteral("Sample Window"));
    // The ampersand has to survive, since Qt takes the letter after it as the button's shortcut.
    EXPECT_EQ(sample.save->text(), QStringLiteral("&Save"));
    EXPECT_EQ(sample.save->toolTip(), QStringLiteral("Save the record"));
    EXPECT_EQ(sample.unlisted->text(), QStringLiteral("Keep me"));
    EXPECT_EQ(sample.name->text(), QStringLiteral("Name:"));
    EXPECT_EQ(sample.data->title(), QStringLiteral("Data"));
    EXPECT_EQ(sample.active->text(), QStringLiteral("Active"));
    // Only a hint is listed for the line edit, because its text is the user's input and not a
    // caption.
    EXPECT_EQ(sample.edit->toolTip(), QStringLiteral("Type the name"));
    EXPECT_EQ(sample.tabs->tabText(0), QStringLiteral("General"));
    EXPECT_EQ(sample.tabs->tabToolTip(0), QStringLiteral("General settings"));
    // The hint belongs to the tab itself. Set on the page, it would pop up over the whole content
    // of the tab.
    EXPECT_TRUE(sample.tabs->widget(0)->toolTip().isEmpty());
    EXPECT_EQ(sample.print->text(), QStringLiteral("Print"));
    EXPECT_EQ(sample.print->toolTip(), QStringLiteral("Print the list"));

    const QFont font = sample.window.font();
    EXPECT_EQ(font.family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(font.pointSize(), 11);
    // Style=3 in the sample file stands for bold and italic together.
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(font.italic());
    // A button with no font of its own takes the window's font, so the family has to reach the
    // child controls too.
    EXPECT_EQ(sample.save->font().family(), QStringLiteral("DejaVu Serif"));
}

// QZBeta.ini has no [frmSample] group. The window must keep its captions and must not pick up
// those of QZAlpha, which has a group of that very name.
TEST_F(LanguageLibraryTest, SetupFormLanguageLeavesWindowsWithoutTextsAlone)
{
    SampleWindow sample;
    language().SetupFormLanguage(&sample.window, "QZBeta");
    EXPECT_EQ(sample.window.windowTitle(), QStringLiteral("untitled"));
    EXPECT_EQ(sample.save->text(), QStringLiteral("save"));
    EXPECT_EQ(sample.tabs->tabText(0), QStringLiteral("general"));
}

TEST_F(LanguageLibraryTest, WrittenFormTextsComeBackOnTheNextSetup)
{
    SampleWindow written;
    written.window.setObjectName(QStringLiteral("frmWritten"));
    written.save->setToolTip(QStringLiteral("Stores it"));
    written.tabs->setTabToolTip(0, QStringLiteral("The general page"));
    language().WriteFormLanguage(&written.window, "QZBeta");

    // A second window with the same object name looks for the group the first one wrote. Both
    // start with the same captions, so those checked below are emptied first; otherwise the checks
    // would pass without a single text being read.
    SampleWindow blank;
    blank.window.setObjectName(QStringLiteral("frmWritten"));
    for (QPushButton* button : {blank.save, blank.unlisted})
        button->setText(QString());
    blank.window.setWindowTitle(QString());
    blank.name->setText(QString());
    blank.tabs->setTabText(0, QString());
    blank.print->setText(QString());
    // Reloading makes the setup work from what was stored in the language files, not from texts
    // left over from the writing.
    language().LoadLanguage();
    language().SetupFormLanguage(&blank.window, "QZBeta");

    EXPECT_EQ(blank.window.windowTitle(), QStringLiteral("untitled"));
    EXPECT_EQ(blank.save->text(), QStringLiteral("save"));
    EXPECT_EQ(blank.save->toolTip(), QStringLiteral("Stores it"));
    // This button has no entry in the sample group, but it does in the written one, so writing
    // takes its caption along with the others.
    EXPECT_EQ(blank.unlisted->text(), QStringLiteral("Keep me"));
    EXPECT_EQ(blank.name->text(), QStringLiteral("name"));
    EXPECT_EQ(blank.tabs->tabText(0), QStringLiteral("general"));
    EXPECT_EQ(blank.tabs->tabToolTip(0), QStringLiteral("The general page"));
    EXPECT_EQ(blank.print->text(), QStringLiteral("print"));
    // The texts of the other groups in the file are kept.
    language().SelectLanguage("QZBeta");
    EXPECT_EQ(text(language().GetMessageString("Greeting")), QStringLiteral("Hello from Beta"));
}

// Each text is checked three times: at once, after a reload, and in the file itself. The first
// shows that no reload is needed to see it, the others that it was stored under the right group.
TEST_F(LanguageLibraryTest, PutStringsWriteIntoTheCurrentSection)
{
    struct Case {
        const char* name;
        void (*put)(const char*, const char*);
        const char* (*get)(const char*);
        QString group;
    };
    const LanguageApi& api = language();
    const Case cases[] = {
        {"form", api.PutFormString, api.GetFormString, QStringLiteral("Forms")},
        {"message", api.PutMessageString, api.GetMessageString, QStringLiteral("Messages")},
    };
    api.SelectLanguage("QZBeta");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.put("Added", "Added text");
        EXPECT_EQ(text(c.get("Added")), QStringLiteral("Added text"));
        api.LoadLanguage();
        EXPECT_EQ(text(c.get("Added")), QStringLiteral("Added text"));
        EXPECT_EQ(qz::IniFile::read(folder.path() + QStringLiteral("Language/English/QZBeta.ini"), c.group,
                                    QStringLiteral("Added")),
                  QStringLiteral("Added text"));
    }
    api.SelectLanguage("QZAlpha");
    // The added text went to the QZBeta file alone. Had it gone to the shared Language.ini,
    // QZAlpha would find it too instead of returning the key.
    EXPECT_EQ(text(api.GetMessageString("Added")), QStringLiteral("Added"));
}

TEST_F(LanguageLibraryTest, AWrittenTextReadsBackAsItWasWritten)
{
    const LanguageApi& api = language();
    api.SelectLanguage("QZBeta");
    // Reading strips one pair of outer quotes, as the Padded sample shows, so a text with quotes
    // or blanks at its edges needs an extra pair when it is stored. Written bare, "quoted" would
    // come back without its quotes. The order counts: "plain text" is the seventh entry, and the
    // last check asks for Written7.
    const char* const texts[] = {" (rounded)", "rounded ", "\"quoted\"", "\"", "say \"hi\" now", "  ", "plain text", "\" both \""};
    int n = 0;
    for (const char* written : texts) {
        SCOPED_TRACE(written);
        const QByteArray key = "Written" + QByteArray::number(++n);
        api.PutMessageString(key.constData(), written);
        api.LoadLanguage();
        api.SelectLanguage("QZBeta");
        EXPECT_EQ(text(api.GetMessageString(key.constData())), QString::fromUtf8(written));
    }
    // A text without blanks or quotes at its edges is written as it is.
    EXPECT_EQ(qz::IniFile::read(folder.path() + QStringLiteral("Language/English/QZBeta.ini"), QStringLiteral("Messages"),
                                QStringLiteral("Written7")),
              QStringLiteral("plain text"));
}

// The shipped English texts that the main program and the message boxes rely on.
TEST(ShippedEnglish, HasTheTextsTheSuiteAsksFor)
{
    // The fixture is not used because its SetUp would put the sample languages in the folder. Here
    // the shipped Language folder is copied, and again before the libraries are loaded.
    qztest::ProgramFolder folder;
    qztest::copyPlatformLibraries(folder);
    folder.copyFromApp({QStringLiteral("Language"), QStringLiteral("QZLanguage.ini")});
    qztest::PlatformLibraries libraries(folder);
    const LanguageApi& api = libraries.language;

    EXPECT_EQ(text(api.GetSystemLanguage()), QStringLiteral("English"));
    EXPECT_EQ(text(api.GetLanguageFontName()), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(api.GetLanguageFontSize(), 9);
    struct Case {
        const char* lookup;
        const char* key;
        QString expected;
    };
    const Case exact[] = {
        {"GetFunctionString", "AddMode", QStringLiteral("Add Mode")},
        {"GetFunctionString", "EditMode", QStringLiteral("Edit Mode")},
        {"GetFunctionString", "ViewMode", QStringLiteral("View Mode")},
        {"GetFunctionString", "All", QStringLiteral("All")},
        {"GetMessageString", "SystemMessage", QStringLiteral("System Message")},
        {"GetMessageString", "SystemError", QStringLiteral("System Error")},
    };
    // No section has been selected yet, so these texts have to come from the shared file.
    for (const Case& c : exact) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(text(libraries.languageLookup(c.lookup)(c.key)), c.expected);
    }
    api.SelectLanguage("QZMainKTR");
    const std::pair<const char*, const char*> present[] = {
        {"GetFormString", "LoginUser"},         {"GetFormString", "SystemReady"},
        {"GetFormString", "MainHelp"},          {"GetFormString", "InstallHelp"},
        {"GetFormString", "AboutHelp"},         {"GetMessageString", "NoProgramRight"},
        {"GetMessageString", "ProgramRun"},     {"GetMessageString", "SureToCloseAll"},
        {"GetMessageString", "SystemMessage"},
    };
    for (const auto& [lookup, key] : present) {
        SCOPED_TRACE(key);
        const QString found = text(libraries.languageLookup(lookup)(key));
        // A lookup that finds nothing returns its key, so a text that is merely not empty proves
        // little; it has to differ from the key as well. The wording itself is left free.
        EXPECT_FALSE(found.isEmpty());
        EXPECT_NE(found, QLatin1String(key));
    }
}

} // namespace

// A section or key written twice in a shipped text file would be read only where it first
// stands, so texts added later under the second copy would never show.
TEST(ShippedEnglish, NoFileRepeatsASectionOrAKey)
{
    const QDir english(qztest::appDir() + QStringLiteral("Language/English"));
    const QStringList files = english.entryList({QStringLiteral("*.ini")}, QDir::Files);
    // With no files the loop would check nothing and the test would pass.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        QFile file(english.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        // Collected anew for each file: the same section or key may well appear in two files, as
        // [Messages] does in the shared and the section files.
        QSet<QString> sections, keys;
        QString section;
        int lineNumber = 0;
        for (const QByteArray& raw : file.readAll().split('\n')) {
            ++lineNumber;
            // Trimming also drops the carriage return that stays behind when a file with Windows
            // line ends is split at line feeds.
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.startsWith(u'[') && line.endsWith(u']')) {
                // Compared in lower case, so [Forms] and [forms] count as the same section.
                section = line.mid(1, line.size() - 2).toLower();
                EXPECT_FALSE(sections.contains(section)) << name.toStdString() << ":" << lineNumber << " " << line.toStdString();
                sections.insert(section);
            } else if (!line.startsWith(u';') && line.contains(u'=')) {
                // Joined with its section, because a key may return under another one. Under
                // [frmSample], "btnSave.Hint=Save" becomes "frmsample/btnsave.hint"; only the part
                // before the first equals sign counts, so a text may contain more of them.
                const QString key = section + u'/' + line.section(u'=', 0, 0).trimmed().toLower();
                EXPECT_FALSE(keys.contains(key)) << name.toStdString() << ":" << lineNumber << " " << line.toStdString();
                keys.insert(key);
            }
        }
    }
}
