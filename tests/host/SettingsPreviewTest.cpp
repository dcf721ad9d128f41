// The settings window's preview on the headless context: it shows what the
// controls say before anything is saved, sets up again only what a change
// needs, and never writes the settings file; Cancel after changes stores nothing.
#include "data/CarData.h"
#include "host/SettingsPreview.h"
#include "host/SettingsSheet.h"
#include "host/TarvoView.h"
#include "platform/SettingsStore.h"
#include "platform/Surface.h"
#include "support/CarFixture.h"
#include "support/GlTest.h"
#include "support/SceneFixtures.h"
#include "support/TestSupport.h"
#include "world/Car.h"
#include "world/MainClass.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

namespace {

// Each reading is one frame of the screen saver's pace later.
double Frames(void* user)
{
    double* const now = static_cast<double*>(user);
    return *now += 1.0 / 35.0;
}

class SettingsPreviewTest : public GlTest {
protected:
    TempDir dir;
    std::unique_ptr<SettingsStore> store;
    SettingsSheet sheet;
    HostSurface surface;
    std::vector<unsigned char> fileBefore;
    double clock = 100.0;

    void SetUp() override
    {
        GlTest::SetUp();
        const std::string resources = WriteResourceFolder(dir, "res");
        dir.Write("res/a.car", CarFileBytes("Alpha"));
        dir.Write("res/b.car", CarFileBytes("Bravo"));
        dir.Write("cars/c.car", CarFileBytes("Charlie"));
        store = std::make_unique<SettingsStore>(dir.File("settings.toml"));
        store->SetString("version", "1.0.1a");
        store->SetInteger("NumCars", 5);
        store->SetInteger("CarSize", 50);
        store->SetInteger("NumSkids", 1000);
        store->SetInteger("BGType", 1);
        store->SetInteger("BGRes", 1);
        store->SetBool("TileBG", true);
        store->SetBool("WantSky", true);
        std::string error;
        ASSERT_TRUE(store->Synchronize(&error)) << error;
        fileBefore = ReadFileBytes(store->path());
        sheet.resourceFolder = resources + "/";
        sheet.defaultCarFolder = dir.File("cars") + "/";
        ReadSheet(store.get(), &sheet, &error);
        ASSERT_EQ(sheet.rowCount, 3);
        surface = SharedGlSurface();
    }

    // Frames until the world is set up again after a change (the first frame
    // measures the ground, the next sets the world up).
    void Settle(SettingsPreview* preview)
    {
        for (int i = 0; i < 4; ++i) {
            preview->Follow(PreviewFromSheet(sheet), true);
            preview->Frame();
        }
    }

    const MAINCLASS& World(const SettingsPreview& preview) const { return *preview.view()->ssMain->world; }

    int Row(const char* fileName) const
    {
        for (int e = 0; e < sheet.rowCount; ++e)
            if (std::strcmp(sheet.catalogue->dataList[e].fileName, fileName) == 0) return e;
        return -1;
    }

    // The file names of the car types the world's cars were given.
    std::set<std::string> TypesDriving(const SettingsPreview& preview) const
    {
        std::set<std::string> names;
        const MAINCLASS& world = World(preview);
        for (int i = 0; i < world.numSelection; ++i) names.insert(world.dataList[world.selection[i]].fileName);
        return names;
    }

    PreviewServices Services()
    {
        PreviewServices s;
        s.surface = &surface;
        s.resourceFolder = sheet.resourceFolder;
        s.clock = Frames;
        s.clockUser = &clock;
        return s;
    }
};

}  // namespace

TEST_F(SettingsPreviewTest, FollowsTheControlsBeforeSaveAndStoresNothing)
{
    SettingsPreview preview;
    ASSERT_TRUE(preview.Start(Services(), PreviewFromSheet(sheet)));
    Settle(&preview);
    ASSERT_NE(preview.view()->ssMain, nullptr);
    ASSERT_TRUE(preview.view()->ssMain->worldReady);
    EXPECT_EQ(World(preview).numCars, 5);
    EXPECT_EQ(TypesDriving(preview), (std::set<std::string>{"a.car", "b.car", "c.car"}));

    sheet.controls.numCars = 2;
    sheet.controls.carSize = 120;
    sheet.controls.wantSky = false;
    sheet.rows[Row("b.car")] = false;
    Settle(&preview);
    EXPECT_EQ(World(preview).numCars, 2);
    EXPECT_FLOAT_EQ(World(preview).carScale, 1.2f);
    EXPECT_FALSE(preview.view()->mySettings.WANTSKY);
    EXPECT_EQ(TypesDriving(preview), (std::set<std::string>{"a.car", "c.car"}));

    // Cancel is closing the window: the file is as it was, and so is the store
    EXPECT_EQ(ReadFileBytes(store->path()), fileBefore);
    EXPECT_EQ(store->GetInteger("NumCars"), 5);
    EXPECT_EQ(store->GetString("CarSelection"), "");
    SettingsStore reread(store->path());
    ASSERT_TRUE(reread.Load(nullptr));
    EXPECT_EQ(reread.GetInteger("NumCars"), 5);
}

