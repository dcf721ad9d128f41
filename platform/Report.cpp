// Composes each message once and writes it whole to standard error, or hands
// it to the installed capture; a lock keeps lines from several threads whole.
#include "platform/Report.h"

#include <cstdio>
#include <mutex>

namespace {
// The Say functions wrap their text in a Report and pass it to Deliver, which picks the capture,
// standard error or both. This lock guards the variables below it, and Deliver holds it while the
// capture runs. A std::mutex cannot be locked twice by one thread, so a capture must not call back
// into any function here that takes it, ReportCaptured included.
std::mutex gLock;
const char* gProgram = "tarvo";
ReportCaptureFn gCapture = nullptr;
void* gCaptureUser = nullptr;
bool gStandardErrorToo = false;
bool gProgressOpen = false;

// With the lock held: a progress line still open is ended before anything else.
void CloseProgress()
{
    if (!gProgressOpen) return;
    std::fputc('\n', stderr);
    gProgressOpen = false;
}

void Deliver(ReportKind kind, const Report& report)
{
    const std::lock_guard<std::mutex> held(gLock);
    if (gCapture != nullptr) {
        gCapture(gCaptureUser, kind, report);
        if (!gStandardErrorToo) return;
    }
    if (kind == ReportKind::Progress) {
        // The views need not end in a null byte, hence the explicit length; without a newline the
        // next "\r" overwrites this line.
        std::fprintf(stderr, "\r%s: %.*s", gProgram, static_cast<int>(report.what.size()), report.what.data());
        std::fflush(stderr);
        gProgressOpen = true;
        return;
    }
    CloseProgress();
    if (kind == ReportKind::Plain) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(report.what.size()), report.what.data());
        return;
    }
    std::fprintf(stderr, "%s: %s\n", gProgram, ReportText(report).c_str());
}

void Join(std::string* text, std::string_view part)
{
    if (part.empty()) return;
    // The separator goes in only between two parts that have text: an empty where with "a" and "b"
    // gives "a: b".
    if (!text->empty()) *text += ": ";
    *text += part;
}
}  // namespace

std::string ReportText(const Report& report)
{
    std::string text;
    Join(&text, report.where);
    Join(&text, report.what);
    Join(&text, report.why);
    return text;
}

void Say(const Report& report) { Deliver(ReportKind::Line, report); }

void Say(std::string_view what) { Deliver(ReportKind::Line, Report{{}, what, {}}); }

void SayAlert(std::string_view title, std::string_view text) { Deliver(ReportKind::Alert, Report{{}, title, text}); }

void SayPlain(std::string_view line) { Deliver(ReportKind::Plain, Report{{}, line, {}}); }

void SayProgress(std::string_view text) { Deliver(ReportKind::Progress, Report{{}, text, {}}); }

void EndProgress()
{
    const std::lock_guard<std::mutex> held(gLock);
    CloseProgress();
}

void SetReportProgram(const char* name)
{
    const std::lock_guard<std::mutex> held(gLock);
    // Only the pointer is kept, so the name must outlive every later message.
    gProgram = name;
}

void SetReportCapture(ReportCaptureFn capture, void* user, bool standardErrorToo)
{
    const std::lock_guard<std::mutex> held(gLock);
    gCapture = capture;
    gCaptureUser = user;
    // Removing the capture clears the flag too, whatever the caller passed.
    gStandardErrorToo = capture != nullptr && standardErrorToo;
}

bool ReportCaptured()
{
    const std::lock_guard<std::mutex> held(gLock);
    return gCapture != nullptr;
}
