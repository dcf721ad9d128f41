// The binary form's graph walked once, without recursion: each object's
// references are read from its marker, then a depth-first walk with an
// explicit stack finds cycles and works out each object's height and the
// number of values its expansion makes (both kept per object, so shared
// objects are counted without being walked again). The XML form is scanned
// for its element tags.
#include "data/PlistBounds.h"

#include "data/PropertyList.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The trailer is found by counting back from the end of the file, so the offset table has to end
// before these bytes begin.
constexpr size_t kTrailerBytes = 32;

// Folds the bytes in with the most significant first: 0x01 0x2C at width 2 gives 1 * 256 + 44 =
// 300. The width must not exceed 8, or the leading bytes are shifted out of the result.
uint64_t ReadBigEndian(const uint8_t* p, size_t width)
{
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) value = value << 8 | p[i];
    return value;
}

struct BinaryList {
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    size_t offsetWidth = 0;
    size_t refWidth = 0;
    uint64_t objects = 0;
    uint64_t root = 0;
    uint64_t table = 0;

    // Does no check of its own: object must be below objects, the number of entries ReadTrailer
    // found room for between table and the trailer.
    uint64_t Offset(uint64_t object) const { return ReadBigEndian(bytes + table + object * offsetWidth, offsetWidth); }
};

// An object's references: where they start and how many (a dictionary's
// keys and values both count). Leaves have none.
struct References {
    uint64_t start = 0;
    uint64_t count = 0;
};

bool Fail(std::string* error, const std::string& why)
{
    *error = why;
    return false;
}

// The count after a container's marker: its low four bits, or for 15 an
// integer object that follows.
bool ReadCount(const BinaryList& list, uint64_t at, uint8_t marker, uint64_t* count, uint64_t* after)
{
    *after = at + 1;
    if ((marker & 0x0F) != 0x0F) {
        *count = marker & 0x0F;
        return true;
    }
    if (*after >= list.size || (list.bytes[*after] & 0xF0) != 0x10) return false;
    // The low bits give the width as a power of two. After a marker 0xAF, the bytes 0x10 0x14 mean
    // one byte holding 20, so count is 20 and after ends at at + 3.
    const size_t width = size_t{1} << (list.bytes[*after] & 0x0F);
    if (width > 8 || *after + 1 + width > list.size) return false;
    *count = ReadBigEndian(list.bytes + *after + 1, width);
    *after += 1 + width;
    return true;
}

// Reads only the object's marker and count. A leaf succeeds with zero references, which lets the
// walk finish it on its next turn. The object numbers referred to are not looked at here; the walk
// checks each one as it reaches it.
bool ReadReferences(const BinaryList& list, uint64_t object, References* out, std::string* error)
{
    const uint64_t at = list.Offset(object);
    // The first eight bytes are the header and the objects end where the table starts, so a marker
    // can lie only between the two.
    if (at < 8 || at >= list.table) return Fail(error, "object " + std::to_string(object) + " lies outside the objects");
    const uint8_t marker = list.bytes[at];
    const uint8_t type = marker >> 4;
    *out = References{};
    if (type != 0xA && type != 0xC && type != 0xD) return true;  // arrays, sets and dictionaries refer
    uint64_t count = 0;
    uint64_t after = 0;
    if (!ReadCount(list, at, marker, &count, &after))
        return Fail(error, "object " + std::to_string(object) + " has a damaged length");
    // Doubling a huge count may wrap round, but the test of count itself against the file size
    // refuses such a count whatever refs came to.
    const uint64_t refs = type == 0xD ? count * 2 : count;
    if (count > list.size || refs > (list.table - after) / list.refWidth)
        return Fail(error, "object " + std::to_string(object) + " holds more references than the file has room for");
    out->start = after;
    out->count = refs;
    return true;
}

bool ReadTrailer(const uint8_t* bytes, size_t size, BinaryList* list, std::string* error)
{
    if (size < 8 + kTrailerBytes || std::memcmp(bytes, "bplist00", 8) != 0)
        return Fail(error, "too short for its header and trailer");
    const uint8_t* trailer = bytes + size - kTrailerBytes;
    list->bytes = bytes;
    list->size = size;
    list->offsetWidth = trailer[6];
    list->refWidth = trailer[7];
    list->objects = ReadBigEndian(trailer + 8, 8);
    list->root = ReadBigEndian(trailer + 16, 8);
    list->table = ReadBigEndian(trailer + 24, 8);
    if (list->offsetWidth < 1 || list->offsetWidth > 8 || list->refWidth < 1 || list->refWidth > 8)
        return Fail(error, "its trailer gives offsets or references of an impossible width");
    const uint64_t room = size - kTrailerBytes;
    // Dividing the room instead of multiplying the count keeps a huge object count from wrapping
    // past the test. With 1000 bytes between table and trailer and 2-byte offsets, at most 500
    // objects pass.
    if (list->table < 8 || list->table > room || list->objects == 0 ||
        list->objects > (room - list->table) / list->offsetWidth)
        return Fail(error, "its offset table lies outside the file");
    if (list->root >= list->objects) return Fail(error, "its top object is not in the object table");
    return true;
}

}  // namespace

