// The report sink: each kind of message as standard error shows it, the same
// messages taken whole by a capture with nothing on standard error, and by a
// capture that leaves standard error as it was.
#include "platform/Alert.h"
#include "platform/Report.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Standard error into a file of the test's folder while the calls run.
std::string StandardErrorOf(const TempDir& dir, const std::function<void()>& calls)
{
    const std::string path = dir.File("stderr.txt");
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    FILE* const file = std::fopen(path.c_str(), "w");
    dup2(fileno(file), STDERR_FILENO);
    calls();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::fclose(file);
    const auto bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

struct Caught {
    ReportKind kind;
    std::string text;
};

void Catch(void* user, ReportKind kind, const Report& report)
{
    static_cast<std::vector<Caught>*>(user)->push_back({kind, ReportText(report)});
}

struct Case {
    const char* what;
    std::function<void()> say;
    std::string standardError;
    std::vector<ReportKind> kinds;  // as a capture receives them
};

}  // namespace

TEST(Report, EachKindReachesStandardErrorOrTheCaptureAsItIsMeant)
{
    const std::vector<Case> cases = {
        {"where, what and why", [] { Say(Report{"/cars/x.car", "refused", "lump 1: damaged"}); },
         "tarvo: /cars/x.car: refused: lump 1: damaged\n", {ReportKind::Line}},
        {"a what alone", [] { Say("the view could not be created"); }, "tarvo: the view could not be created\n",
         {ReportKind::Line}},
        {"a why without a where", [] { Say(Report{"", "no headless OpenGL", "no EGL display"}); },
         "tarvo: no headless OpenGL: no EGL display\n", {ReportKind::Line}},
        {"an alert that is no box", [] { ShowAlert("Car type refused", "/cars/x.car: why"); },
         "tarvo: Car type refused: /cars/x.car: why\n", {ReportKind::Alert}},
        {"a plain line", [] { SayPlain("frame-report t=1.0000 frames=3 cpu=0.1000"); },
         "frame-report t=1.0000 frames=3 cpu=0.1000\n", {ReportKind::Plain}},
        {"progress, ended by the next line",
         [] {
             SayProgress("rendering 1.0 of 2.0 s");
             SayProgress("rendering 2.0 of 2.0 s");
             Say("done");
             EndProgress();
         },
         "\rtarvo: rendering 1.0 of 2.0 s\rtarvo: rendering 2.0 of 2.0 s\ntarvo: done\n",
         {ReportKind::Progress, ReportKind::Progress, ReportKind::Line}},
        {"progress ended by its end", [] {
             SayProgress("rendering 2.0 of 2.0 s");
             EndProgress();
             EndProgress();
         },
         "\rtarvo: rendering 2.0 of 2.0 s\n", {ReportKind::Progress}},
        {"a tool's own name", [] {
             SetReportProgram("tarvo-pack");
             Say(Report{"a.car", "written although Tarvo will refuse it", "mass is 0"});
             SetReportProgram("tarvo");
         },
         "tarvo-pack: a.car: written although Tarvo will refuse it: mass is 0\n", {ReportKind::Line}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        EXPECT_EQ(StandardErrorOf(dir, c.say), c.standardError) << c.what;

        std::vector<Caught> caught;
        const std::string said = StandardErrorOf(dir, [&] {
            SetReportCapture(Catch, &caught);
            c.say();
            SetReportCapture(nullptr, nullptr);
        });
        EXPECT_EQ(said, "") << c.what << ": a capture takes everything";
        ASSERT_EQ(caught.size(), c.kinds.size()) << c.what;
        for (size_t i = 0; i < caught.size(); ++i) EXPECT_EQ(caught[i].kind, c.kinds[i]) << c.what << " " << i;

        // a capture that keeps standard error's log whole (a window's status line)
        std::vector<Caught> shown;
        const std::string logged = StandardErrorOf(dir, [&] {
            SetReportCapture(Catch, &shown, true);
            c.say();
            SetReportCapture(nullptr, nullptr);
        });
        EXPECT_EQ(logged, c.standardError) << c.what;
        EXPECT_EQ(shown.size(), c.kinds.size()) << c.what;
    }
}

// In a window of Tarvo's own an alert is a box; a capture takes it instead,
// so that no test ever waits on one.
TEST(Report, ACaptureTakesAnAlertThatWouldHaveBeenABox)
{
    SetAlertBoxProgram("/bin/false");
    SetAlertMode(AlertMode::Dialog);
    AlertRecorder recorder;
    ShowAlert("Car type refused", "/cars/x.car: mass is 0");
    SetAlertMode(AlertMode::StandardError);
    SetAlertBoxProgram("");
    EndAlerts();
    ASSERT_EQ(recorder.alerts.size(), 1u);
    EXPECT_EQ(recorder.alerts[0].title, "Car type refused");
    EXPECT_EQ(recorder.alerts[0].text, "/cars/x.car: mass is 0");
}
