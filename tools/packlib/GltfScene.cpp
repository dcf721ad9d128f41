// glTF reading. tinygltf parses the document, but it trusts the offsets and
// sizes it finds: the buffer views are checked here against their buffers
// before tinygltf sees them, every accessor is checked against its view
// before a byte is read, and files beside the model are read only when they
// are plain files of a bounded size.
#include "tools/packlib/GltfScene.h"

#include "tools/packlib/ScenePlacement.h"
#include "tools/packlib/TinyGltf.h"

#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>

namespace {

using nlohmann::json;

// Turns a glTF document, text or binary, into a flat scene of nodes, materials, pictures and
// triangle parts already placed in world space. The bytes pass through in stages: the container
// and the raw JSON are checked, tinygltf then loads the model through restricted file callbacks,
// and SceneReader walks the node tree and copies out what it needs. The checks must come before
// the load, because tinygltf relies on the sizes they confirm. SceneReader keeps running totals of
// vertices and triangles over the whole walk, so the limits hold for the model and not just for
// one mesh. A failure at any stage stops the reading with a message.
constexpr int kMaxNodeDepth = 256;

// Gives false so that a failed check can report and leave in one return statement. The error
// pointer must not be null.
bool Fail(std::string* error, const std::string& message)
{
    *error = message;
    return false;
}

// Reads little-endian bytes whatever the machine's own order: 02 01 00 00 gives 258. The top byte
// is made unsigned before the shift, as a value of 0x80 or more would not fit a signed int.
uint32_t U32(const uint8_t* b) { return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24); }

// A non-negative whole number member, or `fallback` when absent.
bool Count(const json& object, const char* key, uint64_t fallback, uint64_t* out)
{
    const auto it = object.find(key);
    if (it == object.end()) {
        *out = fallback;
        return true;
    }
    // The JSON library stores whole numbers without a minus sign as unsigned, so -1, 4.0 and "4"
    // are all refused here. The output is left untouched in that case.
    if (!it->is_number_unsigned()) return false;
    *out = it->get<uint64_t>();
    return true;
}

// The sizes tinygltf relies on without checking: every buffer view inside its
// buffer's declared length (tinygltf makes each buffer exactly that long or
// refuses it), and every picture's buffer view one that exists.
bool CheckViews(const json& doc, uint64_t binSize, std::string* error)
{
    if (!doc.is_object()) return Fail(error, "the glTF document is not a JSON object");
    std::vector<uint64_t> lengths;
    const auto buffers = doc.find("buffers");
    if (buffers != doc.end()) {
        if (!buffers->is_array()) return Fail(error, "\"buffers\" is not a list");
        for (const json& b : *buffers) {
            uint64_t length = 0;
            // All bits set stands for a missing length. It is a value no buffer can pass with, so
            // a required member that is absent and one that is absurd fail in the same way.
            if (!b.is_object() || !Count(b, "byteLength", ~0ull, &length) || length == ~0ull) {
                return Fail(error, "buffer " + std::to_string(lengths.size()) + " has no valid byteLength");
            }
            if (length > kMaxGltfBytes) return Fail(error, "buffer " + std::to_string(lengths.size()) + " is larger than 256 MiB");
            // A buffer without a uri takes its bytes from the binary chunk. In a text file that
            // chunk counts as 0 bytes, so such a buffer passes only when its length is 0.
            if (b.find("uri") == b.end() && length > binSize) {
                return Fail(error, "buffer " + std::to_string(lengths.size()) + " is longer than the file's binary chunk");
            }
            lengths.push_back(length);
        }
    }
    size_t views = 0;
    const auto bufferViews = doc.find("bufferViews");
    if (bufferViews != doc.end()) {
        if (!bufferViews->is_array()) return Fail(error, "\"bufferViews\" is not a list");
        for (const json& v : *bufferViews) {
            const std::string which = "buffer view " + std::to_string(views);
            uint64_t buffer = 0, offset = 0, length = 0, stride = 0;
            // Absent offset and stride fall back to 0, the format's defaults. Buffer and length
            // are required, and their fallback is too large to pass the range checks below.
            if (!v.is_object() || !Count(v, "buffer", ~0ull, &buffer) || !Count(v, "byteOffset", 0, &offset) ||
                !Count(v, "byteLength", ~0ull, &length) || !Count(v, "byteStride", 0, &stride)) {
                return Fail(error, which + " is damaged (buffer, byteOffset, byteLength or byteStride)");
            }
            if (buffer >= lengths.size()) return Fail(error, which + " names buffer " + std::to_string(buffer) + ", which does not exist");
            // The offset is compared first, so the subtraction cannot wrap below zero. For a
            // buffer of 120 bytes and an offset of 100, a length of up to 20 passes. Adding offset
            // and length instead could overflow with huge values and seem to fit.
            if (offset > lengths[buffer] || length > lengths[buffer] - offset) {
                return Fail(error, which + " (" + std::to_string(length) + " bytes at " + std::to_string(offset) +
                                       ") runs past the end of buffer " + std::to_string(buffer));
            }
            // A stride of 0 means that the elements are packed without gaps, as ReadAccessor takes
            // it later.
            if (stride != 0 && (stride < 4 || stride > 252)) return Fail(error, which + " has a byteStride outside 4 to 252");
            ++views;
        }
    }
    const auto images = doc.find("images");
    if (images != doc.end() && images->is_array()) {
        size_t index = 0;
        for (const json& image : *images) {
            uint64_t view = 0;
            // A picture without a buffer view is let through, since it may come from a uri.
            if (image.is_object() && image.find("bufferView") != image.end() &&
                (!Count(image, "bufferView", 0, &view) || view >= views)) {
                return Fail(error, "picture " + std::to_string(index) + " names a buffer view that does not exist");
            }
            ++index;
        }
    }
    return true;
}

