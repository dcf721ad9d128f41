// The world with real car data files and a real OpenGL context: the ground's
// measure, the skid ring's size, car types given to cars (loaded once, the
// selection, types that fail to load), the sky, release, a seeded minute of
// driving, and the JSON stats of a run.
#include "data/CarData.h"
#include "host/WorldReport.h"
#include "maths/ViewMatrices.h"
#include "support/CarFixture.h"
#include "support/GlTest.h"
#include "support/TestSupport.h"
#include "tools/packlib/TgaWriter.h"
#include "world/Car.h"
#include "world/MainClass.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <thread>
#include <vector>
#include <string>

namespace {

// A valid container whose model lump is not a model: its type never loads.
std::vector<uint8_t> BrokenModelCar(const std::string& name)
{
    // The model goes into the file first, so it becomes lump 0, the number the refusal message
    // names. Its bytes are plain text, which the loader turns down as "not a MilkShape 3D model",
    // while the one-pixel paint beside it is a real TGA.
    CarFileParams params;
    params.name = name;
    LumpOut model;
    model.bytes = {'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'd', 'e', 'l'};
    const uint8_t pixel[3] = {10, 20, 30};
    LumpOut paint;
    paint.bytes = WriteTga(pixel, 1, 1, 24, false);
    paint.type = 1;
    return WriteCarFile(params, {model, paint});
}

// Steps the world without its camera. The second argument starts again at 0 in each call and never
// passes (frames - 1) / 35, so time that adds up over several calls, such as the 30 s pause before
// another set-up, comes from the step lengths alone.
void Drive(MAINCLASS* world, int frames)
{
    for (int frame = 0; frame < frames; ++frame) world->Move(1.0 / 35.0, frame / 35.0);
}

// One frame as the scene runs it: the world's step, then the camera.
void Frame(MAINCLASS* world)
{
    // The camera goes second so that it works from where the cars are after this step. With the
    // calls swapped it would trail the cars it follows by a frame.
    world->Move(1.0 / 35.0, 0.0);
    world->camera.Move(world, 1.0 / 35.0);
}

// Fixture for a world built from car files in two temporary folders, one standing for the
// resources and one for the user's own files. Members are destroyed in reverse order, so the world
// goes first, while its settings and folders still exist. Tests write their files and change the
// settings before they call Setup, which reads both.
class WorldTest : public GlTest {
protected:
    TempDir resources;
    TempDir user;
    std::unique_ptr<SETTINGS> settings = std::make_unique<SETTINGS>();
    std::unique_ptr<MAINCLASS> world = std::make_unique<MAINCLASS>();

    void SetUp() override
    {
        // This override replaces the base class's set-up, so it has to call it itself, and does so
        // before anything else.
        GlTest::SetUp();
        settings->NUM_CARS = 5;
        settings->NUM_SKIDS = 1000;
        // A size of 50 gives a carScale of 0.5, so one world unit is two car units.
        settings->CARSIZE = 50;
        // The sky starts switched off, so a test without a sky archive does not depend on one; the
        // sky tests switch it on themselves.
        settings->WANTSKY = false;
        std::snprintf(settings->dataPath, sizeof settings->dataPath, "%s/", resources.path().c_str());
        std::snprintf(settings->dataPath2, sizeof settings->dataPath2, "%s/", user.path().c_str());
    }

    // A world of one car type, seeded and driven frame by frame with its
    // camera as the scene drives it.
    void DriveOneType(unsigned seed, int seconds)
    {
        // The seed comes before Setup because Setup already draws random numbers when it gives
        // types to cars. Measure is needed too, since cars stay parked until the ground is known.
        // A failed ASSERT leaves this helper but not the test that called it.
        resources.Write("a.car", CarFileBytes("Alpha"));
        srand(seed);
        Measure();
        ASSERT_TRUE(world->Setup(settings.get()));
        for (int f = 0; f < 35 * seconds; ++f) Frame(world.get());
    }

    // The settings record is plain: an unconsumed selection string is the host's to free.
    void TearDown() override { delete[] settings->dataSelection; }

    // A 45 degree view at 4:3 gives half-extents of 40 x tan(22.5) = 16.57 in z and 16.57 x 4/3 =
    // 22.09 in x. Cars do not enter until this has been called.
    void Measure() { world->GetBounds(PerspectiveMatrix(45.0, 4.0 / 3.0, 0.25, 3000.0)); }

    // Hands the settings a heap copy of the text, with the size counting the closing zero:
    // "a.car##" has 7 characters and a selectionSize of 8. It must come from new[] because
    // TearDown releases it with delete[]. Call it while dataSelection is null, as the old pointer
    // is overwritten without being freed.
    void Select(const std::string& text)
    {
        settings->dataSelection = new char[text.size() + 1];
        std::memcpy(settings->dataSelection, text.c_str(), text.size() + 1);
        settings->selectionSize = static_cast<int64_t>(text.size() + 1);
    }

    // Finds each car's file name by comparing its type pointer with those in the list. The result
    // is a set, so five cars sharing one type give one name, and a world without cars gives an
    // empty set.
    std::set<std::string> TypesGiven() const
    {
        std::set<std::string> names;
        for (int i = 0; i < world->numCars; ++i) {
            for (int e = 0; e < world->numData; ++e) {
                if (world->dataList[e].data.get() == world->cars[i].carData) names.insert(world->dataList[e].fileName);
            }
        }
        return names;
    }
};

TEST_F(WorldTest, TheGroundIsTheViewsCrossSectionFortyUnitsAhead)
{
    Measure();
    ASSERT_TRUE(world->boundsValid);
    EXPECT_NEAR(world->bounds.z, 40.0 * std::tan(22.5 * 3.14159265358979 / 180.0), 1e-3);
    EXPECT_NEAR(world->bounds.x, world->bounds.z * 4.0 / 3.0, 1e-3);
    EXPECT_EQ(world->bounds.y, 0.0f);

    // Measured once for the life of the world.
    const VECTOR3D before = world->bounds;
    // This view would give 40 x tan(45) = 40 both ways, so a second measurement could not pass
    // unnoticed.
    world->GetBounds(PerspectiveMatrix(90.0, 1.0, 0.25, 3000.0));
    EXPECT_EQ(world->bounds.x, before.x);
    EXPECT_EQ(world->bounds.z, before.z);
}

TEST_F(WorldTest, TheSkidRingIsSizedFromTheBudgetAndTheCars)
{
    resources.Write("a.car", CarFileBytes("Alpha"));
    struct Case {
        int64_t cars;
        int64_t budget;
        int fade;
        int slots;
        int carsMade;
    };
    // Slots are the budget plus 25 a car, and the fading starts 20 slots a car ahead: 5 cars and
    // 1000 give 1125 and 100. A negative sum becomes an empty ring (2 x 25 - 500 gives 0) although
    // the fading offset stays 40, and a negative car count is taken as 0.
    const Case cases[] = {
        {5, 1000, 100, 1125, 5}, {0, 1000, 0, 1000, 0}, {1, 0, 20, 25, 1},
        {2, -500, 40, 0, 2},     {-3, 10, 0, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.cars << " cars, budget " << c.budget);
        // A new world for each case, so that no ring or car from the case before can satisfy the
        // checks.
        world = std::make_unique<MAINCLASS>();
        settings->NUM_CARS = c.cars;
        settings->NUM_SKIDS = c.budget;
        ASSERT_TRUE(world->Setup(settings.get()));
        EXPECT_EQ(world->nextSkid, 0);
        EXPECT_EQ(world->fadeSkid, c.fade);
        EXPECT_EQ(world->numSkids, c.slots);
        EXPECT_EQ(world->numCars, c.carsMade);
        for (int i = 0; i < world->numSkids; ++i) {
            ASSERT_FALSE(world->skids[i].active);
            ASSERT_EQ(world->skids[i].count, -1);
            ASSERT_EQ(world->skids[i].fadeIndex, -1);
        }
    }
}

TEST_F(WorldTest, CarsOfOneTypeShareItButEachHasItsOwnInstance)
{
    CarFileParams params;
    params.name = "Alpha";
    params.mass = 1200;
    resources.Write("a.car", CarFileBytes(params, 3));
    settings->NUM_CARS = 4;
    settings->CARSIZE = 50;
    ASSERT_TRUE(world->Setup(settings.get()));
    EXPECT_FLOAT_EQ(world->carScale, 0.5f);
    ASSERT_EQ(world->numData, 1);
    const CARDATA* const type = world->dataList[0].data.get();
    ASSERT_NE(type, nullptr);
    ASSERT_EQ(type->numTextures, 3);
    std::set<const ONEMODEL*> instances;
    for (int i = 0; i < world->numCars; ++i) {
        const ONECAR& car = world->cars[i];
        EXPECT_EQ(car.carData, type);
        // State -1 is a car that is set up but still parked; it turns 0 when the car drives onto
        // the ground.
        EXPECT_EQ(car.state, -1);
        EXPECT_FLOAT_EQ(car.mass, 1200.0f);
        EXPECT_FLOAT_EQ(car.inertia, 1200.0f);
        ASSERT_NE(car.model, nullptr);
        // The type keeps a model of its own that no car uses directly. The cars' instances are
        // separate so that each can be posed by itself, and the set below must therefore end up
        // with four different pointers.
        EXPECT_NE(car.model, type->model);
        instances.insert(car.model);
        bool paintOfType = false;
        // Any of the three paints will do, because which one a car gets is left to chance. The |=
        // keeps a match found earlier in the loop.
        for (int t = 0; t < type->numTextures; ++t) paintOfType |= car.model->texID == type->textures[t].texID;
        EXPECT_TRUE(paintOfType);
        EXPECT_NE(car.model->texID, 0u);
    }
    EXPECT_EQ(instances.size(), 4u);
}

TEST_F(WorldTest, OnlyTypesTheSelectionAllowsAreGivenAndTheStringIsConsumed)
{
    resources.Write("a.car", CarFileBytes("Alpha"));
    resources.Write("b.car", CarFileBytes("Bravo"));
    user.Write("c.car", CarFileBytes("Charlie"));
    // The string names the types to leave out, not those to use: with a.car and b.car listed,
    // c.car is the one that remains.
    Select("a.car#b.car###");
    srand(21);
    ASSERT_TRUE(world->Setup(settings.get()));
    // Setup clears the pointer once it has used the string, so the delete[] in TearDown then acts
    // on null and frees nothing twice.
    EXPECT_EQ(settings->dataSelection, nullptr);
    EXPECT_EQ(TypesGiven(), std::set<std::string>{"c.car"});
    EXPECT_FALSE(world->dataList[0].loaded);  // types are loaded when first drawn
    EXPECT_FALSE(world->dataList[1].loaded);
}

TEST_F(WorldTest, ACarWhoseTypeFailsToLoadGetsOneThatLoaded)
{
    resources.Write("a.car", BrokenModelCar("Broken"));
    resources.Write("b.car", CarFileBytes("Bravo"));
    // Which type a car draws first depends on the seed, so several seeds are tried to cover draws
    // that hit the broken file as well as draws that miss it.
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        srand(seed);
        world = std::make_unique<MAINCLASS>();
        ASSERT_TRUE(world->Setup(settings.get()));
        EXPECT_EQ(TypesGiven(), std::set<std::string>{"b.car"});
        for (int i = 0; i < world->numCars; ++i) EXPECT_NE(world->cars[i].model, nullptr);
    }

    // Even when the selection allows only the broken type.
    Select("b.car##");
    // With b.car left out, a.car is the one type allowed, and it cannot load. The cars then take
    // b.car against the selection, since a deselected type is preferred to having no cars.
    world = std::make_unique<MAINCLASS>();
    ASSERT_TRUE(world->Setup(settings.get()));
    EXPECT_EQ(TypesGiven(), std::set<std::string>{"b.car"});
}

TEST_F(WorldTest, WhenNoTypeLoadsTheWorldRunsWithoutCarsAndSaysSoOnce)
{
    resources.Write("a.car", BrokenModelCar("Broken"));
    user.Write("b.car", BrokenModelCar("Also broken"));
    Select("a.car##");
    AlertRecorder alerts;
    // The same world is set up three times on purpose. The list has to be replaced and not added
    // to, so numData stays 2 instead of growing to 6, and messages already given must not come
    // again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_TRUE(world->Setup(settings.get())) << "ready, without cars";
        EXPECT_TRUE(world->carTypesMissing);
        EXPECT_EQ(world->cars, nullptr);
        // The count drops to 0 along with the null array, although the settings ask for five, so
        // loops over the cars never touch the array.
        EXPECT_EQ(world->numCars, 0);
        EXPECT_EQ(world->numData, 2);  // the list of the latest attempt only
        // The user's choice waits for the set-up that gives out cars.
        ASSERT_NE(settings->dataSelection, nullptr);
        EXPECT_STREQ(settings->dataSelection, "a.car##");
    }
    // One line per refused file and one that no type loads, for all three attempts.
    const std::vector<std::string> texts = alerts.Texts();
    // This must be an ASSERT, because the lines below index three entries.
    ASSERT_EQ(texts.size(), 3u) << ::testing::PrintToString(texts);
    EXPECT_NE(texts[0].find("a.car: lump 0: not a MilkShape 3D model"), std::string::npos) << texts[0];
    EXPECT_NE(texts[1].find("b.car: lump 0: not a MilkShape 3D model"), std::string::npos) << texts[1];
    EXPECT_NE(texts[2].find("no car type could be loaded from " + resources.path()), std::string::npos) << texts[2];
    Drive(world.get(), 35);  // a world without cars still steps
}

