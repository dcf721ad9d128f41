// tarvo --downloads and --download against a catalogue and car files served
// on loopback: what is listed, what gets installed, and each refusal with
// its message and nothing written. The program itself runs once each way.
#include "host/DownloadCommands.h"

#include "support/CarFixture.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const kDir = "/mac/zips/tarvo/";

// Captures what a command prints.
struct Printed {
    // The buffers and sizes stand before the streams because members are initialised in order of
    // declaration: open_memstream gets their addresses, and a size declared after its stream would
    // be set back to 0 afterwards.
    char* outText = nullptr;
    char* errText = nullptr;
    size_t outSize = 0;
    size_t errSize = 0;
    FILE* out = open_memstream(&outText, &outSize);
    FILE* err = open_memstream(&errText, &errSize);
    ~Printed()
    {
        Close();
        std::free(outText);
        std::free(errText);
    }
    // Sets the streams to null, so the destructor and repeated Out() or Err() calls do not close
    // them twice. Closing also brings the text and its size up to date, and has to come before the
    // buffers are freed.
    void Close()
    {
        if (out != nullptr) std::fclose(out);
        if (err != nullptr) std::fclose(err);
        out = err = nullptr;
    }
    std::string Out()
    {
        Close();
        return outText != nullptr ? outText : "";
    }
    std::string Err()
    {
        Close();
        return errText != nullptr ? errText : "";
    }
};

// Counts names that do not start with a dot, whatever their ending; this leaves out "." and ".."
// too. A folder that cannot be opened counts as 0.
int CountCarFiles(const std::string& folder)
{
    int n = 0;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return 0;
    for (const dirent* e = readdir(dir); e != nullptr; e = readdir(dir)) n += e->d_name[0] != '.';
    closedir(dir);
    return n;
}

class DownloadCommandsTest : public ::testing::Test {
protected:
    LoopbackHttpServer server;
    TempDir resources;
    TempDir cars;
    DownloadSource source = DefaultDownloadSource();

    void SetUp() override
    {
        resources.Write("bundled.car", CarFileBytes("Bundled"));
        cars.Write("mine.car", CarFileBytes("Racer"));
        source.resourceFolder = resources.path();
        source.carFolder = cars.path();
        source.webHost = server.Url("");
        // Short limits let a stuck fetch end within about 2 s. They apply to commands called in
        // this process; the tests that run the program itself do not pass them on.
        for (FetchLimits* limits : {&source.catalogueLimits, &source.carLimits}) {
            limits->totalTimeoutMs = 2000;
            limits->lowSpeedSeconds = 1;
        }
        // 1 << 20 bytes is the 1 MiB named in the refusal of Huge, whose route offers 100 MiB.
        source.carLimits.maxBytes = 1u << 20;
        server.Serve(std::string(kDir) + "truck.car", CarFileBytes("Truck"));
        std::vector<uint8_t> broken = CarFileBytes("Broken");
        broken.resize(broken.size() - 10);
        server.Serve(std::string(kDir) + "broken.car", broken);
        HttpRoute flood;
        flood.kind = HttpRoute::Kind::Flood;
        flood.floodBytes = 100u << 20;
        server.Route(std::string(kDir) + "huge.car", flood);
        // Racer is there already through mine.car, and lost.car has no route and so gives a 404.
        // The order here is the order in which the listing is expected.
        Catalogue("( \"Racer;racer.car\", \"Truck;truck.car\", \"Broken;broken.car\", \"Lost;lost.car\",\n"
                  "  \"Huge;huge.car\", \"Local;file:///etc/hostname\" )");
    }

    void Catalogue(const std::string& text) { server.Serve(std::string(kDir) + "carTypes.plist", text); }
};

