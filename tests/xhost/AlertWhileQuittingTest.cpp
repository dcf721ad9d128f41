// A modal box in a window of Tarvo's own waits for its OK; once a quit signal
// has arrived nobody will press it, so an alert then must not open one: the
// run is leaving, and xscreensaver or the user is waiting for it to end.
#include "XHostTest.h"
#include "platform/Alert.h"
#include "platform/Signals.h"
#include "XServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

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

// A box already up when the quit arrives: the window run's box lives in a
// process of its own (tarvo --alert-box), which leaves with the run instead
// of holding it behind an OK nobody presses.
TEST_F(AlertWhileQuitting, ABoxUpWhenTheQuitArrivesLeavesWithTheRun)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        InstallQuitSignals();
        SetAlertMode(AlertMode::Dialog);
        SetAlertBoxProgram(TarvoProgram());
        ShowAlert("Car type refused", "racer.car: its paint cannot be decoded");
        _exit(QuitRequested() ? 0 : 4);
    }
    // the box is on the screen, and the run waits for it
    const bool boxShown = WaitUntil(10.0, [&] { return TopLevelNamed(display, "Car type refused") != 0; });
    int status = 0;
    EXPECT_TRUE(boxShown);
    EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the run did not wait for the box";

    kill(child, SIGTERM);
    EXPECT_EQ(ExitCodeWithinFiveSeconds(child), 0) << "-1: the run stayed behind its box after SIGTERM";
    EXPECT_TRUE(WaitUntil(5.0, [&] { return TopLevelNamed(display, "Car type refused") == 0; }))
        << "the box outlived the run";
}
