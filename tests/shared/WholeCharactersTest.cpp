// Texts are counted and cut by characters: a character outside the basic plane counts once, and
// a cut never falls inside a character as a reader sees it.
#include "qz/WholeCharacters.h"

#include <gtest/gtest.h>

namespace {

TEST(WholeCharacters, ACutKeepsOnlyWholeCharacters)
{
    struct Case { const char* what; const char* text; int count; const char* kept; };
    const Case cases[] = {
        {"short enough", "Ann", 20, "Ann"},
        {"plain letters", "Annabel", 4, "Anna"},
        {"an emoji just inside", "abc😀d", 4, "abc😀"},
        {"an emoji at the cut", "abc😀d", 3, "abc"},
        {"letters of other scripts", "日本語テキスト", 3, "日本語"},
        {"a letter with a combining mark at the cut", "Rene\u0301e", 4, "Ren"},
        {"a letter with its mark just inside", "Rene\u0301e", 5, "Rene\u0301"},
        {"a flag at the cut", "ab🇩🇪", 3, "ab"},
        {"a joined emoji sequence at the cut", "a👩‍💻b", 3, "a"},
        {"nothing", "abc", 0, ""},
    };
    for (const Case& c : cases) {
        const QString kept = qz::leftCharacters(QString::fromUtf8(c.text), c.count);
        EXPECT_EQ(kept, QString::fromUtf8(c.kept)) << c.what;
        EXPECT_LE(qz::characterCount(kept), c.count) << c.what;
    }
}

TEST(WholeCharacters, ACharacterOutsideTheBasicPlaneCountsOnce)
{
    EXPECT_EQ(qz::characterCount(QString::fromUtf8("a😀b")), 3);
    EXPECT_EQ(qz::characterCount(QString::fromUtf8("日本")), 2);
    EXPECT_EQ(qz::characterCount(QString()), 0);
}

} // namespace