// Extensions a file may require and still be read: the looks of its
// materials (read as far as the base colour), quantised attributes (read as
// the normalised integers they are), variants, lights and cameras.
bool ReadableExtension(const std::string& name)
{
    static const std::set<std::string> readable = {"KHR_mesh_quantization", "KHR_materials_variants", "KHR_lights_punctual",
                                                   "KHR_texture_transform", "KHR_materials_unlit", "KHR_materials_emissive_strength",
                                                   "KHR_materials_pbrSpecularGlossiness"};
    // The prefix covers material extensions in general: they change how a surface looks, not how
    // its geometry is stored, so the mesh can still be read.
    return readable.count(name) != 0 || name.compare(0, 14, "KHR_materials_") == 0;
}

// What to change in the export for an extension that cannot be read.
std::string ExtensionAdvice(const std::string& name)
{
    // Parts of names are matched, so one test covers an extension under different vendor prefixes,
    // such as EXT_meshopt_compression.
    if (name.find("draco") != std::string::npos || name.find("meshopt") != std::string::npos) {
        return "export without compression (in Blender's glTF exporter, untick Compression)";
    }
    if (name.find("basisu") != std::string::npos || name.find("ktx") != std::string::npos) {
        return "export the textures as PNG or JPEG";
    }
    return "export without it";
}

// A required extension that cannot be read changes what the file's data
// means (compressed geometry, textures in other formats): refused by name
// before its accessors are misread.
bool CheckRequiredExtensions(const json& doc, std::string* error)
{
    const auto required = doc.find("extensionsRequired");
    // Extensions that a file uses without requiring them are not looked at, because a file that
    // lists one as optional must be readable without it.
    if (required == doc.end() || !required->is_array()) return true;
    for (const json& e : *required) {
        if (!e.is_string()) continue;
        const std::string name = e.get<std::string>();
        if (ReadableExtension(name)) continue;
        return Fail(error, "the model requires the glTF extension " + name + ", which tarvo-pack cannot read: " + ExtensionAdvice(name));
    }
    return true;
}

// Files beside the model: plain files of a bounded size only (never a device
// or a pipe, which could be read for ever).
bool PlainFileExists(const std::string& path, void*)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The path is handed back as it is, with no expansion of variables or of a home directory sign, so
// a model cannot name files that way.
std::string SamePath(const std::string& path, void*) { return path; }

bool ReadBesideFile(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* allowed)
{
    struct stat st {};
    // The pointer is the user data set in LoadDocument: null when the model came without a
    // directory. A model given purely as bytes thus cannot draw in files from the disk.
    if (allowed == nullptr) {
        if (err != nullptr) *err += "files beside the model are not read here: " + path + "\n";
        return false;
    }
    // The size is checked before the file is read, so an oversized file costs no memory.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > kMaxGltfBytes) {
        if (err != nullptr) *err += path + " is not a plain file of at most 256 MiB\n";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A file that could not be opened leaves the stream in a failed state without reaching its
    // end, so the result is false.
    return static_cast<bool>(in) || in.eof();
}

// Loading a model has no need to write, so a call that arrives here is answered with an error.
bool RefuseWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*)
{
    if (err != nullptr) *err += "writing is not allowed\n";
    return false;
}

// Pictures are kept encoded; the importer decodes those it uses.
bool KeepPictureBytes(tinygltf::Image* image, const int, std::string*, std::string*, int, int, const unsigned char* bytes, int size,
                      void*)
{
    // A negative size counts as empty. An empty picture does not stop the load: it matters only if
    // a paint uses it, and is then reported when it is decoded.
    image->image.assign(bytes, bytes + (size > 0 ? size : 0));
    // Zero dimensions show that nothing has been decoded. Returning true makes tinygltf accept the
    // picture all the same.
    image->width = image->height = image->component = 0;
    return true;
}

