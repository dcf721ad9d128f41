// The car-type check: the container's checks in the reader's order, the model
// and skeleton as the loader reads them, every value the cars compute with
// finite and the divisors positive, and every paint decoded. The decoders'
// own reasons become the check's.
#include "data/CarCheck.h"

#include "data/CarData.h"
#include "data/CarFile.h"
#include "data/LittleEndian.h"
#include "data/MilkshapeModel.h"
#include "image/TGALoader.h"
#include "maths/Misc.h"
#include "maths/NiftyMaths.h"
#include "image/Texture.h"
#include "platform/BoundedDecode.h"
#include "platform/Clock.h"
#include "platform/DecodeFailures.h"
#include "platform/PictureCodec.h"
#include "platform/RegularFile.h"
#include "platform/Signals.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <istream>
#include <memory>
#include <streambuf>
#include <vector>

namespace {

constexpr uint32_t kLumpTga = 1;
constexpr uint32_t kLumpJpeg = 3;

// A read-only stream over bytes in memory, seekable as the readers need.
class ByteBuffer : public std::streambuf {
public:
    // The bytes are not copied, so they must outlive the stream. setg wants a plain char pointer,
    // hence the const_cast; nothing here writes through it.
    ByteBuffer(const uint8_t* bytes, size_t size)
    {
        char* const begin = const_cast<char*>(reinterpret_cast<const char*>(bytes));
        setg(begin, begin, begin + size);
    }

protected:
    // Turns the request into an offset from the start and moves the read pointer there. With 100
    // bytes, an offset of -10 from the end gives 90. Landing on 100 itself is allowed and the next
    // read meets the end; 101 or -1 returns the failure value and leaves the position as it was.
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override
    {
        if ((which & std::ios_base::in) == 0) return pos_type(off_type(-1));
        const off_type size = egptr() - eback();
        off_type base = 0;
        if (dir == std::ios_base::cur) base = gptr() - eback();
        else if (dir == std::ios_base::end) base = size;
        const off_type at = base + off;
        if (at < 0 || at > size) return pos_type(off_type(-1));
        setg(eback(), eback() + at, egptr());
        return pos_type(at);
    }
    // seekg with an absolute position arrives here rather than in seekoff, and the base class
    // version would just fail.
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override
    {
        return seekoff(off_type(pos), std::ios_base::beg, which);
    }
};

std::string Lumps(uint64_t n) { return std::to_string(n) + (n == 1 ? " lump" : " lumps"); }

// Anything that is not TGA is called JPEG, so call it only after the type is known to be one of
// the two.
const char* Kind(uint32_t type) { return type == kLumpTga ? "TGA" : "JPEG"; }


// Needs an index below lumpCount and a header that ContainerProblem accepted. The product is taken
// in size_t, so a high index does not wrap at 32 bits where size_t is wider.
CARFILE_LUMP LumpAt(const uint8_t* b, const CARFILE_HEADER& h, uint32_t index)
{
    CARFILE_LUMP lump{};
    DecodeCarFileLump(b + h.lumpTableOffset + static_cast<size_t>(index) * kCarFileLumpSize, &lump);
    return lump;
}

std::string RangeProblem(const CARFILE_LUMP& lump, uint32_t index, size_t size)
{
    // The sum is made in 64 bits. In 32 bits, offset 4294967295 plus size 2 would wrap to 1 and
    // pass for a lump inside the file.
    if (static_cast<uint64_t>(lump.offset) + lump.size <= size) return "";
    return "lump " + std::to_string(index) + " (" + std::to_string(lump.size) + " bytes at offset " +
           std::to_string(lump.offset) + ") runs past the end of the file";
}

// Header values the dynamics divide by or scale with, and those that leave
// the autopilot nothing to drive with: such a car never reaches the ground or
// leaves it for good.
std::string HeaderProblem(const CARFILE_HEADER& h)
{
    if (h.mass <= 0) {
        return "mass is " + std::to_string(h.mass) +
               ": it must be positive (a car's mass and its inertia both take it, and the dynamics divide by them)";
    }
    if (h.maxThrottle <= 0) {
        return "maxThrottle is " + std::to_string(h.maxThrottle) +
               ": it must be positive (with none a car never drives onto the ground; a negative one backs it away "
               "from every destination)";
    }
    if (h.maxSteer == 0) return "maxSteer is 0: a car that cannot steer drives straight off the ground";
    if (h.steerSpeed == 0) return "steerSpeed is 0: the steering would never follow its target";
    if (h.scale == 0) return "scale is 0: the model would shrink to a point";
    // Read unsigned, a negative percentage written by mistake becomes a scale
    // of millions: a car larger than any ground.
    if (h.scale > INT32_MAX) {
        // Both readings go into the message: a percentage of -50 is stored as 4294967246.
        return "scale is " + std::to_string(static_cast<int32_t>(h.scale)) + " (" + std::to_string(h.scale) +
               " read unsigned): it must be a positive percentage";
    }
    return "";
}


// Still finite once scaled for the largest car the settings allow.
bool ScalesFinite(VECTOR3D v, float factor)
{
    // A finite float can still overflow when multiplied: 1e38 times 10 exceeds the float range and
    // becomes infinite.
    return VectorFinite(ScaleVector(v, factor));
}

// Every value the loader and the cars compute with: positions, normals and
// texture coordinates of the mesh, rest rotations and positions of the joints.
std::string ValueProblem(const MS3D& m, float factor)
{
    const std::string prefix = "lump 0: ";
    const std::string notFinite = " is not a finite number (infinite or NaN)";
    const std::string tooLarge = " is too large to be scaled for the largest car size";
    for (int i = 0; i < m.numVertices; i++) {
        const VECTOR3D p = m.vertices[i].position;
        // Finiteness is tested before scaling, so a value that was already infinite or NaN is not
        // reported as merely too large.
        if (!VectorFinite(p)) return prefix + "a coordinate of vertex " + std::to_string(i) + notFinite;
        if (!ScalesFinite(p, factor)) return prefix + "a coordinate of vertex " + std::to_string(i) + tooLarge;
    }
    for (int i = 0; i < m.numTriangles; i++) {
        const MS3D_TRIANGLE& t = m.triangles[i];
        for (int k = 0; k < 3; k++) {
            // Normals and texture coordinates are tested as they stand; the scale factor is
            // applied only to positions.
            if (!VectorFinite(t.vertexNormals[k])) return prefix + "a normal of triangle " + std::to_string(i) + notFinite;
            if (!std::isfinite(t.s[k]) || !std::isfinite(t.t[k])) {
                return prefix + "a texture coordinate of triangle " + std::to_string(i) + notFinite;
            }
        }
    }
    for (int j = 0; j < m.numJoints; j++) {
        const MS3D_JOINT& joint = m.joints[j];
        if (!VectorFinite(joint.rotation)) return prefix + "the rotation of joint " + std::to_string(j) + notFinite;
        if (!VectorFinite(joint.position)) return prefix + "the position of joint " + std::to_string(j) + notFinite;
        if (!ScalesFinite(joint.position, factor)) return prefix + "the position of joint " + std::to_string(j) + tooLarge;
    }
    return "";
}

std::string Pixels(uint64_t n) { return std::to_string(n) + (n == 1 ? " pixel" : " pixels"); }

std::string Sides(uint64_t pixels)
{
    const uint64_t side = static_cast<uint64_t>(std::sqrt(static_cast<double>(pixels)));
    return std::to_string(side) + " x " + std::to_string(side);
}

// The pixels a paint lump asks for, from its picture's header; an SVG counts
// at the largest size it is drawn at.
std::string PaintPixels(const uint8_t* bytes, const CARFILE_LUMP& lump, const std::string& prefix, uint64_t* pixels)
{
    const uint8_t* at = bytes + lump.offset;
    if (lump.type == kLumpTga) {
        // 12 signature bytes, then width and height, little-endian
        if (lump.size < 18) return prefix + "the TGA paint is shorter than its 18-byte header";
        *pixels = static_cast<uint64_t>(at[12] | at[13] << 8) * static_cast<uint64_t>(at[14] | at[15] << 8);
        return "";
    }
    PictureSize size;
    switch (PictureHeaderSize(at, lump.size, &size)) {
    case HeaderSize::Read: *pixels = static_cast<uint64_t>(size.width) * static_cast<uint64_t>(size.height); return "";
    case HeaderSize::DrawnToSize: *pixels = kMaxSvgPaintPixels; return "";
    case HeaderSize::NotAPicture: *pixels = 0; return "";  // the decoder says what it is not
    case HeaderSize::Damaged: break;
    }
    return prefix + "JPEG paint cannot be decoded: no picture size can be read from its header (cut short or damaged)";
}

// The paints' count and sizes against the car's budget, before any is decoded.
std::string BudgetProblem(const uint8_t* bytes, size_t size, const CARFILE_HEADER& h)
{
    const uint32_t paints = h.lumpCount - 1;
    if (paints > kMaxCarPaints) {
        return "the file has " + std::to_string(paints) + " paint lumps; a car may have at most " +
               std::to_string(kMaxCarPaints);
    }
    uint64_t total = 0;
    for (uint32_t i = 1; i < h.lumpCount; i++) {
        const CARFILE_LUMP lump = LumpAt(bytes, h, i);
        if (lump.type != kLumpTga && lump.type != kLumpJpeg) continue;
        const std::string range = RangeProblem(lump, i, size);
        if (!range.empty()) return range;
        const std::string prefix = "lump " + std::to_string(i) + ": ";
        uint64_t pixels = 0;
        const std::string unread = PaintPixels(bytes, lump, prefix, &pixels);
        if (!unread.empty()) return unread;
        if (pixels > kMaxPaintPixels) {
            return prefix + "the " + Kind(lump.type) + " paint has " + Pixels(pixels) + "; one paint may have at most " +
                   Pixels(kMaxPaintPixels) + " (" + Sides(kMaxPaintPixels) + ")";
        }
        total += pixels;
        if (total > kMaxCarPaintPixels) {
            return prefix + "the paints up to this one have " + Pixels(total) + " together; a car's paints may have at most " +
                   Pixels(kMaxCarPaintPixels) + " together (eight of " + Sides(kMaxCarPaintPixels / 8) + ")";
        }
    }
    return "";
}

// The model's own bounds: per axis, the range its vertices span once the
// farthest twentieth on either side is set aside, so that a few stray
// vertices do not make the bounds they are judged against.
struct ModelBounds {
    VECTOR3D low;
    VECTOR3D high;
    double size = 0.0;  // the longest side
};

ModelBounds CoreBounds(const MS3D& m)
{
    ModelBounds b;
    if (m.numVertices <= 0) return b;
    std::vector<float> values(static_cast<size_t>(m.numVertices));
    const size_t cut = values.size() / 20;
    float VECTOR3D::*const axes[3] = {&VECTOR3D::x, &VECTOR3D::y, &VECTOR3D::z};
    for (float VECTOR3D::*axis : axes) {
        for (int i = 0; i < m.numVertices; i++) values[static_cast<size_t>(i)] = m.vertices[i].position.*axis;
        std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(cut), values.end());
        b.low.*axis = values[cut];
        const size_t top = values.size() - 1 - cut;
        std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(top), values.end());
        b.high.*axis = values[top];
        b.size = std::max(b.size, static_cast<double>(b.high.*axis) - b.low.*axis);
    }
    return b;
}

