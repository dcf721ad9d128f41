// A box in a window of Tarvo's own waits for its OK, and nothing else may:
// the frames go on while it is up, and once a quit signal has arrived no box
// opens or stays, since nobody will press it.
#include "XHostTest.h"
#include "platform/Alert.h"
#include "platform/Signals.h"
#include "XServer.h"
#include "support/CarFixture.h"
#include "support/TestSupport.h"
#include "tools/packlib/TgaWriter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

class AlertWhileQuitting : public XHostTest {};

namespace {
// The forked run's exit code once it ended within five seconds; -1 when it
// had to be killed.
int ExitCodeWithinFiveSeconds(pid_t child)
{
    int status = 0;
    pid_t ended = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
}  // namespace

TEST_F(AlertWhileQuitting, NoBoxWaitsForAnOkOnceAQuitArrived)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // the child stands for a window run whose paint decode a SIGTERM cut short
        InstallQuitSignals();
        raise(SIGTERM);
        if (!QuitRequested()) _exit(3);
        SetAlertMode(AlertMode::Dialog);
        ShowAlert("Car type refused", "racer.car: the decode was stopped by a quit signal");
        _exit(0);
    }
    EXPECT_EQ(ExitCodeWithinFiveSeconds(child), 0) << "-1: the alert waited for an OK after the quit";
}

// A box already up when the quit arrives: it lives in a process of its own
// (tarvo --alert-box), which the run never waits for and which leaves with it.
TEST_F(AlertWhileQuitting, ABoxUpWhenTheQuitArrivesLeavesWithTheRun)
{
    int returned[2] = {-1, -1};
    ASSERT_EQ(pipe(returned), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        InstallQuitSignals();
        SetAlertMode(AlertMode::Dialog);
        SetAlertBoxProgram(TarvoProgram());
        ShowAlert("Car type refused", "racer.car: its paint cannot be decoded");
        (void)!write(returned[1], "r", 1);  // the alert did not wait for its OK
        while (!QuitRequested()) {
            PumpAlerts();
            usleep(10 * 1000);
        }
        PumpAlerts();
        _exit(0);
    }
    close(returned[1]);
    char byte = 0;
    EXPECT_EQ(read(returned[0], &byte, 1), 1) << "ShowAlert waited for the box";
    close(returned[0]);
    EXPECT_TRUE(WaitUntil(10.0, [&] { return TopLevelNamed(display, "Car type refused") != 0; }));

    kill(child, SIGTERM);
    EXPECT_EQ(ExitCodeWithinFiveSeconds(child), 0) << "-1: the run stayed behind its box after SIGTERM";
    EXPECT_TRUE(WaitUntil(5.0, [&] { return TopLevelNamed(display, "Car type refused") == 0; }))
        << "the box outlived the run";
}

namespace {
// A car data file whose one paint the decoder refuses (16-bit pixels).
std::vector<unsigned char> CarWithUndecodablePaint()
{
    CarFileParams params;
    params.name = "Bad Paint";
    const uint8_t pixels[2 * 2 * 3] = {};
    std::vector<uint8_t> paint = WriteTga(pixels, 2, 2, 24, false);
    paint[16] = 16;
    const std::vector<uint8_t> file = WriteCarFile(params, {{CarModelBytes(), 0, 0}, {paint, 1, 0}});
    return std::vector<unsigned char>(file.begin(), file.end());
}

double MonotonicNow()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The frame counts of the run's reports made after the time given.
std::vector<long long> FramesReportedAfter(const std::string& output, double after)
{
    std::vector<long long> frames;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        double t = 0.0;
        long long n = 0;
        if (std::sscanf(line.c_str(), "frame-report t=%lf frames=%lld", &t, &n) == 2 && t > after) frames.push_back(n);
    }
    return frames;
}
}  // namespace

// A refused car type in the user's folder puts up its box, and the run goes
// on drawing behind it: before, a window drew one frame in ten seconds until
// OK was pressed, and a full-screen run none at all.
TEST_F(AlertWhileQuitting, ARefusedCarTypesBoxLeavesTheFramesRunning)
{
    for (const char* mode : {"--window", "--fullscreen"}) {
        SCOPED_TRACE(mode);
        TempDir home;
        home.Write("data/tarvo/cars/bad.car", CarWithUndecodablePaint());
        ChildProcess tarvo;
        ASSERT_TRUE(tarvo.Start({TarvoProgram(), mode, "--size", "320x240", "--frame-report", "--seed", "4"},
                                {"HOME=" + home.path(), "XDG_CONFIG_HOME=" + home.File("config"),
                                 "XDG_DATA_HOME=" + home.File("data")}));
        ASSERT_TRUE(WaitUntil(20.0, [&] { return TopLevelNamed(display, "Car type refused") != 0; }))
            << "no box for the refused car type";
        const double boxUp = MonotonicNow();
        SleepSeconds(3.0);
        EXPECT_NE(TopLevelNamed(display, "Car type refused"), 0u) << "the box is still waiting for its OK";
        tarvo.Signal(SIGTERM);
        EXPECT_EQ(tarvo.Wait(10.0), 128 + SIGTERM) << tarvo.output;
        const std::vector<long long> frames = FramesReportedAfter(tarvo.output, boxUp);
        ASSERT_GE(frames.size(), 2u) << tarvo.output;
        EXPECT_GT(frames.back(), frames.front()) << "no frame was drawn while the box was up\n" << tarvo.output;
        EXPECT_TRUE(WaitUntil(5.0, [&] { return TopLevelNamed(display, "Car type refused") == 0; }))
            << "the box outlived the run";
    }
}