TEST_F(WorldTest, WithoutCarTypesTheSetUpIsDueOnlyAfterAPauseOrAFolderChange)
{
    AlertRecorder alerts;
    Measure();
    ASSERT_TRUE(world->Setup(settings.get()));
    EXPECT_EQ(world->dataList, nullptr);
    EXPECT_TRUE(world->carTypesMissing);
    // 35 x 29 frames are 29 s, checked frame by frame; the 35 frames after the loop bring the
    // total to 30 s, when a new attempt falls due.
    for (int f = 0; f < 35 * 29; ++f) {
        Drive(world.get(), 1);
        ASSERT_FALSE(world->SetupDue()) << "frame " << f;
    }
    Drive(world.get(), 35);
    EXPECT_TRUE(world->SetupDue()) << "after 30 s";

    // A failed attempt starts the pause again, so one second later nothing is due. That leaves the
    // new file as the reason for the next attempt.
    ASSERT_TRUE(world->Setup(settings.get()));
    Drive(world.get(), 35);
    EXPECT_FALSE(world->SetupDue());
    user.Write("new.car", CarFileBytes("New"));  // the folder's time changes
    Drive(world.get(), 35);
    EXPECT_TRUE(world->SetupDue()) << "a car folder changed";
    ASSERT_TRUE(world->Setup(settings.get()));
    EXPECT_FALSE(world->carTypesMissing);
    EXPECT_EQ(world->numCars, 5);
    EXPECT_FALSE(world->SetupDue());
    EXPECT_EQ(alerts.alerts.size(), 1u) << "told once, however often it was tried";
}

