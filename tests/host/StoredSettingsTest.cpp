// Stored settings as Tarvo reads them: hand-written files with values out of
// range or of the wrong kind are held within the command line's ranges with
// one line naming each key, and the version reset keeps the file it replaces.
#include "host/StoredSettings.h"
#include "platform/SettingsStore.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

// A settings file of the current version with one more line.
std::string CurrentFileWith(const std::string& line) { return "version = '1.0.1a'\n" + line + "\n"; }

}  // namespace

TEST(StoredSettings, NumbersAreHeldInRangeAndWrongKindsReadAsTheDefault)
{
    // Each row names the result in the one case where it could be mistaken: 50.5 cut to a whole
    // number would also give 50, so the text "holds a float" is what shows that the default was
    // taken. NumSkids separates the two rules by value, since 3000000 is held at the end of the
    // range, 1800, while an array gives the default, 1000.
    const struct {
        const char* line;
        Ranged which;
        int64_t expected;
        const char* said;  // in the one line for the user
    } cases[] = {
        {"NumSkids = 3000000", Ranged::NumSkids, 1800, "NumSkids = 3000000 is outside 0 to 1800; 1800"},
        {"CarSize = 0", Ranged::CarSize, 10, "CarSize = 0 is outside 10 to 400; 10"},
        {"CarSize = -1", Ranged::CarSize, 10, "CarSize = -1"},
        {"CarSize = 9223372036854775807", Ranged::CarSize, 400, "400 is used"},
        {"NumCars = 12", Ranged::NumCars, 5, "NumCars = 12"},
        {"NumCars = -3", Ranged::NumCars, 0, "NumCars = -3"},
        {"BGType = 7", Ranged::BGType, 2, "BGType = 7"},
        {"BGRes = -1", Ranged::BGRes, 0, "BGRes = -1"},
        {"NumCars = 'five'", Ranged::NumCars, 5, "NumCars holds a string, not a whole number; the default 5"},
        {"CarSize = true", Ranged::CarSize, 50, "CarSize holds a boolean, not a whole number; the default 50"},
        {"CarSize = 50.5", Ranged::CarSize, 50, "CarSize holds a float"},
        {"NumSkids = [1, 2]", Ranged::NumSkids, 1000, "NumSkids holds an array"},
        {"CarSize = 120", Ranged::CarSize, 120, nullptr},
        {"NumCars = 0", Ranged::NumCars, 0, nullptr},
    };
    for (const auto& c : cases) {
        TempDir dir;
        // A new folder and file for each row, so no key or kept copy from an earlier row can reach
        // this one.
        SettingsStore store(dir.Write("qmTarvoSS.toml", CurrentFileWith(c.line)));
        ASSERT_TRUE(store.Load(nullptr)) << c.line;
        EXPECT_EQ(StoredInteger(store, c.which), c.expected) << c.line;
        // CarSize absent reads as 0 and is held at 10, said once as missing
        const std::vector<std::string> lines = StoredSettingProblems(store);
        // The file holds just the version and one key, so problems with absent keys are listed
        // too. Keeping the lines that name the row's key leaves those out of the count.
        std::vector<std::string> about;
        for (const std::string& line : lines)
            if (line.find(RangeOf(c.which).key) != std::string::npos) about.push_back(line);
        // No expected text means the value is in range and must pass without a line. The loop
        // moves on here because the checks below read about[0].
        if (c.said == nullptr) {
            EXPECT_TRUE(about.empty()) << c.line << ": " << (about.empty() ? "" : about[0]);
            continue;
        }
        // Has to be an ASSERT: with an empty list the next two checks would read past its end.
        ASSERT_EQ(about.size(), 1u) << c.line;
        EXPECT_NE(about[0].find(c.said), std::string::npos) << about[0];
        EXPECT_NE(about[0].find(store.path()), std::string::npos) << "the line names the file";
    }
}

TEST(StoredSettings, SwitchesAndTextsOfTheWrongKindReadAsTheirDefaults)
{
    TempDir dir;
    // The three numbers are in range and present so that they add no lines of their own. An absent
    // CarSize, for one, would be reported and make the total five.
    SettingsStore store(dir.Write("qmTarvoSS.toml", CurrentFileWith("TileBG = 1\nWantSky = 'no'\n"
                                                                    "MainMonitorOnly = 1\nBGPath = 5\n"
                                                                    "NumCars = 2\nCarSize = 60\nNumSkids = 10")));
    ASSERT_TRUE(store.Load(nullptr));
    EXPECT_TRUE(StoredSwitch(store, "TileBG"));
    EXPECT_TRUE(StoredSwitch(store, "WantSky"));
    // This is the telling case for a number in a switch: 1 read as true would give true here,
    // while for TileBG the default and such a reading agree.
    EXPECT_FALSE(StoredSwitch(store, "MainMonitorOnly"));
    EXPECT_EQ(StoredText(store, "BGPath"), "");
    const std::vector<std::string> lines = StoredSettingProblems(store);
    ASSERT_EQ(lines.size(), 4u);
    for (const char* key : {"MainMonitorOnly", "TileBG", "WantSky", "BGPath"}) {
        int naming = 0;
        // Each match adds 1, so the sum is the number of lines about this key. Together with the
        // total of four, one match for each key leaves no line over for anything else.
        for (const std::string& line : lines) naming += line.find(std::string(": ") + key + " holds") != std::string::npos;
        EXPECT_EQ(naming, 1) << key;
    }
}

TEST(StoredSettings, AFileOfAnotherVersionIsResetButKeptAsOld)
{
    TempDir dir;
    // There is no version key at all, which counts as another version just as a different text
    // would.
    const std::string handWritten = "NumCars = 2\n";
    const std::string path = dir.Write("qmTarvoSS.toml", handWritten);
    SettingsStore store(path);
    ASSERT_TRUE(store.Load(nullptr));
    EXPECT_TRUE(StoredSettingProblems(store).empty()) << "the reset replaces every value, nothing to say of each";
    ASSERT_FALSE(StoredVersionCurrent(store));
    const std::vector<std::string> lines = ResetStoredSettings(&store);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("kept as " + path + ".old"), std::string::npos) << lines[0];
    // Compared as bytes, so the kept file must be the user's own text and not the old values
    // written out again.
    EXPECT_EQ(ReadFileBytes(path + ".old"), std::vector<unsigned char>(handWritten.begin(), handWritten.end()));
    // A second store on the same path sees what reached the disk; the first would also pass if the
    // reset had changed memory alone.
    SettingsStore again(path);
    ASSERT_TRUE(again.Load(nullptr));
    EXPECT_TRUE(StoredVersionCurrent(again));
    EXPECT_EQ(StoredInteger(again, Ranged::NumCars), 5);
}

TEST(StoredSettings, AFirstStartKeepsNothingAndSaysNothing)
{
    TempDir dir;
    SettingsStore store(dir.File("config/qmTarvoSS.toml"));
    ASSERT_TRUE(store.Load(nullptr));
    EXPECT_TRUE(ResetStoredSettings(&store).empty());
    EXPECT_TRUE(std::filesystem::exists(store.path()));
    EXPECT_FALSE(std::filesystem::exists(store.path() + ".old"));
}

TEST(StoredSettings, WithoutAHomeNothingIsStoredAndTheUserIsToldOnce)
{
    SettingsStore store("");
    ASSERT_TRUE(store.Load(nullptr));
    const std::vector<std::string> lines = ResetStoredSettings(&store);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("no home folder"), std::string::npos) << lines[0];
    EXPECT_EQ(StoredInteger(store, Ranged::CarSize), 50) << "the defaults are in memory all the same";
}
