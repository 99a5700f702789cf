// Texts are counted and cut by characters: a character outside the basic plane counts once, and
// a cut never falls inside a character as a reader sees it. A text box held to a length in
// characters takes what is pasted into it up to that length, in whole characters.
#include "qz/CharacterLimit.h"
#include "qz/WholeCharacters.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QRegularExpressionValidator>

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
        // At most, not equal: a cut that would split a character keeps fewer than the count, as
        // "Ren" does with 3 of 4.
        EXPECT_LE(qz::characterCount(kept), c.count) << c.what;
    }
}

TEST(WholeCharacters, ACharacterOutsideTheBasicPlaneCountsOnce)
{
    // Four UTF-16 units, since the emoji takes a surrogate pair, yet three characters;
    // QString::size() would give 4.
    EXPECT_EQ(qz::characterCount(QString::fromUtf8("a😀b")), 3);
    EXPECT_EQ(qz::characterCount(QString::fromUtf8("日本")), 2);
    EXPECT_EQ(qz::characterCount(QString()), 0);
}

TEST(WholeCharacters, ABoxTakesWhatIsPastedUpToItsLengthInWholeCharacters)
{
    const QString grin = QString::fromUtf8("😀");
    struct Case { const char* what; int length; QString held; int cursor; QString pasted; QString kept; };
    // The room left is the length less what the box holds. With "ab" held at length 5, three of
    // the four pasted emoji go in at the cursor and the b after it stays.
    const Case cases[] = {
        {"a reason filled to its last character", 255, {}, 0, QString(254, u'a') + grin, QString(254, u'a') + grin},
        {"emoji only, fewer than the length", 255, {}, 0, grin.repeated(128), grin.repeated(128)},
        {"a name of 21 characters", 40, {}, 0, QStringLiteral("a") + grin.repeated(20), QStringLiteral("a") + grin.repeated(20)},
        {"a number with emoji", 10, {}, 0, QStringLiteral("H") + grin.repeated(5), QStringLiteral("H") + grin.repeated(5)},
        {"too long: cut before the emoji", 3, {}, 0, QStringLiteral("abc") + grin + QStringLiteral("d"), QStringLiteral("abc")},
        {"too long: the emoji that would be half", 10, QString(9, u'x'), 9, grin.repeated(6), QString(9, u'x') + grin},
        {"pasted in the middle: the pasted text is cut", 5, QStringLiteral("ab"), 1, grin.repeated(4),
         QStringLiteral("a") + grin.repeated(3) + QStringLiteral("b")},
        {"a letter with its mark is one", 4, {}, 0, QStringLiteral("Rene\u0301e"), QStringLiteral("Ren")},
        {"far more emoji than the length", 255, {}, 0, grin.repeated(300), grin.repeated(255)},
        {"a letter, then far more emoji", 255, {}, 0, QStringLiteral("a") + grin.repeated(300), QStringLiteral("a") + grin.repeated(254)},
        {"a full box takes nothing more", 3, QStringLiteral("abc"), 3, grin, QStringLiteral("abc")},
    };
    for (const Case& c : cases) {
        QLineEdit box;
        qz::holdToCharacters(&box, c.length);
        box.setText(c.held);
        // Has to follow setText, which moves the cursor to the end; otherwise the paste in the
        // middle would land after the b.
        box.setCursorPosition(c.cursor);
        QApplication::clipboard()->setText(c.pasted);
        box.paste();
        EXPECT_EQ(box.text(), c.kept) << c.what;
        const QList<uint> characters = box.text().toUcs4(); // a half character becomes U+FFFD
        EXPECT_FALSE(characters.contains(QChar::ReplacementCharacter)) << c.what << ": no half character";
    }
}

TEST(WholeCharacters, ABoxKeepsItsOwnValidatorAndItsLatestLength)
{
    QLineEdit digits;
    digits.setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), &digits));
    qz::holdToCharacters(&digits, 3);
    // The whole insertion is refused, not shortened to "12": cutting to length must not get round
    // the box's own validator.
    digits.insert(QStringLiteral("12a"));
    EXPECT_EQ(digits.text(), QString()) << "a letter is no digit";
    // Digits only, so the validator agrees and just the length cuts it to three.
    digits.insert(QStringLiteral("12345"));
    EXPECT_EQ(digits.text(), QStringLiteral("123"));

    // A key box whose length changes with the window's mode takes the latest length.
    QLineEdit key;
    qz::holdToCharacters(&key, 10);
    qz::holdToCharacters(&key, 4);
    key.insert(QStringLiteral("abcdef"));
    EXPECT_EQ(key.text(), QStringLiteral("abcd"));
    // Raising the length must lift the earlier 4: "abcd" leaves room for two more, so "ef" of
    // "efgh" goes in. Were the older limit still in force, the text would stay "abcd".
    qz::holdToCharacters(&key, 6);
    key.insert(QStringLiteral("efgh"));
    EXPECT_EQ(key.text(), QStringLiteral("abcdef"));
}

} // namespace
