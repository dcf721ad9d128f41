// The download area drawn with Dear ImGui (no display: frames are built and
// never rendered) inside a panel with the settings window's Tab walk: Tab and
// Shift+Tab reach its enabled controls in order, and the control reached shows
// its tooltip at once.
#include "host/DownloadArea.h"

#include "host/FocusWalk.h"
#include "host/SettingsSheet.h"
#include "platform/WebFetch.h"
#include "support/HeadlessGui.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

namespace {

class DownloadAreaWalkTest : public ::testing::Test {
protected:
    HeadlessGui gui;
    SettingsSheet sheet;
    DownloadArea area;
    FocusWalk walk;

    void SetUp() override
    {
        sheet.webHost = "https://cars.example.org";
        StartDownloadArea(&area, sheet);
        FetchResult fetched;
        fetched.ok = true;
        fetched.finalUrl = "https://cars.example.org/mac/zips/tarvo/carTypes.plist";
        const std::string list = "(\"Truck;t.car\", \"Van;v.car\")";
        fetched.body.assign(list.begin(), list.end());
        CheckFetchedCatalogue(&area.catalogue, fetched, nullptr);
    }

    struct Frame {
        std::string focused;  // the control with the keyboard's focus, "" for none of the area's
        bool tooltip = false;
    };

    // One frame after a Tab (1), a Shift+Tab (-1) or no key (0).
    Frame Draw(int tab)
    {
        ImGui::NewFrame();
        walk.BeginFrame(tab, false);
        ImGui::Begin("panel");
        DrawDownloadArea(&area, &sheet, nullptr, &walk, true);
        Frame frame;
        ImGui::PushID("downloads");
        for (const char* control : {"##webhost", "Check for downloads", "##available", "Download"})
            if (GImGui->NavId == ImGui::GetID(control) && !GImGui->NavDisableHighlight) frame.focused = control;
        ImGui::PopID();
        for (const ImGuiWindow* w : GImGui->Windows)
            frame.tooltip = frame.tooltip || ((w->Flags & ImGuiWindowFlags_Tooltip) != 0 && w->Active);
        ImGui::End();
        ImGui::EndFrame();
        return frame;
    }
};

TEST_F(DownloadAreaWalkTest, TabWalksTheEnabledControlsInOrderAndEachShowsItsTooltip)
{
    Draw(0);  // the walk learns the controls
    struct Step {
        int tab;
        const char* focused;
    };
    const Step steps[] = {
        {1, "##webhost"}, {1, "Check for downloads"}, {1, "##available"}, {1, "Download"},
        {1, "##webhost"},  // round again
        {-1, "Download"}, {-1, "##available"},
    };
    for (const Step& step : steps) {
        // a text field reached takes its focus in the frame after the key, as
        // the window's next frame follows a key at once
        Draw(step.tab);
        const Frame frame = Draw(0);
        EXPECT_EQ(frame.focused, step.focused);
        // the combo has no tooltip of its own
        EXPECT_EQ(frame.tooltip, frame.focused != "##available") << frame.focused;
    }
}

TEST_F(DownloadAreaWalkTest, DisabledControlsAreSteppedOver)
{
    area.webHost[0] = '\0';  // nothing to check, nothing listed
    area.catalogue.Cleanup();
    FillDownloadMenu(&area.catalogue);
    Draw(0);
    for (int round = 0; round < 2; ++round) {
        Draw(1);
        EXPECT_EQ(Draw(0).focused, "##webhost");
    }
}

}  // namespace
