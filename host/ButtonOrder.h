// Where a dialog's Save and Cancel go, as the user's desktop places them:
// GNOME and the GTK desktops put the affirmative button last (Cancel, Save),
// KDE Plasma and the Qt desktops first (Save, Cancel); both at the right,
// with the buttons that act on the dialog itself (Defaults) at the left.
#pragma once

#include <string>

enum class ButtonOrder { CancelThenSave, SaveThenCancel };

// From $XDG_CURRENT_DESKTOP, a list such as "ubuntu:GNOME"; GTK's order
// when it names no Qt desktop.
ButtonOrder DesktopButtonOrder(const std::string& currentDesktop);
