// The settings window's Tab walk drawn with Dear ImGui (no display: frames are
// built and never rendered) over a panel laid out as the window's: a folder
// field and its button that are disabled in some states of the ground source,
// then more controls down to Save. Tab and Shift+Tab reach every enabled
// control in order and round again, whatever is disabled; the open list of a
// combo chooses on Return.
#include "host/FocusWalk.h"
#include "host/GuiFocus.h"
#include "support/HeadlessGui.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

namespace {

class FocusWalkTest : public ::testing::Test {
protected:
    HeadlessGui gui;
    FocusWalk walk;
    bool folderEnabled = false;
    bool check = false;
    char folder[64] = "/pictures";
    char count[16] = "5";
    int detail = 1;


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
        // each control as the window draws it: inside the walk, then named
        const auto walked = [&](const char* name, bool textField, const auto& draw) {
            walk.Before(textField);
            draw();
            walk.After();
            ids.push_back({name, LastEnabledItem()});
        };
        walked("check", false, [&] { ImGui::Checkbox("check", &check); });
        ImGui::BeginDisabled(!folderEnabled);
        walked("folder", true,
               [&] { ImGui::InputText("##folder", folder, sizeof folder, ImGuiInputTextFlags_AutoSelectAll); });
        walked("choose", false, [&] { ImGui::Button("Choose..."); });
        ImGui::EndDisabled();
        walked("detail", false, [&] { ChoiceList("##detail", &detail, 3, DetailText, nullptr, enter); });
        walked("count", true,
               [&] { ImGui::InputText("##count", count, sizeof count, ImGuiInputTextFlags_AutoSelectAll); });
        walked("save", false, [&] { ImGui::Button("Save"); });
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
