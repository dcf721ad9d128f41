// The one check of a car data file: whether the world could use it as a car
// type and, when not, why. Everything the loader reads is decoded (container,
// model, skeleton, every paint) and judged; no OpenGL is needed. The loader,
// tarvo-pack, --list-cars and the installer of downloaded car types use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CarCheck {
    bool usable = false;
    std::string reason;  // why it is not usable, without the file's name; empty when usable
    std::string name;    // the header's display name, when the header could be read
    int paints = 0;      // paint lumps (lumpCount - 1), when the container could be read
    std::string label;   // the path or label the check was given, for messages
    std::vector<std::string> found;  // what was found, one line per lump checked
};

// Reads the file once and checks its bytes.
CarCheck CheckCarFile(const std::string& path);
// label names the bytes in messages (a path, or a download's name).
CarCheck CheckCarBytes(const uint8_t* bytes, size_t size, const std::string& label);

// "label: reason", the one line a caller shows for a refused file.
std::string CarCheckMessage(const CarCheck& check);

// The largest world car scale the settings allow (car size 400 percent): the
// model's values must stay finite when scaled for it.
constexpr float kLargestCarScale = 4.0f;