TEST_F(WorldTest, AWorldAskedForNoCarsNeedsNoCarType)
{
    // Both folders are empty here as well, but with no cars wanted that is not a lack: no flag is
    // set and no message given.
    settings->NUM_CARS = 0;
    AlertRecorder alerts;
    ASSERT_TRUE(world->Setup(settings.get()));
    EXPECT_FALSE(world->carTypesMissing);
    EXPECT_TRUE(alerts.alerts.empty());
}

TEST_F(WorldTest, TheSkyIsADisplayListOrSwitchedOff)
{
    resources.Write("a.car", CarFileBytes("Alpha"));
    settings->WANTSKY = true;
    ASSERT_TRUE(world->Setup(settings.get()));
    // Setup writes its outcome back into the settings, which is why WANTSKY has to be set to true
    // again before the second world.
    EXPECT_FALSE(settings->WANTSKY);  // no sky archive
    EXPECT_EQ(world->skyList, 0u);

    resources.Write("b1.qui", SkyArchiveBytes());
    settings->WANTSKY = true;
    world = std::make_unique<MAINCLASS>();
    ASSERT_TRUE(world->Setup(settings.get()));
    EXPECT_TRUE(settings->WANTSKY);
    ASSERT_NE(world->skyList, 0u);
    EXPECT_TRUE(glIsList(world->skyList));
    ASSERT_NE(world->skyTextures, nullptr);
    EXPECT_NE(world->skyTextures[0].texID, 0u);

    // Released once, in the scene's order (car types before the cars that
    // point to them); a second clean-up finds nothing left.
    const GLuint list = world->skyList;
    // The zeroed handles and pointers make the second round harmless. OpenGL may give a deleted
    // list's number out again, so deleting by a stale number could destroy somebody else's list.
    world->CleanupDataList();
    world->Cleanup();
    EXPECT_FALSE(glIsList(list));
    world->CleanupDataList();
    world->Cleanup();
    EXPECT_EQ(world->skyList, 0u);
    EXPECT_EQ(world->cars, nullptr);
    EXPECT_EQ(world->skids, nullptr);
    EXPECT_EQ(world->dataList, nullptr);
}

