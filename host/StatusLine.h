// The settings window's status line as the report sink's capture: what the
// run says while the window is open (a refused car type in the preview, a
// picture that would not decode) shows at the bottom of the window as well
// as on standard error. Said from any thread, taken between frames.
#pragma once

#include <mutex>
#include <optional>
#include <string>

class StatusLine {
public:
    StatusLine();  // installs itself as the capture for its lifetime
    ~StatusLine();
    StatusLine(const StatusLine&) = delete;
    StatusLine& operator=(const StatusLine&) = delete;

    // The last line said since the last call, if any.
    std::optional<std::string> Take();

    void Keep(std::string line);  // for the capture

private:
    std::mutex lock_;
    std::optional<std::string> pending_;
};
