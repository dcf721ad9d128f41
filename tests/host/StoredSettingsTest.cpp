// Stored settings as Tarvo reads them: hand-written files with values out of
// range or of the wrong kind are held within the command line's ranges with
// one line naming each key, and the version reset keeps the file it replaces.
#include "host/StoredSettings.h"
#include "platform/SettingsStore.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace {

// A settings file of the current version with one more line.
std::string CurrentFileWith(const std::string& line) { return "version = '1.0.1a'\n" + line + "\n"; }

}  // namespace

// Each case gets its own folder and store, so nothing carries over from the line before. The value
// read and the line for the user are checked on the same store: StoredNumber must already give the
// corrected value, and StoredSettingProblems must say why.
TEST(StoredSettings, NumbersAreHeldInRangeAndWrongKindsReadAsTheDefault)
{
    // A null said means that no line may name the key. Out of range goes to the nearer end:
    // CarSize 0 and -1 both read as 10, and the largest int64 reads as 400. The wrong kind goes to
    // the default instead, so 50.5 reads as 50 because 50 is the default; the value alone would
    // look the same if it were rounded down, and only the text about a float tells the two apart.
    const struct {
        const char* line;
        Setting which;
        int64_t expected;
        const char* said;  // in the one line for the user
    } cases[] = {
        {"NumSkids = 3000000", Setting::NumSkids, 100000, "NumSkids = 3000000 is outside 0 to 100000; 100000"},
        {"CarSize = 0", Setting::CarSize, 10, "CarSize = 0 is outside 10 to 400; 10"},
        {"CarSize = -1", Setting::CarSize, 10, "CarSize = -1"},
        {"CarSize = 9223372036854775807", Setting::CarSize, 400, "400 is used"},
        {"NumCars = 12", Setting::NumCars, 5, "NumCars = 12"},
        {"NumCars = -3", Setting::NumCars, 0, "NumCars = -3"},
        {"BGType = 7", Setting::BGType, 2, "BGType = 7"},
        {"BGRes = -1", Setting::BGRes, 0, "BGRes = -1"},
        {"NumCars = 'five'", Setting::NumCars, 5, "NumCars holds a string, not a whole number; the default 5"},
        {"CarSize = true", Setting::CarSize, 50, "CarSize holds a boolean, not a whole number; the default 50"},
        {"CarSize = 50.5", Setting::CarSize, 50, "CarSize holds a float"},
        {"NumSkids = [1, 2]", Setting::NumSkids, 1000, "NumSkids holds an array"},
        {"CarSize = 120", Setting::CarSize, 120, nullptr},
        {"NumCars = 0", Setting::NumCars, 0, nullptr},
    };
    for (const auto& c : cases) {
        TempDir dir;
        // The version line matters: StoredSettingProblems reports nothing for a file of another
        // version, so without it the cases that expect a line would fail.
        SettingsStore store(dir.Write("qmTarvoSS.toml", CurrentFileWith(c.line)));
        ASSERT_TRUE(store.Load(nullptr)) << c.line;
        EXPECT_EQ(StoredNumber(store, c.which), c.expected) << c.line;
        const std::vector<std::string> lines = StoredSettingProblems(store);
        // Keep the lines that mention the key under test, so that the count below is about this
        // setting alone.
        std::vector<std::string> about;
        for (const std::string& line : lines)
            if (line.find(DescriptorOf(c.which).key) != std::string::npos) about.push_back(line);
        if (c.said == nullptr) {
            EXPECT_TRUE(about.empty()) << c.line << ": " << (about.empty() ? "" : about[0]);
            continue;
        }
        // This has to stop the test when it fails, since about[0] is read next and does not exist
        // in an empty vector.
        ASSERT_EQ(about.size(), 1u) << c.line;
        EXPECT_NE(about[0].find(c.said), std::string::npos) << about[0];
        EXPECT_NE(about[0].find(store.path()), std::string::npos) << "the line names the file";
    }
}

TEST(StoredSettings, SwitchesAndTextsOfTheWrongKindReadAsTheirDefaults)
{
    TempDir dir;
    // Four values of the wrong kind beside three good numbers. The good ones must add no line,
    // which is why exactly four are expected below.
    SettingsStore store(dir.Write("qmTarvoSS.toml", CurrentFileWith("TileBG = 1\nWantSky = 'no'\n"
                                                                    "MainMonitorOnly = 1\nBGPath = 5\n"
                                                                    "NumCars = 2\nCarSize = 60\nNumSkids = 10")));
    ASSERT_TRUE(store.Load(nullptr));
    // A number is not taken for a switch: TileBG = 1 is true only because its default is true,
    // while MainMonitorOnly = 1 stays at its default, false.
    EXPECT_TRUE(StoredSwitch(store, Setting::TileBG));
    EXPECT_TRUE(StoredSwitch(store, Setting::WantSky));
    EXPECT_FALSE(StoredSwitch(store, Setting::MainMonitorOnly));
    EXPECT_EQ(StoredText(store, Setting::BGPath), kDefaultPicturesFolder);
    const std::vector<std::string> lines = StoredSettingProblems(store);
    ASSERT_EQ(lines.size(), 4u);
    for (const char* key : {"MainMonitorOnly", "TileBG", "WantSky", "BGPath"}) {
        int naming = 0;
        // The comparison adds 1 for each line that names the key. The colon before it and the word
        // after it tie the match to the place where the line names its setting, so the same
        // letters elsewhere in the line do not count.
        for (const std::string& line : lines) naming += line.find(std::string(": ") + key + " holds") != std::string::npos;
        EXPECT_EQ(naming, 1) << key;
    }
}