bool LoadDocument(const std::vector<uint8_t>& bytes, const std::string& baseDir, tinygltf::Model* model, std::string* error)
{
    if (bytes.size() > kMaxGltfBytes) return Fail(error, "the file is larger than 256 MiB");
    // The four magic bytes decide between the two forms, not the file's extension.
    const bool binary = bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
    const char* text = reinterpret_cast<const char*>(bytes.data());
    size_t textSize = bytes.size();
    uint64_t binSize = 0;
    if (binary) {
        // The container: 12-byte header, a JSON chunk, an optional BIN chunk.
        if (bytes.size() < 20) return Fail(error, "the binary glTF file is cut short (no JSON chunk)");
        // The 20 bytes are the 12-byte header and the 8-byte head of the JSON chunk, so all fields
        // read here are present.
        const uint32_t version = U32(&bytes[4]);
        const uint32_t length = U32(&bytes[8]);
        const uint32_t jsonLength = U32(&bytes[12]);
        if (version != 2) return Fail(error, "binary glTF version " + std::to_string(version) + " (only version 2 is read)");
        // The length must match exactly, in both directions, so a broken download is named as such
        // instead of failing later in some buffer.
        if (length != bytes.size()) {
            return Fail(error, "the binary glTF header gives a length of " + std::to_string(length) + " bytes, the file has " +
                                   std::to_string(bytes.size()) + ": it was cut short or appended to");
        }
        // The file has at least 20 bytes by now, so the subtraction cannot wrap.
        if (U32(&bytes[16]) != 0x4E4F534Au || jsonLength == 0 || jsonLength > bytes.size() - 20) {
            return Fail(error, "the binary glTF file's JSON chunk is damaged or runs past the end of the file");
        }
        text += 20;
        textSize = jsonLength;
        // With 1000 bytes of JSON, the next chunk head is at 1020 and its data begins at 1028. If
        // fewer than 8 bytes are left there is no such chunk, and its size stays 0.
        const uint64_t binAt = 20ull + jsonLength;
        if (binAt + 8 <= bytes.size()) {
            const uint64_t chunk = U32(&bytes[binAt]);
            if (chunk > bytes.size() - binAt - 8) return Fail(error, "the binary glTF file's BIN chunk runs past the end of the file");
            binSize = chunk;
        }
    }
    // With exceptions turned off, a syntax error gives a discarded value. This copy of the
    // document serves the checks alone; tinygltf parses the text again for itself.
    const json doc = json::parse(text, text + textSize, nullptr, false);
    if (doc.is_discarded()) return Fail(error, "the glTF document is not valid JSON");
    // Extensions come first, so the user of a compressed model gets advice about the export and
    // not a complaint about its buffers.
    if (!CheckRequiredExtensions(doc, error) || !CheckViews(doc, binSize, error)) return false;

    // tinygltf reports its own failures by its result; a throw from the JSON
    // library it uses is caught all the same.
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(KeepPictureBytes, nullptr);
    tinygltf::FsCallbacks fs{};
    fs.FileExists = PlainFileExists;
    fs.ExpandFilePath = SamePath;
    fs.ReadWholeFile = ReadBesideFile;
    fs.WriteWholeFile = RefuseWrite;
    // The address is what counts, not the value: ReadBesideFile tests the pointer for null. Being
    // static, it stays valid for as long as the loader might use it.
    static int allowed = 1;
    fs.user_data = baseDir.empty() ? nullptr : &allowed;
    loader.SetFsCallbacks(fs);
    std::string err, warn;
    bool ok = false;
    try {
        // The size limit above also guarantees that the length fits an unsigned int. Warnings are
        // gathered but not passed on.
        ok = binary ? loader.LoadBinaryFromMemory(model, &err, &warn, bytes.data(), static_cast<unsigned>(bytes.size()), baseDir)
                    : loader.LoadASCIIFromString(model, &err, &warn, text, static_cast<unsigned>(textSize), baseDir);
    } catch (const std::exception& e) {
        err = e.what();
    }
    if (!ok) {
        while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
        // tinygltf may report several lines; the user sees the first one.
        const size_t line = err.find('\n');
        return Fail(error, "not a readable glTF 2.0 model: " + (line == std::string::npos ? err : err.substr(0, line)));
    }
    return true;
}

