// The settings window's Tab walk drawn with Dear ImGui (no display: frames are
// built and never rendered) over a panel laid out as the window's: a folder
// field and its button that are disabled in some states of the ground source,
// then more controls down to Save. Tab and Shift+Tab reach every enabled
// control in order and round again, whatever is disabled; the open list of a
// combo chooses on Return.
#include "host/FocusWalk.h"
#include "host/GuiFocus.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

namespace {

class FocusWalkTest : public ::testing::Test {
protected:
    ImGuiContext* context = ImGui::CreateContext();
    FocusWalk walk;
    bool folderEnabled = false;
    bool check = false;
    char folder[64] = "/pictures";
    char count[16] = "5";
    int detail = 1;

    void SetUp() override
    {
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;  // as the window has it
        for (int key = 0; key < ImGuiKey_COUNT; ++key) io.KeyMap[key] = key;  // a key map, never pressed
        io.DisplaySize = ImVec2(800.0f, 600.0f);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
    }
    void TearDown() override { ImGui::DestroyContext(context); }

    static const char* DetailText(void*, int i)
    {
        static const char* const kItems[] = {"low", "normal", "high"};
        return kItems[i];
    }

    // One frame after a Tab (1), a Shift+Tab (-1) or no key (0), Return
    // pressed or not; the name of the control whose focus frame shows.
    std::string Draw(int tab, bool enter = false)
    {
        ImGui::NewFrame();
        walk.BeginFrame(tab, false);
        ImGui::Begin("panel");
        std::vector<std::pair<std::string, ImGuiID>> ids;
        const auto note = [&](const char* name) { ids.push_back({name, LastEnabledItem()}); };
        walk.Before(false);
        ImGui::Checkbox("check", &check);
        walk.After();
        note("check");
        ImGui::BeginDisabled(!folderEnabled);
        walk.Before(true);
        ImGui::InputText("##folder", folder, sizeof folder, ImGuiInputTextFlags_AutoSelectAll);
        walk.After();
        note("folder");
        walk.Before(false);
        ImGui::Button("Choose...");
        walk.After();
        note("choose");
        ImGui::EndDisabled();
        walk.Before(false);
        ChoiceList("##detail", &detail, 3, DetailText, nullptr, enter);
        walk.After();
        note("detail");
        walk.Before(true);
        ImGui::InputText("##count", count, sizeof count, ImGuiInputTextFlags_AutoSelectAll);
        walk.After();
        note("count");
        walk.Before(false);
        ImGui::Button("Save");
        walk.After();
        note("save");
        std::string focused;
        for (const auto& [name, id] : ids)
            if (id != 0 && id == ShownFocus()) focused = name;
        ImGui::End();
        ImGui::EndFrame();
        return focused;
    }

    // A key's frame, then the frame after it: a text field reached takes its
    // focus in the next frame, which in the window follows a key at once.
    std::string Press(int tab)
    {
        Draw(tab);
        return Draw(0);
    }
};

TEST_F(FocusWalkTest, TabAndShiftTabReachEveryEnabledControlAndGoRound)
{
    const struct {
        bool folderEnabled;
        std::vector<std::string> order;
    } cases[] = {
        {false, {"check", "detail", "count", "save"}},
        {true, {"check", "folder", "choose", "detail", "count", "save"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folderEnabled ? "folder enabled" : "folder disabled");
        folderEnabled = c.folderEnabled;
        Draw(0);  // the walk learns the controls
        for (int round = 0; round < 2; ++round)
            for (const std::string& expected : c.order) EXPECT_EQ(Press(1), expected);
        for (int round = 0; round < 2; ++round)
            for (size_t i = c.order.size(); i-- > 0;) {
                // from the last control Shift+Tab goes on backwards, and from the first round to the last
                const size_t at = (i + c.order.size() - 1) % c.order.size();
                EXPECT_EQ(Press(-1), c.order[at]);
            }
    }
}

TEST_F(FocusWalkTest, ReturnChoosesTheHighlightedItemOfAnOpenList)
{
    Draw(0);
    EXPECT_EQ(Press(1), "check");
    EXPECT_EQ(Press(1), "detail");
    // Space opens the list with the current item highlighted, Down moves on
    ImGuiIO& io = ImGui::GetIO();
    const auto withNav = [&](ImGuiNavInput input) {
        io.NavInputs[input] = 1.0f;
        Draw(0);
        io.NavInputs[input] = 0.0f;
        Draw(0);
    };
    withNav(ImGuiNavInput_Activate);
    ASSERT_TRUE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) << "Space did not open the list";
    withNav(ImGuiNavInput_DpadDown);
    EXPECT_EQ(detail, 1) << "highlighting chooses nothing";
    Draw(0, true);
    EXPECT_EQ(detail, 2);
    Draw(0);
    EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) << "the list stays open after Return";
}

}  // namespace
