// Labels in any script: a line drawn with the system's fonts has ink for
// every character it can draw, each character its own shape (not one
// replacement box for all that are not ASCII), and nothing for an empty line.
#include "platform/TextLine.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>

namespace {

long Ink(const TextBitmap& line) { return std::accumulate(line.alpha.begin(), line.alpha.end(), 0L); }

}  // namespace

TEST(TextLine, EveryScriptTheFontsCoverIsDrawnInItsOwnShapes)
{
    TextBitmap latin, umlaut, cyrillic, other, empty;
    ASSERT_TRUE(RasterTextLine("a", 18.0f, &latin));
    ASSERT_TRUE(RasterTextLine("\xC3\xA4", 18.0f, &umlaut));     // ä
    ASSERT_TRUE(RasterTextLine("\xD0\x96", 18.0f, &cyrillic));   // Ж
    ASSERT_TRUE(RasterTextLine("\xD0\xAF", 18.0f, &other));      // Я
    for (const TextBitmap* line : {&latin, &umlaut, &cyrillic, &other}) {
        EXPECT_GT(line->width, 0);
        EXPECT_EQ(line->alpha.size(), static_cast<size_t>(line->width) * line->height);
        EXPECT_GT(Ink(*line), 255L * 8) << "a character drawn as nothing";
    }
    EXPECT_GE(latin.height, 18);
    EXPECT_GT(latin.baseline, 0);
    EXPECT_LT(latin.baseline, latin.height);
    // ä is a with its dots: more ink, the same width
    EXPECT_GT(Ink(umlaut), Ink(latin));
    EXPECT_EQ(umlaut.width, latin.width);
    EXPECT_NE(cyrillic.alpha, other.alpha) << "two letters drawn as the same box";

    TextBitmap word;
    ASSERT_TRUE(RasterTextLine("\xD0\x96\xD1\x83\xD0\xBA K\xC3\xA4" "fer", 18.0f, &word));  // Жук Käfer
    EXPECT_GT(word.width, 6 * latin.width);
    ASSERT_TRUE(RasterTextLine("", 18.0f, &empty));
    EXPECT_EQ(empty.width, 0);
    EXPECT_TRUE(empty.alpha.empty());
}
