// The one check of a car data file: whether the world could use it as a car
// type and, when not, why. Everything the loader reads is decoded (container,
// model, skeleton, every paint) and judged; no OpenGL is needed. The loader,
// tarvo-pack, --list-cars and the installer of downloaded car types use it.
// The loader keeps what the check decoded, so that each file is read and each
// paint decoded once.
#pragma once

#include "data/CarFile.h"
#include "data/MilkshapeModel.h"
#include "image/Texture.h"
#include "platform/PictureCodec.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct CarCheck {
    bool usable = false;
    std::string reason;  // why it is not usable, without the file's name; empty when usable
    std::string name;    // the header's display name, when the header could be read
    int paints = 0;      // paint lumps (lumpCount - 1), when the container could be read
    std::string label;   // the path or label the check was given, for messages
    std::vector<std::string> found;  // what was found, one line per lump checked
    std::string warning;  // something a usable file may still do wrong (a model far too large), or empty
};

// One paint lump as the check decoded it: a TGA's pixels as the TGA decoder
// left them (not yet uploaded), or a JPEG's decoded rows; neither for a lump
// of another kind, which is an empty paint.
struct CheckedPaint {
    uint32_t type = 0;
    uint32_t alphaMode = 0;
    std::unique_ptr<Texture> tga;
    DecodedPicture jpeg;
};

// What a passed check decoded, for the loader.
struct CheckedCar {
    CARFILE_HEADER header{};
    std::unique_ptr<MS3D> model;      // lump 0 as read, unscaled
    std::vector<CheckedPaint> paints;  // lumps 1 to lumpCount - 1
};

// Reads the file once and checks its bytes.
CarCheck CheckCarFile(const std::string& path);
// label names the bytes in messages (a path, or a download's name). With
// kept, a usable file's decoded parts are handed over there. The check ends
// between two paints once stop is set or a quit signal arrived, and the file
// is then refused with kCheckStopped.
CarCheck CheckCarBytes(const uint8_t* bytes, size_t size, const std::string& label, CheckedCar* kept = nullptr,
                       const std::atomic<bool>* stop = nullptr);
extern const char* const kCheckStopped;
// The whole file as CheckCarFile reads it; false with refused->reason set
// when it is no regular file or cannot be read whole.
bool ReadCarFile(const std::string& path, std::vector<uint8_t>* bytes, CarCheck* refused);

// "label: reason", the one line a caller shows for a refused file.
std::string CarCheckMessage(const CarCheck& check);

// What one car file's paints may ask for, judged from their headers before
// any is decoded. The bundled types wear 256 x 256 paints and an imported car
// one atlas of at most 2048 x 2048 per paint: the bounds leave room for eight
// such paints or one of 4096 x 4096, and a car within them holds at most
// 128 MiB of pixels. An SVG paint is drawn at its own size within 2048 x 2048,
// and counts as that much.
constexpr uint32_t kMaxCarPaints = 64;
constexpr uint64_t kMaxPaintPixels = uint64_t{1} << 24;     // 4096 x 4096
constexpr uint64_t kMaxCarPaintPixels = uint64_t{1} << 25;  // eight 2048 x 2048 paints
constexpr uint64_t kMaxSvgPaintPixels = uint64_t{1} << 22;  // 2048 x 2048

// The time all of a car's paints may take to decode; each one alone has the
// deadline of every picture decode within it.
constexpr double kCarDecodeSeconds = 10.0;

// A part of the model farther than this many times the model's own size
// outside its bounds is refused; a model under this size counts as this size.
constexpr double kModelReachFactor = 4.0;
constexpr double kSmallestModelSize = 1.0;
// The bundled car types are about this long in car units (scale applied);
// a model more than ten times as long is warned about.
constexpr double kBundledCarLength = 5.0;
constexpr double kLargestUsualCarLength = 10.0 * kBundledCarLength;

// The largest world car scale the settings allow (car size 400 percent): the
// model's values must stay finite when scaled for it.
constexpr float kLargestCarScale = 4.0f;
