// A folder chosen in the desktop's own dialog, through xdg-desktop-portal's
// FileChooser on the session bus: its places, bookmarks and hidden folders,
// as every other program of the desktop shows them. Asked without waiting:
// the window goes on drawing while the dialog is open, and the answer is
// collected between frames.
#pragma once

#include <string>

struct _GDBusConnection;
struct _GMainContext;

class PortalFolderChoice {
public:
    enum class State { Idle, Waiting, Chosen, Cancelled, Failed };

    PortalFolderChoice() = default;
    ~PortalFolderChoice();  // closes a request still open
    PortalFolderChoice(const PortalFolderChoice&) = delete;
    PortalFolderChoice& operator=(const PortalFolderChoice&) = delete;

    // Asks the portal for a folder, starting at startFolder; false when no
    // portal answers (no session bus, no portal, none with a FileChooser): the
    // caller then shows its own chooser.
    bool Start(const std::string& title, const std::string& startFolder);
    // Between frames: Waiting until the dialog closes, then Chosen (folder()
    // holds the path), Cancelled or Failed, once; then Idle again.
    State Poll();
    const std::string& folder() const { return folder_; }

    // Filled by the portal's answer (called from the bus's signal).
    void Answer(unsigned response, const std::string& uri);

private:
    void Close();
    _GDBusConnection* bus_ = nullptr;
    _GMainContext* context_ = nullptr;
    unsigned subscription_ = 0;
    std::string request_;  // the request's object path while it is open
    State state_ = State::Idle;
    std::string folder_;
};
