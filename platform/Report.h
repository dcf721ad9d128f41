// The one way the programs say something to their user: where (the file, the
// car type, the setting, the view), what (the failure or warning as the user
// reads it) and why (the reason the lower piece gave), said in the one place
// the host chose: standard error unless a capture is installed (a test, a
// window's status line); an alert becomes a box only through the alert
// service (platform/Alert.h), which hands every other alert here.
#pragma once

#include <string>
#include <string_view>

// Views of the caller's texts, read only while the message is said.
struct Report {
    std::string_view where;
    std::string_view what;
    std::string_view why;
};

enum class ReportKind {
    Line,      // "PROGRAM: where: what: why"
    Alert,     // an alert not shown as a box: what is its title, why its text
    Progress,  // the progress line of long work, rewritten in place
    Plain,     // a line as it stands: usage, figures for measuring programs
};

// "where: what: why" without its empty parts.
std::string ReportText(const Report& report);

// One line of the run: "PROGRAM: where: what: why".
void Say(const Report& report);
// The same with only a what.
void Say(std::string_view what);
// An alert as a line: "PROGRAM: title: text".
void SayAlert(std::string_view title, std::string_view text);
// A line exactly as given (no program name).
void SayPlain(std::string_view line);
// "\rPROGRAM: text", rewritten by the next progress; the next other line, or
// EndProgress, ends it first.
void SayProgress(std::string_view text);
void EndProgress();

// The name that opens each line: "tarvo" unless a tool sets its own.
void SetReportProgram(const char* name);

// While a capture is installed every message goes to it (from any thread,
// one at a time; it must say nothing itself), and to standard error only
// when standardErrorToo (a window's status line keeps the run's log whole);
// nullptr puts standard error alone back. For an Alert, report.what is the
// title and report.why the text.
using ReportCaptureFn = void (*)(void* user, ReportKind kind, const Report& report);
void SetReportCapture(ReportCaptureFn capture, void* user, bool standardErrorToo = false);
bool ReportCaptured();
