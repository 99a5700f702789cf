// The design space of the work-flow pictures and the picture values of the menu ini.
#include "DesignSpace.h"

#include <gtest/gtest.h>

using namespace qzmain;

namespace {

// One scaling case: design is x, y, width, height in a 750 by 700 space, expected the result
// within a picture of the given size.
struct Placement {
    QSize picture;
    DesignRect design;
    QRect expected;
};

TEST(DesignSpace, ScalesTruncatesAndAddsTheInset)
{
    // The inset of 2 goes on all four values, width and height included: at scale 2, x 100 becomes
    // 202 and width 120 becomes 242.
    const Placement cases[] = {
        {QSize(1500, 1400), {100, 50, 120, 40}, QRect(202, 102, 242, 82)},
        // 1000 / 750 and 600 / 700 leave fractions, which are dropped before the inset.
        {QSize(1000, 600), {100, 50, 50, 40}, QRect(135, 44, 68, 36)},
        {QSize(750, 700), {0, 0, 750, 700}, QRect(2, 2, 752, 702)},
    };
    for (const Placement& c : cases)
        EXPECT_EQ(placeInPicture(c.design, designScale(c.picture)), c.expected)
            << c.picture.width() << " x " << c.picture.height();
}

TEST(DesignSpace, PictureValuesSplitIntoCodeAndFourWholeNumbers)
{
    const auto parsed = parsePictureValue("BasicDataHolderI,100,50,120,40");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->code, "BasicDataHolderI");
    EXPECT_EQ(parsed->rect, (DesignRect{100, 50, 120, 40}));
    // Blanks around the code are trimmed, and blanks around the numbers do not make the value
    // unusable.
    EXPECT_EQ(parsePictureValue(" Code , 1, 2 ,3,4 ")->code, "Code");

    // Exactly five fields are required; a fraction such as 4.5 is refused, not truncated.
    for (const char* unusable : {"", "A,1", "Code,1,2,3", "Code,1,2,x,4", "Code,1,2,3,4.5", "Code,1,2,3,4,5"})
        EXPECT_FALSE(parsePictureValue(unusable)) << unusable;
}

TEST(DesignSpace, KeysNameTheMainOrTheSubGroup)
{
    // A sub group of 0 selects the Main form and is left out of the key; numbers are padded to two
    // digits.
    EXPECT_EQ(pictureKey("Map", 1, 0, 5), "MainMap-01-05");
    EXPECT_EQ(pictureKey("Label", 1, 0, 29), "MainLabel-01-29");
    EXPECT_EQ(pictureKey("Map", 2, 3, 12), "SubMap-02-03-12");
    EXPECT_EQ(pictureKey("Label", 12, 1, 1), "SubLabel-12-01-01");
}

} // namespace
