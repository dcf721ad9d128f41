// The car types Tarvo ships with, as the scene gets them: loaded from the
// staged resource folder by the real loader, accepted by tarvo-pack, made
// again byte for byte by their generator, and rigged so that every joint the
// car animates turns its own part the right way. The same checks run on every
// type exported as glTF and imported again with tarvo-pack.
#include "data/CarData.h"
#include "data/Models.h"
#include "maths/NiftyMaths.h"
#include "support/GlTest.h"
#include "support/TestSupport.h"
#include "world/Car.h"

#include <GL/glu.h>
#include <dirent.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr float kCarScale = 0.5f;  // the default car size

std::string ShareDir()
{
    const char* dir = std::getenv("TARVO_SHARE_DIR");
    return dir != nullptr ? dir : "stage/share/tarvo";
}

std::string BinDir()
{
    const char* dir = std::getenv("TARVO_BIN_DIR");
    return dir != nullptr ? dir : "stage/bin";
}

std::vector<std::string> BundledFiles()
{
    std::vector<std::string> names;
    DIR* dir = opendir(ShareDir().c_str());
    if (dir == nullptr) return names;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".car") == 0) names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

int RunCommand(const std::string& command, std::string* output)
{
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output->append(buffer, n);
    const int raw = pclose(pipe);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::unique_ptr<CARINFO> Load(const std::string& folder, const std::string& name)
{
    auto info = std::make_unique<CARINFO>();
    std::snprintf(info->folder, sizeof info->folder, "%s/", folder.c_str());
    std::snprintf(info->fileName, sizeof info->fileName, "%s", name.c_str());
    info->LoadData(info->folder, kCarScale);
    return info;
}

VECTOR3D Point(float x, float y, float z)
{
    VECTOR3D p;
    p.x = x;
    p.y = y;
    p.z = z;
    return p;
}

// A point given in model space at rest, carried along by joint j as it moves.
struct Marked {
    int joint = 0;
    VECTOR3D local;  // in the joint's own space
};

Marked Mark(const ONEMODEL* m, int joint, VECTOR3D modelPoint)
{
    const MATRIX& a = m->joints[joint].absolute;
    return Marked{joint, MatrixInverseRotatePoint(a, MatrixInverseTranslatePoint(a, modelPoint))};
}

VECTOR3D Where(const ONEMODEL* m, const Marked& mark) { return MatrixPointMultiply(m->joints[mark.joint].absolute, mark.local); }

VECTOR3D Translation(const ONEMODEL* m, int joint)
{
    const float* a = m->joints[joint].absolute.m;
    return Point(a[12], a[13], a[14]);
}

// A driving car of the loaded type, standing at the origin facing +z.
std::unique_ptr<ONECAR> CarOf(CARINFO* info)
{
    auto car = std::make_unique<ONECAR>();
    car->CopyFrom(info->data->model);
    car->carData = info->data.get();
    car->mass = car->inertia = static_cast<float>(info->data->mass);
    car->state = 0;
    car->model->UpdateSkeleton();
    return car;
}

// Every bundled type exported to glTF and imported again, made once per run.
const std::string& ReimportedFolder()
{
    static TempDir dir;
    static bool made = false;
    if (!made) {
        made = true;
        for (const std::string& name : BundledFiles()) {
            const std::string glb = dir.File(name + ".glb");
            std::string output;
            EXPECT_EQ(RunCommand(BinDir() + "/tarvo-pack export " + ShareDir() + "/" + name + " " + glb, &output), 0) << output;
            EXPECT_EQ(RunCommand(BinDir() + "/tarvo-pack import " + glb + " " + dir.File(name), &output), 0) << output;
            std::remove(glb.c_str());
        }
    }
    return dir.path();
}

// The parameter: false for the shipped files, true for their glTF round trip.
class BundledCars : public GlTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        files = BundledFiles();
        const std::string folder = GetParam() ? ReimportedFolder() : ShareDir();
        for (const std::string& name : files) {
            types.push_back(Load(folder, name));
            ASSERT_TRUE(types.back()->loaded) << folder << "/" << name;
        }
    }
    std::vector<std::string> files;
    std::vector<std::unique_ptr<CARINFO>> types;
};

