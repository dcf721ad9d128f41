// Several views in one process, as --fullscreen runs one per monitor: each
// car type, the scene's textures and the sky are loaded once for contexts
// that share objects and once per context for those that cannot; either way
// every view shows the pictures it shows with nothing shared, and a view that
// ends leaves the others what they draw with.
#include "data/AssetShelf.h"
#include "data/CarData.h"
#include "data/ResourceTextures.h"
#include "host/TarvoView.h"
#include "platform/SettingsStore.h"
#include "platform/Surface.h"
#include "support/CarFixture.h"
#include "support/SceneFixtures.h"
#include "support/TestSupport.h"
#include "tools/packlib/ArchiveWriter.h"
#include "tools/packlib/Ms3dWriter.h"
#include "tools/packlib/TgaWriter.h"
#include "world/Car.h"
#include "world/MainClass.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 64;
constexpr int kFrames = 20;  // frames shown after the fast-forward

struct SimulatedClock {
    double now = 50.0;
};
double ReadClock(void* user) { return static_cast<SimulatedClock*>(user)->now; }

enum class Sharing {
    Nothing,          // each view loads its own, as a process with one view does
    DecodedOnly,      // one shelf, contexts that cannot share objects
    ContextsShare,    // one shelf, contexts that share objects
};

// A sky of one wide green triangle under the ground, which shows between
// the ground's tiles from the tilted camera.
std::vector<unsigned char> SkyUnderTheGround()
{
    Ms3dModelOut m;
    const float corners[3][2] = {{-4.0f, -4.0f}, {4.0f, -4.0f}, {0.0f, 4.0f}};
    for (const auto& c : corners) {
        Ms3dVertexOut v;
        v.position[0] = c[0];
        v.position[1] = -0.2f;
        v.position[2] = c[1];
        m.vertices.push_back(v);
    }
    Ms3dTriangleOut t;
    t.vertexIndices[0] = 0;
    t.vertexIndices[1] = 1;
    t.vertexIndices[2] = 2;
    m.triangles.push_back(t);
    Ms3dGroupOut group;
    group.name = "dome";
    group.triangleIndices = {0};
    group.materialIndex = 0;
    m.groups.push_back(group);
    m.materials.push_back(Ms3dMaterialOut{});
    LumpOut model;
    model.bytes = WriteMs3d(m);
    const uint8_t green[2 * 2 * 3] = {0, 200, 0, 0, 200, 0, 0, 200, 0, 0, 200, 0};
    LumpOut texture;
    texture.bytes = WriteTga(green, 2, 2, 24, false);
    texture.type = 1;
    const std::vector<uint8_t> bytes = WriteResourceArchive({model, texture});
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

// The views of one run, each on a headless surface of its own.
struct ViewsRun {
    AssetShelf shelf;  // outlives the views
    std::vector<HostSurface> surfaces;
    std::vector<std::unique_ptr<TarvoView>> views;
    SimulatedClock clock;

    ~ViewsRun()
    {
        views.clear();  // each releases what it holds with its own context current
        for (HostSurface& s : surfaces) s.Destroy();
    }

    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            clock.now += TarvoView::kAnimationInterval;
            for (auto& view : views)
                if (view != nullptr) view->animateOneFrame();
        }
    }

    std::vector<unsigned char> Picture(size_t v) const
    {
        std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 3);
        EXPECT_TRUE(surfaces[v].MakeCurrent());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    const MAINCLASS& World(size_t v) const { return *views[v]->ssMain->world; }
};

class SeveralViews : public ::testing::Test {
protected:
    TempDir dir;
    std::string resources;
    std::unique_ptr<SettingsStore> store;
    uint32_t seed = 7;

