// The tooltip of the settings window's controls, shared by the window and the
// panels that draw themselves inside it (the download area).
#pragma once

// The tooltip of the control just drawn, in plain words: after a short hover
// (over a disabled control too) or when the keyboard's focus reaches it.
void Tip(const char* text);
