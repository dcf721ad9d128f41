// Headless reports: the world's state as JSON with a fixed key order, written
// atomically, and the car catalogue printed with the files it left out.
#include "host/WorldReport.h"

#include "data/CarCheck.h"
#include "data/CarData.h"
#include "data/CarFile.h"
#include "data/Catalogue.h"
#include "maths/PrintableText.h"
#include "platform/AtomicFile.h"
#include "scene/SSMain.h"
#include "world/Car.h"
#include "world/MainClass.h"

#include <dirent.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
using Json = nlohmann::ordered_json;

// A float as the shortest decimal that reads back as the same float, so the
// file shows 0.1 rather than the double nearest to 0.1f.
double Number(float f)
{
    char text[32] = {};
    const auto end = std::to_chars(text, text + sizeof text - 1, f).ptr;
    *end = '\0';
    return std::strtod(text, nullptr);
}

Json Vector(VECTOR3D v) { return Json::array({Number(v.x), Number(v.y), Number(v.z)}); }

// The display name of a car's type, from the catalogue entry that holds it.
Json TypeName(const MAINCLASS& world, const CARDATA* type)
{
    for (int e = 0; type != nullptr && world.dataList != nullptr && e < world.numData; ++e) {
        if (world.dataList[e].data.get() == type) return world.dataList[e].name;
    }
    return nullptr;
}

Json Stats(const MAINCLASS& world)
{
    Json stats;
    stats["ground"] = {
        {"halfWidth", Number(world.bounds.x)}, {"halfDepth", Number(world.bounds.z)}, {"valid", world.boundsValid}};
    stats["carScale"] = Number(world.carScale);
    Json cars = Json::array();
    for (int i = 0; world.cars != nullptr && i < world.numCars; ++i) {
        const ONECAR& car = world.cars[i];
        Json entry;
        entry["type"] = TypeName(world, car.carData);
        entry["state"] = car.state;
        entry["position"] = Vector(car.position);
        entry["velocity"] = Vector(car.velocity);
        entry["rotationY"] = Number(car.rotation.y);
        entry["frontSlipAngle"] = Number(car.frontSlipAngle);
        entry["rearSlipAngle"] = Number(car.rearSlipAngle);
        entry["skid"] = Json::array({car.skid[0], car.skid[1], car.skid[2], car.skid[3]});
        cars.push_back(entry);
    }
    stats["cars"] = cars;
    int active = 0;
    for (int i = 0; world.skids != nullptr && i < world.numSkids; ++i) active += world.skids[i].active ? 1 : 0;
    stats["activeSkids"] = active;
    stats["numSkids"] = world.numSkids;
    stats["camera"] = {{"mode", world.camera.mode}};
    return stats;
}


// Text from file names and headers is printed escaped, so that one car stays
// one line of tab-separated fields whatever its file is called.
std::string Printable(const std::string& text) { return PrintableText(text); }

bool EndsInCaseless(const char* name, const char* extension)
{
    const size_t n = std::strlen(name);
    const size_t e = std::strlen(extension);
    return n >= e && strcasecmp(name + n - e, extension) == 0;
}

// A folder as the world keeps it: ending in '/', which is appended when missing.
void FolderText(char (&out)[kPathSize], const char* folder)
{
    size_t length = strnlen(folder, kPathSize - 2);
    std::memcpy(out, folder, length);
    if (length == 0 || out[length - 1] != '/') out[length++] = '/';
    out[length] = '\0';
}

bool Listed(const CATALOGUE& catalogue, const char* folder, const char* name)
{
    for (int e = 0; e < catalogue.numData; ++e) {
        if (std::strcmp(catalogue.dataList[e].folder, folder) == 0 && std::strcmp(catalogue.dataList[e].fileName, name) == 0) {
            return true;
        }
    }
    return false;
}

// Why a listed car type would still not load, by the loader's own check
// (which decodes the paints too); empty when it loads. No OpenGL is needed.
std::string LoadProblem(const CARINFO& info)
{
    char path[kPathSize] = {};
    if (!JoinPath(path, sizeof path, info.folder, info.fileName)) return "path longer than 16383 bytes";
    return CheckCarFile(path).reason;
}