// The sky is read and decoded on a worker while frames go on; SetupSky then
// only uploads it, giving the textures a load in place gives. A sky archive
// that cannot be read switches the sky off as before.
TEST_F(WorldTest, TheSkyIsDecodedOnAWorkerAndUploadedWhenDue)
{
    resources.Write("a.car", CarFileBytes("Alpha"));
    resources.Write("b1.qui", SkyArchiveBytes());
    // Reads a texture back from OpenGL as four bytes a texel, so the two ways of loading are
    // compared by what was really uploaded. Rows are a multiple of four bytes at any width and so
    // need no padding under the default pack alignment.
    const auto texels = [](const Texture& t) {
        std::vector<unsigned char> out(static_cast<size_t>(t.width) * t.height * 4);
        glBindTexture(GL_TEXTURE_2D, t.texID);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        return out;
    };
    settings->WANTSKY = true;
    ASSERT_TRUE(world->Setup(settings.get()));
    ASSERT_NE(world->skyTextures, nullptr);
    const std::vector<unsigned char> inPlace = texels(world->skyTextures[0]);

    // Created after the first world has loaded its sky, so that read is not counted.
    OpenCounter opens(resources.path());
    auto later = std::make_unique<MAINCLASS>();
    // Has to be set before Setup, which would otherwise load the sky in place.
    later->deferSky = true;
    ASSERT_TRUE(later->Setup(settings.get()));
    EXPECT_EQ(later->skyList, 0u);
    later->StartSkyDecode();
    int read = 0;
    // Waits at most 1000 x 10 ms = 10 s for the worker to open the file. Opens reports what has
    // happened since it was last asked, so the 1 seen here is used up and the 0 expected later
    // means that SetupSky opened nothing itself. An opened file need not be decoded yet, so
    // SetupSky has to cope with a worker that is still busy.
    for (int wait = 0; wait < 1000 && read == 0; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        read = opens.Opens("b1.qui");
    }
    EXPECT_EQ(read, 1) << "the worker did not read the sky";
    ASSERT_TRUE(later->SetupSky());
    EXPECT_TRUE(glIsList(later->skyList));
    EXPECT_EQ(texels(later->skyTextures[0]), inPlace);
    EXPECT_EQ(opens.Opens("b1.qui"), 0);  // taken from the worker, not read again

    resources.Write("b1.qui", std::string("not a sky archive"));
    auto damaged = std::make_unique<MAINCLASS>();
    damaged->deferSky = true;
    ASSERT_TRUE(damaged->Setup(settings.get()));
    damaged->StartSkyDecode();
    EXPECT_FALSE(damaged->SetupSky());
    EXPECT_EQ(damaged->skyList, 0u);
}

