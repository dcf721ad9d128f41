// The Tab walk: the controls' ids are gathered as they are drawn; a Tab finds
// the focused one in the previous frame's list and focuses its neighbour when
// it is drawn again, through the focus calls ImGui's own Tab handling (text
// fields only) would otherwise make.
#include "host/FocusWalk.h"

#include "host/GuiFocus.h"

#include <algorithm>

void FocusWalk::BeginFrame(int tab, bool modal)
{
    if (modal != modal_) last_.clear();  // a chooser opened or closed: its own walk starts
    modal_ = modal;
    last_.swap(now_);
    now_.clear();
    target_ = -1;
    if (tab == 0 || last_.empty()) return;
    const int n = static_cast<int>(last_.size());
    // a focus that is not shown (ImGui's own first pick, or after the mouse)
    // is no place to walk on from: the first Tab shows the first control
    const ImGuiID from = ShownFocus();
    const auto found = std::find(last_.begin(), last_.end(), from);
    if (found == last_.end()) target_ = tab > 0 ? 0 : n - 1;
    else target_ = (static_cast<int>(found - last_.begin()) + tab + n) % n;
    LeaveActiveItem();  // a text field being typed in
}

void FocusWalk::Before(bool textField, bool inModal)
{
    counting_ = inModal == modal_;
    // a disabled field takes no focus: asked to, ImGui passed the request on
    // to its own Tab order, which started again at the top
    if (counting_ && textField && !NextItemDisabled() && static_cast<int>(now_.size()) == target_)
        ImGui::SetKeyboardFocusHere();
}

void FocusWalk::After()
{
    if (!counting_) return;
    counting_ = false;
    const ImGuiID id = LastEnabledItem();
    if (id == 0) return;
    if (static_cast<int>(now_.size()) == target_) FocusLastItem();
    now_.push_back(id);
}
