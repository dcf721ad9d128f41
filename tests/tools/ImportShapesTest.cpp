// The importer on car models in the shapes people's files come in, each
// written here from the format's tables: wheels in separate named nodes or
// in one node per axle, merged into the body, on unnamed or numbered nodes;
// vertex lists shared between primitives; extensions that cannot be read;
// Blender's names and axes; half a body; and an OBJ and a COLLADA file. Each
// either becomes a car the check accepts, with its wheels on the right joints,
// and that drives with finite values, or is refused with what to change.
#include "data/CarCheck.h"
#include "data/CarData.h"
#include "data/MilkshapeModel.h"
#include "data/Models.h"
#include "support/GlTest.h"
#include "support/TestSupport.h"
#include "tools/ModelFixture.h"
#include "tools/packlib/AssimpScene.h"
#include "tools/packlib/GltfImport.h"
#include "tools/packlib/GltfScene.h"
#include "world/Car.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace fixture;

// Body and four wheel nodes under it, each with its own mesh.
std::vector<uint8_t> NamedWheels(const std::vector<std::string>& names)
{
    GlbBuilder b;
    const int body = b.Node("Body", b.MeshOf(Body()));
    for (int w = 0; w < 4; ++w) b.Node(names[w], b.MeshOf(CarWheel(w)), body);
    return b.Glb();
}

// The body as 28 primitives over one vertex list of 28 boxes and 70,000
// points no triangle uses; the wheels likewise share one list among them.
std::vector<uint8_t> SharedVertexLists()
{
    GlbBuilder b;
    Mesh boxes;
    std::vector<std::vector<uint32_t>> pieces;
    for (int i = 0; i < 28; ++i) {
        const double z0 = -2.0 + i * 4.0 / 28.0;
        Mesh box = Box({-0.9, 0.3, z0}, {0.9, 1.4, z0 + 4.0 / 28.0});
        const uint32_t base = static_cast<uint32_t>(boxes.points.size());
        pieces.emplace_back();
        for (uint32_t k : box.indices) pieces.back().push_back(base + k);
        Append(&boxes, Mesh{box.points, {}});
    }
    for (int i = 0; i < 70000; ++i) boxes.points.push_back({0.0, 0.8, 0.0});
    const int list = b.Positions(boxes.points);
    std::vector<std::pair<int, int>> primitives;
    for (const std::vector<uint32_t>& piece : pieces) primitives.push_back({list, b.Indices(piece)});
    const int body = b.Node("Body", b.MeshOf(primitives));
    Mesh wheels;
    for (int w = 0; w < 4; ++w) Append(&wheels, CarWheel(w));
    const int wheelList = b.Positions(wheels.points);
    const char* names[4] = {"wheel_fl", "wheel_fr", "wheel_rl", "wheel_rr"};
    const size_t perWheel = CarWheel(0).indices.size();
    for (int w = 0; w < 4; ++w) {
        // Each wheel in two halves, both over the shared list.
        const std::vector<uint32_t> all(wheels.indices.begin() + w * perWheel, wheels.indices.begin() + (w + 1) * perWheel);
        const std::vector<uint32_t> first(all.begin(), all.begin() + all.size() / 6 * 3), second(all.begin() + all.size() / 6 * 3, all.end());
        b.Node(names[w], b.MeshOf({{wheelList, b.Indices(first)}, {wheelList, b.Indices(second)}}), body);
    }
    return b.Glb();
}

std::vector<uint8_t> Requiring(const std::string& extension)
{
    GlbBuilder b;
    const int body = b.Node("Body", b.MeshOf(Body()));
    const char* names[4] = {"wheel_fl", "wheel_fr", "wheel_rl", "wheel_rr"};
    for (int w = 0; w < 4; ++w) b.Node(names[w], b.MeshOf(CarWheel(w)), body);
    b.doc()["extensionsUsed"] = {extension};
    b.doc()["extensionsRequired"] = {extension};
    return b.Glb();
}

// Both wheels of each axle in one node, as two separate cylinders
// ("Wheels", "Wheels.001"), or joined by a sliver of an axle into one piece.
std::vector<uint8_t> AxleMeshes(bool joined, const char* front = "Wheels", const char* rear = "Wheels.001")
{
    GlbBuilder b;
    const int body = b.Node("Body", b.MeshOf(Body()));
    for (int axle = 0; axle < 2; ++axle) {
        Mesh pair = CarWheel(axle * 2);
        const uint32_t right = static_cast<uint32_t>(pair.points.size());
        Append(&pair, CarWheel(axle * 2 + 1));
        // Vertex 0 of a cylinder is on its -x face, 1 on its +x face: the
        // left wheel's inner face to the right wheel's.
        if (joined) pair.indices.insert(pair.indices.end(), {0, right + 1, right + 3});
        b.Node(axle == 0 ? front : rear, b.MeshOf(pair), body);
    }
    return b.Glb();
}