TEST_F(WorldTest, NothingMovesBeforeTheGroundIsMeasuredAndParkedCarsAreNotDrawn)
{
    resources.Write("a.car", CarFileBytes("Alpha"));
    // Measure is deliberately not called, so the ground stays unknown for the whole test.
    ASSERT_TRUE(world->Setup(settings.get()));
    for (int j = 0; j < 3; ++j) world->UpdateSkid(0, {0.0f, 0.01f, 0.0f}, {1.0f, 0.01f, 0.0f}, 0.5f, true);
    // The first pair of a mark is laid transparent, so it gets a visible opacity by hand. With
    // fadeIndex 0 it is the next pair to fade, and slot 0 is where the fading pass begins; an
    // unchanged 0.5 after 5 s shows that the pass did not run.
    world->SkidAlpha(world->skids[0], 0) = 0.5f;
    world->skids[0].fadeIndex = 0;
    for (int frame = 0; frame < 100; ++frame) world->Move(0.05, frame * 0.05);
    for (int i = 0; i < world->numCars; ++i) {
        EXPECT_EQ(world->cars[i].state, -1);
        EXPECT_EQ(world->cars[i].position.z, 0.0f);
    }
    EXPECT_EQ(world->SkidAlpha(world->skids[0], 0), 0.5f);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-20, 20, -20, 20, -50, 50);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    EXPECT_TRUE(CaptureFeedback([&] { world->DrawCars(CurrentView()); }).empty());
}