TEST_F(SettingsPreviewTest, SetsUpOnlyWhatAChangeNeeds)
{
    SettingsPreview preview;
    ASSERT_TRUE(preview.Start(Services(), PreviewFromSheet(sheet)));
    Settle(&preview);
    const int worlds = preview.worldBuilds();
    const int grounds = preview.groundLoads();
    const MAINCLASS* const world = preview.view()->ssMain->world;

    // tiling is read every frame: nothing is set up again
    sheet.controls.tileBG = false;
    EXPECT_EQ(preview.Follow(PreviewFromSheet(sheet), true), static_cast<unsigned>(kPreviewInPlace));
    EXPECT_FALSE(preview.view()->mySettings.TILEBG);
    Settle(&preview);
    EXPECT_EQ(preview.worldBuilds(), worlds);
    EXPECT_EQ(preview.groundLoads(), grounds);

    // a new detail loads the ground again and leaves the cars driving
    sheet.controls.bgRes = 0;
    Settle(&preview);
    EXPECT_EQ(preview.worldBuilds(), worlds);
    EXPECT_EQ(preview.groundLoads(), grounds + 1);

    // a slider being dragged waits for its release before the world is set up
    sheet.controls.numCars = 3;
    EXPECT_EQ(preview.Follow(PreviewFromSheet(sheet), false), static_cast<unsigned>(kPreviewNothing));
    EXPECT_EQ(World(preview).numCars, 5);
    Settle(&preview);
    EXPECT_EQ(preview.worldBuilds(), worlds + 1);
    EXPECT_EQ(World(preview).numCars, 3);
    EXPECT_EQ(preview.view()->ssMain->world, world) << "the same world, set up again in the bounds it measured";
}

TEST_F(SettingsPreviewTest, SkySwitchedOnInAWorldSetUpWithoutItIsBuilt)
{
    sheet.controls.wantSky = false;
    SettingsPreview preview;
    ASSERT_TRUE(preview.Start(Services(), PreviewFromSheet(sheet)));
    Settle(&preview);
    const int worlds = preview.worldBuilds();
    sheet.controls.wantSky = true;
    Settle(&preview);
    // the fixture has no sky archive, so the world set up again finds none
    // and clears the switch, as the screen saver's own world does
    EXPECT_EQ(preview.worldBuilds(), worlds + 1);
    EXPECT_EQ(preview.view()->ssMain->world->skyList, 0u);
}

TEST_F(SettingsPreviewTest, ACarTypeInstalledMeanwhileSetsTheWorldUpOnceAndTheCarsDriveOn)
{
    SettingsPreview preview;
    ASSERT_TRUE(preview.Start(Services(), PreviewFromSheet(sheet)));
    Settle(&preview);
    const int worlds = preview.worldBuilds();
    // what a download made in the window does: a file in the user's folder,
    // then the car list read again
    dir.Write("cars/d.car", CarFileBytes("Delta"));
    ChangeCarFolder(&sheet);
    ASSERT_EQ(sheet.rowCount, 4);
    Settle(&preview);
    EXPECT_EQ(preview.worldBuilds(), worlds + 1);
    EXPECT_TRUE(TypesDriving(preview).count("d.car"));

    // then nothing more to set up: the same world goes on, and its cars move
    const MAINCLASS& world = World(preview);
    const auto places = [&] {
        std::vector<float> at;
        for (int i = 0; i < world.numCars; ++i) at.push_back(world.cars[i].position.x + world.cars[i].position.z);
        return at;
    };
    const std::vector<float> before = places();
    for (int frame = 0; frame < 70; ++frame) {
        EXPECT_EQ(preview.Follow(PreviewFromSheet(sheet), true), static_cast<unsigned>(kPreviewNothing))
            << "frame " << frame;
        preview.Frame();
    }
    EXPECT_EQ(preview.worldBuilds(), worlds + 1);
    EXPECT_NE(places(), before) << "the cars stood still";
}
