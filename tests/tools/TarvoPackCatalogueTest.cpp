// Hosting a catalogue: tarvo-pack catalogue on a folder of car types, served
// over HTTP and read from a shared folder with file://, and Tarvo listing and
// installing from it as a user would from a terminal.
#include "support/CarFixture.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace {

// Runs one program through the shell and waits for it, with HOME and both XDG folders inside the
// test's own directory, so settings and installed cars stay apart from the real user's. Neither
// the paths nor the arguments are quoted here: callers quote for the shell themselves, and the
// temporary path must hold no spaces.
int RunProgram(const TempDir& home, const std::string& program, const std::string& arguments, std::string* out)
{
    const char* bin = std::getenv("TARVO_BIN_DIR");
    const std::string command = "env HOME=" + home.path() + " XDG_CONFIG_HOME=" + home.path() + "/config " +
                                "XDG_DATA_HOME=" + home.path() + "/data " + (bin != nullptr ? bin : ".") + "/" +
                                program + " " + arguments + " >" + home.path() + "/out.txt 2>&1";
    // std::system gives back only a status, so the output goes through out.txt, which the next
    // call overwrites.
    const int status = std::system(command.c_str());
    const std::vector<unsigned char> text = ReadFileBytes(home.File("out.txt"));
    out->assign(text.begin(), text.end());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Text(const std::string& path)
{
    const std::vector<unsigned char> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

class TarvoPackCatalogueTest : public ::testing::Test {
protected:
    TempDir site;  // the web server's or the shared disk's root
    TempDir home;
    std::string folder;

    void SetUp() override
    {
        folder = site.path() + "/mac/zips/tarvo";
        // The folder has to exist before the three writes; a failed assertion here also keeps the
        // test body from running.
        ASSERT_EQ(std::system(("mkdir -p " + folder).c_str()), 0);
        site.Write("mac/zips/tarvo/racer.car", CarFileBytes("Racer"));
        // A space in the file name and quotes in the car's name make both kinds of escaping show
        // up in the list: %20 in the address and \" in the name.
        site.Write("mac/zips/tarvo/big van.car", CarFileBytes("Big \"Van\""));
        std::vector<uint8_t> broken = CarFileBytes("Broken");
        // Flipping all eight bits changes the byte whatever it was, and the catalogue is expected
        // to leave this file out.
        broken[56] ^= 0xFF;
        site.Write("mac/zips/tarvo/broken.car", broken);
    }
};

TEST_F(TarvoPackCatalogueTest, AServedFolderOffersItsCarTypes)
{
    LoopbackHttpServer server;
    const std::string base = server.Url("/mac/zips/tarvo");
    std::string out;
    // The address is passed with a trailing slash, yet the entries below expect a single slash
    // before the file name.
    ASSERT_EQ(RunProgram(home, "tarvo-pack", "catalogue " + folder + " " + base + "/", &out), 0) << out;
    EXPECT_NE(out.find("left out: "), std::string::npos) << out;
    EXPECT_NE(out.find("carTypes.plist: 2 car types"), std::string::npos) << out;
    const std::string plist = Text(folder + "/carTypes.plist");
    EXPECT_NE(plist.find("\"Big \\\"Van\\\";" + base + "/big%20van.car\",\n"), std::string::npos) << plist;
    EXPECT_NE(plist.find("\"Racer;" + base + "/racer.car\",\n"), std::string::npos) << plist;
    EXPECT_EQ(plist.find("Broken"), std::string::npos);

    // The server is given each path by hand. The van's file is not served, but it must still be
    // listed, because the list alone names it.
    server.Serve("/mac/zips/tarvo/carTypes.plist", plist);
    server.Serve("/mac/zips/tarvo/racer.car", CarFileBytes("Racer"));
    ASSERT_EQ(RunProgram(home, "tarvo", "--downloads --web-host " + server.Url(""), &out), 0) << out;
    // The whole output is compared, so order, tab and unescaped quotes all count.
    EXPECT_EQ(out, "Big \"Van\"\t" + base + "/big%20van.car\nRacer\t" + base + "/racer.car\n");
    ASSERT_EQ(RunProgram(home, "tarvo", "--download Racer --web-host " + server.Url(""), &out), 0) << out;
    EXPECT_EQ(ReadFileBytes(home.File("data/tarvo/cars/racer.car")), CarFileBytes("Racer"));
    ASSERT_EQ(RunProgram(home, "tarvo", "--list-cars", &out), 0) << out;
    EXPECT_NE(out.find("Racer"), std::string::npos) << out;
}

TEST_F(TarvoPackCatalogueTest, ASharedFolderWorksThroughFileAddresses)
{
    std::string out;
    ASSERT_EQ(RunProgram(home, "tarvo-pack", "catalogue " + folder + " .", &out), 0) << out;
    // With "." as the address the entries are bare file names, which Tarvo must resolve against
    // the folder the list came from, as the next listing shows.
    EXPECT_NE(Text(folder + "/carTypes.plist").find("\"Racer;racer.car\""), std::string::npos);
    ASSERT_EQ(RunProgram(home, "tarvo", "--downloads --web-host file://" + site.path(), &out), 0) << out;
    EXPECT_EQ(out, "Big \"Van\"\tfile://" + folder + "/big%20van.car\nRacer\tfile://" + folder + "/racer.car\n");
    // The single quotes are for the shell and keep the space and double quotes in one argument.
    ASSERT_EQ(RunProgram(home, "tarvo", "--download 'Big \"Van\"' --web-host file://" + site.path(), &out), 0) << out;
    // The installed file takes its name from big van.car, with the space turned into an
    // underscore.
    EXPECT_EQ(out, "Installed Big \"Van\" as " + home.path() + "/data/tarvo/cars/big_van.car\n");
    EXPECT_NE(RunProgram(home, "tarvo-pack", "catalogue " + site.File("absent") + " .", &out), 0);
}

}  // namespace
