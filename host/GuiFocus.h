// The settings window's keyboard focus as Dear ImGui keeps it: the one place
// that reads and sets ImGui's internal state (its navigation and active ids),
// so that the Tab walk, the tooltips and the lists ask plain questions.
#pragma once

#include <imgui.h>

// The control whose focus frame shows; 0 when the frame is hidden (ImGui's
// own first pick, or after the mouse moved).
ImGuiID ShownFocus();
// The control just drawn has the shown focus.
bool LastItemHasShownFocus();
// The control just drawn: its id, 0 when it has none or is disabled.
ImGuiID LastEnabledItem();
// The next control is drawn inside BeginDisabled.
bool NextItemDisabled();
// Leaves the control being used (a text field being typed in).
void LeaveActiveItem();
// Moves the keyboard's focus to the control just drawn, shows its frame and
// scrolls it into view.
void FocusLastItem();
// Seconds the pointer has rested on the hovered control.
float HoverSeconds();

// A drop-down list of count items, text(user, i) the i-th one's words. Its
// open list chooses the highlighted item on Space or a click, as ImGui's own
// does, and also on Return (enter: Return was pressed in this frame), which
// ImGui leaves to text fields. icon(user, i), when given, draws before each
// item of the open list (a picture). True when *selected changed.
bool ChoiceList(const char* id, int* selected, int count, const char* (*text)(void* user, int i), void* user,
                bool enter, void (*icon)(void* user, int i) = nullptr);
