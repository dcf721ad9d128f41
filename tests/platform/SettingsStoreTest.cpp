// The settings file: absent keys read as empty values, saves are atomic and
// round-trip, and a damaged file is kept aside instead of being lost.
#include "platform/SettingsStore.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Each test gives a SettingsStore a path in a temporary folder of its own, and what was saved is
// read through a second store on the same path, so the values checked have been through the file.
// A store need not be loaded before it is filled and saved. Load returns true for a file that does
// not exist, as here, and false with a warning for one it cannot use; if that one also stays in
// place, a later Synchronize has to fail too. The forced failures are chosen to work for root as
// well, whom file permissions would not stop.
TEST(SettingsStore, AbsentKeysReadAsEmptyFalseAndZero)
{
    TempDir dir;
    SettingsStore store(dir.File("none.toml"));
    ASSERT_TRUE(store.Load(nullptr));
    EXPECT_FALSE(store.Has("version"));
    EXPECT_EQ(store.GetString("version"), "");
    EXPECT_FALSE(store.GetBool("TileBG"));
    EXPECT_EQ(store.GetInteger("NumCars"), 0);
}

TEST(SettingsStore, SavesAtomicallyAndReadsBack)
{
    TempDir dir;
    // Neither sub nor folder exists yet, so Synchronize has to create both before it can write.
    const std::string path = dir.File("sub/folder/qmTarvoSS.toml");
    {
        SettingsStore store(path);
        store.SetString("version", "1.0.1a");
        // The quotes inside the value have to be escaped in the file, or the string would end at
        // the first of them.
        store.SetString("BGPath", "/pictures with \"quotes\"/");
        store.SetBool("TileBG", true);
        store.SetInteger("NumCars", 12);
        std::string error;
        ASSERT_TRUE(store.Synchronize(&error)) << error;
    }
    SettingsStore again(path);
    ASSERT_TRUE(again.Load(nullptr));
    EXPECT_EQ(again.GetString("version"), "1.0.1a");
    EXPECT_EQ(again.GetString("BGPath"), "/pictures with \"quotes\"/");
    EXPECT_TRUE(again.GetBool("TileBG"));
    EXPECT_EQ(again.GetInteger("NumCars"), 12);
    // no temporary file is left beside the settings
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.File("sub/folder"))) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1u);
}

// Whatever a string holds, the file it is saved in reads back with it: runs
// of single quotes ended a literal string the writer chose, and the saved
// file no longer read.
TEST(SettingsStore, EveryStringReadsBackAsItWasSaved)
{
    TempDir dir;
    const std::string path = dir.File("qmTarvoSS.toml");
    // Six single quotes in a row would close a TOML literal delimited by three, and three double
    // quotes do the same to the other multi-line kind. A raw line break may not stand in a
    // one-line string, and a backslash starts an escape between double quotes.
    const std::string values[] = {"h''''''ttps://example.org", "a'''b", "line\nnext'''", "tab\there \\ \"", "caf\u00e9",
                                  "''' '''", "\"\"\""};
    for (const std::string& value : values) {
        // Every pass saves over the file of the pass before without loading it, so replacing an
        // existing file is tested as well.
        SettingsStore store(path);
        store.SetString("WebHost", value);
        std::string error;
        ASSERT_TRUE(store.Synchronize(&error)) << error;
        SettingsStore again(path);
        std::string warning;
        ASSERT_TRUE(again.Load(&warning)) << value << ": " << warning;
        EXPECT_EQ(again.GetString("WebHost"), value);
    }
}

TEST(SettingsStore, DamagedFileIsKeptAsBadAndTheUserIsTold)
{
    TempDir dir;
    const std::string damaged = "version = \"1.0.1a\"\nNumCars = = 3\n";
    const std::string path = dir.Write("qmTarvoSS.toml", damaged);
    SettingsStore store(path);
    std::string warning;
    EXPECT_FALSE(store.Load(&warning));
    EXPECT_NE(warning.find(".bad"), std::string::npos);
    // The version line is well formed, but it comes from a file that does not parse as a whole, so
    // none of its values are taken.
    EXPECT_FALSE(store.Has("version"));
    EXPECT_TRUE(std::filesystem::exists(path + ".bad"));
    EXPECT_EQ(ReadFileBytes(path + ".bad").size(), damaged.size());
}

