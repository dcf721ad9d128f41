// A tooltip that waits a little for the mouse but shows at once for the
// keyboard, whose focus frame says which control it is about.
#include "host/ControlTip.h"

#include "host/GuiFocus.h"

#include <imgui.h>

namespace {

constexpr float kTooltipDelay = 0.45f;  // seconds a control is hovered before its tooltip shows

}  // namespace

void Tip(const char* text)
{
    const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled) && HoverSeconds() > kTooltipDelay;
    const bool focused = LastItemHasShownFocus();
    if (!hovered && !focused) return;
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 24.0f);
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}
