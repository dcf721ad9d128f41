// The import and export commands: options, the bundled types as defaults, and
// the check of a car data file before it replaces anything.
#include "tools/tarvo-pack/GltfCommands.h"

#include "data/CarCheck.h"
#include "platform/AtomicFile.h"
#include "platform/Report.h"
#include "tools/cargen/CarTypes.h"
#include "tools/packlib/AssimpScene.h"
#include "tools/packlib/GltfExport.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

namespace {

// Connects command-line options to the importer and exporter. AddGltfCommands has to run first: it
// binds each option to a field of one GltfCommands and keeps the two subcommand pointers, which
// RunGltfCommands asks after parsing to choose RunImport or RunExport. Both build the whole result
// in memory and write it as the last step that can fail, so a refusal before that leaves an
// existing output file as it was. Failures go through Refuse, which reports the reason and yields
// the exit status; results and notes go to standard output.
constexpr int kExitRefused = 1;

int Refuse(const std::string& message)
{
    Say(message);
    return kExitRefused;
}

// The part after the last '/' without its last extension: "models/van.glb" gives "van" and
// "a.b.obj" gives "a.b". A dot in first place is kept, so ".glb" stays ".glb" and does not become
// an empty name.
std::string Stem(const std::string& path)
{
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Replaces whatever bytes held. An empty file counts as read and gives an empty vector; only a
// failed open is reported, with errno taken straight after it.
bool ReadWhole(const std::string& path, std::vector<uint8_t>* bytes, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Options are gathered first, then the model is converted, checked and written. Each step returns
// through Refuse, so the later ones can rely on the earlier ones having succeeded.
int RunImport(const GltfCommands& c)
{
    GltfScene scene;
    std::string error;
    if (!ReadModelFile(c.model, &scene, &error)) return Refuse(error);
    ImportOptions options;
    options.name = c.name;
    options.fallbackName = Stem(c.model);
    // Used twice: here for the saloon's length, and in ImportCar as the types that defaults can
    // come from. The saloon is picked by file name, so renaming that file in the designs would
    // leave defaultLength at its initial value.
    const std::vector<CarTypeRef> known = BundledCarTypes();
    for (const CarTypeRef& k : known) {
        if (k.fileName == "saloon.car") options.defaultLength = k.length;
    }
    // The bound fields start at 0, which can also be a real choice (--flags 0). count() tells the
    // two apart, and an option that was not given leaves the importer's own setting alone.
    if (c.import->count("--length") > 0) options.length = c.length;
    // Both arrays are indexed by wheel role, in the order of wheelOption in AddGltfCommands. A
    // wheel that was not named stays an empty string.
    for (int r = 0; r < kWheelRoles; ++r) options.wheelNodes[r] = c.wheels[r];
    options.front = c.front;
    if (c.paints.size() > kMaxPaints) return Refuse("a car type holds at most " + std::to_string(kMaxPaints) + " paints");
    for (const std::string& paint : c.paints) {
        // The slot is added first so that the file is read straight into it. A failed read leaves
        // the function at once, so by the time ImportCar runs, pictures and names have the same
        // count and order.
        options.paintPictures.emplace_back();
        if (!ReadWhole(paint, &options.paintPictures.back(), &error)) return Refuse(error);
        options.paintNames.push_back(paint);
    }
    if (c.import->count("--mass") > 0) options.mass = c.mass;
    if (c.import->count("--max-throttle") > 0) options.maxThrottle = c.maxThrottle;
    // The cast loses nothing, because AddGltfCommands limits this option and --max-steer to 0-255.
    if (c.import->count("--steer-speed") > 0) options.steerSpeed = static_cast<uint8_t>(c.steerSpeed);
    if (c.import->count("--max-steer") > 0) options.maxSteer = static_cast<uint8_t>(c.maxSteer);
    if (c.import->count("--flags") > 0) options.flags = c.flags;

    std::vector<uint8_t> car;
    ImportReport report;
    if (!ImportCar(scene, options, known, &car, &report, &error)) return Refuse(c.model + ": " + error);
    // Checked as the loader judges it before it replaces anything.
    const CarCheck check = CheckCarBytes(car.data(), car.size(), c.carOut);
    if (!check.usable) return Refuse(c.model + ": the car data file made from it would be refused: " + check.reason);
    if (!WriteFileAtomically(c.carOut, car, &error)) return Refuse(error);
    // The summary prints the values the import arrived at, defaults included, not the options as
    // typed. int() makes the steering values print as numbers, since a uint8_t would go out as a
    // character.
    const CarFileParams& p = report.params;
    std::cout << c.carOut << ": \"" << p.name << "\", " << report.length << " car units long, " << report.paints
              << (report.paints == 1 ? " paint" : " paints") << " (" << report.atlasSize << " x " << report.atlasSize
              << " texture), mass " << p.mass << ", max throttle " << p.maxThrottle << ", steer speed " << int(p.steerSpeed)
              << ", max steer " << int(p.maxSteer) << ", flags " << p.flags
              << (report.nearestType.empty() ? "" : " (defaults from " + report.nearestType + ")") << "\n";
    for (const std::string& note : report.notes) std::cout << "  note: " << note << "\n";
    return 0;
}

int RunExport(const GltfCommands& c)
{
    std::vector<uint8_t> glb;
    std::vector<std::string> notes;
    std::string error;
    if (!ExportCar(c.carIn, &glb, &notes, &error)) return Refuse(error);
    if (!WriteFileAtomically(c.glbOut, glb, &error)) return Refuse(error);
    std::cout << c.glbOut << ": " << glb.size() << " bytes\n";
    for (const std::string& note : notes) std::cout << "  note: " << note << "\n";
    return 0;
}

}  // namespace

// Builds the designs anew on each call and measures their meshes, so the lengths follow the
// designs without a table to maintain.
std::vector<CarTypeRef> BundledCarTypes()
{
    std::vector<CarTypeRef> out;
    for (const CarDesign& d : BuildCarDesigns()) {
        // The limits start far outside any car, so the first corner sets both. A design therefore
        // needs at least one triangle for its length to mean anything.
        float lo = 1e30f, hi = -1e30f;
        for (const MeshTri& t : d.mesh.tris()) {
            for (const Corner& c : t.c) {
                lo = std::min(lo, c.p.z);
                hi = std::max(hi, c.p.z);
            }
        }
        // The car's length runs along z, and scale is in hundredths: a mesh from -2 to 2 with
        // scale 110 gives 4 * 110 / 100 = 4.4 car units.
        out.push_back(CarTypeRef{d.fileName, (hi - lo) * static_cast<float>(d.params.scale) / 100.0f, d.params});
    }
    return out;
}

// The options keep pointers into *c, so it must stay at the same address until parsing is over.
// Range and membership checks run during parsing and only on values that were given, which is why
// a default of 0 can lie outside a range such as that of --length.
void AddGltfCommands(CLI::App& app, GltfCommands* c)
{
    CLI::App* im = app.add_subcommand("import", "make a car data file from a model: glTF 2.0 (.glb or .gltf), or OBJ, FBX, DAE, 3DS, "
                                                "PLY and the other formats Assimp reads");
    c->import = im;
    im->add_option("MODEL", c->model, "the model: .glb, or .gltf, .obj (with its .mtl), .fbx, .dae... with their files beside it")->required();
    im->add_option("OUT", c->carOut, "car data file to write (replaced atomically, only once it passes the check)")->required();
    im->add_option("--name", c->name, "display name, at most 39 bytes (default: the model's own, else its file name)");
    im->add_option("--length", c->length, "length in car units (default: the bundled saloon's; a model exported by tarvo-pack keeps its own)")
        ->check(CLI::Range(0.1f, 100.0f));
    const char* wheelHelp[kWheelRoles] = {"node of the front-left wheel (one node may hold both front wheels: give it to both)",
                                          "node of the front-right wheel", "node of the rear-left wheel", "node of the rear-right wheel"};
    // Names, help texts and c->wheels share one index; a change of order here must be made in all
    // of them and in the importer's roles.
    const char* wheelOption[kWheelRoles] = {"--wheel-fl", "--wheel-fr", "--wheel-rl", "--wheel-rr"};
    for (int r = 0; r < kWheelRoles; ++r) im->add_option(wheelOption[r], c->wheels[r], wheelHelp[r]);
    im->add_option("--front", c->front,
                   "the model axis the car's front faces (+x, -x, +y, -y, +z or -z) when its wheels are found in the geometry "
                   "(default: along its length, toward +z or +x)")
        ->check(CLI::IsMember({"+x", "-x", "+y", "-y", "+z", "-z"}));
    im->add_option("--paint", c->paints, "a picture that becomes one paint, in place of the model's main texture (repeatable)");
    im->add_option("--mass", c->mass, "mass of the car (default: the bundled type nearest in length)")->check(CLI::Range(1, 1000000000));
    im->add_option("--max-throttle", c->maxThrottle, "throttle the autopilot drives with")->check(CLI::Range(0, 1000000000));
    im->add_option("--steer-speed", c->steerSpeed, "gain with which the steering follows its target (0-255)")->check(CLI::Range(0, 255));
    im->add_option("--max-steer", c->maxSteer, "largest steering angle, thousandths of a radian (0-255)")->check(CLI::Range(0, 255));
    im->add_option("--flags", c->flags, "4 no body tilt, 8 reduced body tilt; bit 0 is refused");

    CLI::App* ex = app.add_subcommand("export", "write a car data file as a glTF 2.0 model (.glb) to open in Blender");
    c->exporter = ex;
    ex->add_option("CAR", c->carIn, "car data file")->required();
    ex->add_option("OUT", c->glbOut, "binary glTF file to write (replaced atomically)")->required();
}

// The null tests cover a struct that AddGltfCommands never filled. -1 differs from both exit
// statuses used here, 0 and 1, so the caller can tell that neither command was given.
int RunGltfCommands(const GltfCommands& c)
{
    if (c.import != nullptr && c.import->parsed()) return RunImport(c);
    if (c.exporter != nullptr && c.exporter->parsed()) return RunExport(c);
    return -1;
}