    void SetUp() override
    {
        resources = WriteResourceFolder(dir, "res");
        dir.Write("res/a.car", CarFileBytes("Alpha", 2));
        dir.Write("res/b.car", CarFileBytes("Bravo", 3));
        dir.Write("res/c.car", CarFileBytes("Charlie", 1));
        dir.Write("res/b1.qui", SkyUnderTheGround());
        store = std::make_unique<SettingsStore>(dir.File("settings.toml"));
        store->SetString("version", "1.0.1a");
        store->SetInteger("NumCars", 5);
        store->SetInteger("BGType", 1);
        store->SetInteger("CarSize", 70);
        store->SetBool("WantSky", true);
        // one picture over the ground at low detail, no skid marks
        store->SetBool("TileBG", false);
        store->SetInteger("BGRes", 0);
        store->SetInteger("NumSkids", 0);
    }

    void Start(ViewsRun* run, int views, Sharing sharing)
    {
        run->shelf.keepDecoded = sharing == Sharing::DecodedOnly;
        for (int i = 0; i < views; ++i) {
            std::string error;
            const HostSurface* with =
                sharing == Sharing::ContextsShare && !run->surfaces.empty() ? &run->surfaces.front() : nullptr;
            HostSurface surface = CreateEglSurface(kWidth, kHeight, &error, with);
            ASSERT_TRUE(surface.valid()) << error;
            run->surfaces.push_back(surface);
        }
        for (int i = 0; i < views; ++i) {
            ViewServices s;
            s.surface = &run->surfaces[static_cast<size_t>(i)];
            s.store = store.get();
            s.clock = ReadClock;
            s.clockUser = &run->clock;
            s.seed = &seed;
            // a camera shot that shows the sky between the tiles of the ground
            s.fastForward = 6.0;
            s.heldShot = 1;
            s.resourceFolder = resources + "/";
            s.userCarFolder = dir.File("cars") + "/";
            s.shelf = sharing == Sharing::Nothing ? nullptr : &run->shelf;
            auto view = std::make_unique<TarvoView>(s);
            ASSERT_TRUE(view->initWithFrame({0, 0, kWidth, kHeight}, false));
            view->startAnimation();
            run->views.push_back(std::move(view));
        }
    }
};

// Pixels of the sky's green, which nothing else in these scenes has.
int GreenPixels(const std::vector<unsigned char>& rgb)
{
    int count = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) count += rgb[i + 1] > 100 && rgb[i] < 60 && rgb[i + 2] < 60;
    return count;
}

// The car types the cars of a world were given.
std::set<const CARDATA*> TypesInUse(const MAINCLASS& world)
{
    std::set<const CARDATA*> types;
    for (int i = 0; world.cars != nullptr && i < world.numCars; ++i) types.insert(world.cars[i].carData);
    return types;
}

}  // namespace

