// Test support for Wayland: Debian's sway on its headless backend, drawing in
// software, started by the test in a runtime folder of its own. Sway refuses
// to run as root, so a root test starts it as an unprivileged user (setpriv);
// clients such as Tarvo connect as root all the same. grim reads its outputs.
#pragma once

#include "XServer.h"
#include "support/TestSupport.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// An output's picture as 0xRRGGBB, row by row from the top.
struct OutputPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// The share of pixels that differ between two pictures of one size (0 when their sizes differ).
double ShareChanged(const OutputPicture& a, const OutputPicture& b);
// The share of pixels within 24 of the colour in every channel.
double ShareOfColour(const OutputPicture& picture, uint32_t rgb);

class SwayCompositor {
public:
    // Starts sway with the given configuration; false, with the reason in
    // error, where it cannot run here (not installed, no way to drop root).
    bool Start(const std::string& config);
    ~SwayCompositor();

    // What a client needs to reach this compositor (and no X display).
    std::vector<std::string> ClientEnvironment() const;
    // swaymsg with the arguments; its exit status.
    int Command(const std::vector<std::string>& args);
    // grim's picture of one output (or of all, for ""); false when grim fails.
    bool Picture(const std::string& output, OutputPicture* picture);
    bool Running() { return sway_.Running(); }

    // Checks done() every 20 ms until it holds, the time is up on the clock
    // (each look takes a grim of its own, which a loaded machine runs
    // slowly), or sway has ended; returns done().
    template <class Done>
    bool WaitFor(double seconds, Done done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline || !Running()) return done();
            SleepSeconds(0.02);
        }
        return true;
    }

    std::string error;

private:
    TempDir runtime_;
    ChildProcess sway_;
    std::string socket_;
    std::string ipc_;
};