TEST(StoredSettings, AFileOfAnotherVersionIsResetButKeptAsOld)
{
    TempDir dir;
    // There is no version key, and that alone makes it a file of another version.
    const std::string handWritten = "NumCars = 2\n";
    const std::string path = dir.Write("qmTarvoSS.toml", handWritten);
    SettingsStore store(path);
    ASSERT_TRUE(store.Load(nullptr));
    EXPECT_TRUE(StoredSettingProblems(store).empty()) << "the reset replaces every value, nothing to say of each";
    ASSERT_FALSE(StoredVersionCurrent(store));
    const std::vector<std::string> lines = ResetStoredSettings(&store);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("kept as " + path + ".old"), std::string::npos) << lines[0];
    EXPECT_EQ(ReadFileBytes(path + ".old"), std::vector<unsigned char>(handWritten.begin(), handWritten.end()));
    // A second store reads the file back from disk, so the checks are on what the reset wrote and
    // not on what the first store holds in memory. NumCars is 5 here, the default, and no longer
    // the 2 of the old file.
    SettingsStore again(path);
    ASSERT_TRUE(again.Load(nullptr));
    EXPECT_TRUE(StoredVersionCurrent(again));
    EXPECT_EQ(StoredNumber(again, Setting::NumCars), 5);
}

TEST(StoredSettings, AFirstStartKeepsNothingAndSaysNothing)
{
    TempDir dir;
    // The test writes no file at this path, so Load has to succeed without one. The reset then
    // creates it, and as there was nothing to replace, it leaves no .old copy and returns no line.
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
    // The one line comes from the reset, not from Load, which succeeds here too.
    const std::vector<std::string> lines = ResetStoredSettings(&store);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("no home folder"), std::string::npos) << lines[0];
    EXPECT_EQ(StoredNumber(store, Setting::CarSize), 50) << "the defaults are in memory all the same";
}

// A hand-written file that names only some keys: every key it leaves out
// reads as its default, not as false or 0, and is not reported.
TEST(StoredSettings, KeysLeftOutReadAsTheirDefaults)
{
    TempDir dir;
    SettingsStore store(dir.Write("qmTarvoSS.toml", CurrentFileWith("NumCars = 2")));
    ASSERT_TRUE(store.Load(nullptr));
    EXPECT_TRUE(StoredSettingProblems(store).empty());
    // Going through the table covers a setting added later without a change here. NumCars is the
    // exception: the file gives it 2 where the default is 5, which also shows that the file was
    // read at all.
    for (int i = 0; i < kSettingCount; ++i) {
        const SettingDescriptor& setting = SettingDescriptors()[i];
        SCOPED_TRACE(setting.key);
        switch (setting.kind) {
        case SettingKind::Number:
            EXPECT_EQ(StoredNumber(store, setting.id), setting.id == Setting::NumCars ? 2 : setting.def);
            break;
        // The table keeps the default of a switch as a number, where anything but 0 means true.
        case SettingKind::Switch: EXPECT_EQ(StoredSwitch(store, setting.id), setting.def != 0); break;
        case SettingKind::Text: EXPECT_EQ(StoredText(store, setting.id), setting.text); break;
        }
    }
    EXPECT_TRUE(StoredSwitch(store, Setting::TileBG)) << "the fault this guards: a missing switch read as false";
    EXPECT_EQ(StoredNumber(store, Setting::CarSize), 50) << "and a missing number as 0, held at 10";
}

// The table itself: each row sits at its own index, so DescriptorOf(x) is x's
// row; each key and each option is one setting's alone.
TEST(StoredSettings, TheSettingTableHasOneRowPerSetting)
{
    std::vector<std::string> keys;
    std::vector<std::string> options;
    for (int i = 0; i < kSettingCount; ++i) {
        const SettingDescriptor& setting = SettingDescriptors()[i];
        EXPECT_EQ(static_cast<int>(setting.id), i) << setting.key;
        // Comparing addresses shows that DescriptorOf hands out the row in the table itself, not a
        // copy of it.
        EXPECT_EQ(&DescriptorOf(setting.id), &setting);
        keys.push_back(setting.key);
        // Both spellings go into one list, so an off option that equals another setting's option
        // is found as well. A setting may lack either; constructing a string from a null pointer
        // is not allowed, hence the test.
        for (const char* option : {setting.option, setting.offOption})
            if (option != nullptr) options.push_back(option);
        // A default outside its own range would be at odds with the clamp that stored numbers go
        // through.
        if (setting.kind == SettingKind::Number) {
            EXPECT_TRUE(InRange(setting, setting.def)) << setting.key;
        }
    }
    for (std::vector<std::string>* names : {&keys, &options}) {
        // adjacent_find sees only neighbours, so equal names must first be sorted next to each
        // other. Keys and options are separate lists, so a key may have the same name as an
        // option.
        std::sort(names->begin(), names->end());
        EXPECT_EQ(std::adjacent_find(names->begin(), names->end()), names->end()) << "named twice";
    }
}
