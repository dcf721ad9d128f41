// Loading of one car type from its ".car" file: lump 0 is the model (read,
// scaled, its skeleton set up and compiled into the prototype), every later
// lump one alternative paint. Read and decoded first, then built in the
// current OpenGL context, so that one decode can serve several contexts. The
// file is read once: what its check decoded is what is built.
#include "data/CarData.h"

#include "data/CarCheck.h"

#include "image/DecodedTexture.h"
#include "image/JPGLoader.h"
#include "maths/Misc.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kLumpTga = 1;
constexpr uint32_t kLumpJpeg = 3;

// A paint's pixels as the check decoded them, taken over, not yet uploaded.
bool DecodePaint(CheckedPaint* checked, DecodedTexture* paint)
{
    paint->alphaMode = static_cast<int>(checked->alphaMode);
    if (checked->type == kLumpTga) {
        if (checked->tga == nullptr) return false;
        paint->kind = DecodedTexture::Kind::Tga;
        Texture& from = *checked->tga;
        Texture& to = paint->pixels;
        to.imageData = from.imageData;
        to.bpp = from.bpp;
        to.width = from.width;
        to.height = from.height;
        to.type = from.type;
        from.imageData = nullptr;
        return to.imageData != nullptr;
    }
    if (checked->type == kLumpJpeg) {
        paint->kind = DecodedTexture::Kind::Picture;
        const bool turned = PictureToTexture(&paint->pixels, checked->jpeg, &paint->ownWidth, &paint->ownHeight);
        checked->jpeg = DecodedPicture{};
        return turned;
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

bool DecodeCarType(CheckedCar* checked, float carScale, DecodedCarType* out)
{
    const CARFILE_HEADER& header = checked->header;
    out->model = std::move(checked->model);
    MS3D* const m = out->model.get();
    if (m == nullptr) return false;

    m->Scale(static_cast<float>(header.scale) / 100.0f * carScale);
    m->InitialSetup();
    if (m->skeleton == nullptr) return false;  // it could not be allocated

    const int64_t paints = static_cast<int64_t>(header.lumpCount) - 1;
    if (paints < 1 || static_cast<size_t>(paints) != checked->paints.size()) return false;
    out->numPaints = static_cast<int32_t>(paints);
    out->paints.reset(new (std::nothrow) DecodedTexture[out->numPaints]);
    if (out->paints == nullptr) {
        ERRORCLOSE("Unable to allocate memory!");
        return false;
    }
    for (int i = 1; i <= out->numPaints; i++) {
        if (!DecodePaint(&checked->paints[i - 1], &out->paints[i - 1])) return false;
    }

    out->flags = header.flags;
    out->maxThrottle = header.maxThrottle;
    out->mass = header.mass;
    out->steerSpeed = static_cast<int32_t>(header.steerSpeed);
    out->maxSteer = static_cast<int32_t>(header.maxSteer);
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

CARINFO::CARINFO() : folder{}, fileName{}, name{} {}

CARINFO::~CARINFO()
{
    data.reset();
    loaded = false;
}

bool CARINFO::LoadData(char* folderPath, float carScale, std::shared_ptr<DecodedCarType>* keepDecoded)
{
    if (loaded) return true;

    // The folder ends in "/"; the name follows it directly.
    const size_t folderLength = strnlen(folderPath, sizeof(folder));
    const size_t nameLength = strnlen(fileName, sizeof(fileName));
    if (folderLength + nameLength + 1 > sizeof(folder)) {
        ERRORCLOSE("Unable to load data!");
        return false;
    }
    const std::string path = std::string(folderPath, folderLength) + std::string(fileName, nameLength);
    // A file the check refuses is never loaded: its reason is kept for the
    // world to tell the user once, and no decoder gets to alert about it. The
    // bytes read for the check are the ones loaded, so a file replaced in
    // between cannot slip past it.
    CarCheck check;
    CheckedCar checked;
    {
        std::vector<uint8_t> bytes;
        if (ReadCarFile(path, &bytes, &check)) check = CheckCarBytes(bytes.data(), bytes.size(), path, &checked);
    }
    if (!check.usable) {
        refusal = CarCheckMessage(check);
        ERRORCLOSE("Unable to load data!");
        return false;
    }
    refusal.clear();
    warning = check.warning.empty() ? std::string() : check.label + ": " + check.warning;

    data.reset(new (std::nothrow) CARDATA);
    if (data == nullptr) {
        ERRORCLOSE("Unable to allocate memory!");
        return false;
    }
    const auto decoded = std::make_shared<DecodedCarType>();
    const bool keep = keepDecoded != nullptr;
    const bool ok = DecodeCarType(&checked, carScale, decoded.get()) && data->Build(decoded.get(), keep);
    if (ok && keep) *keepDecoded = decoded;
    if (!ok) {
        data.reset();
        return false;
    }
    loaded = true;
    return true;
}
