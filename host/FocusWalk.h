// Tab and Shift+Tab over every control of the settings window in the order
// they are drawn, with ImGui's keyboard-focus frame on the control reached; a
// text field reached so is ready for typing, its text selected.
#pragma once

#include <cstdint>
#include <vector>

class FocusWalk {
public:
    // tab: 1 forward, -1 back, 0 none. modal: only the controls drawn with
    // Before(..., true) take part (a chooser is open over the panel).
    void BeginFrame(int tab, bool modal);
    // Around each control: Before(textField) just before it, After() just after it.
    void Before(bool textField, bool inModal = false);
    void After();

private:
    std::vector<uint32_t> last_;  // the controls of the previous frame, in order
    std::vector<uint32_t> now_;
    int target_ = -1;             // index of the control Tab moves to this frame
    bool modal_ = false;
    bool counting_ = false;       // the control between Before and After takes part
};
