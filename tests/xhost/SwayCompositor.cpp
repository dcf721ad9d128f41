// Starts sway headless under an unprivileged user, finds its sockets, and
// reads its outputs through grim's binary PPM.
#include "SwayCompositor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>

namespace {

// nobody: sway needs only its own runtime folder
constexpr uid_t kSwayUser = 65534;

// The first entry of the folder whose name starts with prefix and ends with suffix.
std::string EntryLike(const std::string& folder, const std::string& prefix, const std::string& suffix)
{
    std::string found;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return found;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // The length test comes first: it keeps the suffix position from going below zero and
        // demands at least one character between prefix and suffix. An empty suffix matches every
        // name. The ".lock" test is needed because a Wayland server puts wayland-1.lock beside its
        // socket wayland-1, and the folder lists them in no fixed order.
        if (name.size() > prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            name.find(".lock") == std::string::npos) {
            found = folder + "/" + name;
            break;
        }
    }
    closedir(dir);
    return found;
}

bool ReadPpm(const std::string& path, OutputPicture* picture)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> picture->width >> picture->height >> maxValue;
    // The samples are binary and may themselves begin with a byte that looks like white space, so
    // exactly one character is skipped and not a run of them.
    in.get();  // the one white space before the samples
    // Only a maximum of 255 means one byte per sample, which the size computed below relies on.
    if (!in || magic != "P6" || maxValue != 255 || picture->width < 1 || picture->height < 1) return false;
    std::vector<unsigned char> bytes(static_cast<size_t>(picture->width) * picture->height * 3);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than its header promises is refused. Width and height are already set by
    // then, so the picture is of use only when this returns true.
    if (!in) return false;
    picture->pixels.resize(bytes.size() / 3);
    // Three bytes become one 0xRRGGBB number: 0x33, 0x66, 0xCC give 0x3366CC.
    for (size_t i = 0; i < picture->pixels.size(); ++i)
        picture->pixels[i] = static_cast<uint32_t>(bytes[3 * i]) << 16 | static_cast<uint32_t>(bytes[3 * i + 1]) << 8 |
                             bytes[3 * i + 2];
    return true;
}

}  // namespace

double ShareChanged(const OutputPicture& a, const OutputPicture& b)
{
    // Also keeps the division below from dividing by zero. Only the number of pixels is compared,
    // not width and height.
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 0.0;
    size_t changed = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) changed += a.pixels[i] != b.pixels[i] ? 1 : 0;
    return static_cast<double>(changed) / static_cast<double>(a.pixels.size());
}

double ShareOfColour(const OutputPicture& picture, uint32_t rgb)
{
    if (picture.pixels.empty()) return 0.0;
    size_t near = 0;
    for (const uint32_t p : picture.pixels) {
        bool close = true;
        // Goes through blue, green and red at shifts 0, 8 and 16. The casts to int let the
        // difference go negative: with 0x33 = 51 wanted in red, 27 to 75 passes. One channel out
        // of range rules the pixel out.
        for (int shift = 0; shift <= 16; shift += 8) {
            const int d = static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF);
            close = close && d >= -24 && d <= 24;
        }
        near += close ? 1 : 0;
    }
    return static_cast<double>(near) / static_cast<double>(picture.pixels.size());
}