INSTANTIATE_TEST_SUITE_P(ShippedAndReimported, BundledCars, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Reimported" : "Shipped"; });

TEST_P(BundledCars, EightOrMoreTypesLoadWithTheirPaintsAndDistinctHandling)
{
    ASSERT_GE(files.size(), 8u);
    std::set<std::string> names;
    std::set<std::vector<int>> handling;
    bool noTilt = false, lowTilt = false;
    for (size_t i = 0; i < files.size(); ++i) {
        const CARDATA* d = types[i]->data.get();
        SCOPED_TRACE(files[i]);
        EXPECT_GE(d->numTextures, 4);
        for (int t = 0; t < d->numTextures; ++t) EXPECT_NE(d->textures[t].texID, 0u) << "paint " << t;
        EXPECT_EQ(d->model->numJoints, kCarJointCount);
        handling.insert({d->mass, d->maxThrottle, d->maxSteer, d->steerSpeed});
        noTilt = noTilt || (d->flags & 4) != 0;
        lowTilt = lowTilt || (d->flags & 8) != 0;

        DATAFILE file;
        ASSERT_TRUE(file.Open((std::string(types[i]->folder) + files[i]).c_str()));
        names.insert(file.header.name);
        // Every shipped type carries TGA and JPEG paints, and each paint its
        // own alpha mode; imported paints are all run-length TGA.
        std::set<uint32_t> kinds;
        for (uint32_t l = 1; l < file.header.lumpCount; ++l) kinds.insert(file.lumps[l].type);
        EXPECT_EQ(kinds, GetParam() ? (std::set<uint32_t>{1}) : (std::set<uint32_t>{1, 3}));
    }
    EXPECT_EQ(names.size(), files.size());
    EXPECT_EQ(handling.size(), files.size());
    EXPECT_TRUE(noTilt);
    EXPECT_TRUE(lowTilt);
}

TEST_P(BundledCars, BoxIsABodyFootprintOfFourToFiveUnitsCoveringTheWheels)
{
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        const ONEMODEL* m = types[i]->data->model;
        // In car units, at the type's own scale.
        const float length = (m->boxMax[2] - m->boxMin[2]) / kCarScale;
        EXPECT_GT(length, 3.8f);
        EXPECT_LT(length, 5.6f);
        // The shadow and the collision outline cover every wheel's centre.
        for (int j = 7; j <= 10; ++j) {
            const VECTOR3D c = Translation(m, j);
            EXPECT_GT(c.y, 0.0f) << "joint " << j;
            EXPECT_LE(std::fabs(c.x), std::max(m->boxMax[0], -m->boxMin[0])) << "joint " << j;
            EXPECT_LT(c.z, m->boxMax[2]);
            EXPECT_GT(c.z, m->boxMin[2]);
        }
        // The body is the unturned joint at the origin, and no wheel hangs on it.
        for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(m->joints[11].absolute.m[k], k % 5 == 0 ? 1.0f : 0.0f);
        for (int j = 0; j < kCarJointCount; ++j) {
            for (int p = m->joints[j].parent; p >= 0; p = m->joints[p].parent) EXPECT_NE(p, 11) << "joint " << j;
        }
        EXPECT_EQ(m->joints[9].parent, 5);
        EXPECT_EQ(m->joints[10].parent, 6);
        for (int g = 0; g < m->numGroups; ++g) EXPECT_GE(m->groupBone[g], 0);
    }
}

struct WindowBox {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};

