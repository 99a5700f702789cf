// Key texts compare trimmed with the ASCII letters A-Z taken as a-z; every other difference
// makes another key.
#include "qz/KeyText.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyText, KeysAreTheSameOnlyWhenEqualTrimmedAndWithoutAsciiCase)
{
    struct Case { const char* a; const char* b; bool same; };
    const Case cases[] = {
        {"H1", "h1", true},   {" H1 ", "H1", true}, {"É1", "é1", false}, {"E1", "É1", false},
        {"s1", "ß1", false},  {"H1", "H1 X", false}, {"", " ", true},     {"Å", "å", false},
    };
    for (const Case& c : cases) {
        const QString a = QString::fromUtf8(c.a), b = QString::fromUtf8(c.b);
        EXPECT_EQ(qz::sameKey(a, b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(qz::foldedKey(a) == qz::foldedKey(b), c.same) << c.a << " / " << c.b;
        // The set starts with a alone, so insert(b) returns true just when b is a new key: after
        // "H1", inserting "h1" returns false.
        qz::KeySet set({a});
        EXPECT_EQ(set.contains(b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(set.insert(b), !c.same) << c.a << " / " << c.b;
    }
    // " dÉ" loses its space and "DÉ" folds to "dÉ", so they match; É itself is not folded.
    EXPECT_TRUE(qz::containsKey({"D1", "DÉ"}, " dÉ"));
    // Here é and É differ, because folding stops at ASCII.
    EXPECT_FALSE(qz::containsKey({"D1", "DÉ"}, "Dé"));
}

} // namespace