// How far a point lies outside the bounds (0 inside them).
double DistanceOutside(const ModelBounds& b, VECTOR3D p)
{
    const double dx = std::max({0.0, static_cast<double>(b.low.x) - p.x, static_cast<double>(p.x) - b.high.x});
    const double dy = std::max({0.0, static_cast<double>(b.low.y) - p.y, static_cast<double>(p.y) - b.high.y});
    const double dz = std::max({0.0, static_cast<double>(b.low.z) - p.z, static_cast<double>(p.z) - b.high.z});
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

std::string Units(double v)
{
    char text[32] = {};
    std::snprintf(text, sizeof text, "%.3g", v);
    return text;
}

// A vertex or joint far from everything else (a value written wrong, or bytes
// flipped) would make the car's box, and with it the collisions and the
// camera, reach across the whole ground. Joint positions are offsets from
// their parents: no two parts of a sane model lie farther apart than reach.
std::string ExtentProblem(const MS3D& m)
{
    const ModelBounds b = CoreBounds(m);
    const double margin = kModelReachFactor * std::max(b.size, kSmallestModelSize);
    const std::string bounds = " units from the model's own bounds (" + Units(b.size) + " units across, without its " +
                               "farthest twentieth of vertices); a part may lie at most " + Units(margin) +
                               " units outside them (" + std::to_string(static_cast<int>(kModelReachFactor)) +
                               " times their size)";
    for (int i = 0; i < m.numVertices; i++) {
        const double out = DistanceOutside(b, m.vertices[i].position);
        if (out > margin) return "lump 0: vertex " + std::to_string(i) + " lies " + Units(out) + bounds;
    }
    double reach = 0.0;
    for (const VECTOR3D corner : {b.low, b.high}) reach = std::max(reach, VectorLength(corner));
    reach = 2.0 * (reach + margin);
    for (int j = 0; j < m.numJoints; j++) {
        const double offset = VectorLength(m.joints[j].position);
        if (offset > reach) {
            return "lump 0: joint " + std::to_string(j) + " lies " + Units(offset) + " units from its parent; with the " +
                   "model's own bounds (" + Units(b.size) + " units across) no two parts may lie more than " +
                   Units(reach) + " units apart";
        }
    }
    return "";
}

// The model's whole length in car units at the file's scale, beside what the
// bundled types measure.
std::string SizeWarning(const MS3D& m, const CARFILE_HEADER& h)
{
    if (m.numVertices <= 0) return "";
    VECTOR3D low = m.vertices[0].position;
    VECTOR3D high = low;
    for (int i = 1; i < m.numVertices; i++) {
        const VECTOR3D p = m.vertices[i].position;
        low = MakePoint(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = MakePoint(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    const double longest = std::max({static_cast<double>(high.x) - low.x, static_cast<double>(high.y) - low.y,
                                     static_cast<double>(high.z) - low.z});
    const double length = longest * h.scale / 100.0;
    if (length <= kLargestUsualCarLength) return "";
    return "the model is " + Units(length) + " car units long at its scale of " + std::to_string(h.scale) +
           " percent, where the bundled car types are about " + Units(kBundledCarLength) +
           ": its cars would be " + Units(length * 0.5) + " units long at the default car size, on a ground about " +
           "60 units wide (a smaller scale in the file's header fixes it)";
}

// Reads lump 0 from the whole file's stream, as the loader does.
std::string ModelProblem(std::istream* stream, const CARFILE_LUMP& lump, size_t size, const CARFILE_HEADER& h,
                         CarCheck* check, std::unique_ptr<MS3D>* kept)
{
    const std::string range = RangeProblem(lump, 0, size);
    if (!range.empty()) return range;
    stream->clear();
    stream->seekg(lump.offset);
    char head[14] = {};
    stream->read(head, sizeof head);
    const uint32_t version = ReadLeU32(reinterpret_cast<const unsigned char*>(head) + 10);
    stream->clear();
    stream->seekg(lump.offset);
    *kept = std::make_unique<MS3D>();
    MS3D& model = **kept;
    // the model reader's own reason
    if (const Failure refused = model.Read(stream); refused.failed()) return "lump 0: " + refused.why();
    check->found.push_back("lump 0: model, version " + std::to_string(version) + ", " +
                           std::to_string(model.numVertices) + " vertices, " + std::to_string(model.numTriangles) +
                           " triangles, " + std::to_string(model.numGroups) + " groups, " +
                           std::to_string(model.numMaterials) + " materials, " + std::to_string(model.numJoints) +
                           " joints");
    if (model.numJoints < kCarJointCount) {
        return "lump 0: the model has " + std::to_string(model.numJoints) + " joints; a car needs at least " +
               std::to_string(kCarJointCount) + " (it moves joints 5 to 11: body and wheels)";
    }
    if (const char* const problem = CarModelProblem(model)) return std::string("lump 0: ") + problem;
    const std::string value = ValueProblem(model, static_cast<float>(h.scale) / 100.0f * kLargestCarScale);
    if (!value.empty()) return value;
    const std::string extent = ExtentProblem(model);
    if (!extent.empty()) return extent;
    check->warning = SizeWarning(model, h);
    return "";
}

// Decodes one paint lump as the loader would, without uploading it, within
// the seconds left of the car's decode time.
std::string PaintProblem(const uint8_t* bytes, size_t size, std::istream* stream, const CARFILE_LUMP& lump,
                         uint32_t index, double secondsLeft, CarCheck* check, CheckedPaint* kept)
{
    kept->type = lump.type;
    kept->alphaMode = lump.alphaMode;
    const std::string prefix = "lump " + std::to_string(index) + ": ";
    if (lump.type != kLumpTga && lump.type != kLumpJpeg) {
        check->found.push_back(prefix + "type " + std::to_string(lump.type) + ", not an image: paint stays empty");
        return "";
    }
    const std::string range = RangeProblem(lump, index, size);
    if (!range.empty()) return range;
    const std::string cannot = prefix + Kind(lump.type) + " paint cannot be decoded: ";
    int width = 0;
    int height = 0;
    int bits = 0;
    if (lump.type == kLumpTga) {
        kept->tga = std::make_unique<Texture>();
        Texture& paint = *kept->tga;
        stream->clear();
        stream->seekg(lump.offset);
        if (const Failure refused = DecodeTGA(&paint, stream); refused.failed()) {
            const std::string why = "\"" + refused.why() + "\"";
            // counted for the run's end as a JPEG paint is; the refusal says it
            NoteDecodeFailure(check->label + ", " + prefix + "paint", why, false);
            return cannot + why;
        }
        width = static_cast<int>(paint.width);
        height = static_cast<int>(paint.height);
        bits = static_cast<int>(paint.bpp);
    } else {
        DecodedPicture& picture = kept->jpeg;
        std::string why;
        // bounded as every picture decode is: a paint must not hang the check
        DecodeBounds bounds;
        bounds.seconds = std::min(bounds.seconds, secondsLeft);
        PictureSize declared;
        const bool svg = PictureHeaderSize(bytes + lump.offset, lump.size, &declared) == HeaderSize::DrawnToSize;
        // an SVG paint is drawn at its own size, or scaled down to the pixels it was counted at
        const SizeWanted wanted = svg ? SizeWanted::PixelsAtMost(kMaxSvgPaintPixels) : SizeWanted{};
        if (lump.size == 0 ||
            DecodePictureBounded(bytes + lump.offset, lump.size, wanted, &picture, &why, bounds) != DecodeEnd::Decoded) {
            // counted for the run's end; the refusal says it
            NoteDecodeFailure(check->label + ", " + prefix + "paint", why, false);
            return cannot + (why.empty() ? "the lump is empty" : why);
        }
        width = picture.width;  // an SVG as drawn
        height = picture.height;
        bits = picture.bitsPerPixel;
    }
    check->found.push_back(prefix + Kind(lump.type) + " paint, " + std::to_string(width) + " x " +
                           std::to_string(height) + ", " + std::to_string(bits) + " bits, alpha mode " +
                           std::to_string(lump.alphaMode));
    return "";
}

bool Stopped(const std::atomic<bool>* stop) { return QuitRequested() || (stop != nullptr && stop->load()); }

std::string Judge(const uint8_t* bytes, size_t size, CarCheck* check, CheckedCar* parts, bool keep,
                  const std::atomic<bool>* stop)
{
    CARFILE_HEADER& h = parts->header;
    // the container as the reader judges it, in the reader's words
    const Failure container = JudgeCarFile(bytes, size, &h);
    if (size >= 40) check->name.assign(reinterpret_cast<const char*>(bytes), strnlen(reinterpret_cast<const char*>(bytes), 40));
    if (container.failed()) return container.why();
    check->paints = h.lumpCount > 0 ? static_cast<int>(std::min<uint32_t>(h.lumpCount - 1, INT32_MAX)) : 0;
    if (h.lumpCount < 2) {
        return "a car data file needs the model in lump 0 and at least one paint after it; this one has " +
               Lumps(h.lumpCount);
    }
    const std::string header = HeaderProblem(h);
    if (!header.empty()) return header;
    const std::string budget = BudgetProblem(bytes, size, h);
    if (!budget.empty()) return budget;

    ByteBuffer buffer(bytes, size);
    std::istream stream(&buffer);
    const std::string model = ModelProblem(&stream, LumpAt(bytes, h, 0), size, h, check, &parts->model);
    if (!model.empty()) return model;
    // one entry per paint lump, each checked where it will stay
    parts->paints.resize(h.lumpCount - 1);
    const double start = MonotonicSeconds();
    for (uint32_t i = 1; i < h.lumpCount; i++) {
        if (Stopped(stop)) return kCheckStopped;
        const double left = kCarDecodeSeconds - (MonotonicSeconds() - start);
        if (left <= 0.0) {
            return "lump " + std::to_string(i) + ": the paints before it took the " +
                   std::to_string(static_cast<int>(kCarDecodeSeconds)) + " s a car's paints may take to decode";
        }
        const std::string paint =
            PaintProblem(bytes, size, &stream, LumpAt(bytes, h, i), i, left, check, &parts->paints[i - 1]);
        if (!paint.empty()) return paint;
        if (!keep) parts->paints[i - 1] = CheckedPaint{};  // a check alone holds one paint at a time
    }
    return "";
}

}  // namespace

const char* const kCheckStopped = "the check was stopped before it ended";

CarCheck CheckCarBytes(const uint8_t* bytes, size_t size, const std::string& label, CheckedCar* kept,
                       const std::atomic<bool>* stop)
{
    static const uint8_t kNothing = 0;
    CarCheck check;
    check.label = label;
    CheckedCar parts;
    check.reason = Judge(bytes != nullptr ? bytes : &kNothing, bytes != nullptr ? size : 0, &check, &parts, kept != nullptr,
                         stop);
    check.usable = check.reason.empty();
    if (check.usable && kept != nullptr) *kept = std::move(parts);
    return check;
}

bool ReadCarFile(const std::string& path, std::vector<uint8_t>* out, CarCheck* refused)
{
    refused->label = path;
    // a folder or a FIFO named x.car is said to be what it is; a FIFO is never opened
    std::string kind;
    if (!IsRegularFile(path.c_str(), &kind)) {
        refused->reason = kind;
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        refused->reason = std::string("cannot be opened: ") + std::strerror(errno);
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    in.seekg(0);
    // A file too large for the size check is refused without being read.
    if (length >= 0 && static_cast<uint64_t>(length) > UINT32_MAX) {
        refused->reason = kCarFileTooLarge;
        return false;
    }
    std::vector<uint8_t>& bytes = *out;
    bytes.resize(length > 0 ? static_cast<size_t>(length) : 0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (length < 0 || in.gcount() != length) {
        refused->reason = "cannot be read";
        return false;
    }
    return true;
}

// A file that cannot be read comes back in the same form as one that fails the check, with label
// and reason set. No CheckedCar is passed on, so the decoded parts are dropped.
CarCheck CheckCarFile(const std::string& path)
{
    CarCheck refused;
    std::vector<uint8_t> bytes;
    if (!ReadCarFile(path, &bytes, &refused)) return refused;
    return CheckCarBytes(bytes.data(), bytes.size(), path);
}

// Meant for a refused car: after a passed check the reason is empty and the text would end at the
// colon and space.
std::string CarCheckMessage(const CarCheck& check) { return check.label + ": " + check.reason; }