// Walks from the top object only, so objects that nothing reaches are not examined. The first
// problem found ends the walk with its reason in error.
bool CheckBinaryPlistBounds(const uint8_t* bytes, size_t size, std::string* error)
{
    BinaryList list;
    if (!ReadTrailer(bytes, size, &list, error)) return false;
    // ReadTrailer limits this to the number of offsets the file can hold, so the arrays below grow
    // in proportion to the file and not to a number it merely claims.
    const auto objects = static_cast<size_t>(list.objects);
    // Open means on the current path, Done means measured. Meeting an Open child is a cycle, while
    // meeting a Done one is just sharing, which is allowed.
    enum : uint8_t { Unseen, Open, Done };
    std::vector<uint8_t> state(objects, Unseen);
    std::vector<uint32_t> height(objects, 0);
    std::vector<uint64_t> values(objects, 0);  // saturates just past the bound
    struct Frame {
        uint64_t object;
        References refs;
        uint64_t next;
    };
    std::vector<Frame> stack;
    References refs;
    if (!ReadReferences(list, list.root, &refs, error)) return false;
    stack.push_back({list.root, refs, 0});
    state[list.root] = Open;
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.refs.count) {
            // every child is done: this object's height and expansion follow
            uint32_t tallest = 0;
            // The object counts itself, then adds each reference's expansion, repeats included. An
            // array naming one string twice makes 1 + 1 + 1 = 3 values, and an array naming that
            // array twice makes 7. Seventeen such levels come to 262143, which is over the bound.
            uint64_t made = 1;
            for (uint64_t i = 0; i < top.refs.count; ++i) {
                // No range check is needed on this second reading: next has passed every
                // reference, so each child was tested against the table and is Done.
                const uint64_t child = ReadBigEndian(bytes + top.refs.start + i * list.refWidth, list.refWidth);
                tallest = std::max(tallest, height[child] + 1);
                // Both terms are at most kPlistMaxValues + 1, so the sum cannot overflow before it
                // is cut back.
                made = std::min<uint64_t>(made + values[child], kPlistMaxValues + 1);
            }
            height[top.object] = top.refs.count > 0 ? tallest : 0;
            values[top.object] = made;
            state[top.object] = Done;
            // Needed besides the stack test below, because a Done child is not walked again: an
            // object of height 100 first met near the top may be shared by another path 50 levels
            // down, and only the heights add up to 150.
            if (height[top.object] > static_cast<uint32_t>(kPlistMaxDepth))
                return Fail(error, "nested more than " + std::to_string(kPlistMaxDepth) + " levels deep");
            if (made > kPlistMaxValues)
                return Fail(error, "its shared references stand for more than " + std::to_string(kPlistMaxValues) +
                                       " values");
            stack.pop_back();
            continue;
        }
        const uint64_t child = ReadBigEndian(bytes + top.refs.start + top.next * list.refWidth, list.refWidth);
        // Advanced before the push, since push_back may move the frames and leave top dangling;
        // top must not be used after it.
        ++top.next;
        if (child >= list.objects)
            return Fail(error, "object " + std::to_string(top.object) + " refers to object " +
                                   std::to_string(child) + ", which the table does not hold");
        if (state[child] == Open)
            return Fail(error, "object " + std::to_string(child) + " holds itself (a reference cycle)");
        if (state[child] == Done) continue;
        // a path as long as this is refused below anyway: the stack stays small
        if (stack.size() > static_cast<size_t>(kPlistMaxDepth))
            return Fail(error, "nested more than " + std::to_string(kPlistMaxDepth) + " levels deep");
        if (!ReadReferences(list, child, &refs, error)) return false;
        state[child] = Open;
        stack.push_back({child, refs, 0});
    }
    return true;
}

// Counts tags without checking that they are well formed or that they match; that is left to the
// parser. Text between tags is jumped over by searching for the next '<'.
bool CheckXmlPlistBounds(const uint8_t* bytes, size_t size, std::string* error)
{
    const char* text = reinterpret_cast<const char*>(bytes);
    const char* const end = text + size;
    auto startsWith = [&](const char* p, const char* prefix) {
        const size_t n = std::strlen(prefix);
        return static_cast<size_t>(end - p) >= n && std::memcmp(p, prefix, n) == 0;
    };
    // Returns the position after the closing text, or end when it is missing, so an unterminated
    // comment or tag ends the scan.
    auto skipPast = [&](const char* p, const char* closing) {
        const size_t n = std::strlen(closing);
        for (; p + n <= end; ++p)
            if (std::memcmp(p, closing, n) == 0) return p + n;
        return end;
    };
    int depth = 0;
    size_t elements = 0;
    for (const char* p = text; p < end;) {
        p = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)));
        if (p == nullptr) break;
        // Comments and character data also begin with "<!" but may contain '>', so they must be
        // tested before the general case that stops at the first one.
        if (startsWith(p, "<!--")) {
            p = skipPast(p + 4, "-->");
        } else if (startsWith(p, "<![CDATA[")) {
            p = skipPast(p + 9, "]]>");
        } else if (startsWith(p, "<?") || startsWith(p, "<!")) {
            p = skipPast(p + 2, ">");
        } else {
            const char* const close = skipPast(p + 1, ">");
            const bool closing = p + 1 < end && p[1] == '/';
            // An element such as <dict/> opens and closes in one tag; it counts as an element but
            // must leave depth alone, as no closing tag will follow to lower it.
            const bool empty = close - p >= 2 && close[-2] == '/';
            const bool container = startsWith(p + (closing ? 2 : 1), "array") || startsWith(p + (closing ? 2 : 1), "dict");
            if (!closing && ++elements > kPlistMaxValues * 2)  // a dictionary's key is an element of its own
                return Fail(error, "it holds more than " + std::to_string(kPlistMaxValues) + " values");
            // Only containers move the depth, so 129 nested arrays with a string in the innermost
            // pass here. Convert meets that string at depth 129 and refuses it.
            if (container && !empty) depth += closing ? -1 : 1;
            // containers stand at levels 0 to kPlistMaxDepth: one more open than that
            if (depth > kPlistMaxDepth + 1)
                return Fail(error, "nested more than " + std::to_string(kPlistMaxDepth) + " levels deep");
            p = close;
        }
    }
    return true;
}
