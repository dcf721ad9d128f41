// Small fixtures shared by all tests: a recorder of alerts and a temporary
// folder that is removed with everything in it.
#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// How much longer than on a quiet machine a test may wait for something: the
// bounds the tests give are what an idle machine needs, and one with every
// core busy (CI on two cores, the flake check) may take many times that. A
// wait ends as soon as its condition holds, so the allowance costs nothing
// when things work; what a wait cannot tell from load (ending "at once") is
// checked by what happened instead.
constexpr double kLoadAllowance = 10.0;

// Checks done() every 20 ms until it holds or the time (seconds on a quiet
// machine, times kLoadAllowance) is up; returns done().
template <class Done>
bool WaitUntil(double seconds, Done done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds * kLoadAllowance);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// Installs itself as the report capture for its lifetime and keeps the alerts.
class AlertRecorder {
public:
    AlertRecorder();
    ~AlertRecorder();
    AlertRecorder(const AlertRecorder&) = delete;
    AlertRecorder& operator=(const AlertRecorder&) = delete;

    struct Alert {
        std::string title;
        std::string text;
    };
    std::vector<Alert> alerts;
    std::vector<std::string> Texts() const;
};

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }  // no trailing '/'
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // Writes bytes to name inside the folder and returns the full path.
    std::string Write(const std::string& name, const std::vector<unsigned char>& bytes) const;
    std::string Write(const std::string& name, const std::string& text) const;

private:
    std::string path_;
};

std::vector<unsigned char> ReadFileBytes(const std::string& path);

// A command run by /bin/sh: its exit status (-1 when it did not exit) and its
// standard output (and standard error when the command sends it there).
struct ShellOutput {
    int status = -1;
    std::string text;
};
ShellOutput RunShell(const std::string& command);

// Counts the opens of the files in a folder as the kernel reports them
// (inotify), by file name, from its construction on.
class OpenCounter {
public:
    explicit OpenCounter(const std::string& folder);
    ~OpenCounter();
    OpenCounter(const OpenCounter&) = delete;
    OpenCounter& operator=(const OpenCounter&) = delete;

    // Opens of name since the last call (or the construction).
    int Opens(const std::string& name);

private:
    void Drain();
    int fd_ = -1;
    std::vector<std::pair<std::string, int>> counts_;
};

// True in a build with AddressSanitizer, which reserves terabytes of address
// space for its shadow memory: a test that limits the address space cannot run there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif
constexpr const char* kAddressLimitSkip =
    "AddressSanitizer reserves terabytes of address space, so an address-space limit leaves it none";

// Runs $TARVO_BIN_DIR/tarvo with its home, settings and data in dir, stdout
// dropped and stderr in dir/stderr.txt; returns the exit status (-1 when it
// did not exit).
int RunTarvo(const TempDir& dir, const std::string& arguments);

// How far a picture lies from the reference: the mean difference of a
// channel in levels, and the share of pixels with a channel off by more than
// farLevels. Both hold channels bytes to a pixel (3, or 4 with an alpha
// that is not compared).
struct PictureDifference {
    double mean = 0.0;
    double farShare = 0.0;
    int largest = 0;
};
PictureDifference ComparePictures(const std::vector<unsigned char>& picture,
                                  const std::vector<unsigned char>& reference, int channels, int farLevels);

// The settled skid marks painted into copies of the ground's picture differ
// from the marks drawn one by one along their edges, softened within a
// texel of the picture (two pixels of a 1920-pixel view filled by a picture
// of 1024 texels, more close up), and by rounding: the mean channel within
// two levels, and at most three pixels in two hundred off by more than 32
// levels (an eighth of the range). Seen: up to 1.77 levels and 1.23 % in a
// full ring's overview, 1.32 % for thin marks of strong opacity close up.
constexpr double kMarkLayerMeanLevels = 2.0;
constexpr int kMarkLayerFarLevels = 32;
constexpr double kMarkLayerFarShare = 0.015;
