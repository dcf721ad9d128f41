// The headless ImGui context: an 800 x 600 display, a frame of 1/60 s, the
// font atlas built so that frames can begin.
#include "support/HeadlessGui.h"

#include <imgui.h>

HeadlessGui::HeadlessGui() : context_(ImGui::CreateContext())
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

HeadlessGui::~HeadlessGui() { ImGui::DestroyContext(context_); }
