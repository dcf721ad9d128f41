// Save and Cancel in the order of the user's desktop.
#include "host/ButtonOrder.h"

#include <gtest/gtest.h>

// The desktop string is a colon-separated list, and one Qt name in it is enough: "sway:KDE" puts
// Save first. An empty string or a list without such a name falls back to Cancel first.
TEST(ButtonOrder, QtDesktopsPutSaveFirstTheOthersLast)
{
    const struct {
        const char* desktop;
        ButtonOrder order;
    } cases[] = {
        {"GNOME", ButtonOrder::CancelThenSave},
        {"ubuntu:GNOME", ButtonOrder::CancelThenSave},
        {"XFCE", ButtonOrder::CancelThenSave},
        {"", ButtonOrder::CancelThenSave},
        {"KDE", ButtonOrder::SaveThenCancel},
        {"LXQt", ButtonOrder::SaveThenCancel},
        {"sway:KDE", ButtonOrder::SaveThenCancel},
        {"KDEish", ButtonOrder::CancelThenSave},  // names are whole
    };
    for (const auto& c : cases) EXPECT_EQ(DesktopButtonOrder(c.desktop), c.order) << c.desktop;
}