bool LocalTransform(const tinygltf::Node& node, Transform* out)
{
    Transform t;
    // A full matrix takes the place of the separate parts. glTF stores it column by column, the
    // layout used below too, with the translation in elements 12 to 14.
    if (node.matrix.size() == 16) {
        for (int i = 0; i < 16; ++i) t.m[i] = node.matrix[i];
    } else {
        double q[4] = {0, 0, 0, 1}, s[3] = {1, 1, 1}, p[3] = {0, 0, 0};
        if (node.rotation.size() == 4) {
            const double n = std::sqrt(node.rotation[0] * node.rotation[0] + node.rotation[1] * node.rotation[1] +
                                       node.rotation[2] * node.rotation[2] + node.rotation[3] * node.rotation[3]);
            // Written as a negation so that a length that is not a number is refused along with
            // zero; dividing by either would spoil the whole matrix.
            if (!(n > 0.0)) return false;
            for (int i = 0; i < 4; ++i) q[i] = node.rotation[i] / n;
        }
        if (node.scale.size() == 3) std::copy(node.scale.begin(), node.scale.end(), s);
        if (node.translation.size() == 3) std::copy(node.translation.begin(), node.translation.end(), p);
        const double x = q[0], y = q[1], z = q[2], w = q[3];
        // The rotation is listed column by column. A quarter turn about y, with y = w = 0.7071,
        // gives the first column (0, 0, -1), so the x axis turns to -z.
        const double r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),
                             2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),
                             2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y)};
        // Scaling whole columns applies the scale before the rotation, and the translation comes
        // last, which is the order glTF prescribes.
        for (int c = 0; c < 3; ++c)
            for (int row = 0; row < 3; ++row) t.m[c * 4 + row] = r[c * 3 + row] * s[c];
        for (int i = 0; i < 3; ++i) t.m[12 + i] = p[i];
    }
    // Finite inputs can still overflow when multiplied, so the finished matrix is tested. The
    // output is not written on failure.
    if (!IsFinite(t)) return false;
    *out = t;
    return true;
}

// An accessor's elements as doubles, after checking that every element lies
// inside its buffer view and the view inside its buffer.
bool ReadAccessor(const tinygltf::Model& m, int index, int components, size_t maxCount, const std::string& what,
                  std::vector<double>* out, std::string* error)
{
    const std::string which = what + " (accessor " + std::to_string(index) + ")";
    if (index < 0 || static_cast<size_t>(index) >= m.accessors.size()) return Fail(error, which + " does not exist");
    const tinygltf::Accessor& a = m.accessors[index];
    if (a.sparse.isSparse) return Fail(error, which + " is sparse, which is not read");
    // The caller states how many values an element must have, for instance 3 for positions,
    // because it will step through the result by that number.
    if (tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type)) != components) {
        return Fail(error, which + " has " + std::to_string(tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type))) +
                               " components, not " + std::to_string(components));
    }
    // A size of 0 marks a component type that is not read, which the next check refuses.
    const int size = a.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT || a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT ? 4
                     : a.componentType == TINYGLTF_COMPONENT_TYPE_SHORT || a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ? 2
                     : a.componentType == TINYGLTF_COMPONENT_TYPE_BYTE || a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ? 1
                                                                                                                                   : 0;
    if (size == 0) return Fail(error, which + " has an unknown component type " + std::to_string(a.componentType));
    // Checked before the output is allocated. An accessor without data needs no bytes in the file,
    // so its count alone could otherwise ask for any amount of memory.
    if (a.count > maxCount) {
        return Fail(error, which + " has " + std::to_string(a.count) + " elements, more than the " + std::to_string(maxCount) +
                               " a car model's file may hold there");
    }
    if (a.bufferView < 0) {  // no data: all zeros
        out->assign(a.count * components, 0.0);
        return true;
    }
    if (static_cast<size_t>(a.bufferView) >= m.bufferViews.size()) return Fail(error, which + " names a buffer view that does not exist");
    const tinygltf::BufferView& v = m.bufferViews[a.bufferView];
    if (v.buffer < 0 || static_cast<size_t>(v.buffer) >= m.buffers.size()) return Fail(error, which + ": its buffer does not exist");
    const std::vector<unsigned char>& data = m.buffers[v.buffer].data;
    const uint64_t element = static_cast<uint64_t>(size) * components;
    // A stride larger than the element means interleaved data: positions of 12 bytes followed by
    // normals of 12 have a stride of 24.
    const uint64_t stride = v.byteStride != 0 ? v.byteStride : element;
    if (stride < element) return Fail(error, which + ": its elements are wider than the view's byteStride");
    // The view is measured against the bytes actually loaded, not against the length the document
    // declares.
    if (v.byteOffset > data.size() || v.byteLength > data.size() - v.byteOffset) {
        return Fail(error, which + ": its buffer view runs past the end of its buffer");
    }
    // The last element needs just its own width, not a full stride. Three elements of 12 bytes
    // with a stride of 16 take 16 * 2 + 12 = 44 bytes. The offset is tested first to keep the
    // subtraction from wrapping, and an empty accessor has nothing to check.
    if (a.count > 0 && (a.byteOffset > v.byteLength || stride * (a.count - 1) + element > v.byteLength - a.byteOffset)) {
        return Fail(error, which + ": " + std::to_string(a.count) + " elements at offset " + std::to_string(a.byteOffset) +
                               " run past the end of its buffer view");
    }
    out->assign(a.count * components, 0.0);
    const unsigned char* base = data.data() + v.byteOffset + a.byteOffset;
    for (size_t i = 0; i < a.count; ++i) {
        for (int c = 0; c < components; ++c) {
            const unsigned char* p = base + i * stride + static_cast<size_t>(c) * size;
            double value = 0.0;
            switch (a.componentType) {
            case TINYGLTF_COMPONENT_TYPE_FLOAT: {
                float f = 0.0f;
                // Copied because the bytes may not be aligned for a float.
                std::memcpy(&f, p, 4);
                value = f;
                break;
            }
            // A double holds every 32-bit index exactly, so nothing is lost on this way round.
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: value = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); break;
            // Normalised integers become fractions of their largest value, so 65535 gives 1.0;
            // others keep their whole value, as indices must.
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: value = (p[0] | (p[1] << 8)) / (a.normalized ? 65535.0 : 1.0); break;
            case TINYGLTF_COMPONENT_TYPE_SHORT: value = std::max(static_cast<int16_t>(p[0] | (p[1] << 8)) / (a.normalized ? 32767.0 : 1.0), -1e9); break;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: value = p[0] / (a.normalized ? 255.0 : 1.0); break;
            // Signed bytes reach one step further down than up: -128 / 127 is about -1.008. The
            // clamp below brings that to -1, as the format defines it.
            default: value = static_cast<int8_t>(p[0]) / (a.normalized ? 127.0 : 1.0); break;
            }
            if (!std::isfinite(value)) return Fail(error, which + " holds a value that is not a finite number");
            (*out)[i * components + c] = a.normalized && value < -1.0 ? -1.0 : value;
        }
    }
    return true;
}

