// The settings window's glyphs for names in any script: the code points of
// UTF-8 text, which installed font draws each (DejaVu Sans has Latin, Greek
// and Cyrillic; fontconfig is asked for the rest), and an ImGui atlas built
// from them that holds the glyphs, where the default ranges held Latin only.
#include "platform/GuiFonts.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <imgui.h>

#include <string>
#include <vector>

namespace {

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

}  // namespace

TEST(GuiFonts, TextCodepointsAreTheCharactersBeyondAscii)
{
    const struct {
        std::string text;
        std::vector<uint32_t> codepoints;
    } cases[] = {
        {"Roadster", {}},
        {"Käfer", {0xE4}},
        {"Жук Жигули", {0x416, 0x433, 0x438, 0x43B, 0x443, 0x43A}},
        {"軽トラ", {0x30C8, 0x30E9, 0x8EFD}},
        {"\xF0\x9F\x9A\x97", {0x1F697}},          // four bytes: an automobile
        {"a\xC3", {}},                            // cut short
        {"\xE4\xBD", {}},                         // cut short too
        {"\x80\xBF x \xC3\xA4", {0xE4}},          // stray continuation bytes
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> expected = c.codepoints;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(TextCodepoints(c.text), expected) << c.text;
    }
}

TEST(GuiFonts, TheMainFontDrawsWhatItHasAndAnAtlasHoldsThoseGlyphs)
{
    const std::vector<FontCover> covers = CoverCodepoints(kDejaVu, TextCodepoints("Käfer Жук Ελλάδα"));
    ASSERT_FALSE(covers.empty());
    EXPECT_EQ(covers[0].file, kDejaVu);
    EXPECT_EQ(covers[0].codepoints, TextCodepoints("Käfer Жук Ελλάδα")) << "DejaVu Sans has all of them";

    // a character beyond every installed font is left out, not handed to a font without it
    const std::vector<FontCover> none = CoverCodepoints(kDejaVu, {0x10FFFD});  // a private-use character
    for (const FontCover& cover : none) EXPECT_TRUE(cover.codepoints.empty()) << cover.file;

    ImFontAtlas atlas;
    FontRanges keep;
    ASSERT_TRUE(AddFontsForText(&atlas, kDejaVu, 15.0f, "Жук Käfer", &keep));
    ASSERT_TRUE(atlas.Build());
    ImFont* font = atlas.Fonts[0];
    for (const uint32_t c : {0x416u, 0x443u, 0x43Au, 0xE4u, static_cast<uint32_t>('K')})
        EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr) << std::hex << c;
    EXPECT_EQ(font->FindGlyphNoFallback(static_cast<ImWchar>(0x42F)), nullptr) << "Я is in no name: not loaded";

    ImFontAtlas unread;
    EXPECT_FALSE(AddFontsForText(&unread, "/no/such/font.ttf", 15.0f, "x", &keep));
    EXPECT_EQ(unread.Fonts.Size, 0);
}