TEST_F(DownloadCommandsTest, ListsWhatTheUsersFolderLacks)
{
    Printed p;
    // The addresses in the catalogue are relative and are printed in full, resolved against the
    // catalogue's own folder. Entries left out give a note on err, but the status is still 0.
    EXPECT_EQ(ListDownloads(source, p.out, p.err), 0);
    const std::string base = server.Url(kDir);
    // "Local" names a file of this computer from the network: the install would refuse it
    EXPECT_EQ(p.Out(), "Truck\t" + base + "truck.car\nBroken\t" + base + "broken.car\nLost\t" + base +
                           "lost.car\nHuge\t" + base + "huge.car\n");
    EXPECT_EQ(p.Err(), "tarvo: Some catalogue entries were left out. (1 entry has an address Tarvo does not fetch)\n");
    bool agentSeen = false;
    for (const HttpRequest& r : server.Requests())
        agentSeen = agentSeen || r.userAgent == std::string("Tarvo/") + TARVO_VERSION;
    EXPECT_TRUE(agentSeen);
}

TEST_F(DownloadCommandsTest, InstallsOneAndThenNoLongerListsIt)
{
    Printed p;
    ASSERT_EQ(DownloadCarType(source, "Truck", p.out, p.err), 0) << p.Err();
    EXPECT_EQ(p.Out(), "Installed Truck as " + cars.File("truck.car") + "\n");
    EXPECT_EQ(ReadFileBytes(cars.File("truck.car")), CarFileBytes("Truck"));

    // The list is cut down to the two types now in the folder, Racer from SetUp and Truck from the
    // download above, so nothing is left to offer. That still counts as success, with the note on
    // err.
    Catalogue("(\"Racer;racer.car\", \"Truck;truck.car\")");
    Printed again;
    EXPECT_EQ(ListDownloads(source, again.out, again.err), 0);
    EXPECT_EQ(again.Out(), "");
    EXPECT_EQ(again.Err(), "tarvo: no car types to download\n");
}

TEST_F(DownloadCommandsTest, RefusalsSayWhyAndWriteNothing)
{
    struct Case {
        const char* name;
        std::string message;
    };
    // Each message is looked for as a part of the output, since some go on with a reason or an
    // address. Local gets a refusal of its own although the listing leaves it out, so asking for
    // it by name is not answered as for an unknown type.
    const Case cases[] = {
        {"Broken", "Not installed: Broken is not a usable car type: "},
        {"Lost", "Not installed: Lost could not be fetched: the server answered 404"},
        {"Huge", "Not installed: Huge could not be fetched: the answer is larger than 1 MiB"},
        {"Local", "Not installed: a catalogue from the network may not name a file of this computer"},
        {"Racer", "tarvo: Racer is installed already in " + cars.path() + "/; nothing was fetched"},
        {"rACER", "tarvo: Racer is installed already in"},  // names match in any case
        {"Nobody", "the catalogue offers no car type \"Nobody\" (see --downloads)"},
    };
    for (const Case& c : cases) {
        Printed p;
        EXPECT_EQ(DownloadCarType(source, c.name, p.out, p.err), 1) << c.name;
        EXPECT_EQ(p.Out(), "");
        EXPECT_NE(p.Err().find(c.message), std::string::npos) << p.Err();
        EXPECT_EQ(CountCarFiles(cars.path()), 1) << c.name;
    }
}

