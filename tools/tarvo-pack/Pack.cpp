// Lump specifications from the command line and the files they name.
#include "tools/tarvo-pack/Pack.h"

#include "tools/packlib/PaintPicture.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Maps only A to Z and does not ask the locale, so the bytes of a UTF-8 file name pass through
// unchanged.
std::string Lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

// "model", "tga", "jpeg"/"jpg" or a plain number; false for anything else.
bool ParseType(const std::string& text, uint32_t* type, bool* isModel)
{
    const std::string t = Lower(text);
    *isModel = false;
    // Model and the plain number 0 give the same type; only isModel tells them apart, and main.cpp
    // goes by isModel when it checks the order of a car's lumps.
    if (t == "model" || t == "ms3d") {
        *type = kModelLumpType;
        *isModel = true;
        return true;
    }
    if (t == "tga") {
        *type = 1;
        return true;
    }
    if (t == "jpeg" || t == "jpg") {
        *type = 3;
        return true;
    }
    // Nine digits reach 999999999 at most, which fits 32 bits, so stoul can neither throw nor lose
    // bits in the cast; ten digits could pass 4294967295. The digit test also turns away signs and
    // spaces.
    if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos || t.size() > 9) return false;
    *type = static_cast<uint32_t>(std::stoul(t));
    return true;
}

// "opaque", "key", "brightness" or a plain number.
bool ParseAlphaMode(const std::string& text, uint32_t* mode)
{
    // Numbers follow the same limit as in ParseType: digits only, nine at most.
    const std::string t = Lower(text);
    if (t == "opaque") *mode = 0;
    else if (t == "key") *mode = 1;
    else if (t == "brightness") *mode = 2;
    else if (!t.empty() && t.find_first_not_of("0123456789") == std::string::npos && t.size() <= 9) *mode = static_cast<uint32_t>(std::stoul(t));
    else return false;
    return true;
}

// Only s is lowered, so end must be given in lower case.
bool EndsWith(const std::string& s, const std::string& end)
{
    return s.size() >= end.size() && Lower(s.substr(s.size() - end.size())) == end;
}

}  // namespace

bool ParseLumpSpec(const std::string& text, LumpSpec* out, std::string* error)
{
    LumpSpec spec;
    // Only the first two colons separate fields. In "tga:key:red:blue.tga" they stand at 3 and 7,
    // so the file is "red:blue.tga" with its own colon kept.
    const size_t first = text.find(':');
    const size_t second = first == std::string::npos ? std::string::npos : text.find(':', first + 1);
    // The long form needs two colons and a known type before the first. Otherwise the whole text
    // is taken as a file name, so a path with colons in it still works when its extension is
    // known.
    if (second != std::string::npos && ParseType(text.substr(0, first), &spec.type, &spec.isModel)) {
        if (!ParseAlphaMode(text.substr(first + 1, second - first - 1), &spec.alphaMode)) {
            *error = "lump \"" + text + "\": alpha mode must be 0, 1, 2, opaque, key or brightness";
            return false;
        }
        spec.file = text.substr(second + 1);
    } else {
        // A bare file: typed by its extension, opaque.
        spec.file = text;
        if (EndsWith(text, ".ms3d")) {
            spec.type = kModelLumpType;
            spec.isModel = true;
        } else if (EndsWith(text, ".tga")) {
            spec.type = 1;
        } else if (EndsWith(text, ".jpg") || EndsWith(text, ".jpeg")) {
            spec.type = 3;
        } else if (IsPictureFileName(text.c_str())) {
            spec.type = 1;  // a car's paint becomes a TGA
        } else {
            *error = "lump \"" + text + "\": give TYPE:ALPHAMODE:FILE (TYPE model, tga, jpeg or a number)";
            return false;
        }
    }
    // Catches a spec such as "tga:0:" that ends at its second colon.
    if (spec.file.empty()) {
        *error = "lump \"" + text + "\" names no file";
        return false;
    }
    *out = spec;
    return true;
}

std::string LumpTypeName(uint32_t type)
{
    if (type == 1) return "TGA";
    if (type == 3) return "JPEG";
    return std::to_string(type);
}

// The result keeps the order of specs, one lump for each, and ConvertPaints relies on equal
// indices to name the file behind a lump. After a failure the lumps read so far remain in the
// vector.
bool ReadLumps(const std::vector<LumpSpec>& specs, std::vector<LumpOut>* lumps, std::string* error)
{
    lumps->clear();
    for (const LumpSpec& spec : specs) {
        std::ifstream in(spec.file, std::ios::binary);
        if (!in) {
            *error = "cannot read " + spec.file + ": " + std::strerror(errno);
            return false;
        }
        LumpOut lump;
        lump.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) {
            *error = "cannot read " + spec.file;
            return false;
        }
        lump.type = spec.type;
        lump.alphaMode = spec.alphaMode;
        lumps->push_back(std::move(lump));
    }
    // Both formats store offsets and the length in 32 bits.
    uint64_t total = 100 + 28 * static_cast<uint64_t>(lumps->size());
    // The sum is kept in 64 bits so that it can pass the limit and be noticed instead of wrapping
    // round. Two lumps start from 100 + 2 * 28 = 156 before their bytes are added.
    for (const LumpOut& lump : *lumps) total += lump.bytes.size();
    if (total > 0xFFFFFFFFu) {
        *error = "the lumps add up to more than an archive can address (4 GiB)";
        return false;
    }
    return true;
}

bool ConvertPaints(const std::vector<LumpSpec>& specs, std::vector<LumpOut>* lumps, std::vector<std::string>* notes, std::string* error)
{
    // Index 0 is the model and stays untouched. When a paint fails, those before it are already
    // replaced while it and the later ones are still as read; with --force, WriteArchive goes on
    // with that mixture.
    for (size_t i = 1; i < lumps->size() && i < specs.size(); ++i) {
        LumpOut& lump = (*lumps)[i];
        if (lump.type != 1 && lump.type != 3) continue;  // other kinds are empty paints, as the loader has them
        LumpOut paint;
        std::string what;
        if (!PaintLump(lump.bytes, &paint, &what, error)) {
            *error = specs[i].file + ": " + *error;
            return false;
        }
        // Compared before the move below overwrites the original. A paint that comes back with the
        // same type and bytes earns no note.
        if (paint.type != lump.type || paint.bytes.size() != lump.bytes.size() || paint.bytes != lump.bytes) {
            notes->push_back(specs[i].file + ": " + what);
        }
        // PaintLump sees only the bytes, so the alpha mode asked for on the command line has to be
        // carried over by hand.
        paint.alphaMode = lump.alphaMode;
        lump = std::move(paint);
    }
    return true;
}
