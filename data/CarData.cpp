// Loading of one car type from its ".car" file: lump 0 is the model (read,
// scaled, its skeleton set up and compiled into the prototype), every later
// lump one alternative paint. Needs a current OpenGL context.
#include "data/CarData.h"

#include "data/CarCheck.h"

#include "image/JPGLoader.h"
#include "image/TGALoader.h"
#include "maths/Misc.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

constexpr uint32_t kLumpTga = 1;
constexpr uint32_t kLumpJpeg = 3;

bool LoadPaint(DATAFILE* file, int lump, Texture* paint)
{
    const CARFILE_LUMP& entry = file->lumps[lump];
    if (entry.type == kLumpTga) {
        return file->SeekLump(lump) && LoadTGA2(paint, &file->stream) &&
               BuildTexture(paint, static_cast<int>(entry.alphaMode));
    }
    if (entry.type == kLumpJpeg) {
        void* bytes = nullptr;
        if (!file->LoadData(lump, &bytes)) return false;
        const bool built = BuildJPGTexture(paint, bytes, static_cast<long>(entry.size),
                                           static_cast<int>(entry.alphaMode));
        delete[] static_cast<unsigned char*>(bytes);
        return built;
    }
    return true;  // any other kind is an empty paint, not an error
}

}  // namespace

const char* CarModelProblem(const MS3D& m)
{
    if (m.numJoints < kCarJointCount) return "Car model needs at least 12 joints!";
    // Parents are found by name from the start of the list, as the skeleton
    // set-up finds them; each joint's matrix is built from its parent's, so a
    // parent at or after its child (a loop of parents needs one) would be read
    // before it is computed.
    for (int j = 0; j < m.numJoints; j++) {
        const MS3D_JOINT& joint = m.joints[j];
        if (joint.parentName[0] == '\0') continue;
        for (int k = 0; k < m.numJoints; k++) {
            if (std::strncmp(m.joints[k].name, joint.parentName, sizeof(joint.parentName)) != 0) continue;
            if (k >= j) return "Car model has a joint whose parent is not listed before it!";
            break;
        }
    }
    return nullptr;
}

CARDATA::~CARDATA()
{
    delete[] textures;
    textures = nullptr;
    numTextures = 0;
    delete model;
    model = nullptr;
}

bool CARDATA::Load(DATAFILE* file, float carScale)
{
    const std::unique_ptr<MS3D> m(new (std::nothrow) MS3D);
    if (m == nullptr) return false;
    if (!file->SeekLump(0) || !m->LoadFromFStream(&file->stream)) return false;
    if (const char* const problem = CarModelProblem(*m)) {
        ERRORCLOSE(problem);
        return false;
    }

    m->Scale(static_cast<float>(file->header.scale) / 100.0f * carScale);
    m->InitialSetup();
    if (m->skeleton == nullptr) return false;  // it could not be allocated

    const int64_t paints = static_cast<int64_t>(file->header.lumpCount) - 1;
    if (paints < 1) return false;
    numTextures = static_cast<int32_t>(paints);

    textures = new (std::nothrow) Texture[numTextures];
    if (textures == nullptr) {
        ERRORCLOSE("Unable to allocate memory!");
        return false;
    }
    for (int i = 1; i <= numTextures; i++) {
        if (!LoadPaint(file, i, &textures[i - 1])) return false;
    }

    model = new (std::nothrow) ONEMODEL;
    if (model == nullptr) return false;
    model->Load(m.get());
    if (model->numJoints != m->numJoints) return false;  // its arrays could not be allocated

    flags = file->header.flags;
    maxThrottle = file->header.maxThrottle;
    mass = file->header.mass;
    steerSpeed = static_cast<int32_t>(file->header.steerSpeed);
    maxSteer = static_cast<int32_t>(file->header.maxSteer);
    return true;
}

CARINFO::CARINFO() : folder{}, fileName{}, name{} {}

CARINFO::~CARINFO()
{
    if (shared == nullptr) delete data;
    shared.reset();
    data = nullptr;
    loaded = false;
}

bool CARINFO::LoadData(char* folderPath, float carScale)
{
    if (loaded) return true;

    const std::unique_ptr<DATAFILE> file(new (std::nothrow) DATAFILE);
    if (file == nullptr) {
        ERRORCLOSE("Unable to allocate memory!");
        return false;
    }

    // The folder ends in "/"; the name follows it directly.
    const size_t folderLength = strnlen(folderPath, sizeof(folder));
    const size_t nameLength = strnlen(fileName, sizeof(fileName));
    if (folderLength + nameLength + 1 > sizeof(folder)) {
        ERRORCLOSE("Unable to load data!");
        return false;
    }
    const std::string path = std::string(folderPath, folderLength) + std::string(fileName, nameLength);
    // A file the check refuses is never loaded: its reason is kept for the
    // world to tell the user once, and no decoder gets to alert about it.
    const CarCheck check = CheckCarFile(path);
    if (!check.usable) {
        refusal = CarCheckMessage(check);
        ERRORCLOSE("Unable to load data!");
        return false;
    }
    refusal.clear();
    if (!file->Open(path.c_str())) {
        ERRORCLOSE("Unable to load data!");
        return false;
    }

    data = new (std::nothrow) CARDATA;
    if (data == nullptr) {
        file->Close();
        ERRORCLOSE("Unable to allocate memory!");
        return false;
    }
    const bool ok = data->Load(file.get(), carScale);
    file->Close();
    if (!ok) {
        delete data;
        data = nullptr;
        return false;
    }
    loaded = true;
    return true;
}