// Body and wheels in one mesh of one primitive, the node named anything.
std::vector<uint8_t> MergedWheels()
{
    Mesh all = Body();
    for (int w = 0; w < 4; ++w) Append(&all, CarWheel(w));
    GlbBuilder b;
    b.Node("Sedan_low_poly", b.MeshOf(all));
    return b.Glb();
}

// Nodes named g0 to g4, the wheels in a shuffled order.
std::vector<uint8_t> UnnamedNodes()
{
    GlbBuilder b;
    b.Node("g0", b.MeshOf(CarWheel(3)));
    b.Node("g1", b.MeshOf(Body()));
    for (int w : {1, 0, 2}) b.Node("g" + std::to_string(w + 2), b.MeshOf(CarWheel(w)));
    return b.Glb();
}

// Blender's own way: Z up, the car facing -Y, nodes named as Blender names
// its objects. file = (x, -z, y) of the car's frame.
Mesh ZUp(Mesh m)
{
    for (P3& p : m.points) p = {p.x, -p.z, p.y};
    return m;
}

std::vector<uint8_t> BlenderZUp(const std::vector<std::string>& names)
{
    GlbBuilder b;
    b.Node("Cube", b.MeshOf(ZUp(Body())));
    for (int w = 0; w < 4; ++w) b.Node(names[w], b.MeshOf(ZUp(CarWheel(w))));
    return b.Glb();
}

// Half a body (a Mirror modifier not applied), on the +x side only.
std::vector<uint8_t> HalfBody(int wheels)
{
    GlbBuilder b;
    const int body = b.Node("Body", b.MeshOf(Box({0.0, 0.3, -2.0}, {0.9, 1.4, 2.0})));
    const char* names[4] = {"wheel_fl", "wheel_fr", "wheel_rl", "wheel_rr"};
    for (int w = 0; w < 4; ++w) {
        if (wheels == 2 && w % 2 == 1) continue;
        b.Node(wheels == 2 ? "Cylinder" : names[w], b.MeshOf(CarWheel(w)), body);
    }
    return b.Glb();
}

