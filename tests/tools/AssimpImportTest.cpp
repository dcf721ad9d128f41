// Models in the other formats, read through Assimp and imported by the same
// rules as glTF: an OBJ with its MTL and a picture beside it, written here as
// text; a COLLADA file with its wheels merged into one unnamed mesh, Z up;
// and files that are no model, refused with a reason.
#include "data/CarCheck.h"
#include "platform/PictureCodec.h"
#include "support/TestSupport.h"
#include "tools/ModelFixture.h"
#include "tools/RunPack.h"
#include "tools/packlib/AssimpScene.h"
#include "tools/packlib/GltfImport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace fixture;

std::vector<unsigned char> SolidPng(unsigned char r, unsigned char g, unsigned char b)
{
    std::vector<unsigned char> rgb;
    for (int i = 0; i < 64; ++i) rgb.insert(rgb.end(), {r, g, b});
    std::vector<unsigned char> png;
    std::string error;
    EXPECT_TRUE(EncodePng(rgb.data(), 8, 8, 24, 24, &png, &error)) << error;
    return png;
}


Imported Import(const std::string& path, const std::string& front = "")
{
    Imported r;
    GltfScene scene;
    ImportOptions options;
    options.fallbackName = "assimp";
    options.front = front;
    r.ok = ReadModelFile(path, &scene, &r.error) && ImportCar(scene, options, {}, &r.car, &r.report, &r.error);
    return r;
}

std::string Notes(const ImportReport& report)
{
    std::string all;
    for (const std::string& note : report.notes) all += note + "\n";
    return all;
}

// The OBJ's wheels are named objects; the body wears the picture beside it,
// the wheels a plain colour from the MTL. One OBJ names a picture that is
// missing and one by a path from another machine.
TEST(AssimpImport, AnObjWithItsMtlAndPictureBecomesACarTheCheckAccepts)
{
    TempDir dir;
    std::vector<std::pair<std::string, Mesh>> objects = {{"Body", Body()}};
    const char* names[4] = {"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"};
    for (int w = 0; w < 4; ++w) objects.push_back({names[w], CarWheel(w)});
    const std::vector<std::string> materials = {"paint", "tyre", "tyre", "tyre", "tyre"};
    dir.Write("paint.png", SolidPng(20, 90, 200));
    const struct {
        const char* picture;
        bool found;
    } cases[] = {{"paint.png", true}, {"C:\\Users\\maker\\textures\\paint.png", true}, {"missing.png", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        dir.Write("car.mtl", "newmtl paint\nKd 1 1 1\nmap_Kd " + std::string(c.picture) + "\nnewmtl tyre\nKd 0.05 0.05 0.05\n");
        const std::string obj = dir.Write("car.obj", Obj(objects, materials));
        const Imported r = Import(obj);
        ASSERT_TRUE(r.ok) << r.error;
        const CarCheck check = CheckCarBytes(r.car.data(), r.car.size(), "car.obj");
        EXPECT_TRUE(check.usable) << check.reason;
        EXPECT_EQ(Notes(r.report).find("cannot be read") == std::string::npos, c.found) << Notes(r.report);
        EXPECT_EQ(r.report.params.name, "assimp");
    }

    // tarvo-pack itself takes the OBJ and says which file it wrote.
    const RunResult run = RunPack("import " + dir.File("car.obj") + " " + dir.File("obj.car"));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(RunPack("verify " + dir.File("obj.car")).status, 0);
}

// COLLADA, Z up with the car facing -Y, and everything in one mesh of a node
// named by the exporter: the wheels come from the geometry.
TEST(AssimpImport, ADaeWithItsWheelsMergedIntoOneMeshImportsWithTheFrontGiven)
{
    TempDir dir;
    Mesh all = Body();
    for (int w = 0; w < 4; ++w) Append(&all, CarWheel(w));
    for (P3& p : all.points) p = {p.x, -p.z, p.y};
    const std::string dae = dir.Write("car.dae", Dae(all, "Mesh_0", "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"));
    const Imported r = Import(dae, "-y");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_NE(Notes(r.report).find("wheels found in the geometry"), std::string::npos) << Notes(r.report);
    const CarCheck check = CheckCarBytes(r.car.data(), r.car.size(), "car.dae");
    EXPECT_TRUE(check.usable) << check.reason;
}

TEST(AssimpImport, FilesThatAreNoModelAreRefusedWithAReason)
{
    TempDir dir;
    const struct {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"notes.txt", "a shopping list", "not a model format"},
        {"broken.obj", "o Body\nf 1 2 3\n", "broken.obj"},
        {"empty.dae", "<?xml version=\"1.0\"?><COLLADA version=\"1.4.1\"></COLLADA>", "empty.dae"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.Write(c.name, c.text);
        const Imported r = Import(path);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.name << ": " << r.error;
    }
}

}  // namespace