// Walks one loaded model and appends to one scene. It keeps a reference to the model and a pointer
// to the scene, so both must outlive it, and its totals and visited nodes make it good for a
// single Read.
class SceneReader {
public:
    SceneReader(const tinygltf::Model& m, GltfScene* s) : m_(m), s_(s) {}

    bool Read(std::string* error)
    {
        ReadMaterials();
        // Variants must be known before the tree is walked, because each part's list of variant
        // materials is sized by their number.
        if (!ReadVariants(error)) return false;
        s_->images.resize(m_.images.size());
        s_->imageNames.resize(m_.images.size());
        for (size_t i = 0; i < m_.images.size(); ++i) {
            s_->images[i] = m_.images[i].image;
            // The names serve in messages. A uri that holds the data itself would be a very long
            // name, so the picture's own name or its number is used instead.
            s_->imageNames[i] = !m_.images[i].uri.empty() && m_.images[i].uri.compare(0, 5, "data:") != 0 ? m_.images[i].uri
                                : !m_.images[i].name.empty() ? m_.images[i].name
                                                             : "picture " + std::to_string(i);
        }
        if (m_.scenes.empty()) return Fail(error, "the model has no scene");
        // A file that names no default scene, or one out of range, is read by its first scene.
        const size_t sceneIndex = m_.defaultScene >= 0 && static_cast<size_t>(m_.defaultScene) < m_.scenes.size() ? m_.defaultScene : 0;
        const tinygltf::Scene& scene = m_.scenes[sceneIndex];
        ReadExtras(scene.extras);
        for (int root : scene.nodes) {
            // The roots start from a default Transform and have no parent, marked by -1.
            if (!Visit(root, -1, Transform{}, 0, error)) return false;
        }
        return true;
    }

private:
    void ReadMaterials()
    {
        for (const tinygltf::Material& mat : m_.materials) {
            GltfMaterial out;
            out.name = mat.name;
            const std::vector<double>& f = mat.pbrMetallicRoughness.baseColorFactor;
            for (size_t c = 0; c < 4 && c < f.size(); ++c) {
                // Keeping the factor within 0 to 1 matters later, when the paints turn it into
                // eight bits. A value that is not finite counts as 1, which leaves the texture as
                // it is.
                out.baseColour[c] = std::isfinite(f[c]) ? static_cast<float>(std::min(1.0, std::max(0.0, f[c]))) : 1.0f;
            }
            const int texture = mat.pbrMetallicRoughness.baseColorTexture.index;
            if (texture >= 0 && static_cast<size_t>(texture) < m_.textures.size()) {
                // A material names a texture and the texture names a picture, so two indices are
                // checked. If either is out of range, the material goes on without a picture.
                const int source = m_.textures[texture].source;
                if (source >= 0 && static_cast<size_t>(source) < m_.images.size()) out.image = source;
            }
            // Each material is added, even a plain one, so that the glTF indices remain valid for
            // the scene's list.
            s_->materials.push_back(out);
        }
    }

