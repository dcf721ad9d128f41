// What xscreensaver's settings dialog shows is what runs. The dialog builds a
// hack's command line from tarvo.xml: a select passes the arg-set of the
// chosen item and nothing for an item without one; a number at its default, a
// box left clear and an empty folder field pass nothing. Each choice of the
// generated description, turned into its command line that way, is run
// through the parser and a view over a settings file whose every value
// differs from the defaults: the view must hold what the chosen item says,
// the stored value for "as in Tarvo's settings", and the stored values for
// everything the dialog left alone.
#include "host/CommandLine.h"
#include "host/TarvoView.h"
#include "platform/SettingsStore.h"
#include "support/GlTest.h"
#include "support/SceneFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct DialogItem {
    std::string label;
    std::string argSet;  // empty: the item passes nothing
};

// The items of every <select> in the description, in order.
std::vector<std::vector<DialogItem>> Selects(const std::string& xml)
{
    std::vector<std::vector<DialogItem>> selects;
    const std::regex select("<select[^>]*>([\\s\\S]*?)</select>");
    const std::regex option("<option ([^>]*)/>");
    const std::regex label("_label=\"([^\"]*)\"");
    const std::regex argSet("arg-set=\"([^\"]*)\"");
    for (auto s = std::sregex_iterator(xml.begin(), xml.end(), select); s != std::sregex_iterator(); ++s) {
        const std::string body = (*s)[1];
        std::vector<DialogItem> items;
        for (auto o = std::sregex_iterator(body.begin(), body.end(), option); o != std::sregex_iterator(); ++o) {
            const std::string attrs = (*o)[1];
            std::smatch m;
            DialogItem item;
            if (std::regex_search(attrs, m, label)) item.label = m[1];
            if (std::regex_search(attrs, m, argSet)) item.argSet = m[1];
            items.push_back(item);
        }
        selects.push_back(items);
    }
    return selects;
}

enum Field { Cars, CarSize, Skids, Ground, Detail, Tile, Sky, MainOnly, Messages, kFields };

// What the settings file holds: none of it a default, none of it a choice's value.
constexpr std::array<int64_t, kFields> kStored = {2, 70, 300, 1, 0, 0, 0, 1, 0};
const char* const kStoredFolder = "/stored/pictures/";

std::array<int64_t, kFields> Held(const TarvoView& view)
{
    const SETTINGS& s = view.mySettings;
    return {s.NUM_CARS, s.CARSIZE, s.NUM_SKIDS, s.BGTYPE, s.BGRES, s.TILEBG ? 1 : 0, s.WANTSKY ? 1 : 0,
            view.MainMonitorOnly ? 1 : 0, s.SHOWMESSAGES ? 1 : 0};
}

// What each item of the dialog says the run will have.
struct Shown {
    const char* label;
    Field field;
    int64_t value;
};
const Shown kShown[] = {
    {"Cars: as in Tarvo's settings", Cars, kStored[Cars]},
    {"No cars", Cars, 0},
    {"1 car", Cars, 1},
    {"2 cars", Cars, 2},
    {"3 cars", Cars, 3},
    {"4 cars", Cars, 4},
    {"5 cars", Cars, 5},
    {"Car size: as in Tarvo's settings", CarSize, kStored[CarSize]},
    {"Small cars (25%)", CarSize, 25},
    {"Normal cars (50%)", CarSize, 50},
    {"Large cars (100%)", CarSize, 100},
    {"Huge cars (200%)", CarSize, 200},
    {"Skid marks: as in Tarvo's settings", Skids, kStored[Skids]},
    {"No skid marks", Skids, 0},
    {"250 skid marks", Skids, 250},
    {"1000 skid marks", Skids, 1000},
    {"10000 skid marks", Skids, 10000},
    {"100000 skid marks", Skids, 100000},
    {"Ground: as in Tarvo's settings", Ground, kStored[Ground]},
    {"Ground: the screen as it was", Ground, 0},
    {"Ground: the desktop picture", Ground, 1},
    {"Ground: a random picture from the picture folder", Ground, 2},
    {"Ground detail: as in Tarvo's settings", Detail, kStored[Detail]},
    {"Ground detail: low (512 pixels)", Detail, 0},
    {"Ground detail: normal (1024 pixels)", Detail, 1},
    {"Ground detail: high (largest texture)", Detail, 2},
    {"Tiling: as in Tarvo's settings", Tile, kStored[Tile]},
    {"Tile the ground picture", Tile, 1},
    {"Stretch one ground picture over the ground", Tile, 0},
    {"Sky: as in Tarvo's settings", Sky, kStored[Sky]},
    {"Show the sky", Sky, 1},
    {"No sky", Sky, 0},
    {"Monitors: as in Tarvo's settings", MainOnly, kStored[MainOnly]},
    {"Cars on every monitor", MainOnly, 0},
    {"Cars on the main monitor only", MainOnly, 1},
    {"Messages: as in Tarvo's settings", Messages, kStored[Messages]},
    {"Show the messages", Messages, 1},
    {"The cars alone", Messages, 0},
};

