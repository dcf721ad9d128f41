// The desktops that place the affirmative button first, by the names they
// give themselves in XDG_CURRENT_DESKTOP.
#include "host/ButtonOrder.h"

#include <sstream>

ButtonOrder DesktopButtonOrder(const std::string& currentDesktop)
{
    std::istringstream names(currentDesktop);
    for (std::string name; std::getline(names, name, ':');)
        if (name == "KDE" || name == "LXQt" || name == "Trinity" || name == "Deepin" || name == "UKUI")
            return ButtonOrder::SaveThenCancel;
    return ButtonOrder::CancelThenSave;
}
