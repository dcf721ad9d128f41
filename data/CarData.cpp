// Loading of one car type from its ".car" file: lump 0 is the model (read,
// scaled, its skeleton set up and compiled into the prototype), every later
// lump one alternative paint. Read and decoded first, then built in the
// current OpenGL context, so that one decode can serve several contexts.
#include "data/CarData.h"

#include "data/CarCheck.h"

#include "image/DecodedTexture.h"
#include "maths/Misc.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

constexpr uint32_t kLumpTga = 1;
constexpr uint32_t kLumpJpeg = 3;

// A paint's pixels as its lump holds them, not yet uploaded.
bool DecodePaint(DATAFILE* file, int lump, DecodedTexture* paint)
{
    const CARFILE_LUMP& entry = file->lumps[lump];
    if (entry.type == kLumpTga)
        return file->SeekLump(lump) && DecodeTgaTexture(&file->stream, static_cast<int>(entry.alphaMode), paint);
    if (entry.type == kLumpJpeg) {
        void* bytes = nullptr;
        if (!file->LoadData(lump, &bytes)) return false;
        const bool decoded = DecodePictureTexture(bytes, static_cast<long>(entry.size), paint);
        delete[] static_cast<unsigned char*>(bytes);
        return decoded;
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

bool DecodeCarType(DATAFILE* file, float carScale, DecodedCarType* out)
{
    out->model.reset(new (std::nothrow) MS3D);
    MS3D* const m = out->model.get();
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
    out->numPaints = static_cast<int32_t>(paints);
    out->paints.reset(new (std::nothrow) DecodedTexture[out->numPaints]);
    if (out->paints == nullptr) {
        ERRORCLOSE("Unable to allocate memory!");
        return false;
    }
    for (int i = 1; i <= out->numPaints; i++) {
        if (!DecodePaint(file, i, &out->paints[i - 1])) return false;
    }

    out->flags = file->header.flags;
    out->maxThrottle = file->header.maxThrottle;
    out->mass = file->header.mass;
    out->steerSpeed = static_cast<int32_t>(file->header.steerSpeed);
    out->maxSteer = static_cast<int32_t>(file->header.maxSteer);
    return true;
}

bool CARDATA::Build(DecodedCarType* decoded, bool keep)
{
    numTextures = decoded->numPaints;
    textures = new (std::nothrow) Texture[numTextures];
    if (textures == nullptr) {
        ERRORCLOSE("Unable to allocate memory!");
        return false;
    }
    for (int i = 0; i < numTextures; i++) {
        if (!UploadDecoded(&decoded->paints[i], keep, &textures[i])) return false;
    }

    model = new (std::nothrow) ONEMODEL;
    if (model == nullptr) return false;
    model->Load(decoded->model.get());
    if (model->numJoints != decoded->model->numJoints) return false;  // its arrays could not be allocated

    flags = decoded->flags;
    maxThrottle = decoded->maxThrottle;
    mass = decoded->mass;
    steerSpeed = decoded->steerSpeed;
    maxSteer = decoded->maxSteer;
    return true;
}

bool CARDATA::Load(DATAFILE* file, float carScale)
{
    DecodedCarType decoded;
    return DecodeCarType(file, carScale, &decoded) && Build(&decoded, false);
}

CARINFO::CARINFO() : folder{}, fileName{}, name{} {}

CARINFO::~CARINFO()
{
    if (shared == nullptr) delete data;
    shared.reset();
    data = nullptr;
    loaded = false;
}

bool CARINFO::LoadData(char* folderPath, float carScale, std::shared_ptr<DecodedCarType>* keepDecoded)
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
    bool ok = false;
    if (keepDecoded == nullptr) {
        ok = data->Load(file.get(), carScale);
    } else {
        const auto decoded = std::make_shared<DecodedCarType>();
        ok = DecodeCarType(file.get(), carScale, decoded.get()) && data->Build(decoded.get(), true);
        if (ok) *keepDecoded = decoded;
    }
    file->Close();
    if (!ok) {
        delete data;
        data = nullptr;
        return false;
    }
    loaded = true;
    return true;
}