// A minute of five cars at 35 frames a second from a fixed seed.
TEST_F(WorldTest, AMinuteOfDrivingStaysFiniteAndNearTheGround)
{
    resources.Write("a.car", CarFileBytes("Alpha"));
    CarFileParams nimble;
    nimble.name = "Nimble";
    nimble.maxThrottle = 160;
    nimble.steerSpeed = 20;
    nimble.mass = 900;
    resources.Write("n.car", CarFileBytes(nimble, 2));
    srand(1234);
    Measure();
    ASSERT_TRUE(world->Setup(settings.get()));
    const float s = world->carScale;
    for (int second = 0; second < 60; ++second) {
        Drive(world.get(), 35);
        for (int i = 0; i < world->numCars; ++i) {
            const ONECAR& car = world->cars[i];
            // Parked cars are passed over here; the loop after the minute makes sure that none
            // stayed parked to the end.
            if (car.state != 0) continue;
            for (const float v : {car.position.x, car.position.z, car.velocity.x, car.velocity.z, car.rotation.y,
                                  car.heading, car.steerAngle, car.frontSlipAngle, car.rearSlipAngle}) {
                ASSERT_TRUE(std::isfinite(v)) << "car " << i << " at second " << second;
            }
            ASSERT_EQ(car.position.y, 0.0f);
            // Positions are in car units and the bounds in world units, hence the factor. The
            // limits are about 22.1 + 60 = 82.1 in x and 16.6 + 60 = 76.6 in z, which leaves room
            // for cars turning outside the view.
            ASSERT_LT(std::fabs(car.position.x * s), world->bounds.x + 60.0f) << "car " << i;
            ASSERT_LT(std::fabs(car.position.z * s), world->bounds.z + 60.0f) << "car " << i;
            ASSERT_LE(std::fabs(car.rotation.y), 360.0f);
        }
    }
    for (int i = 0; i < world->numCars; ++i) EXPECT_EQ(world->cars[i].state, 0) << "car " << i << " never entered";

    // Cars on stage are drawn, each with its shadow.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Feedback returns what is left after clipping, so the volume has to hold cars well outside
    // the ground or the count below would fall short.
    glOrtho(-200, 200, -200, 200, -200, 200);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_GE(CaptureFeedback([&] { world->Draw(CurrentView(), 0.0); }).size(), 5u * 13u);
}

