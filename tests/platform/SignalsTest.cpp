// Ending on a quit signal: a child that waits in a loop as the frame loop
// does is asked to quit by SIGTERM or SIGINT, runs its teardown, and is then
// seen by its parent as killed by that signal; without a signal the ending
// step returns and the process exits normally.
#include "platform/AtomicFile.h"
#include "platform/Signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <vector>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Ended {
    std::string said;  // what the child wrote before its end
    int status = 0;    // from waitpid
};

// Forks a child that installs the handlers, writes "ready", waits for a quit
// request (at most 5 s), writes "teardown", then calls EndByQuitSignal and
// exits with 7 if it returns. sig 0 sends nothing and lets the wait run out.
Ended RunChild(int sig, double waitSeconds)
{
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        InstallQuitSignals();
        (void)!write(fds[1], "ready ", 6);
        for (int i = 0; i < static_cast<int>(waitSeconds * 100) && !QuitRequested(); ++i) usleep(10000);
        (void)!write(fds[1], "teardown", 8);
        EndByQuitSignal();
        _exit(7);
    }
    close(fds[1]);
    Ended ended;
    char buffer[64];
    // the signal goes only once the handlers are in
    pollfd p = {fds[0], POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 5000), 1);
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n > 0) ended.said.append(buffer, static_cast<size_t>(n));
    if (sig != 0) kill(pid, sig);
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) ended.said.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    EXPECT_EQ(waitpid(pid, &ended.status, 0), pid);
    return ended;
}

}  // namespace

TEST(Signals, AQuitSignalEndsTheProcessByThatSignalAfterTheTeardown)
{
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        const Ended ended = RunChild(sig, 5.0);
        EXPECT_EQ(ended.said, "ready teardown");
        ASSERT_TRUE(WIFSIGNALED(ended.status)) << "exit status " << WEXITSTATUS(ended.status);
        EXPECT_EQ(WTERMSIG(ended.status), sig);
    }
}

TEST(Signals, WithoutASignalTheEndingStepReturns)
{
    const Ended ended = RunChild(0, 0.05);
    EXPECT_EQ(ended.said, "ready teardown");
    ASSERT_TRUE(WIFEXITED(ended.status));
    EXPECT_EQ(WEXITSTATUS(ended.status), 7);
}

// A SIGTERM with its default action while a whole-file write is under way:
// the process ends, but only once the file is in place, and no temporary file
// is left beside it.
TEST(QuitSignals, ATermDuringAnAtomicWriteLeavesNoTemporaryFile)
{
    char folder[] = "/tmp/tarvo-atomic-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string target = std::string(folder) + "/big.bin";
    const pid_t pid = fork();
    if (pid == 0) {
        std::signal(SIGTERM, SIG_DFL);
        // large enough that the write and its fsync take a while
        const std::vector<uint8_t> bytes(96u << 20, 0x5A);
        WriteFileAtomically(target, bytes, nullptr);
        _exit(3);
    }
    // the signal goes as soon as the temporary file is there
    bool sent = false;
    for (int i = 0; i < 200000 && !sent; ++i) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().filename().string().rfind("big.bin.", 0) == 0) {
                kill(pid, SIGTERM);
                sent = true;
                break;
            }
        }
        if (!sent) usleep(50);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(sent) << "the write ended before the temporary file was seen";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "the signal still ends the process";
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"big.bin"}) << "the file is in place and nothing else is left";
    std::filesystem::remove_all(folder);
}