// Where the groups riding on joint j land on the screen, drawn as the car draws them.
WindowBox GroupsOnJoint(const ONEMODEL* m, int j)
{
    WindowBox box;
    const std::vector<FeedbackPrimitive> prims = CaptureFeedback([m, j] {
        for (int g = 0; g < m->numGroups; ++g) {
            if (m->groupBone[g] != j) continue;
            glPushMatrix();
            glMultMatrixf(m->joints[j].absolute.m);
            glCallList(m->displayLists[g]);
            glPopMatrix();
        }
    });
    for (const FeedbackPrimitive& p : prims) {
        for (const FeedbackVertex& v : p.vertices) {
            box.x0 = std::min(box.x0, v.x);
            box.y0 = std::min(box.y0, v.y);
            box.x1 = std::max(box.x1, v.x);
            box.y1 = std::max(box.y1, v.y);
        }
    }
    return box;
}

VECTOR3D Project(VECTOR3D p)
{
    GLdouble model[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble x = 0.0, y = 0.0, z = 0.0;
    gluProject(p.x, p.y, p.z, model, projection, viewport, &x, &y, &z);
    return Point(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

// Seen from the side, the geometry on each wheel joint is a wheel centred on
// that joint and standing on the ground, and it stays put while it spins and
// steers: the animated joints carry the parts they are meant to.
TEST_P(BundledCars, EachWheelJointCarriesAWheelStandingOnTheGround)
{
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glMatrixMode(GL_PROJECTION);
    glOrtho(-3.0, 3.0, -3.0, 3.0, -10.0, 10.0);
    glMatrixMode(GL_MODELVIEW);
    glRotatef(-90.0f, 0.0f, 1.0f, 0.0f);  // eye on +x, looking at the car's side
    for (size_t i = 0; i < types.size(); ++i) {
        SCOPED_TRACE(files[i]);
        std::unique_ptr<ONECAR> car = CarOf(types[i].get());
        ONEMODEL* m = car->model;
        std::vector<WindowBox> before;
        for (int j = 7; j <= 10; ++j) {
            SCOPED_TRACE(j);
            const VECTOR3D c = Translation(m, j);
            const VECTOR3D centre = Project(c);
            const VECTOR3D ground = Project(Point(c.x, 0.0f, c.z));
            const WindowBox box = GroupsOnJoint(m, j);
            const float radius = centre.y - ground.y;  // the wheel touches y = 0
            EXPECT_NEAR(0.5f * (box.x0 + box.x1), centre.x, 1.0f);
            EXPECT_NEAR(0.5f * (box.y0 + box.y1), centre.y, 1.0f);
            EXPECT_NEAR(box.y0, ground.y, 1.0f);
            EXPECT_NEAR(box.x1 - box.x0, 2.0f * radius, 1.5f);
            before.push_back(box);
        }
        car->velocity = Point(0.0f, 0.0f, 3.0f);
        car->steerAngle = 0.05f;
        car->Animate(0.1f);
        for (int j = 7; j <= 10; ++j) {
            const WindowBox box = GroupsOnJoint(m, j);
            EXPECT_NEAR(box.y0, before[j - 7].y0, 1.0f) << "joint " << j;
            EXPECT_NEAR(box.y1, before[j - 7].y1, 1.0f) << "joint " << j;
        }
    }
}

TEST_P(BundledCars, ForwardTravelRollsTheTopOfEveryTyreTowardTheNose)
{
    for (size_t i = 0; i < types.size(); ++i) {
        SCOPED_TRACE(files[i]);
        std::unique_ptr<ONECAR> car = CarOf(types[i].get());
        ONEMODEL* m = car->model;
        std::vector<Marked> tops, bottoms;
        for (int j = 7; j <= 10; ++j) {
            const VECTOR3D c = Translation(m, j);
            tops.push_back(Mark(m, j, Point(c.x, c.y + 0.1f, c.z)));
            bottoms.push_back(Mark(m, j, Point(c.x, c.y - 0.1f, c.z)));
        }
        car->velocity = Point(0.0f, 0.0f, 2.0f);
        car->Animate(0.05f);  // 0.1 car units forward: 5 degrees of spin
        for (size_t w = 0; w < tops.size(); ++w) {
            SCOPED_TRACE(w + 7);
            const VECTOR3D c = Translation(m, static_cast<int>(w) + 7);
            const VECTOR3D top = Where(m, tops[w]);
            const VECTOR3D bottom = Where(m, bottoms[w]);
            EXPECT_NEAR(top.z - c.z, 0.1f * std::sin(5.0f * 3.14159265f / 180.0f), 1e-4f);
            EXPECT_NEAR(bottom.z - c.z, -0.1f * std::sin(5.0f * 3.14159265f / 180.0f), 1e-4f);
            EXPECT_NEAR(top.x, c.x, 1e-5f);  // spinning about the axle, not wobbling
        }
    }
}

TEST_P(BundledCars, PositiveSteeringPointsTheFrontWheelsWhereTheCarTurns)
{
    for (size_t i = 0; i < types.size(); ++i) {
        SCOPED_TRACE(files[i]);
        std::unique_ptr<ONECAR> car = CarOf(types[i].get());
        ONEMODEL* m = car->model;
        std::vector<Marked> noses;
        for (int j : {9, 10}) {
            const VECTOR3D c = Translation(m, j);
            noses.push_back(Mark(m, j, Point(c.x, c.y, c.z + 0.1f)));
        }
        car->steerAngle = 0.1f;  // drawn three times as large
        car->Animate(0.01f);
        for (size_t w = 0; w < noses.size(); ++w) {
            const VECTOR3D c = Translation(m, static_cast<int>(w) + 9);
            const VECTOR3D nose = Where(m, noses[w]);
            EXPECT_NEAR(nose.x - c.x, 0.1f * std::sin(0.3f), 1e-4f);
            EXPECT_NEAR(nose.y, c.y, 1e-5f);
        }

        // The car itself turns toward +x under the same steering.
        std::unique_ptr<ONECAR> driven = CarOf(types[i].get());
        driven->steerAngle = 0.1f;
        driven->throttle = 60.0f;
        for (int k = 0; k < 100; ++k) driven->Animate(0.02f);
        EXPECT_GT(driven->heading, 0.0f);
        EXPECT_GT(driven->position.x, 0.0f);
    }
}

TEST_P(BundledCars, BodySquatsUnderPowerAndLeansOutOfTheTurnWhileWheelsStayPut)
{
    for (size_t i = 0; i < types.size(); ++i) {
        SCOPED_TRACE(files[i]);
        std::unique_ptr<ONECAR> car = CarOf(types[i].get());
        ONEMODEL* m = car->model;
        const float* hi = m->boxMax;
        const float* lo = m->boxMin;
        const float y = 0.5f * hi[1];
        const Marked nose = Mark(m, 11, Point(0.0f, y, hi[2]));
        const Marked tail = Mark(m, 11, Point(0.0f, y, lo[2]));
        const Marked left = Mark(m, 11, Point(hi[0], y, 0.0f));
        const Marked right = Mark(m, 11, Point(lo[0], y, 0.0f));
        std::vector<VECTOR3D> wheels;
        for (int j = 7; j <= 10; ++j) wheels.push_back(Translation(m, j));
        const bool tilts = (types[i]->data->flags & 4) == 0;

        car->throttle = 100.0f;
        for (int k = 0; k < 10; ++k) car->Animate(0.02f);
        ASSERT_GT(car->localAcceleration.x, 0.0f);
        if (tilts) {
            EXPECT_GT(Where(m, nose).y, y);
            EXPECT_LT(Where(m, tail).y, y);
        } else {
            EXPECT_FLOAT_EQ(Where(m, nose).y, y);
        }

        // Steering toward +x at speed pushes the car toward +x: the body
        // leans out, its -x side down.
        car->throttle = 0.0f;
        car->velocity = Point(0.0f, 0.0f, 10.0f);
        car->steerAngle = 0.2f;
        for (int k = 0; k < 5; ++k) car->Animate(0.02f);
        ASSERT_GT(car->localAcceleration.z, 0.0f);
        if (tilts) {
            EXPECT_GT(Where(m, left).y, y);
            EXPECT_LT(Where(m, right).y, y);
        }
        for (int j = 7; j <= 10; ++j) {
            const VECTOR3D c = Translation(m, j);
            EXPECT_FLOAT_EQ(c.y, wheels[j - 7].y) << "joint " << j;
            EXPECT_FLOAT_EQ(c.z, wheels[j - 7].z) << "joint " << j;
        }
    }
}

// Seen from above with back faces culled, a car shows its top; culling the
// front faces instead shows the underside, farther from the eye. Also every
// paint of a type looks different.
TEST_P(BundledCars, FromAboveEachCarShowsItsOutsideInEveryPaint)
{
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    ASSERT_GT(depthBits, 0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1.5, 1.5, -1.5, 1.5, 1.0, 10.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0.0, 5.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, -1.0);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);

    const auto render = [](ONECAR* car, GLenum cull, double* depth, std::vector<unsigned char>* rgb) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glCullFace(cull);
        car->Draw(kCarScale, 0, 0);
        std::vector<float> z(256 * 256, 1.0f);
        glReadPixels(0, 0, 256, 256, GL_DEPTH_COMPONENT, GL_FLOAT, z.data());
        rgb->assign(256 * 256 * 3, 0);
        glReadPixels(0, 0, 256, 256, GL_RGB, GL_UNSIGNED_BYTE, rgb->data());
        double sum = 0.0;
        int covered = 0;
        for (float v : z) {
            if (v < 1.0f) {
                sum += v;
                ++covered;
            }
        }
        *depth = covered > 0 ? sum / covered : 1.0;
        return covered;
    };
    for (size_t i = 0; i < types.size(); ++i) {
        SCOPED_TRACE(files[i]);
        std::unique_ptr<ONECAR> car = CarOf(types[i].get());
        const CARDATA* d = types[i]->data.get();
        std::vector<std::vector<unsigned char>> looks;
        for (int t = 0; t < d->numTextures; ++t) {
            car->model->texID = d->textures[t].texID;
            double outside = 0.0, inside = 0.0;
            std::vector<unsigned char> rgb, unused;
            const int covered = render(car.get(), GL_BACK, &outside, &rgb);
            render(car.get(), GL_FRONT, &inside, &unused);
            EXPECT_GT(covered, 256 * 256 / 20) << "paint " << t;
            EXPECT_LT(outside, inside) << "paint " << t;
            looks.push_back(rgb);
        }
        for (size_t a = 0; a < looks.size(); ++a) {
            for (size_t b = a + 1; b < looks.size(); ++b) EXPECT_NE(looks[a], looks[b]) << "paints " << a << " and " << b;
        }
    }
}

// All paints of a type share one layout: whatever their colours, TGA and
// JPEG paints alike hold the tyres, rims and glass in the same places of the
// texture as the first paint does (a JPEG stored the wrong way up would not).
TEST_P(BundledCars, EveryPaintKeepsTheSharedLayout)
{
    const auto mean = [](const std::vector<unsigned char>& rgba, int x0, int y0, int x1, int y1, int c) {
        double sum = 0.0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) sum += rgba[(static_cast<size_t>(y) * 256 + x) * 4 + c];
        return sum / ((x1 - x0) * (y1 - y0));
    };
    // Tyre tread and sidewall, and the windscreen glass, in texture rows from t = 0.
    const int shared[3][4] = {{130, 34, 190, 62}, {194, 34, 254, 62}, {10, 2, 70, 30}};
    for (size_t i = 0; i < types.size(); ++i) {
        SCOPED_TRACE(files[i]);
        const CARDATA* d = types[i]->data.get();
        std::vector<std::vector<unsigned char>> paints;
        for (int t = 0; t < d->numTextures; ++t) {
            GLint w = 0, h = 0;
            glBindTexture(GL_TEXTURE_2D, d->textures[t].texID);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
            ASSERT_EQ(w, 256);
            ASSERT_EQ(h, 256);
            paints.emplace_back(256 * 256 * 4, 0);
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, paints.back().data());
        }
        for (size_t t = 1; t < paints.size(); ++t) {
            for (const auto& r : shared) {
                for (int c = 0; c < 3; ++c) {
                    EXPECT_NEAR(mean(paints[t], r[0], r[1], r[2], r[3], c), mean(paints[0], r[0], r[1], r[2], r[3], c), 6.0)
                        << "paint " << t << " region at " << r[0] << ", " << r[1];
                }
            }
        }
    }
}

