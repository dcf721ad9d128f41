// Keeps the last line and alert the run said for the window's next frame;
// plain lines (figures for programs) and the progress line are not the user's.
#include "host/StatusLine.h"

#include "platform/Report.h"

#include <utility>

namespace {
void Capture(void* user, ReportKind kind, const Report& report)
{
    if (kind == ReportKind::Line || kind == ReportKind::Alert) static_cast<StatusLine*>(user)->Keep(ReportText(report));
}
}  // namespace

StatusLine::StatusLine() { SetReportCapture(Capture, this, true); }

StatusLine::~StatusLine() { SetReportCapture(nullptr, nullptr); }

void StatusLine::Keep(std::string line)
{
    const std::lock_guard<std::mutex> held(lock_);
    pending_ = std::move(line);
}

std::optional<std::string> StatusLine::Take()
{
    const std::lock_guard<std::mutex> held(lock_);
    std::optional<std::string> taken = std::move(pending_);
    pending_.reset();
    return taken;
}
