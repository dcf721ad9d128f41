// Binary property lists laid out byte by byte from the binary form's tables
// (the "bplist00" magic, the objects, the offset table and the 32-byte
// trailer), for the readers' tests and the fuzz seeds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An ASCII string object: marker 0x5n with n < 15, or 0x5F followed by an int object.
inline std::vector<uint8_t> AsciiPlistObject(const std::string& s)
{
    std::vector<uint8_t> o;
    if (s.size() < 15) o.push_back(static_cast<uint8_t>(0x50 | s.size()));
    else o = {0x5F, 0x10, static_cast<uint8_t>(s.size())};
    o.insert(o.end(), s.begin(), s.end());
    return o;
}

// A list whose root is an array of up to 14 objects, each already encoded
// (marker byte and payload); object 0 is the array, references and offsets
// one byte each.
inline std::vector<uint8_t> BinaryPlistArray(const std::vector<std::vector<uint8_t>>& objects)
{
    std::vector<uint8_t> out = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<uint8_t> offsets;
    offsets.push_back(static_cast<uint8_t>(out.size()));
    out.push_back(static_cast<uint8_t>(0xA0 | objects.size()));  // array, count in the low nibble
    for (size_t i = 0; i < objects.size(); ++i) out.push_back(static_cast<uint8_t>(i + 1));
    for (const std::vector<uint8_t>& o : objects) {
        offsets.push_back(static_cast<uint8_t>(out.size()));
        out.insert(out.end(), o.begin(), o.end());
    }
    const size_t table = out.size();
    out.insert(out.end(), offsets.begin(), offsets.end());
    const uint8_t trailer[32] = {0, 0, 0, 0, 0, 0,
                                 1,  // offset size
                                 1,  // reference size
                                 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(objects.size() + 1),  // objects
                                 0, 0, 0, 0, 0, 0, 0, 0,                                        // top object
                                 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(table)};             // table offset
    out.insert(out.end(), trailer, trailer + 32);
    return out;
}

// A binary array of ASCII strings.
inline std::string BinaryPlistOfStrings(const std::vector<std::string>& strings)
{
    std::vector<std::vector<uint8_t>> objects;
    for (const std::string& s : strings) objects.push_back(AsciiPlistObject(s));
    const std::vector<uint8_t> bytes = BinaryPlistArray(objects);
    return std::string(bytes.begin(), bytes.end());
}