    bool ReadVariants(std::string* error)
    {
        const auto ext = m_.extensions.find("KHR_materials_variants");
        if (ext == m_.extensions.end() || !ext->second.IsObject()) return true;
        const tinygltf::Value& list = ext->second.Get("variants");
        if (!list.IsArray()) return true;
        for (size_t i = 0; i < list.ArrayLen(); ++i) {
            const tinygltf::Value& name = list.Get(static_cast<int>(i)).Get("name");
            s_->variants.push_back(name.IsString() ? name.Get<std::string>() : "variant " + std::to_string(i));
        }
        // Each variant later becomes one paint, so the limit on paints applies to them here,
        // before any geometry is read.
        if (s_->variants.size() > kMaxPaints) {
            return Fail(error, "the model has " + std::to_string(s_->variants.size()) + " material variants; a car type holds at most " +
                                   std::to_string(kMaxPaints) + " paints");
        }
        return true;
    }

    void ReadExtras(const tinygltf::Value& extras)
    {
        if (!extras.IsObject() || !extras.Has("tarvo")) return;
        const tinygltf::Value& car = extras.Get("tarvo");
        if (!car.IsObject()) return;
        for (const std::string& key : car.Keys()) {
            const tinygltf::Value& v = car.Get(key);
            if (key == "name" && v.IsString()) s_->carName = v.Get<std::string>();
            // Numbers are kept under whatever key they have, without checking that the key is
            // known. Values that are not finite are dropped.
            if (v.IsNumber() && std::isfinite(v.GetNumberAsDouble())) s_->carNumbers[key] = v.GetNumberAsDouble();
        }
    }

    bool Visit(int index, int parent, const Transform& parentWorld, int depth, std::string* error)
    {
        if (index < 0 || static_cast<size_t>(index) >= m_.nodes.size()) return Fail(error, "the scene names node " + std::to_string(index) + ", which does not exist");
        // The walk is recursive, so this bounds the use of the stack.
        if (depth > kMaxNodeDepth) return Fail(error, "the node tree is more than 256 levels deep");
        // glTF allows a node one parent. Refusing a second visit also stops a cycle, which would
        // otherwise run until the depth limit.
        if (!seen_.insert(index).second) return Fail(error, "node " + std::to_string(index) + " appears twice in the node tree");
        const tinygltf::Node& node = m_.nodes[index];
        Transform local;
        if (!LocalTransform(node, &local)) return Fail(error, "node \"" + node.name + "\" has a transform that is not finite");
        const Transform world = Multiply(parentWorld, local);
        // This is the place in the scene's list, which differs from the glTF index. A node is
        // added before its children, so a parent's number is smaller than theirs.
        const int self = static_cast<int>(s_->nodes.size());
        s_->nodes.push_back(GltfNode{node.name.empty() ? "node " + std::to_string(index) : node.name, parent});
        if (node.mesh >= 0) {
            if (static_cast<size_t>(node.mesh) >= m_.meshes.size()) return Fail(error, "node \"" + node.name + "\" names a mesh that does not exist");
            for (const tinygltf::Primitive& p : m_.meshes[node.mesh].primitives) {
                // A mesh used by several nodes is read once for each, with that node's transform,
                // and gives separate parts. Four wheels sharing one mesh become four sets of
                // parts.
                if (!ReadPrimitive(p, self, world, error)) return false;
            }
        }
        for (int child : node.children) {
            if (!Visit(child, self, world, depth + 1, error)) return false;
        }
        return true;
    }

    // One primitive, in steps: its attributes (each accessor decoded once,
    // however many primitives share it), its triangles, only the vertices
    // they use, and those through the node's transform.
    bool ReadPrimitive(const tinygltf::Primitive& p, int node, const Transform& world, std::string* error)
    {
        // Skipping counts as success, so a model with stray lines or points still loads.
        if (!DrawsSurface(p)) return true;
        if (s_->parts.size() >= kMaxModelParts) {
            return Fail(error, "the model has more than " + std::to_string(kMaxModelParts) + " mesh primitives: join its meshes");
        }
        Attributes in;
        if (!ReadAttributes(p, &in, error)) return false;
        std::vector<uint32_t> tris;
        // A negative determinant means that the node mirrors its mesh, which turns the triangles
        // inside out unless their order is flipped too.
        if (!ReadTriangles(p, in.count, Determinant(world) < 0.0, &tris, error)) return false;
        // The running total cannot exceed the limit, because it grows only after this check, so
        // the subtraction does not wrap.
        if (tris.size() / 3 > kMaxModelTriangles - triangles_) {
            return Fail(error, "the model has more than " + std::to_string(kMaxModelTriangles) +
                                   " triangles, the most a car model holds: reduce it (in Blender, with a Decimate modifier)");
        }
        GltfPart part;
        part.node = node;
        // Counted after the triangles are known: a primitive that picks 100 vertices from a shared
        // list of 50000 adds 100 to the total.
        const std::vector<uint32_t> used = KeepUsedVertices(&tris);
        if (used.size() > kMaxModelVertices - vertices_) {
            return Fail(error, "the model has more than " + std::to_string(kMaxModelVertices) +
                                   " vertices, the most a car model holds: reduce it (in Blender, with a Decimate modifier)");
        }
        if (!PlaceVertices(in.lists, used, world, &part, error)) return false;
        part.indices = std::move(tris);
        // A material that does not exist becomes -1, which the paints treat as plain white.
        part.material = p.material >= 0 && static_cast<size_t>(p.material) < m_.materials.size() ? p.material : -1;
        ReadMappings(p, &part);
        // The totals are updated only once the part is complete, for the next primitive's checks.
        vertices_ += used.size();
        triangles_ += part.indices.size() / 3;
        s_->parts.push_back(std::move(part));
        return true;
    }

