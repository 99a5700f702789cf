// The About box's mark panel, lines and version text, and the progress box's cycling bar.
#include "FakeShell.h"
#include "ProgramFolder.h"
#include "TfrmAbout.h"
#include "TfrmProcess.h"

#include <QDate>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace qzmain;
using shelltest::FakeLibraries;

namespace {

// Each test opens About boxes on an ini file that it writes itself. Members are destroyed in
// reverse order, so the box goes before the folder with its ini file and before the fake
// libraries.
class AboutTest : public ::testing::Test {
protected:
    TfrmAbout& open(const QByteArray& settings = {})
    {
        // The settings are on disk before the box that is given their path exists.
        folder.writeFile("QZMain.ini", settings);
        // On a second call the new box is built first and the assignment then destroys the old
        // one, so a reference from an earlier open() must not be used again.
        about = std::make_unique<TfrmAbout>(nullptr, folder.path() + "QZMain.ini");
        about->show();
        return *about;
    }

    FakeLibraries libraries;
    qztest::ProgramFolder folder;
    std::unique_ptr<TfrmAbout> about;
};

TEST_F(AboutTest, MarkPanelTogglesOnTheTimerAndOnTheIcon)
{
    TfrmAbout& box = open();
    EXPECT_FALSE(box.pnMark()->isVisible());
    EXPECT_FALSE(box.lblCorp()->isVisible());
    EXPECT_TRUE(box.tmrShow()->isActive());
    // The test calls tmrShowTimer() itself instead of waiting; this check ties one such call to 10
    // seconds.
    EXPECT_EQ(box.tmrShow()->interval(), 10000);

    // Left open: shown after 10 seconds, hidden after 20, and the company label stays.
    box.tmrShowTimer();
    EXPECT_TRUE(box.pnMark()->isVisible());
    EXPECT_TRUE(box.lblCorp()->isVisible());
    box.tmrShowTimer();
    EXPECT_FALSE(box.pnMark()->isVisible());
    EXPECT_TRUE(box.lblCorp()->isVisible());

    // An icon click shows the panel at once; the next tick hides it.
    box.imgIconClick();
    EXPECT_TRUE(box.pnMark()->isVisible());
    box.tmrShowTimer();
    EXPECT_FALSE(box.pnMark()->isVisible());
}

TEST_F(AboutTest, ShowsTheTextsAndOnlyTheLinesThatAreSet)
{
    // Keys other than "SystemAbout" come back as themselves, which is why the version label is
    // expected to begin with the key "Version".
    qz::GetFormString = [](const char* key) { return key == std::string("SystemAbout") ? "About text" : key; };
    const struct {
        QByteArray settings;
        bool web;
        bool mail;
    } cases[] = {
        {"", false, false},
        {"[About]\nWebSite=www.example.org\n", true, false},
        {"[About]\nWebSite=www.example.org\nMailAddress=service@example.org\n", true, true},
    };
    for (const auto& c : cases) {
        TfrmAbout& box = open(c.settings);
        // isVisible() is false under a hidden ancestor, so the mark panel is brought up before the
        // two lines are checked.
        box.imgIconClick();
        EXPECT_EQ(box.findChild<QLabel*>("lblWebSite")->isVisible(), c.web) << c.settings.constData();
        EXPECT_EQ(box.findChild<QLabel*>("lblMail")->isVisible(), c.mail) << c.settings.constData();
        EXPECT_EQ(box.moComments()->toPlainText(), "About text");
        EXPECT_EQ(box.lblVersion()->text(), "Version" + aboutVersionText());
        box.findChild<QPushButton*>("btnOk")->click();
        EXPECT_FALSE(box.isVisible());
    }
    // Three cases give three pairs; replacing a box that is already closed must not add another
    // sound.
    EXPECT_EQ(FakeLibraries::sounds(), QStringList({"PlaySoundOpen", "PlaySoundClose", "PlaySoundOpen",
                                                    "PlaySoundClose", "PlaySoundOpen", "PlaySoundClose"}));
}

TEST(AboutText, VersionCarriesTheIsoBuildDate)
{
    // __DATE__ pads a one-digit day with a blank, hence the two blanks here and the zero in the
    // result.
    EXPECT_EQ(isoBuildDate("Jan  5 2024"), "2024-01-05");
    EXPECT_EQ(isoBuildDate("Dec 31 1999"), "1999-12-31");
    EXPECT_EQ(isoBuildDate("Foo 31 1999"), "");
    // The program and this test may be compiled on either side of a midnight.
    const QString text = aboutVersionText();
    ASSERT_TRUE(text.startsWith(" 1.0 [") && text.endsWith("]")) << text.toStdString();
    // " 1.0 [" takes six characters, so the ten characters of the date start at index 6.
    const QDate built = QDate::fromString(text.mid(6, 10), Qt::ISODate);
    const QDate tested = QDate::fromString(isoBuildDate(__DATE__), Qt::ISODate);
    ASSERT_TRUE(tested.isValid());
    EXPECT_TRUE(built.isValid() && qAbs(built.daysTo(tested)) <= 1) << text.toStdString();
}

TEST(AboutText, LinksAreBuiltAsEncodedUrls)
{
    EXPECT_EQ(webSiteUrl("www.example.org").toString(), "http://www.example.org");
    // Outer blanks go, a given scheme stays, and the inner blank becomes %20.
    EXPECT_EQ(webSiteUrl(" https://example.org/a b ").toString(QUrl::FullyEncoded), "https://example.org/a%20b");
    EXPECT_FALSE(webSiteUrl("").isValid());
    // A raw "&" would end the subject within the query, so it must arrive as %26.
    EXPECT_EQ(mailUrl("service@example.org", "QZKTR & more?").toString(QUrl::FullyEncoded),
              "mailto:service@example.org?subject=QZKTR%20%26%20more%3F");
}

TEST(Process, BarCyclesThroughFiftyStepsOnItsTimer)
{
    TfrmProcess box;
    EXPECT_EQ(box.pbProcess()->maximum(), 50);
    EXPECT_EQ(box.tmrProcess()->interval(), 100);
    EXPECT_FALSE(box.tmrProcess()->isActive());
    // These are 49 calls; the 50th returns the bar to 0 instead of showing its maximum.
    for (int tick = 1; tick < 50; ++tick)
        box.tmrProcessTimer();
    EXPECT_EQ(box.pbProcess()->value(), 49);
    box.tmrProcessTimer();
    EXPECT_EQ(box.pbProcess()->value(), 0);
    box.tmrProcessTimer();
    EXPECT_EQ(box.pbProcess()->value(), 1);
}

} // namespace