// Looks at the joint matrices as well as the motion, since a bad joint can spoil a camera mounted
// on the car while the car's position is still a number. The car must have a model.
bool CarFinite(const ONECAR& car)
{
    for (const float v : {car.position.x, car.position.z, car.velocity.x, car.velocity.z, car.rotation.y, car.heading,
                          car.angularVelocity, car.steerAngle, car.localAcceleration.x, car.localAcceleration.z}) {
        if (!std::isfinite(v)) return false;
    }
    for (int j = 0; j < car.model->numJoints; j++) {
        for (const float m : car.model->joints[j].absolute.m) {
            if (!std::isfinite(m)) return false;
        }
    }
    return true;
}

// The targets are tested with the current values because the camera moves towards them: a bad
// target would reach the eye or look position in a later frame.
bool CameraFinite(const CAMERA& c)
{
    for (const VECTOR3D v : {c.eyePos, c.lookPos, c.upVector, c.eyeTarget, c.lookTarget, c.upTarget}) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
    }
    return true;
}

TEST_F(WorldTest, ACarThatIsNoLongerANumberOrFarOffReentersAndSpoilsNothingElse)
{
    DriveOneType(99, 8);
    const int victim = 2;
    ASSERT_EQ(world->cars[victim].state, 0);
    // The camera orbits the car that is about to break.
    world->camera.mode = 3;
    world->camera.followCar = victim;
    world->camera.modeTime = 100.0f;
    world->camera.rateTarget = 10.0f;
    for (int f = 0; f < 35; ++f) Frame(world.get());

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The same world goes through all five kinds in turn: three values that are not numbers, then
    // two that are finite but far away. Each round must therefore leave the car driving again for
    // the next.
    for (const int kind : {0, 1, 2, 3, 4}) {
        ONECAR& car = world->cars[victim];
        if (kind == 0) car.position.x = nan;              // read by the others' checks before it moves
        if (kind == 1) car.velocity.z = nan;              // spreads through its next step
        if (kind == 2) car.model->joints[11].animRotation.x = nan;  // the body joint the mounted camera rides
        // finite but thrown far off the ground, where the shots that follow it show nothing
        if (kind == 3) car.position.z = -2763.0f / world->carScale;
        if (kind == 4) car.position.y = 500.0f / world->carScale;
        // A single frame has to be enough: the car is put back within the step that meets the bad
        // value, before it can reach the other cars or the camera.
        Frame(world.get());
        for (int i = 0; i < world->numCars; ++i) ASSERT_TRUE(CarFinite(world->cars[i])) << "kind " << kind << ", car " << i;
        ASSERT_TRUE(CameraFinite(world->camera)) << "kind " << kind;
        // Re-entered as a new car does: beyond an edge of the ground, at rest, facing +z.
        const ONECAR& back = world->cars[victim];
        EXPECT_EQ(back.state, 0);
        // Together with the upper limits below, this places the car in a band outside the ground:
        // more than 4 units beyond at least one edge and less than 10 beyond either, so |x|
        // between 26.1 and 32.1 or |z| between 20.6 and 26.6.
        EXPECT_TRUE(std::fabs(back.position.x * world->carScale) > world->bounds.x + 4.0f ||
                    std::fabs(back.position.z * world->carScale) > world->bounds.z + 4.0f)
            << back.position.x << ", " << back.position.z;
        EXPECT_LT(std::fabs(back.position.x * world->carScale), world->bounds.x + 10.0f) << "kind " << kind;
        EXPECT_LT(std::fabs(back.position.z * world->carScale), world->bounds.z + 10.0f) << "kind " << kind;
        EXPECT_LT(std::fabs(back.position.y * world->carScale), 1.0f) << "kind " << kind;
        EXPECT_FLOAT_EQ(back.heading, 0.0f);
        // The car lets go of its marks, as a slot still held would stretch a strip from the old
        // place to the new one.
        for (const int slot : back.skid) EXPECT_EQ(slot, -1);
        // Five more seconds, because damage passed on to a neighbour or the camera might show only
        // some frames later.
        for (int f = 0; f < 35 * 5; ++f) {
            Frame(world.get());
            for (int i = 0; i < world->numCars; ++i) ASSERT_TRUE(CarFinite(world->cars[i])) << "car " << i;
            ASSERT_TRUE(CameraFinite(world->camera));
        }
    }
}