// The glTF round trip keeps a type as it was: its name and driving
// parameters, its skeleton and box, and every paint texel for texel (colours
// only: a colour-keyed paint comes back opaque, its key texel being one that
// no part of the model samples).
class ReimportedCars : public GlTest {};

TEST_F(ReimportedCars, MatchTheShippedTypesInShapeParametersAndPaints)
{
    const auto texels = [](const Texture& t) {
        GLint w = 0, h = 0;
        glBindTexture(GL_TEXTURE_2D, t.texID);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        return rgb;
    };
    for (const std::string& name : BundledFiles()) {
        SCOPED_TRACE(name);
        const std::unique_ptr<CARINFO> shipped = Load(ShareDir(), name);
        const std::unique_ptr<CARINFO> again = Load(ReimportedFolder(), name);
        ASSERT_TRUE(shipped->loaded);
        ASSERT_TRUE(again->loaded);
        EXPECT_STREQ(again->name, shipped->name);
        const CARDATA* a = shipped->data.get();
        const CARDATA* b = again->data.get();
        const std::vector<int> before = {a->mass, a->maxThrottle, a->maxSteer, a->steerSpeed, static_cast<int>(a->flags)};
        const std::vector<int> after = {b->mass, b->maxThrottle, b->maxSteer, b->steerSpeed, static_cast<int>(b->flags)};
        EXPECT_EQ(after, before);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(b->model->boxMin[k], a->model->boxMin[k], 1e-4f);
            EXPECT_NEAR(b->model->boxMax[k], a->model->boxMax[k], 1e-4f);
        }
        ASSERT_EQ(b->model->numJoints, a->model->numJoints);
        // The hitch marker (joint 4) stands at a fixed height in the model's
        // own units, so it moves where a type's scale is baked in.
        for (int j = 0; j < a->model->numJoints; ++j) {
            if (j == 4) continue;
            for (int e = 0; e < 16; ++e) EXPECT_NEAR(b->model->joints[j].absolute.m[e], a->model->joints[j].absolute.m[e], 1e-4f) << j;
        }
        ASSERT_EQ(b->numTextures, a->numTextures);
        for (int t = 0; t < a->numTextures; ++t) EXPECT_TRUE(texels(b->textures[t]) == texels(a->textures[t])) << "paint " << t;
    }
}

TEST(BundledCarFiles, TarvoPackAcceptsEveryOne)
{
    const std::vector<std::string> files = BundledFiles();
    ASSERT_FALSE(files.empty());
    for (const std::string& name : files) {
        std::string output;
        EXPECT_EQ(RunCommand(BinDir() + "/tarvo-pack verify " + ShareDir() + "/" + name, &output), 0) << output;
        EXPECT_NE(output.find("accepted"), std::string::npos) << output;
    }
}

TEST(BundledCarFiles, GeneratorWritesTheSameBytesAgain)
{
    TempDir dir;
    std::string output;
    ASSERT_EQ(RunCommand(BinDir() + "/tarvo-cargen " + dir.path(), &output), 0) << output;
    for (const std::string& name : BundledFiles()) {
        EXPECT_EQ(ReadFileBytes(dir.File(name)), ReadFileBytes(ShareDir() + "/" + name)) << name;
    }
}

}  // namespace