void ReportLeftOut(const CATALOGUE& catalogue, const char* folder, FILE* out)
{
    DIR* const dir = opendir(folder);
    if (dir == nullptr) return;
    for (const dirent* entry = readdir(dir); entry != nullptr; entry = readdir(dir)) {
        const char* const name = entry->d_name;
        if (!EndsInCaseless(name, ".car") || Listed(catalogue, folder, name)) continue;
        std::string reason;
        if (!NameQualifies(name, ".car")) {
            reason = "extension is not exactly \".car\"";
        } else if (!NameSelectable(name)) {
            reason = "its name holds '#', which separates the names in the stored car selection; rename the file "
                     "to use it";
        } else {
            // why the catalogue's reader left it out, in the reader's words
            DATAFILE file;
            char path[kPathSize] = {};
            if (!JoinPath(path, sizeof path, folder, name)) {
                reason = "path longer than 16383 bytes";
            } else if (const Failure refused = file.OpenFile(path); refused.failed()) {
                reason = refused.why();
            } else {
                reason = std::strcmp(name, ".car") == 0 ? "a name of only \".car\" is not counted"
                                                        : "the catalogue was full";
            }
        }
        std::fprintf(out, "left out: %s%s: %s\n", Printable(folder).c_str(), Printable(name).c_str(),
                     Printable(reason).c_str());
    }
    closedir(dir);
}
}  // namespace

bool WriteWorldStats(const MAINCLASS* world, const std::string& path, std::string* error)
{
    const std::string text = Stats(*world).dump(2) + "\n";
    return WriteFileAtomically(path, text.data(), text.size(), error);
}

bool WriteSceneStats(const SSMAIN* scene, const std::string& path, std::string* error)
{
    Json stats = scene != nullptr && scene->world != nullptr ? Stats(*scene->world) : Json::object();
    if (scene != nullptr) {
        stats["scene"] = {
            {"elapsed", scene->elapsed},
            {"overlay",
             {{"bannerTimer", Number(scene->bannerTimer)},
              {"bannerShown", scene->bannerShown},
              {"bannerAtTop", scene->bannerAtTop},
              {"bannerPos", Json::array({Number(scene->bannerPos.x), Number(scene->bannerPos.y)})},
              {"messageIndex", scene->messageIndex},
              {"messageTimer", Number(scene->messageTimer)},
              {"messageAlpha", Number(scene->messageAlpha)}}}};
    }
    const std::string text = stats.dump(2) + "\n";
    return WriteFileAtomically(path, text.data(), text.size(), error);
}

int ListCars(const char* dataPath, const char* dataPath2, const char* selection, FILE* out)
{
    // The catalogue is a large record: on the heap.
    const auto catalogue = std::make_unique<CATALOGUE>();
    FolderText(catalogue->dataPath, dataPath);
    FolderText(catalogue->dataPath2, dataPath2);
    const bool built = catalogue->BuildDataList();
    if (built) {
        const size_t length = selection != nullptr ? std::strlen(selection) + 1 : 0;
        catalogue->FindDataSelection(selection, length > INT32_MAX ? INT32_MAX : static_cast<int>(length));
    }

    if (!built || catalogue->numData == 0) {
        std::fprintf(out, "no car types found in %s or %s\n", Printable(dataPath).c_str(), Printable(dataPath2).c_str());
    }
    for (int e = 0; built && e < catalogue->numData; ++e) {
        const CARINFO& info = catalogue->dataList[e];
        const std::string problem = LoadProblem(info);
        // a type the check refuses says so in the state's place: it cannot drive, allowed or not
        const std::string state = !problem.empty() ? "refused: " + problem : info.selected ? "allowed" : "switched off";
        std::fprintf(out, "%s\t%s\t%s\t%s\n", Printable(info.name).c_str(), Printable(info.fileName).c_str(),
                     Printable(info.folder).c_str(), Printable(state).c_str());
    }
    ReportLeftOut(*catalogue, catalogue->dataPath, out);
    if (std::strcmp(catalogue->dataPath, catalogue->dataPath2) != 0) ReportLeftOut(*catalogue, catalogue->dataPath2, out);
    return built && catalogue->numData > 0 ? 0 : 1;
}
