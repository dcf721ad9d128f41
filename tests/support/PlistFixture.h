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

// One object of a list laid out by BinaryPlist: a container (type 0xA for an
// array, 0xD for a dictionary, whose references are its keys then its values)
// or, with type 0, a leaf's own bytes.
struct PlistObject {
    uint8_t type = 0;
    std::vector<uint64_t> refs;
    std::vector<uint8_t> leaf;
};

// A whole binary list of any graph, object 0 the top, offsets and references
// four bytes wide; a count of 15 or more follows the marker as an int object.
inline std::vector<uint8_t> BinaryPlist(const std::vector<PlistObject>& objects)
{
    auto put = [](std::vector<uint8_t>* out, uint64_t value, int width) {
        for (int i = width - 1; i >= 0; --i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    std::vector<uint8_t> out = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<uint64_t> offsets;
    for (const PlistObject& o : objects) {
        offsets.push_back(out.size());
        if (o.type == 0) {
            out.insert(out.end(), o.leaf.begin(), o.leaf.end());
            continue;
        }
        const uint64_t count = o.type == 0xD ? o.refs.size() / 2 : o.refs.size();
        if (count < 15) {
            out.push_back(static_cast<uint8_t>(o.type << 4 | count));
        } else {
            out.push_back(static_cast<uint8_t>(o.type << 4 | 0x0F));
            out.push_back(0x12);
            put(&out, count, 4);
        }
        for (const uint64_t ref : o.refs) put(&out, ref, 4);
    }
    const uint64_t table = out.size();
    for (const uint64_t offset : offsets) put(&out, offset, 4);
    out.insert(out.end(), {0, 0, 0, 0, 0, 0, 4, 4});
    put(&out, objects.size(), 8);
    put(&out, 0, 8);
    put(&out, table, 8);
    return out;
}