bool SwayCompositor::Start(const std::string& config)
{
    if (access("/usr/bin/sway", X_OK) != 0 || access("/usr/bin/grim", X_OK) != 0) {
        error = "sway or grim is not installed";
        return false;
    }
    const bool root = getuid() == 0;
    // The folder changes hands before sway starts, since sway creates its sockets in it as
    // kSwayUser.
    if (root && (chown(runtime_.path().c_str(), kSwayUser, kSwayUser) != 0 || access("/usr/bin/setpriv", X_OK) != 0)) {
        error = "sway refuses root, and the test cannot start it as another user";
        return false;
    }
    chmod(runtime_.path().c_str(), 0700);
    const std::string configPath = runtime_.Write("config", config);
    // The file was written after the folder was handed over and by root, so it needs a chown of
    // its own.
    if (root && chown(configPath.c_str(), kSwayUser, kSwayUser) != 0) {
        error = "the compositor's configuration cannot be given to its user";
        return false;
    }
    // env -i drops the test's own environment, so no DISPLAY or WAYLAND_DISPLAY of the host
    // reaches sway. env and setpriv each replace themselves with the next command, so the process
    // started here becomes sway itself and signals reach it directly.
    std::vector<std::string> args = {"/usr/bin/env", "-i", "PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=" + runtime_.path(),
                                     "HOME=" + runtime_.path(), "WLR_BACKENDS=headless", "WLR_RENDERER=pixman",
                                     "WLR_LIBINPUT_NO_DEVICES=1"};
    if (root) {
        for (const char* a : {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"})
            args.push_back(a);
    }
    for (const char* a : {"/usr/bin/sway", "-c"}) args.push_back(a);
    args.push_back(configPath);
    if (!sway_.Start(args, {})) {
        error = "sway could not be started";
        return false;
    }
    // generous: a loaded machine starts it slowly
    const bool up = WaitUntil(20.0, [&] {
        // Both sockets must be there, as clients need the first and swaymsg the second. The wait
        // also stops when sway ends, so a failed start does not take the whole 20 seconds; the
        // check after it tells the two outcomes apart.
        socket_ = EntryLike(runtime_.path(), "wayland-", "");
        ipc_ = EntryLike(runtime_.path(), "sway-ipc.", ".sock");
        return (!socket_.empty() && !ipc_.empty()) || !sway_.Running();
    });
    if (!up || !sway_.Running()) {
        sway_.Wait(0.0);
        error = "sway did not start here: " + sway_.output;
        return false;
    }
    // Clients look for WAYLAND_DISPLAY inside XDG_RUNTIME_DIR, so the folder and its slash are cut
    // off and "wayland-1" remains. ipc_ stays a full path, which SWAYSOCK and swaymsg -s take.
    socket_ = socket_.substr(runtime_.path().size() + 1);
    return true;
}

SwayCompositor::~SwayCompositor()
{
    // Runs before the members are destroyed, so sway can shut down while runtime_ still exists.
    if (sway_.Running()) {
        sway_.Signal(SIGTERM);
        sway_.Wait(5.0);
    }
}

std::vector<std::string> SwayCompositor::ClientEnvironment() const
{
    return {"XDG_RUNTIME_DIR=" + runtime_.path(), "WAYLAND_DISPLAY=" + socket_, "SWAYSOCK=" + ipc_};
}

int SwayCompositor::Command(const std::vector<std::string>& args)
{
    std::vector<std::string> all = {"/usr/bin/swaymsg", "-s", ipc_};
    all.insert(all.end(), args.begin(), args.end());
    ChildProcess msg;
    // -1 stands for a swaymsg that could not be started, so comparing with 0 catches this too. The
    // socket comes through -s, hence no extra environment.
    return msg.Start(all, {}) ? msg.Wait(10.0) : -1;
}

bool SwayCompositor::Picture(const std::string& output, OutputPicture* picture)
{
    const std::string path = runtime_.File("picture.ppm");
    std::vector<std::string> args = {"/usr/bin/grim", "-t", "ppm"};
    if (!output.empty()) {
        args.push_back("-o");
        args.push_back(output);
    }
    args.push_back(path);
    ChildProcess grim;
    // The file is read only after grim has ended with 0, when the picture is completely written.
    const bool ok = grim.Start(args, ClientEnvironment()) && grim.Wait(10.0) == 0 && ReadPpm(path, picture);
    // Removed whatever the outcome, so the next call, which uses the same name, does not find an
    // old picture.
    std::remove(path.c_str());
    return ok;
}