TEST(SettingsStore, FailedSaveLeavesTheOldFileAsItWas)
{
    TempDir dir;
    const std::string path = dir.Write("qmTarvoSS.toml", std::string("NumCars = 3\n"));
    SettingsStore store(path);
    ASSERT_TRUE(store.Load(nullptr));
    store.SetInteger("NumCars", 4);
    store.SetString("BGPath", std::string(200, 'x'));
    // a file-size limit makes the write fail part way, even for root
    struct rlimit old = {};
    getrlimit(RLIMIT_FSIZE, &old);
    // Only the soft limit is lowered, to 64 bytes, which the 200 characters of BGPath exceed. The
    // hard limit stays, since a process without privileges could not raise it again.
    const struct rlimit tiny = {64, old.rlim_max};
    // Writing past the limit raises SIGXFSZ, which by default ends the process; when it is
    // ignored, the write fails with an error instead.
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    std::string error;
    const bool saved = store.Synchronize(&error);
    // The limit and the signal's handling apply to the whole process, so both are put back before
    // any result is checked.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(error.empty());
    SettingsStore again(path);
    ASSERT_TRUE(again.Load(nullptr));
    // Still 3, not 4: writing straight into the settings file would have left it cut off at 64
    // bytes of the new text.
    EXPECT_EQ(again.GetInteger("NumCars"), 3);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1u) << "no temporary file is left behind";
}

TEST(SettingsStore, ADamagedFileThatCannotBeMovedAsideIsNeitherClaimedKeptNorOverwritten)
{
    TempDir dir;
    const std::string damaged = "NumCars = = 3\n";
    const std::string path = dir.Write("qmTarvoSS.toml", damaged);
    // a non-empty folder under the .bad name makes the rename fail, even for root
    std::filesystem::create_directories(path + ".bad/inside");
    SettingsStore store(path);
    std::string warning;
    EXPECT_FALSE(store.Load(&warning));
    // The rename failed, so the warning must not tell the user of a copy that does not exist.
    EXPECT_EQ(warning.find("it was kept as"), std::string::npos) << warning;
    EXPECT_NE(warning.find("could not be kept as " + path + ".bad"), std::string::npos) << warning;
    store.SetInteger("NumCars", 5);
    std::string error;
    // The damaged file is still the user's only copy, so saving NumCars = 5 over it has to be
    // refused.
    EXPECT_FALSE(store.Synchronize(&error));
    EXPECT_EQ(ReadFileBytes(path), std::vector<unsigned char>(damaged.begin(), damaged.end()));
}

TEST(SettingsStore, AFifoOrAFolderUnderTheSettingsNameIsNeitherReadNorReplaced)
{
    for (const bool fifo : {true, false}) {
        // A folder for each pass, so that the name is free again for the other kind of entry.
        TempDir dir;
        const std::string path = dir.File("qmTarvoSS.toml");
        if (fifo) ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        else ASSERT_TRUE(std::filesystem::create_directory(path));
        SettingsStore store(path);
        std::string warning;
        // reading a FIFO with no writer would wait for ever: bounded here, so a hang fails
        auto load = std::async(std::launch::async, [&] { return store.Load(&warning); });
        if (load.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << "Load blocked on a FIFO";
            // Opening the write end lets a reader stuck in open go on, and closing it gives that
            // reader the end of the file, so get() below can return. O_NONBLOCK keeps this open
            // from waiting in its turn: with no reader it fails at once.
            const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) close(writer);
        }
        // get() also waits for the loading thread to finish, and only after that may warning be
        // read here.
        EXPECT_FALSE(load.get());
        EXPECT_NE(warning.find(fifo ? "FIFO" : "is a folder"), std::string::npos) << warning;
        EXPECT_NE(warning.find("nothing is stored"), std::string::npos) << warning;
        store.SetString("version", "1.0.1a");
        std::string error;
        EXPECT_FALSE(store.Synchronize(&error));
        struct stat info = {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(fifo ? S_ISFIFO(info.st_mode) : S_ISDIR(info.st_mode), true) << "left as it was";
    }
}

TEST(SettingsStore, KeepCopyCopiesTheFileAsItIsOnDisk)
{
    TempDir dir;
    // The comment line is no setting, so comparing bytes tells a copy of the file from one written
    // anew out of the loaded values.
    const std::string text = "# mine\nNumCars = 2\n";
    const std::string path = dir.Write("qmTarvoSS.toml", text);
    SettingsStore store(path);
    ASSERT_TRUE(store.Load(nullptr));
    bool copied = false;
    std::string error;
    ASSERT_TRUE(store.KeepCopy(".old", &copied, &error)) << error;
    EXPECT_TRUE(copied);
    EXPECT_EQ(ReadFileBytes(path + ".old"), std::vector<unsigned char>(text.begin(), text.end()));
    SettingsStore none(dir.File("absent.toml"));
    ASSERT_TRUE(none.KeepCopy(".old", &copied, &error));
    // copied was still true from the first call, so KeepCopy itself must have cleared it. An
    // absent file counts as success with nothing copied.
    EXPECT_FALSE(copied);
}