// Names and addresses from a server reach the terminal escaped: no title or
// clear-screen sequence, one entry a line. A car whose header names it
// otherwise than the catalogue is installed once, not again as x-2.car.
TEST_F(DownloadCommandsTest, OutsideTextIsEscapedAndARenamedCarIsInstalledOnce)
{
    // The literal is split after \x07 because a hex escape takes in every hex digit that follows,
    // and the E of Evil is one.
    Catalogue("(\"\x1b[2J\x07" "Evil\nLine;evil.car\", \"truck;truck.car\")");
    Printed listed;
    EXPECT_EQ(ListDownloads(source, listed.out, listed.err), 0) << listed.Err();
    EXPECT_EQ(listed.Out(), "\\x1b[2J\\x07Evil\\nLine\t" + server.Url(kDir) + "evil.car\ntruck\t" +
                                server.Url(kDir) + "truck.car\n")
        << listed.Err();
    Printed missing;
    EXPECT_EQ(DownloadCarType(source, "\x1b[2J", missing.out, missing.err), 1);
    EXPECT_EQ(missing.Err(), "tarvo: the catalogue offers no car type \"\\x1b[2J\" (see --downloads)\n");

    // listed as "truck", its header says "Truck"
    Printed first;
    // Asked for as TRUCK and listed as truck, the car is found without regard to case. The message
    // gives the header's name first and adds the listed one because they differ.
    ASSERT_EQ(DownloadCarType(source, "TRUCK", first.out, first.err), 0) << first.Err();
    EXPECT_EQ(first.Out(), "Installed Truck (listed as truck) as " + cars.File("truck.car") + "\n");
    // The installed Truck counts as the listed truck, so the second request stops before the
    // fetch. The message keeps the catalogue's spelling, as it does for rACER above.
    Printed again;
    EXPECT_EQ(DownloadCarType(source, "truck", again.out, again.err), 1);
    EXPECT_EQ(again.Err(), "tarvo: truck is installed already in " + cars.path() + "/; nothing was fetched\n");
    EXPECT_EQ(CountCarFiles(cars.path()), 2) << "no truck-2.car";
}

