// Alert recorder, temporary folders and a runner of the tarvo program for tests.
#include "support/TestSupport.h"

#include "platform/Report.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>
#include <stdexcept>

namespace {
// Alerts are kept; the other lines go to standard error as they would have.
void Record(void* user, ReportKind kind, const Report& report)
{
    if (kind == ReportKind::Alert) {
        // The user pointer is the recorder that installed this function. The strings are copied,
        // so an alert does not depend on the report after this call.
        static_cast<AlertRecorder*>(user)->alerts.push_back({std::string(report.what), std::string(report.why)});
        return;
    }
    std::fprintf(stderr, "tarvo: %s\n", ReportText(report).c_str());
}
}  // namespace

// The capture holds this object's address, which is why the recorder cannot be copied and its
// destructor clears the capture.
AlertRecorder::AlertRecorder() { SetReportCapture(Record, this); }
AlertRecorder::~AlertRecorder() { SetReportCapture(nullptr, nullptr); }

std::vector<std::string> AlertRecorder::Texts() const
{
    std::vector<std::string> out;
    for (const auto& a : alerts) out.push_back(a.text);
    return out;
}

TempDir::TempDir()
{
    std::string templ = (std::filesystem::temp_directory_path() / "tarvo-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place with a unique suffix, so it needs a writable string,
    // and templ then holds the real path.
    if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

TempDir::~TempDir()
{
    // With an error code remove_all reports a failed removal without throwing filesystem_error,
    // which must not leave a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& name, const std::vector<unsigned char>& bytes) const
{
    const std::string full = File(name);
    // The name may hold subfolders: "a/b.txt" creates a first, since opening the stream would not.
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return full;
}

std::string TempDir::Write(const std::string& name, const std::string& text) const
{
    return Write(name, std::vector<unsigned char>(text.begin(), text.end()));
}

std::vector<unsigned char> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int RunTarvo(const TempDir& dir, const std::string& arguments)
{
    const char* bin = std::getenv("TARVO_BIN_DIR");
    const std::string tarvo = std::string(bin != nullptr ? bin : ".") + "/tarvo";
    const std::string command = "env HOME=" + dir.path() + " XDG_CONFIG_HOME=" + dir.path() + "/config " +
                                "XDG_DATA_HOME=" + dir.path() + "/data " + tarvo + " " + arguments +
                                " >/dev/null 2>" + dir.path() + "/stderr.txt";
    const int status = std::system(command.c_str());
    // system returns a wait status, not the exit code, so the code has to be extracted.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

OpenCounter::OpenCounter(const std::string& folder)
{
    // Without IN_NONBLOCK the read in Drain would wait for the next event once the queue is empty.
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0 || inotify_add_watch(fd_, folder.c_str(), IN_OPEN) < 0)
        throw std::runtime_error("cannot watch " + folder);
}

OpenCounter::~OpenCounter()
{
    if (fd_ >= 0) close(fd_);
}

void OpenCounter::Drain()
{
    // the events of an open are queued before the open returns
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        // An empty queue gives -1 here, which is the normal way out of the loop.
        if (n <= 0) return;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Events vary in length: the fixed header is followed by len bytes of name, padding
            // included. With a 16-byte header and len 16 the next event starts 32 bytes on.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // An event without a name concerns the watched folder itself, not a file in it.
            if (event->len == 0 || (event->mask & IN_OPEN) == 0) continue;
            const std::string name = event->name;
            bool counted = false;
            for (auto& [known, count] : counts_)
                if (known == name) ++count, counted = true;
            if (!counted) counts_.emplace_back(name, 1);
        }
    }
}

// Takes in the queued events first, then hands out the count and sets it to zero; other names keep
// theirs. After two opens of a and one of b, asking for a gives 2, then 0, and b still gives 1.
int OpenCounter::Opens(const std::string& name)
{
    Drain();
    for (auto& [known, count] : counts_) {
        if (known != name) continue;
        const int opens = count;
        count = 0;
        return opens;
    }
    return 0;
}

ShellOutput RunShell(const std::string& command)
{
    ShellOutput out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    // The output is read to its end before pclose waits for the command, which could otherwise
    // block on a full pipe.
    for (size_t n = 0; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.text.append(buffer, n);
    const int raw = pclose(pipe);
    out.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

// Walks both pictures pixel by pixel over the length they share, so a caller that cares about size
// must compare it itself. For one pixel of 4 channels, (10, 20, 30, 255) against (14, 20, 70, 0)
// with farLevels 32, the differences are 4, 0 and 40: mean 44 / 3 = 14.67, largest 40, farShare 1.
PictureDifference ComparePictures(const std::vector<unsigned char>& picture,
                                  const std::vector<unsigned char>& reference, int channels, int farLevels)
{
    PictureDifference out;
    const size_t n = std::min(picture.size(), reference.size());
    // With nothing to compare the result is all zeros, the same as for equal pictures.
    if (n == 0 || channels < 1) return out;
    int64_t sum = 0, far = 0;
    for (size_t i = 0; i + static_cast<size_t>(channels) <= n; i += static_cast<size_t>(channels)) {
        int worst = 0;
        for (int c = 0; c < std::min(channels, 3); ++c) {  // a frame's alpha is not seen
            const int d = std::abs(static_cast<int>(picture[i + c]) - static_cast<int>(reference[i + c]));
            sum += d;
            worst = std::max(worst, d);
        }
        // A pixel counts once however many of its channels are off, and a difference of exactly
        // farLevels is not far.
        far += worst > farLevels ? 1 : 0;
        out.largest = std::max(out.largest, worst);
    }
    // The integer division drops an incomplete last pixel, as the loop does.
    const double pixels = static_cast<double>(n / static_cast<size_t>(channels));
    out.mean = static_cast<double>(sum) / (pixels * std::min(channels, 3));
    out.farShare = static_cast<double>(far) / pixels;
    return out;
}
