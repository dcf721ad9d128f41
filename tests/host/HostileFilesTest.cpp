// The program against what a user's machine can hold that used to hang it or
// take its memory: a slow SVG and a JPEG bomb as the ground fall back with one
// line, SIGTERM during such a decode ends the run at once, FIFOs under a car
// file's or the settings file's name block nothing, and with no display every
// mode that needs one ends with status 1 and a word on --render.
#include "support/CarFixture.h"
#include "support/HostilePictures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Gives the path of the program under test. Without TARVO_BIN_DIR it is "./tarvo", so the tests
// then have to run from the folder that holds the binary, as execv does not search PATH.
std::string Tarvo()
{
    const char* bin = std::getenv("TARVO_BIN_DIR");
    return std::string(bin != nullptr ? bin : ".") + "/tarvo";
}

// What WaitAtMost needs to reap the run and the tests to read its complaints. It is plain data:
// dropping it neither ends nor reaps the child, so a started run has to go through WaitAtMost.
struct Started {
    pid_t pid = -1;
    std::string stderrPath;
};

// Starts the program with its files in the temporary folder, standard error
// into stderr.txt there.
Started Start(const TempDir& dir, const std::vector<std::string>& arguments, bool noDisplay = false)
{
    Started run;
    run.stderrPath = dir.File("stderr.txt");
    run.pid = fork();
    if (run.pid == 0) {
        setenv("HOME", dir.path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
        setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
        if (noDisplay) {
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XSCREENSAVER_WINDOW", "SDL_VIDEODRIVER"})
                unsetenv(name);
        }
        if (std::freopen("/dev/null", "w", stdout) == nullptr || std::freopen(run.stderrPath.c_str(), "w", stderr) == nullptr)
            _exit(127);
        std::vector<char*> argv;
        const std::string program = Tarvo();
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return run;
}

// Waits at most `seconds` (on a quiet machine, times kLoadAllowance) for the
// run to end; kills it and returns -1 when it does not.
int WaitAtMost(const Started& run, double seconds, double* took = nullptr)
{
    seconds *= kLoadAllowance;
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    while (waitpid(run.pid, &status, WNOHANG) == 0) {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (elapsed > seconds) {
            kill(run.pid, SIGKILL);
            waitpid(run.pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (took != nullptr) *took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return status;
}

std::string Text(const std::string& path)
{
    const auto bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// The order matters to callers: element 5 is the value after --seconds, and the SIGTERM test
// overwrites it by index.
std::vector<std::string> Render(const TempDir& dir, const std::string& background)
{
    return {"--render", dir.File("out.png"), "--size", "64x64", "--seconds", "0.2", "--background", background};
}

}  // namespace

// The render still writes its picture, over the plain ground, but ends
// non-zero: it does not show the ground it was given.
TEST(HostileFiles, ASlowSvgGroundFallsBackAfterItsBoundWithOneLine)
{
    TempDir dir;
    const std::string svg = dir.Write("slow.svg", SlowSvg());
    double took = 0.0;
    const int status = WaitAtMost(Start(dir, Render(dir, svg)), 120.0, &took);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << "\n" << Text(dir.File("stderr.txt"));
    EXPECT_TRUE(std::filesystem::exists(dir.File("out.png")));
    const std::string said = Text(dir.File("stderr.txt"));
    EXPECT_EQ(said, "tarvo: " + svg + ": took more than 5 s of processor time to decode; the picture is not used\n" +
                        "tarvo: " + dir.File("out.png") + " lacks 1 picture that could not be decoded (said above)\n");
    std::printf("the run with the slow SVG took %.1f s\n", took);
}

TEST(HostileFiles, AJpegBombGroundIsRefusedWithoutItsGigabytes)
{
    TempDir dir;
    const std::string bomb = dir.Write("bomb.jpg", JpegBomb());
    const int status = WaitAtMost(Start(dir, Render(dir, bomb)), 60.0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << "\n" << Text(dir.File("stderr.txt"));
    EXPECT_EQ(Text(dir.File("stderr.txt")), "tarvo: " + bomb + " is not a picture Tarvo can read; the ground stays plain\n" +
                                                "tarvo: " + dir.File("out.png") +
                                                " lacks 1 picture that could not be decoded (said above)\n");
}

TEST(HostileFiles, SigtermDuringASlowDecodeEndsTheRunAtOnceAndLeavesNothingBehind)
{
    TempDir dir;
    const std::string svg = dir.Write("slow.svg", SlowSvg());
    std::vector<std::string> arguments = Render(dir, svg);
    arguments[5] = "30";  // a long run, so only the signal can end it soon
    const Started run = Start(dir, arguments);
    // the first start's settings are written, and the decode is under way
    WaitUntil(10.0, [&] { return std::filesystem::exists(dir.File("config/tarvo/qmTarvoSS.toml")); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(run.pid, SIGTERM);
    double took = 0.0;
    const int status = WaitAtMost(run, 5.0, &took);
    ASSERT_NE(status, -1) << "still running long after SIGTERM";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    // ended by the signal, not after the decode had used its processor time
    // (the run would have said so): what "at once" means on any machine
    EXPECT_EQ(Text(dir.File("stderr.txt")).find("took more than"), std::string::npos) << Text(dir.File("stderr.txt"));
    std::printf("ended %.2f s after SIGTERM\n", took);
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.png")));
    // the quit cut the decode short: nothing is said of the picture, only of the run
    EXPECT_EQ(Text(dir.File("stderr.txt")), "tarvo: stopped by a signal; " + dir.File("out.png") + " is not written\n");
    std::vector<std::string> settings;
    for (const auto& entry : std::filesystem::directory_iterator(dir.File("config/tarvo")))
        settings.push_back(entry.path().filename());
    EXPECT_EQ(settings, std::vector<std::string>{"qmTarvoSS.toml"});
}

TEST(HostileFiles, FifosUnderACarFileAndTheSettingsNameBlockNothing)
{
    TempDir dir;
    std::filesystem::create_directories(dir.File("data/tarvo/cars"));
    std::filesystem::create_directories(dir.File("config/tarvo"));
    ASSERT_EQ(mkfifo(dir.File("data/tarvo/cars/x.car").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(dir.File("config/tarvo/qmTarvoSS.toml").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(dir.File("ground.jpg").c_str(), 0600), 0);
    const int status = WaitAtMost(Start(dir, Render(dir, dir.File("ground.jpg"))), 60.0);
    ASSERT_NE(status, -1) << "blocked on a FIFO";
    // the picture is written, without the ground it was given: the run says so by its status
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << Text(dir.File("stderr.txt"));
    const std::string said = Text(dir.File("stderr.txt"));
    EXPECT_NE(said.find("qmTarvoSS.toml is not a regular file (a FIFO); the defaults are used and nothing is stored"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("ground.jpg is not a picture Tarvo can read"), std::string::npos) << said;
    struct stat info = {};
    ASSERT_EQ(stat(dir.File("config/tarvo/qmTarvoSS.toml").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the settings' FIFO is left as it was";

    // a desktop's own file: feh's, read when no desktop program names a picture
    ASSERT_EQ(mkfifo(dir.File(".fehbg").c_str(), 0600), 0);
    const int desktop = WaitAtMost(
        Start(dir, {"--render", dir.File("out.png"), "--size", "64x64", "--seconds", "0.2", "--ground", "desktop"}), 60.0);
    ASSERT_NE(desktop, -1) << "blocked on a desktop file's FIFO";
}

TEST(HostileFiles, WithoutADisplayEveryWindowedModeEndsWithStatusOneAndNamesRender)
{
    for (const std::vector<std::string>& mode :
         std::vector<std::vector<std::string>>{{}, {"--fullscreen"}, {"--configure"}, {"--root"}}) {
        const std::string name = mode.empty() ? "(no option)" : mode[0];
        // A new folder for each mode, so neither settings nor messages of one run reach the next.
        TempDir dir;
        const int status = WaitAtMost(Start(dir, mode, true), 10.0);
        ASSERT_NE(status, -1) << name << " still running without a display";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << name << ": " << status;
        const std::string said = Text(dir.File("stderr.txt"));
        EXPECT_NE(said.find("use --render FILE.png"), std::string::npos) << name << ": " << said;
    }
}

// One-shot modes end by the signal at once, and a showroom sheet whose car
// types a quit cut short is not written over the one already there.
TEST(HostileFiles, SigtermEndsAListingOrASheetAtOnceEvenWhileAPaintDecodes)
{
    for (const char* mode : {"--list-cars", "--showroom"}) {
        TempDir dir;
        const std::string svg = SlowSvg();
        CarFileParams params;
        params.name = "Slow Paint";
        dir.Write("data/tarvo/cars/slow.car",
                  WriteCarFile(params, {{CarModelBytes(), 0, 0}, {std::vector<uint8_t>(svg.begin(), svg.end()), 3, 0}}));
        const std::string sheet = dir.Write("sheet.png", "the sheet made yesterday");
        std::vector<std::string> arguments = {mode};
        if (std::string(mode) == "--showroom") arguments = {mode, sheet, "--size", "64x64"};
        const Started run = Start(dir, arguments);
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        kill(run.pid, SIGTERM);
        const int status = WaitAtMost(run, 3.0);
        ASSERT_NE(status, -1) << mode << " still running 3 s after SIGTERM";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << mode << ": " << status;
        EXPECT_EQ(Text(sheet), "the sheet made yesterday") << mode << ": " << Text(dir.File("stderr.txt"));
        EXPECT_EQ(Text(dir.File("stderr.txt")).find("no car type could be loaded"), std::string::npos) << mode;
    }
}

namespace {

// Puts programs named names first on PATH, each logging its call to
// calls.txt and then hanging, and puts PATH back when it goes.
class HangingPrograms {
public:
    HangingPrograms(const TempDir& dir, const std::vector<std::string>& names) : old_(std::getenv("PATH"))
    {
        std::filesystem::create_directories(dir.File("bin"));
        for (const std::string& name : names) {
            const std::string path = dir.Write("bin/" + name, "#!/bin/sh\necho " + name + " >> " + dir.File("calls.txt") +
                                                                  "\nexec sleep 60\n");
            chmod(path.c_str(), 0755);
        }
        setenv("PATH", (dir.File("bin") + ":" + old_).c_str(), 1);
    }
    ~HangingPrograms() { setenv("PATH", old_.c_str(), 1); }
    HangingPrograms(const HangingPrograms&) = delete;
    HangingPrograms& operator=(const HangingPrograms&) = delete;

private:
    std::string old_;
};

}  // namespace

// Desktop queries that never answer: each program is given up once, not
// once per question, and a quit signal ends the wait for one at once.
TEST(HostileFiles, DesktopQueriesThatHangCostOneTimeoutAndEndOnSigterm)
{
    {
        TempDir dir;
        const HangingPrograms hang(dir, {"gsettings", "xfconf-query"});
        const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
        const std::string before = desktop != nullptr ? desktop : "";
        setenv("XDG_CURRENT_DESKTOP", "GNOME:XFCE", 1);
        const Started run = Start(dir, {"--render", dir.File("out.png"), "--size", "64x64", "--seconds", "0.2",
                                        "--ground", "desktop"});
        if (desktop != nullptr) setenv("XDG_CURRENT_DESKTOP", before.c_str(), 1);
        else unsetenv("XDG_CURRENT_DESKTOP");
        const int status = WaitAtMost(run, 60.0);
        ASSERT_NE(status, -1) << Text(dir.File("stderr.txt"));
        EXPECT_TRUE(std::filesystem::exists(dir.File("out.png"))) << Text(dir.File("stderr.txt"));
        EXPECT_EQ(Text(dir.File("calls.txt")), "xfconf-query\ngsettings\n") << "each hanging program asked once";
    }
    TempDir dir;
    const HangingPrograms hang(dir, {"gsettings"});
    const Started run =
        Start(dir, {"--render", dir.File("out.png"), "--size", "64x64", "--seconds", "30", "--ground", "desktop"});
    // SIGTERM once the query is under way
    for (int i = 0; i < 500 && Text(dir.File("calls.txt")).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(Text(dir.File("calls.txt")), "gsettings\n");
    kill(run.pid, SIGTERM);
    double took = 0.0;
    const int status = WaitAtMost(run, 5.0, &took);
    ASSERT_NE(status, -1) << "still running 5 s after SIGTERM, its query's 2 s long past";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status << "\n" << Text(dir.File("stderr.txt"));
    std::printf("ended %.2f s after SIGTERM\n", took);
}