TEST_F(WorldTest, TheCameraNeverKeepsATargetThatIsNotANumber)
{
    DriveOneType(5, 3);
    world->camera.mode = 1;
    world->camera.modeTime = 100.0f;
    // Infinity is tried here, where the test before used NaN; both must be caught. The camera then
    // drops its shot and returns to the overview, whose eye is 40 units up.
    world->camera.lookTarget.y = std::numeric_limits<float>::infinity();
    Frame(world.get());
    EXPECT_TRUE(CameraFinite(world->camera));
    EXPECT_EQ(world->camera.mode, 0) << "back on the overview";
    EXPECT_FLOAT_EQ(world->camera.eyePos.y, 40.0f);
}

TEST_F(WorldTest, StatsAreTheSameForTheSameSeedAndWrittenWhole)
{
    resources.Write("a.car", CarFileBytes("Alpha"));
    resources.Write("b1.qui", SkyArchiveBytes());
    TempDir out;
    std::string texts[2];
    for (std::string& text : texts) {
        world = std::make_unique<MAINCLASS>();
        // Seeded again for each run, before Setup draws types and paints; without this the second
        // world would continue the first one's random sequence.
        srand(99);
        Measure();
        ASSERT_TRUE(world->Setup(settings.get()));
        Drive(world.get(), 35 * 8);
        std::string error;
        // Both runs write to the same path, so the second also shows that an existing file is
        // replaced, and the count of one entry further down covers both writes.
        ASSERT_TRUE(WriteWorldStats(world.get(), out.File("stats.json"), &error)) << error;
        const std::vector<unsigned char> bytes = ReadFileBytes(out.File("stats.json"));
        text.assign(bytes.begin(), bytes.end());
    }
    // Compares the whole text, so any difference in any reported value counts, not just those
    // picked out below.
    EXPECT_EQ(texts[0], texts[1]);
    const auto parsed = nlohmann::json::parse(texts[0]);
    ASSERT_EQ(parsed["cars"].size(), 5u);
    EXPECT_EQ(parsed["cars"][0]["type"], "Alpha");
    EXPECT_EQ(parsed["cars"][0]["position"].size(), 3u);
    EXPECT_EQ(parsed["cars"][0]["skid"].size(), 4u);
    EXPECT_TRUE(parsed["camera"]["mode"].is_number_integer());
    EXPECT_NEAR(parsed["ground"]["halfDepth"].get<double>(), 16.5685, 1e-3);
    EXPECT_TRUE(parsed["activeSkids"].is_number_integer());
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()), std::filesystem::directory_iterator()), 1);

    std::string error;
    // The folder "missing" does not exist, so the write has to fail with a false result and a
    // reason in the string.
    EXPECT_FALSE(WriteWorldStats(world.get(), out.File("missing/stats.json"), &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
