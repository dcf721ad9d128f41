// Dear ImGui 1.86's navigation state behind plain calls: NavId, the hidden
// focus frame, ActiveId and the focus setters are internal to ImGui.
#include "host/GuiFocus.h"

#include <imgui_internal.h>

// Reads and sets the navigation state in ImGui's global context, which must exist before any call
// here. ShownFocus gives 0 while the highlight is hidden, even if NavId still holds an item. The
// functions about the last item read LastItemData, so call them right after drawing it, before
// another item replaces it.
ImGuiID ShownFocus() { return GImGui->NavDisableHighlight ? 0 : GImGui->NavId; }

bool LastItemHasShownFocus()
{
    const ImGuiID id = GImGui->LastItemData.ID;
    // An item without an id would otherwise match the 0 that ShownFocus gives for a hidden frame.
    return id != 0 && ShownFocus() == id;
}

ImGuiID LastEnabledItem()
{
    const ImGuiLastItemData& item = GImGui->LastItemData;
    return (item.InFlags & ImGuiItemFlags_Disabled) != 0 ? 0 : item.ID;
}

bool NextItemDisabled() { return (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled) != 0; }

void LeaveActiveItem()
{
    if (GImGui->ActiveId != 0) ImGui::ClearActiveID();
}

void FocusLastItem()
{
    ImGuiContext& g = *GImGui;
    ImGuiWindow* const window = ImGui::GetCurrentWindow();
    // FocusWindow puts the window's remembered item in NavId, so it must run before SetFocusID.
    if (g.NavWindow != window) ImGui::FocusWindow(window);
    ImGui::SetFocusID(g.LastItemData.ID, window);
    // Set after SetFocusID, which can itself hide the highlight.
    g.NavDisableHighlight = false;  // the focus frame shows
    g.NavDisableMouseHover = true;
    ImGui::ScrollToBringRectIntoView(window, g.LastItemData.Rect);
}

float HoverSeconds() { return GImGui->HoveredIdTimer; }

bool ChoiceList(const char* id, int* selected, int count, const char* (*text)(void* user, int i), void* user,
                bool enter, void (*icon)(void* user, int i))
{
    const char* const shown = *selected >= 0 && *selected < count ? text(user, *selected) : "";
    if (!ImGui::BeginCombo(id, shown)) return false;
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        const bool current = i == *selected;
        ImGui::PushID(i);
        if (icon != nullptr) {
            icon(user, i);
            ImGui::SameLine();
        }
        const bool clicked = ImGui::Selectable(text(user, i), current);
        ImGui::PopID();
        // the list opens with the current item highlighted, as a desktop's does
        if (current && ImGui::IsWindowAppearing()) ImGui::SetItemDefaultFocus();
        const bool returned = enter && ImGui::IsItemFocused();
        if (!clicked && !returned) continue;
        // Choosing item 2 while 2 is selected closes the list but reports no change.
        changed = changed || !current;
        *selected = i;
        if (returned) ImGui::CloseCurrentPopup();
    }
    ImGui::EndCombo();
    return changed;
}