    // Points and lines draw no surface; nor does a primitive without positions.
    static bool DrawsSurface(const tinygltf::Primitive& p)
    {
        // A mode of -1 means that none was set; it is read as a plain triangle list, the format's
        // default.
        const bool triangles = p.mode == TINYGLTF_MODE_TRIANGLES || p.mode == TINYGLTF_MODE_TRIANGLE_STRIP ||
                               p.mode == TINYGLTF_MODE_TRIANGLE_FAN || p.mode == -1;
        return triangles && p.attributes.find("POSITION") != p.attributes.end();
    }

    // The lists point into the reader's store of decoded accessors and own nothing, so they are
    // usable for as long as the reader exists.
    struct Attributes {
        VertexLists lists;
        size_t count = 0;
    };

    bool ReadAttributes(const tinygltf::Primitive& p, Attributes* in, std::string* error)
    {
        VertexLists& l = in->lists;
        // Positions come first because their number sets how many normals and texture coordinates
        // are acceptable. The larger shared limit applies here, as several primitives may each use
        // a piece of one list.
        l.positions = Accessor(p.attributes.at("POSITION"), 3, kMaxSharedVertices, "positions", error);
        if (l.positions == nullptr) return false;
        in->count = l.positions->size() / 3;
        const auto normal = p.attributes.find("NORMAL");
        if (normal != p.attributes.end() && (l.normals = Accessor(normal->second, 3, in->count, "normals", error)) == nullptr) return false;
        const auto texcoord = p.attributes.find("TEXCOORD_0");
        if (texcoord != p.attributes.end() && (l.uvs = Accessor(texcoord->second, 2, in->count, "texture coordinates", error)) == nullptr) {
            return false;
        }
        // The limit passed above catches lists that are too long when they are first decoded, but
        // not short ones, nor lists already in the store. Equal sizes let one index serve all
        // three lists.
        if ((l.normals != nullptr && l.normals->size() != in->count * 3) || (l.uvs != nullptr && l.uvs->size() != in->count * 2)) {
            return Fail(error, "a primitive's normals or texture coordinates do not match its positions");
        }
        return true;
    }

    // An accessor's values, decoded the first time a primitive asks for them.
    const std::vector<double>* Accessor(int index, int components, size_t maxCount, const std::string& what, std::string* error)
    {
        // The component count is part of the key, so an accessor asked for as pairs is not
        // answered with one decoded as triples.
        const auto key = std::make_pair(index, components);
        const auto found = accessors_.find(key);
        if (found != accessors_.end()) return &found->second;
        std::vector<double> values;
        if (!ReadAccessor(m_, index, components, maxCount, what, &values, error)) return nullptr;
        // Entries of a map do not move when others are added, so pointers handed out earlier stay
        // good.
        return &accessors_.emplace(key, std::move(values)).first->second;
    }

