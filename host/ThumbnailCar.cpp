// Reading a car type for its thumbnail on a worker: the bytes are read once,
// checked by the car-type check, then the model and the first paint are
// taken from the same bytes, so a file replaced meanwhile cannot slip past
// the check.
#include "host/ThumbnailCar.h"

#include "data/CarCheck.h"
#include "image/JPGLoader.h"
#include "image/TGALoader.h"
#include "platform/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace {

constexpr uint32_t kLumpTga = 1;
constexpr uint32_t kLumpJpeg = 3;

bool ReadBytes(const std::string& path, std::string* bytes, std::string* error)
{
    std::string kind;
    if (!IsRegularFile(path.c_str(), &kind)) {  // a FIFO named x.car is never opened
        *error = path + ": " + kind;
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": cannot be opened: " + std::strerror(errno);
        return false;
    }
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        *error = path + ": cannot be read";
        return false;
    }
    return true;
}

}  // namespace

bool ReadThumbnailCar(const std::string& carFile, ThumbnailCar* car, std::string* error)
{
    std::string bytes;
    if (!ReadBytes(carFile, &bytes, error)) return false;
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    const CarCheck check = CheckCarBytes(b, bytes.size(), carFile);
    if (!check.usable) {
        *error = CarCheckMessage(check);
        return false;
    }
    // the check has read every lump of these bytes: the table and the lumps are within them
    DecodeCarFileHeader(b, &car->header);
    CARFILE_LUMP model{}, paint{};
    DecodeCarFileLump(b + car->header.lumpTableOffset, &model);
    DecodeCarFileLump(b + car->header.lumpTableOffset + kCarFileLumpSize, &paint);
    car->paints = check.paints;
    std::istringstream stream(bytes);
    stream.seekg(model.offset);
    car->model = std::make_unique<MS3D>();
    const std::string refused = carFile + ": the car type does not load";
    if (!car->model->LoadFromFStream(&stream)) {
        *error = refused;
        return false;
    }
    car->model->Scale(static_cast<float>(car->header.scale) / 100.0f);
    car->model->InitialSetup();
    if (car->model->skeleton == nullptr) {
        *error = refused;
        return false;
    }
    // any other kind of lump is an empty paint, as the loader has it
    car->paintIsTga = paint.type == kLumpTga;
    car->alphaMode = static_cast<int>(paint.alphaMode);
    bool decoded = true;
    if (paint.type == kLumpTga) {
        stream.clear();
        stream.seekg(paint.offset);
        decoded = !DecodeTGA(&car->paint, &stream).failed();  // the check says why, not an alert from a worker
    } else if (paint.type == kLumpJpeg) {
        uint32_t ownWidth = 0, ownHeight = 0;
        decoded = DecodeJPGTexture(&car->paint, b + paint.offset, static_cast<long>(paint.size), &ownWidth, &ownHeight);
    }
    if (!decoded) {
        *error = refused;
        return false;
    }
    return true;
}