TEST_F(SeveralViews, EachShowsWhatItShowsAloneAndLoadsOnlyWhatItCannotShare)
{
    struct Case {
        const char* what;
        int views;
        Sharing sharing;
    };
    const Case cases[] = {
        {"two views whose contexts share", 2, Sharing::ContextsShare},
        {"three views whose contexts share", 3, Sharing::ContextsShare},
        {"two views whose contexts cannot share", 2, Sharing::DecodedOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViewsRun alone;  // today's process: every view loads its own
        Start(&alone, c.views, Sharing::Nothing);
        alone.Frames(kFrames);
        ViewsRun shared;
        Start(&shared, c.views, c.sharing);
        shared.Frames(kFrames);

        std::set<const CARDATA*> types;
        std::set<const Texture*> textureSets;
        for (size_t v = 0; v < static_cast<size_t>(c.views); ++v) {
            const std::vector<unsigned char> picture = shared.Picture(v);
            EXPECT_EQ(picture, alone.Picture(v)) << "view " << v << " shows another picture";
            EXPECT_GT(GreenPixels(picture), 0) << "view " << v << " shows no sky";
            ASSERT_NE(shared.World(v).cars, nullptr) << "view " << v << " has no cars";
            for (const CARDATA* type : TypesInUse(shared.World(v))) types.insert(type);
            textureSets.insert(shared.views[v]->ssMain->textures);
        }
        // every view draws some cars; with shared contexts one copy of each type serves them all
        std::set<const CARDATA*> first = TypesInUse(shared.World(0));
        if (c.sharing == Sharing::ContextsShare) {
            EXPECT_EQ(textureSets.size(), 1u) << "the scene's textures were loaded more than once";
            EXPECT_LE(types.size(), 3u) << "a car type was loaded twice";
            EXPECT_EQ(shared.shelf.StockedInAll(), static_cast<int>(types.size()) + 2)
                << "the shelf holds each car type, the scene's textures and the sky once";
        } else {
            EXPECT_EQ(textureSets.size(), static_cast<size_t>(c.views));
            for (size_t v = 1; v < static_cast<size_t>(c.views); ++v)
                for (const CARDATA* type : TypesInUse(shared.World(v)))
                    EXPECT_EQ(first.count(type), 0u) << "a type drawn in a context that does not hold it";
            // but each file was read and decoded once, for all of them
            const MAINCLASS& w0 = shared.World(0);
            int compared = 0;
            for (size_t v = 1; v < static_cast<size_t>(c.views); ++v) {
                const MAINCLASS& w = shared.World(v);
                for (int e = 0; e < w.numData; ++e) {
                    if (!w.dataList[e].loaded) continue;
                    for (int k = 0; k < w0.numData; ++k) {
                        if (!w0.dataList[k].loaded || std::string(w0.dataList[k].fileName) != w.dataList[e].fileName)
                            continue;
                        EXPECT_NE(w.dataList[e].decoded, nullptr);
                        EXPECT_EQ(w.dataList[e].decoded, w0.dataList[k].decoded)
                            << w.dataList[e].fileName << " was decoded again";
                        ++compared;
                    }
                }
            }
            EXPECT_GT(compared, 0) << "no car type in use by two views";
            EXPECT_EQ(shared.shelf.Stocked(AssetKey("decoded textures", 0, resources + "/quillmoor.works", "")), 1);
            EXPECT_EQ(shared.shelf.Stocked(
                          AssetKey("decoded sky", 0, resources + "/b1.qui", SkyDetail(SkyPictures{SkyHalvingsFor(kHeight)}))),
                      1);
            for (size_t v = 1; v < static_cast<size_t>(c.views); ++v)
                EXPECT_EQ(shared.views[v]->ssMain->textureSet->decoded, shared.views[0]->ssMain->textureSet->decoded)
                    << "the scene's textures were decoded again";
        }
    }
}

TEST_F(SeveralViews, AViewThatEndsLeavesTheOthersWhatTheyDrawWith)
{
    ViewsRun run;
    Start(&run, 3, Sharing::ContextsShare);
    run.Frames(kFrames);
    // the first view made the others' contexts and loaded everything first
    run.views[0].reset();
    run.surfaces[0].Destroy();
    for (size_t v = 1; v < 3; ++v) {
        ASSERT_TRUE(run.surfaces[v].MakeCurrent());
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    run.Frames(10);

    for (size_t v = 1; v < 3; ++v) {
        SCOPED_TRACE("view " + std::to_string(v));
        ASSERT_TRUE(run.surfaces[v].MakeCurrent());
        const MAINCLASS& world = run.World(v);
        ASSERT_NE(world.cars, nullptr);
        for (int i = 0; i < world.numCars; ++i) {
            const CARDATA* type = world.cars[i].carData;
            EXPECT_EQ(glIsTexture(type->textures[0].texID), GL_TRUE) << "a car's paint was freed";
            EXPECT_EQ(glIsList(type->model->displayLists[0]), GL_TRUE) << "a car's model was freed";
        }
        EXPECT_EQ(glIsTexture(run.views[v]->ssMain->textures[0].texID), GL_TRUE) << "a scene texture was freed";
        EXPECT_EQ(glIsList(world.skyList), GL_TRUE) << "the sky was freed";
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}