    // Three indices per triangle into the attributes, counter-clockwise,
    // flipped where the node mirrors the model; degenerate ones dropped.
    bool ReadTriangles(const tinygltf::Primitive& p, size_t count, bool mirrored, std::vector<uint32_t>* tris, std::string* error)
    {
        std::vector<double> idx;
        if (p.indices >= 0) {
            // A list of N triangles takes 3 * N indices and a strip just N + 2. The extra 2 leave
            // room for an incomplete last triangle, which is ignored.
            if (!ReadAccessor(m_, p.indices, 1, 3 * kMaxModelTriangles + 2, "indices", &idx, error)) return false;
        } else {
            // Without indices the vertices are taken in order, so their number is held to the same
            // limit before the list is filled.
            if (count > 3 * kMaxModelTriangles + 2) {
                return Fail(error, "the model has more than " + std::to_string(kMaxModelTriangles) +
                                       " triangles, the most a car model holds: reduce it (in Blender, with a Decimate modifier)");
            }
            for (size_t i = 0; i < count; ++i) idx.push_back(static_cast<double>(i));
        }
        for (double i : idx) {
            // All indices are checked before any is narrowed to 32 bits, so the steps below can
            // use them without further tests.
            if (i < 0 || i >= static_cast<double>(count)) return Fail(error, "a primitive's indices name vertices it does not have");
        }
        const auto add = [&](size_t a, size_t b, size_t c) {
            const uint32_t ia = static_cast<uint32_t>(idx[a]), ib = static_cast<uint32_t>(idx[b]), ic = static_cast<uint32_t>(idx[c]);
            // Strips often repeat a vertex to join separate pieces. Such triangles have no area
            // and would only use up the triangle limit.
            if (ia == ib || ib == ic || ia == ic) return;
            // For a mirrored node the last two corners change places: (5, 6, 7) becomes (5, 7, 6).
            tris->insert(tris->end(), {ia, mirrored ? ic : ib, mirrored ? ib : ic});
        };
        if (p.mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
            // Neighbours in a strip run in opposite directions, so every second one has its first
            // two corners swapped. Indices 0 to 3 give (0, 1, 2) and then (2, 1, 3).
            for (size_t i = 2; i < idx.size(); ++i) (i % 2 == 0) ? add(i - 2, i - 1, i) : add(i - 1, i - 2, i);
        } else if (p.mode == TINYGLTF_MODE_TRIANGLE_FAN) {
            // All triangles of a fan share the first vertex: indices 0 to 3 give (0, 1, 2) and (0,
            // 2, 3).
            for (size_t i = 2; i < idx.size(); ++i) add(0, i - 1, i);
        } else {
            for (size_t i = 0; i + 2 < idx.size(); i += 3) add(i, i + 1, i + 2);
        }
        return true;
    }

    void ReadMappings(const tinygltf::Primitive& p, GltfPart* part)
    {
        // -2 means not mapped, which is kept apart from -1, no material. A primitive without the
        // extension thus wears its usual material in every variant.
        part->variantMaterials.assign(s_->variants.size(), -2);
        const auto ext = p.extensions.find("KHR_materials_variants");
        if (ext == p.extensions.end()) return;
        const tinygltf::Value& mappings = ext->second.Get("mappings");
        if (!mappings.IsArray()) return;
        for (size_t i = 0; i < mappings.ArrayLen(); ++i) {
            const tinygltf::Value& mapping = mappings.Get(static_cast<int>(i));
            const tinygltf::Value& material = mapping.Get("material");
            const tinygltf::Value& variants = mapping.Get("variants");
            if (!material.IsNumber() || !variants.IsArray()) continue;
            const double mat = material.GetNumberAsDouble();
            // Compared as a double before the cast, because converting an out-of-range number to
            // int is undefined. The negation also refuses a value that is not a number.
            if (!(mat >= 0 && mat < static_cast<double>(m_.materials.size()))) continue;
            for (size_t k = 0; k < variants.ArrayLen(); ++k) {
                const tinygltf::Value& v = variants.Get(static_cast<int>(k));
                if (!v.IsNumber()) continue;
                const double variant = v.GetNumberAsDouble();
                if (variant >= 0 && variant < static_cast<double>(part->variantMaterials.size())) {
                    // If two mappings name the same variant, the later one stands.
                    part->variantMaterials[static_cast<size_t>(variant)] = static_cast<int>(mat);
                }
            }
        }
    }

    const tinygltf::Model& m_;
    GltfScene* s_;
    std::set<int> seen_;
    // Keeps the decoded lists for the whole walk, trading memory for not decoding a list again for
    // each primitive that shares it.
    std::map<std::pair<int, int>, std::vector<double>> accessors_;
    size_t vertices_ = 0;
    size_t triangles_ = 0;
};

}  // namespace

bool ReadGltf(const std::vector<uint8_t>& bytes, const std::string& baseDir, GltfScene* scene, std::string* error)
{
    *scene = GltfScene{};
    tinygltf::Model model;
    if (!LoadDocument(bytes, baseDir, &model, error)) return false;
    // The model lives only in this function; what the scene needs from it, picture bytes included,
    // is copied. If reading fails, the scene may be left partly filled.
    SceneReader reader(model, scene);
    return reader.Read(error);
}

bool ReadGltfFile(const std::string& path, GltfScene* scene, std::string* error)
{
    struct stat st {};
    // A directory or a pipe is refused before it is opened, as is an oversized file on the next
    // line.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Fail(error, "cannot read " + path + ": not a file");
    if (static_cast<uint64_t>(st.st_size) > kMaxGltfBytes) return Fail(error, path + " is larger than 256 MiB");
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return Fail(error, "cannot read " + path);
    const size_t slash = path.rfind('/');
    // The directory must not be empty, since LoadDocument takes an empty one to mean that no files
    // beside the model may be read. "cars/a.gltf" gives "cars/", and a bare "a.gltf" gives "./".
    const std::string dir = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
    if (!ReadGltf(bytes, dir, scene, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}