// A bundled car type as tarvo-pack exports it, after a round through
// Blender that dropped the scene's settings: the joint nodes, no extras.
std::vector<uint8_t> ExportedTypeWithoutSettings()
{
    GlbBuilder b;
    const int root = b.Node("root", -1);
    const int front = b.Node("front_axle", -1, root);
    const int rear = b.Node("rear_axle", -1, root);
    for (const char* name : {"chassis", "hitch"}) b.Node(name, -1, root);
    const int knuckles[2] = {b.Node("knuckle_left", -1, front), b.Node("knuckle_right", -1, front)};
    b.Node("rear_wheel_left", b.MeshOf(CarWheel(2)), rear);
    b.Node("rear_wheel_right", b.MeshOf(CarWheel(3)), rear);
    b.Node("front_wheel_left", b.MeshOf(CarWheel(0)), knuckles[0]);
    b.Node("front_wheel_right", b.MeshOf(CarWheel(1)), knuckles[1]);
    b.Node("body", b.MeshOf(Body()), root);
    return b.Glb();
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// An OBJ of named objects, Y up, without its MTL.
std::vector<uint8_t> ObjWithNamedWheels()
{
    std::vector<std::pair<std::string, Mesh>> objects = {{"Body", Body()}};
    const char* names[4] = {"Wheel.Front.L", "Wheel.Front.R", "Wheel.Back.L", "Wheel.Back.R"};
    for (int w = 0; w < 4; ++w) objects.push_back({names[w], CarWheel(w)});
    return Bytes(Obj(objects, std::vector<std::string>(5, "none")));
}

// COLLADA, Z up, the car facing -Y, everything in one mesh; the node turns
// the whole by 180 degrees about Z, so the front faces +Y.
std::vector<uint8_t> DaeMergedAndTurned()
{
    Mesh all = Body();
    for (int w = 0; w < 4; ++w) Append(&all, CarWheel(w));
    all = ZUp(all);
    return Bytes(Dae(all, "Mesh_0", "-1 0 0 0 0 -1 0 0 0 0 1 0 0 0 0 1"));
}

struct Shape {
    const char* what;
    std::function<std::vector<uint8_t>()> model;
    std::function<void(ImportOptions&)> options;
    std::vector<const char*> refusal = {};  // empty: the model imports
    size_t vertices = 0;                // when not 0, the vertices the car's model keeps
    std::vector<const char*> notes = {};  // words the report's notes hold
    const char* file = "shape.glb";        // the file's name: its format
};

const int kJointOfWheel[4] = {9, 10, 7, 8};  // front left, front right, rear left, rear right

// A car of the type as the world drives it: loaded by the real loader, then
// driven and steered for five seconds.
void ExpectItDrives(const TempDir& dir, const std::vector<uint8_t>& bytes)
{
    dir.Write("shape.car", bytes);
    auto info = std::make_unique<CARINFO>();
    std::snprintf(info->folder, sizeof info->folder, "%s/", dir.path().c_str());
    std::snprintf(info->fileName, sizeof info->fileName, "shape.car");
    ASSERT_TRUE(info->LoadData(info->folder, 0.5f));
    ONECAR car;
    car.CopyFrom(info->data->model);
    car.carData = info->data.get();
    car.mass = car.inertia = static_cast<float>(info->data->mass);
    car.state = 0;
    car.velocity.z = 3.0f;
    car.steerAngle = 0.2f;
    for (int step = 0; step < 150; ++step) car.Animate(1.0f / 30.0f);
    car.model->UpdateSkeleton();
    for (int j = 0; j < car.model->numJoints; ++j) {
        for (float v : car.model->joints[j].absolute.m) ASSERT_TRUE(std::isfinite(v)) << "joint " << j;
    }
}

class ImportShapes : public GlTest {};

TEST_F(ImportShapes, EachShapeImportsToACarThatDrivesOrIsRefusedWithWhatToChange)
{
    const Shape shapes[] = {
        {"wheels in nodes named wheel_fl ...", [] { return NamedWheels({"wheel_fl", "wheel_fr", "wheel_rl", "wheel_rr"}); }, nullptr, {}, 8 + 4 * 32},
        // Each wheel half keeps the 32 points it uses, the body's boxes their 8.
        {"primitives sharing one vertex list", SharedVertexLists, nullptr, {}, 28 * 8 + 4 * 2 * 32},
        {"Draco compression required", [] { return Requiring("KHR_draco_mesh_compression"); }, nullptr,
         {"KHR_draco_mesh_compression", "export without compression"}},
        {"meshopt compression required", [] { return Requiring("EXT_meshopt_compression"); }, nullptr,
         {"EXT_meshopt_compression", "export without compression"}},
        {"an unknown extension required", [] { return Requiring("VENDOR_unheard_of"); }, nullptr, {"VENDOR_unheard_of", "export without it"}},
        {"quantised geometry required", [] { return Requiring("KHR_mesh_quantization"); }, nullptr, {}},
        {"both wheels of an axle in one node", [] { return AxleMeshes(false); }, nullptr, {}, 0,
         {"front-left \"Wheels\" (piece", "rear-right \"Wheels.001\" (piece"}},
        {"an axle node named for both of its wheels", [] { return AxleMeshes(false); },
         [](ImportOptions& o) {
             o.wheelNodes[kWheelFL] = o.wheelNodes[kWheelFR] = "Wheels";
             o.wheelNodes[kWheelRL] = o.wheelNodes[kWheelRR] = "Wheels.001";
         }, {}},
        {"axle nodes named FrontWheels and RearWheels", [] { return AxleMeshes(false, "FrontWheels", "Rear_Wheels"); }, nullptr, {}, 0, {}},
        {"wheels joined by their axle into one piece", [] { return AxleMeshes(true); }, nullptr, {}, 0, {"one side", "other side"}},
        {"wheels merged into the body's mesh", MergedWheels, nullptr, {}, 0, {"\"Sedan_low_poly\" (piece"}},
        {"nodes named g0 to g4", UnnamedNodes, nullptr, {}, 0, {"front-left \"g2\"", "rear-right \"g0\""}},
        {"Blender's mirror names", [] { return BlenderZUp({"Wheel.Front.L", "Wheel.Front.R", "Wheel_Back.L", "Wheel_Back.R"}); }, nullptr, {}},
        {"Blender's underscores", [] { return BlenderZUp({"Wheel_Front_L", "Wheel_Front_R", "Wheel_Rear_L", "Wheel_Rear_R"}); }, nullptr, {}},
        {"numbered wheels, Z up, front given", [] { return BlenderZUp({"Wheel1", "Wheel2", "Wheel3", "Wheel4"}); },
         [](ImportOptions& o) { o.front = "-y"; }, {}, 0, {"front toward -y, up z"}},
        {"Blender's cylinders, Z up, front given", [] { return BlenderZUp({"Cylinder", "Cylinder.001", "Cylinder.002", "Cylinder.003"}); },
         [](ImportOptions& o) { o.front = "-y"; }, {}},
        {"the body named as a wheel", [] { return NamedWheels({"wheel_fl", "wheel_fr", "wheel_rl", "wheel_rr"}); },
         [](ImportOptions& o) { o.wheelNodes[kWheelFL] = "Body"; }, {"--wheel-fl names a node that", "name the wheel's own node"}},
        {"front and rear names swapped", [] { return NamedWheels({"wheel_rl", "wheel_rr", "wheel_fl", "wheel_fr"}); }, nullptr, {}, 0,
         {"look swapped"}},
        {"half a body with four wheels", [] { return HalfBody(4); }, nullptr, {}, 0, {"one side of the wheel track", "Apply Modifiers"}},
        {"half a car, two wheels", [] { return HalfBody(2); }, nullptr, {"half a car", "Apply Modifiers"}},
        {"an exported car type without its settings", ExportedTypeWithoutSettings, nullptr, {}, 0, {"Include Custom Properties"}},
        {"unknown front axis", MergedWheels, [](ImportOptions& o) { o.front = "forward"; }, {"--front must be"}},
        {"an OBJ with Blender's names", ObjWithNamedWheels, nullptr, {}, 0, {}, "shape.obj"},
        {"a COLLADA file, Z up, wheels merged, front given", DaeMergedAndTurned, [](ImportOptions& o) { o.front = "+y"; }, {}, 0,
         {"wheels found in the geometry"}, "shape.dae"},
    };
    TempDir dir;
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        GltfScene scene;
        std::string error;
        ImportOptions options;
        options.fallbackName = "shape";
        if (shape.options) shape.options(options);
        std::vector<uint8_t> car;
        ImportReport report;
        const std::string path = dir.Write(shape.file, shape.model());
        const bool ok = ReadModelFile(path, &scene, &error) && ImportCar(scene, options, {}, &car, &report, &error);
        if (!shape.refusal.empty()) {
            EXPECT_FALSE(ok);
            for (const char* words : shape.refusal) EXPECT_NE(error.find(words), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(ok) << error;
        std::string notes;
        for (const std::string& note : report.notes) notes += note + "\n";
        for (const char* words : shape.notes) EXPECT_NE(notes.find(words), std::string::npos) << notes;
        const CarCheck check = CheckCarBytes(car.data(), car.size(), shape.what);
        ASSERT_TRUE(check.usable) << check.reason;
        MS3D model;
        const std::string carPath = dir.Write("model.car", car);
        DATAFILE file;
        ASSERT_TRUE(file.Open(carPath.c_str()) && file.SeekLump(0) && model.LoadFromFStream(&file.stream));
        if (shape.vertices != 0) {
            EXPECT_EQ(static_cast<size_t>(model.numVertices), shape.vertices);
        }
        // Each wheel on its own joint, where it stands: front toward +z, left toward +x.
        for (int w = 0; w < 4; ++w) {
            double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
            for (int v = 0; v < model.numVertices; ++v) {
                if (model.vertices[v].boneId != kJointOfWheel[w]) continue;
                const float p[3] = {model.vertices[v].position.x, model.vertices[v].position.y, model.vertices[v].position.z};
                for (int k = 0; k < 3; ++k) lo[k] = std::min<double>(lo[k], p[k]), hi[k] = std::max<double>(hi[k], p[k]);
            }
            ASSERT_LT(lo[0], hi[0]) << "no geometry on wheel joint " << kJointOfWheel[w];
            EXPECT_EQ(lo[0] + hi[0] > 0.0, w % 2 == 0) << "wheel " << w << " on the wrong side";
            EXPECT_EQ(lo[2] + hi[2] > 0.0, w < 2) << "wheel " << w << " at the wrong end";
            EXPECT_NEAR(lo[1], 0.0, 1e-4) << "wheel " << w << " off the ground";
        }
        ExpectItDrives(dir, car);
    }
}

}  // namespace