const Shown* ShownFor(const std::string& label)
{
    for (const Shown& s : kShown)
        if (label == s.label) return &s;
    return nullptr;
}

// A capture that always succeeds, so that "the screen as it was" stays the ground.
uint32_t CaptureSomething(void*, int, std::string*)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    return name;
}

class HackDialog : public GlTest {
protected:
    TempDir dir;
    std::string resources;
    std::unique_ptr<SettingsStore> store;

    void SetUp() override
    {
        GlTest::SetUp();
        resources = WriteResourceFolder(dir, "res");
        store = std::make_unique<SettingsStore>(dir.File("settings.toml"));
        store->SetString("version", "1.0.1a");
        store->SetInteger("NumCars", kStored[Cars]);
        store->SetInteger("CarSize", kStored[CarSize]);
        store->SetInteger("NumSkids", kStored[Skids]);
        store->SetInteger("BGType", kStored[Ground]);
        store->SetInteger("BGRes", kStored[Detail]);
        store->SetBool("TileBG", kStored[Tile] != 0);
        store->SetBool("WantSky", kStored[Sky] != 0);
        store->SetBool("MainMonitorOnly", kStored[MainOnly] != 0);
        store->SetBool("ShowMessages", kStored[Messages] != 0);
        store->SetString("BGPath", kStoredFolder);
    }

    // The view a command line from the dialog gives; false when it does not parse.
    bool Run(const std::string& extra, std::array<int64_t, kFields>* held, std::string* folder)
    {
        std::vector<std::string> args = {"tarvo", "--root"};
        std::istringstream words(extra);
        for (std::string w; words >> w;) args.push_back(w);
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        Options options;
        std::string message;
        unsetenv("XSCREENSAVER_WINDOW");
        if (ParseCommandLine(static_cast<int>(argv.size()), argv.data(), &options, &message) != ParseOutcome::Run) {
            ADD_FAILURE() << extra << ": " << message;
            return false;
        }
        ViewServices services;
        services.surface = &SharedGlSurface();
        services.store = store.get();
        services.resourceFolder = resources;
        services.userCarFolder = dir.File("cars") + "/";
        services.overrides = &options.overrides;
        services.captureScreen = CaptureSomething;
        TarvoView view(services);
        if (!view.initWithFrame({0, 0, 64, 64}, false)) return false;
        *held = Held(view);
        *folder = view.mySettings.BGPath;
        return true;
    }
};

}  // namespace

TEST_F(HackDialog, EveryChoiceRunsWhatItShows)
{
    const auto selects = Selects(XscreensaverConfig());
    ASSERT_GE(selects.size(), 8u);
    std::set<Field> covered;
    for (const auto& items : selects) {
        ASSERT_FALSE(items.empty());
        EXPECT_TRUE(items[0].argSet.empty()) << items[0].label << ": the first choice must pass nothing";
        for (const DialogItem& item : items) {
            SCOPED_TRACE(item.label + " -> \"" + item.argSet + "\"");
            const Shown* shown = ShownFor(item.label);
            ASSERT_NE(shown, nullptr) << "add what this choice shows to kShown";
            covered.insert(shown->field);
            std::array<int64_t, kFields> expected = kStored;
            expected[shown->field] = shown->value;
            std::array<int64_t, kFields> held = {};
            std::string folder;
            ASSERT_TRUE(Run(item.argSet, &held, &folder));
            EXPECT_EQ(held, expected);
            EXPECT_EQ(folder, kStoredFolder);
        }
    }
    EXPECT_EQ(covered.size(), static_cast<size_t>(kFields)) << "a stored setting has no choice in the dialog";
}

// A folder typed into the dialog is the folder a random picture comes from;
// the ground source stays what the ground choice says.
TEST_F(HackDialog, AFolderTypedInDoesNotChooseTheGround)
{
    const std::string xml = XscreensaverConfig();
    std::smatch file;
    ASSERT_TRUE(std::regex_search(xml, file, std::regex("<file [^>]*arg=\"([^\"]*)%\"")));
    const std::string folderArg = std::string(file[1]) + "/typed/pictures/";
    for (const auto& [ground, expected] : {std::pair<const char*, int64_t>{"", kStored[Ground]},
                                           {"--ground desktop", 1},
                                           {"--ground folder", 2}}) {
        SCOPED_TRACE(std::string("ground \"") + ground + "\"");
        std::array<int64_t, kFields> held = {};
        std::string folder;
        ASSERT_TRUE(Run(std::string(ground) + " " + folderArg, &held, &folder));
        EXPECT_EQ(held[Ground], expected);
        EXPECT_EQ(folder, "/typed/pictures/");
    }
}