TEST_F(DownloadCommandsTest, ACatalogueThatCannotBeHadEndsWithStatusOne)
{
    struct Case {
        std::string webHost;
        const char* message;
    };
    const Case cases[] = {
        {"http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()), "tarvo: Error! Could not connect to the server! ("},
        {"", "tarvo: no web host is set, so there is no catalogue to check (set \"WebHost\""},
        {server.Url("/elsewhere"), "tarvo: Error! The server has no catalogue there. (the server answered 404"},
    };
    for (const Case& c : cases) {
        DownloadSource s = source;
        s.webHost = c.webHost;
        Printed p;
        EXPECT_EQ(ListDownloads(s, p.out, p.err), 1);
        EXPECT_EQ(p.Out(), "");
        EXPECT_NE(p.Err().find(c.message), std::string::npos) << p.Err();
    }
    Catalogue("<html>Welcome</html>");
    Printed p;
    EXPECT_EQ(ListDownloads(source, p.out, p.err), 1);
    EXPECT_NE(p.Err().find("tarvo: Error! The catalogue cannot be read. (the server sent a web page (HTML)"),
              std::string::npos)
        << p.Err();
}

// The program with its settings and car folder in a temporary home.
int RunTarvo(const TempDir& home, const std::string& arguments, std::string* out)
{
    const char* bin = std::getenv("TARVO_BIN_DIR");
    const std::string command = "env HOME=" + home.path() + " XDG_CONFIG_HOME=" + home.path() + "/config " +
                                "XDG_DATA_HOME=" + home.path() + "/data " + (bin != nullptr ? bin : ".") +
                                "/tarvo " + arguments + " >" + home.path() + "/out.txt 2>&1";
    const int status = std::system(command.c_str());
    const std::vector<unsigned char> text = ReadFileBytes(home.File("out.txt"));
    out->assign(text.begin(), text.end());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(DownloadCommandsTest, TheProgramListsAndInstallsWithWebHostForOneRun)
{
    // The runs share this home, so the car installed by the second is what leaves the third with
    // nothing to list.
    TempDir home;
    Catalogue("(\"Truck;truck.car\")");
    std::string out;
    EXPECT_EQ(RunTarvo(home, "--downloads --web-host " + server.Url(""), &out), 0) << out;
    EXPECT_EQ(out, "Truck\t" + server.Url(kDir) + "truck.car\n");
    EXPECT_EQ(RunTarvo(home, "-download Truck -web-host=" + server.Url("/"), &out), 0) << out;
    EXPECT_EQ(out, "Installed Truck as " + home.path() + "/data/tarvo/cars/truck.car\n");
    EXPECT_EQ(RunTarvo(home, "--downloads --web-host " + server.Url(""), &out), 0) << out;
    EXPECT_EQ(out, "tarvo: no car types to download\n");
    // without a web host, stored or given
    EXPECT_EQ(RunTarvo(home, "--downloads", &out), 1);
    EXPECT_NE(out.find("no web host"), std::string::npos) << out;
    EXPECT_EQ(RunTarvo(home, "--downloads --web-host ftp://h", &out), 2);
    EXPECT_NE(out.find("--web-host: expected an https://, http:// or file:// address"), std::string::npos) << out;
}

}  // namespace

namespace {

// Everything in a folder, hidden files too; none when it does not exist.
int CountEntries(const std::string& folder)
{
    std::error_code error;
    int n = 0;
    for (std::filesystem::directory_iterator e(folder, error), end; !error && e != end; e.increment(error)) ++n;
    return n;
}

}  // namespace

// Ctrl+C or SIGTERM while a car drips in from a slow server ends the program
// by that signal at once, not when the transfer gives up, and writes nothing.
TEST_F(DownloadCommandsTest, AQuitSignalDuringASlowDownloadEndsItAtOnceAndWritesNothing)
{
    HttpRoute drip;
    drip.kind = HttpRoute::Kind::Drip;
    drip.body = std::string(4000, 'x');
    drip.dripMs = 20;  // 50 bytes a second: the low-speed bound would end it only after 10 s
    server.Route(std::string(kDir) + "truck.car", drip);
    Catalogue("(\"Truck;truck.car\")");
    const char* bin = std::getenv("TARVO_BIN_DIR");
    const std::string tarvo = std::string(bin != nullptr ? bin : ".") + "/tarvo";
    const std::string url = server.Url("");
    for (const int sig : {SIGINT, SIGTERM}) {
        TempDir home;
        const size_t asked = server.Requests().size();
        // This uses fork and execl rather than RunTarvo because the test needs the pid of the
        // program itself, with no shell between, to send the signal and read how it ended.
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("HOME", home.path().c_str(), 1);
            setenv("XDG_CONFIG_HOME", home.File("config").c_str(), 1);
            setenv("XDG_DATA_HOME", home.File("data").c_str(), 1);
            if (std::freopen(home.File("out.txt").c_str(), "w", stderr) == nullptr) _exit(127);
            execl(tarvo.c_str(), tarvo.c_str(), "--download", "Truck", "--web-host", url.c_str(), nullptr);
            // Reached only if execl failed. _exit ends the child without flushing the test's
            // copied stdio buffers or running its exit handlers.
            _exit(127);
        }
        // the car's fetch is under way: the catalogue and the car were asked for
        for (int i = 0; i < 500 && server.Requests().size() < asked + 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // At one byte every 20 ms, 300 ms lets about 15 bytes of the car arrive, so the signal
        // falls in the middle of the transfer.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        kill(pid, sig);
        int status = 0;
        pid_t ended = 0;
        // waitpid with WNOHANG gives 0 while the program runs. The loop waits about 500 x 10 ms =
        // 5 s, less than the 10 s of the low-speed bound, so that bound cannot be what ends the
        // program here.
        for (int i = 0; i < 500 && ended == 0; ++i) {
            ended = waitpid(pid, &status, WNOHANG);
            if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Ends and reaps a program that did not stop in time, so that it does not outlive the
        // test. ended stays 0, which the ASSERT below then reports.
        if (ended == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        const std::vector<unsigned char> said = ReadFileBytes(home.File("out.txt"));
        ASSERT_NE(ended, 0) << "still fetching 5 s after signal " << sig;
        // Death by the signal itself is required; a program that caught it and then left through
        // exit would fail here, whatever its status.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status << ": " << std::string(said.begin(), said.end());
        EXPECT_EQ(CountEntries(home.File("data/tarvo/cars")), 0) << "nothing written, not even a temporary";
    }
}
