// A tooltip that waits a little for the mouse but shows at once for the
// keyboard, whose focus frame says which control it is about.
#include "host/ControlTip.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace {

constexpr float kTooltipDelay = 0.45f;  // seconds a control is hovered before its tooltip shows

}  // namespace

void Tip(const char* text)
{
    const ImGuiContext& g = *GImGui;
    const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled) && g.HoveredIdTimer > kTooltipDelay;
    const bool focused = !g.NavDisableHighlight && g.NavId != 0 && g.NavId == g.LastItemData.ID;
    if (!hovered && !focused) return;
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 24.0f);
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}
