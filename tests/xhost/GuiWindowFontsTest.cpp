// The settings window's fonts on Xvfb: names that arrive after the window
// opened (a catalogue's entries in Cyrillic) have their glyphs from the next
// frame on, where the atlas made at the start held Latin only.
#include "XHostTest.h"

#include "platform/GuiWindow.h"

#include <imgui.h>

namespace {

class GuiWindowFonts : public XHostTest {};

bool HasGlyph(ImWchar c)
{
    const ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    return atlas->Fonts.Size > 0 && atlas->Fonts[0]->FindGlyphNoFallback(c) != nullptr;
}

}  // namespace

TEST_F(GuiWindowFonts, TextShownLaterGetsItsGlyphsAtTheNextFrame)
{
    GuiWindowRequest request;
    request.title = "Fonts";
    request.fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    request.shownText = "K\xC3\xA4" "fer";  // Käfer
    std::string error;
    GuiWindow* window = OpenGuiWindow(request, &error);
    ASSERT_NE(window, nullptr) << error;
    ASSERT_TRUE(BeginGuiFrame(window, 0, 0));
    EXPECT_TRUE(HasGlyph(0xE4));
    EXPECT_FALSE(HasGlyph(0x416)) << "Ж is in no name yet";
    EXPECT_TRUE(EndGuiFrame(window, true));

    ShowGuiText(window, "\xD0\x96\xD1\x83\xD0\xBA");  // Жук, from a catalogue
    ASSERT_TRUE(BeginGuiFrame(window, 0, 0));
    EXPECT_TRUE(HasGlyph(0x416));
    EXPECT_TRUE(HasGlyph(0x443));
    EXPECT_TRUE(HasGlyph(0xE4)) << "what was there before stays";
    ImGui::Begin("names");
    ImGui::TextUnformatted("\xD0\x96\xD1\x83\xD0\xBA K\xC3\xA4" "fer");
    ImGui::End();
    EXPECT_TRUE(EndGuiFrame(window, true));
    CloseGuiWindow(window);
}
