// A Dear ImGui context for tests, set up as the settings window's (keyboard
// navigation on) with no display: frames are built and never rendered.
#pragma once

struct ImGuiContext;

class HeadlessGui {
public:
    HeadlessGui();
    ~HeadlessGui();
    HeadlessGui(const HeadlessGui&) = delete;
    HeadlessGui& operator=(const HeadlessGui&) = delete;

private:
    ImGuiContext* context_ = nullptr;
};
