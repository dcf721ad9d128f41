// Assimp's scene into parts: every mesh a node draws, through the node's
// transform, its material's base colour and base-colour picture. Assimp does
// the parsing; the counts are held to a car model's limits here, and
// pictures are read only from the model's own folder.
#include "tools/packlib/AssimpScene.h"

#include "platform/PictureCodec.h"
#include "tools/packlib/ScenePlacement.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

namespace {

// Bounds the recursion in Visit, so that a very deep tree ends in a message and not in an
// exhausted stack. The root counts as depth 0.
constexpr int kMaxNodeDepth = 256;

// The result is false in every case, so a caller can set the message and leave in one statement.
bool Fail(std::string* error, const std::string& message)
{
    *error = message;
    return false;
}

// Changes A to Z only, whatever the locale, and leaves the bytes of UTF-8 names alone.
std::string Lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

std::string Extension(const std::string& path)
{
    // A dot before the last slash belongs to a folder: "a.b/car" has no extension, while
    // "a.b/car.OBJ" gives "obj".
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : Lower(path.substr(dot + 1));
}

bool ReadPlainFile(const std::string& path, std::vector<uint8_t>* bytes)
{
    struct stat st {};
    // Refuses folders and pipes as well as files over the limit, before anything is read. A file
    // that will not open yields no bytes and so fails below.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > kMaxGltfBytes) return false;
    std::ifstream in(path, std::ios::binary);
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad() && !bytes->empty();
}

// A picture the model names, inside the model's folder only: a path that is
// absolute or climbs out of it (as models made on another machine carry) is
// looked for by its file name there.
std::string PictureBeside(const std::string& dir, std::string named)
{
    // Backslashes first, so that a Windows path splits at its folders: "C:\tex\paint.png" is
    // caught by its colon and becomes dir + "paint.png".
    std::replace(named.begin(), named.end(), '\\', '/');
    // An empty name ends up as the folder itself, which ReadPlainFile refuses because it is not a
    // regular file.
    const bool escapes = named.empty() || named[0] == '/' || named.find("..") != std::string::npos || named.find(':') != std::string::npos;
    if (!escapes) return dir + named;
    const size_t slash = named.rfind('/');
    return dir + (slash == std::string::npos ? named : named.substr(slash + 1));
}

// Goes once over one Assimp scene, appending to the GltfScene as it goes. The picture cache and
// the running totals are members, so a reader serves a single scene.
class AssimpReader {
public:
    AssimpReader(const aiScene& a, const std::string& dir, GltfScene* s) : a_(a), dir_(dir), s_(s) {}

    bool Read(std::string* error)
    {
        // Materials come before the nodes because ReadMesh checks each mesh's material index
        // against the list filled here.
        for (unsigned i = 0; i < a_.mNumMaterials; ++i) ReadMaterial(*a_.mMaterials[i]);
        if (a_.mRootNode == nullptr) return Fail(error, "the model has no nodes");
        return Visit(*a_.mRootNode, -1, Transform{}, 0, error);
    }

private:
    void ReadMaterial(const aiMaterial& m)
    {
        // One entry is pushed for each Assimp material, even one with nothing set, so that
        // Assimp's material indices stay valid in the scene's list.
        GltfMaterial out;
        aiString name;
        if (m.Get(AI_MATKEY_NAME, name) == AI_SUCCESS) out.name = name.C_Str();
        aiColor4D colour(1.0f, 1.0f, 1.0f, 1.0f);
        // The base colour is preferred; the diffuse colour stands in for formats that have no
        // other.
        if (m.Get(AI_MATKEY_BASE_COLOR, colour) == AI_SUCCESS || m.Get(AI_MATKEY_COLOR_DIFFUSE, colour) == AI_SUCCESS) {
            const float c[4] = {colour.r, colour.g, colour.b, colour.a};
            // Held to 0 to 1: 1.7 becomes 1 and -0.2 becomes 0. The finite test comes first
            // because a NaN would not be clamped reliably; it becomes 1.
            for (int k = 0; k < 4; ++k) out.baseColour[k] = std::isfinite(c[k]) ? std::min(1.0f, std::max(0.0f, c[k])) : 1.0f;
        }
        aiString picture;
        if (m.GetTexture(aiTextureType_BASE_COLOR, 0, &picture) == AI_SUCCESS || m.GetTexture(aiTextureType_DIFFUSE, 0, &picture) == AI_SUCCESS) {
            out.image = Picture(picture.C_Str());
        }
        s_->materials.push_back(out);
    }

    // The picture's index among the scene's images, read once; -1 when it
    // cannot be read (the material keeps its plain colour).
    int Picture(const std::string& named)
    {
        // Failures are remembered too, as -1, so a picture that several materials name is tried
        // once and noted once.
        const auto known = pictures_.find(named);
        if (known != pictures_.end()) return known->second;
        std::vector<uint8_t> bytes;
        std::string label = named;
        if (const aiTexture* embedded = a_.GetEmbeddedTexture(named.c_str())) {
            label = "the picture inside the model (" + named + ")";
            EmbeddedPicture(*embedded, &bytes);
        } else {
            const std::string path = PictureBeside(dir_, named);
            label = "\"" + named + "\"" + (path == dir_ + named ? "" : " (looked for as " + path + ")");
            ReadPlainFile(path, &bytes);
        }
        int index = -1;
        // Both branches leave bytes empty when they get nothing. That costs a note, not the
        // import.
        if (bytes.empty()) {
            s_->notes.push_back("the picture " + label + " cannot be read: its parts wear their material's plain colour");
        } else {
            // images and imageNames grow together, so one index serves both.
            index = static_cast<int>(s_->images.size());
            s_->images.push_back(std::move(bytes));
            s_->imageNames.push_back(label);
        }
        pictures_[named] = index;
        return index;
    }

    // An embedded picture: a file's bytes (height 0), or raw B, G, R, A texels.
    static void EmbeddedPicture(const aiTexture& t, std::vector<uint8_t>* bytes)
    {
        if (t.pcData == nullptr) return;
        // With height 0 the width counts bytes, not texels, though pcData is still typed as
        // texels; hence the cast.
        if (t.mHeight == 0) {
            const uint8_t* data = reinterpret_cast<const uint8_t*>(t.pcData);
            bytes->assign(data, data + t.mWidth);
            return;
        }
        // Keeps the int casts below in range and the buffer to at most 1 GiB. Returning with bytes
        // empty makes the caller write its note.
        if (t.mWidth > 16384 || t.mHeight > 16384) return;
        std::vector<unsigned char> rgba;
        rgba.reserve(static_cast<size_t>(t.mWidth) * t.mHeight * 4);
        for (size_t i = 0; i < static_cast<size_t>(t.mWidth) * t.mHeight; ++i) rgba.insert(rgba.end(), {t.pcData[i].r, t.pcData[i].g, t.pcData[i].b, t.pcData[i].a});
        std::vector<unsigned char> png;
        std::string why;
        // Rows are width * 4 bytes at 32 bits a texel. The encoder's reason is dropped, since the
        // caller's note covers a failure.
        if (EncodePng(rgba.data(), static_cast<int>(t.mWidth), static_cast<int>(t.mHeight), static_cast<int>(t.mWidth) * 4, 32, &png, &why)) {
            bytes->assign(png.begin(), png.end());
        }
    }

    static Transform TransformOf(const aiMatrix4x4& m)
    {
        // Assimp's rows are ours columns: (a1 a2 a3 a4) is the first row, a4 the x translation.
        const double rows[4][4] = {{m.a1, m.a2, m.a3, m.a4}, {m.b1, m.b2, m.b3, m.b4}, {m.c1, m.c2, m.c3, m.c4}, {m.d1, m.d2, m.d3, m.d4}};
        Transform t;
        // Row r, column c goes to m[c * 4 + r], so the translation a4, b4, c4 lands in m[12],
        // m[13], m[14].
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) t.m[c * 4 + r] = rows[r][c];
        return t;
    }

    // Adds the node, then its meshes, then its children, so a parent's index is lower than its
    // children's. A mesh that several nodes draw is read once for each, becomes a part each time,
    // and counts toward the limits each time.
    bool Visit(const aiNode& node, int parent, const Transform& parentWorld, int depth, std::string* error)
    {
        if (depth > kMaxNodeDepth) return Fail(error, "the node tree is more than 256 levels deep");
        // The parent stands on the left: a vertex goes through the node's own transform first,
        // then through those above it.
        const Transform world = Multiply(parentWorld, TransformOf(node.mTransformation));
        if (!IsFinite(world)) return Fail(error, "node \"" + std::string(node.mName.C_Str()) + "\" has a transform that is not finite");
        // Taken before the push, so it is the index this node is about to get. It also names a
        // nameless node, such as "node 3" for the fourth.
        const int self = static_cast<int>(s_->nodes.size());
        const std::string name = node.mName.length > 0 ? node.mName.C_Str() : "node " + std::to_string(self);
        s_->nodes.push_back(GltfNode{name, parent});
        for (unsigned i = 0; i < node.mNumMeshes; ++i) {
            if (node.mMeshes[i] >= a_.mNumMeshes) return Fail(error, "node \"" + name + "\" names a mesh that does not exist");
            if (!ReadMesh(*a_.mMeshes[node.mMeshes[i]], self, world, error)) return false;
        }
        for (unsigned i = 0; i < node.mNumChildren; ++i) {
            if (!Visit(*node.mChildren[i], self, world, depth + 1, error)) return false;
        }
        return true;
    }

    bool ReadMesh(const aiMesh& mesh, int node, const Transform& world, std::string* error)
    {
        // A mesh without triangles is skipped, not an error; mPrimitiveTypes is a set of bits.
        if ((mesh.mPrimitiveTypes & aiPrimitiveType_TRIANGLE) == 0 || mesh.mVertices == nullptr) return true;
        if (s_->parts.size() >= kMaxModelParts) {
            return Fail(error, "the model has more than " + std::to_string(kMaxModelParts) + " meshes: join them");
        }
        // A negative determinant means the transform mirrors, which would turn faces inside out.
        // Swapping the last two corners undoes that: (4, 5, 6) is stored as (4, 6, 5).
        const bool mirrored = Determinant(world) < 0.0;
        std::vector<uint32_t> tris;
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace& face = mesh.mFaces[f];
            if (face.mNumIndices != 3) continue;
            const unsigned* i = face.mIndices;
            // Must come before the indices are used, as they pick entries from lists of
            // mNumVertices vertices.
            if (i[0] >= mesh.mNumVertices || i[1] >= mesh.mNumVertices || i[2] >= mesh.mNumVertices) {
                return Fail(error, "a face names vertices its mesh does not have");
            }
            // A triangle with a repeated corner has no area; it is dropped here and so does not
            // count toward the limit.
            if (i[0] == i[1] || i[1] == i[2] || i[0] == i[2]) continue;
            tris.insert(tris.end(), {i[0], mirrored ? i[2] : i[1], mirrored ? i[1] : i[2]});
        }
        // Written as a subtraction from the limit, which cannot wrap: triangles_ grows only after
        // this test has passed, so it stays at or below the maximum.
        if (tris.size() / 3 > kMaxModelTriangles - triangles_) {
            return Fail(error, "the model has more than " + std::to_string(kMaxModelTriangles) +
                                   " triangles, the most a car model holds: reduce it (in Blender, with a Decimate modifier)");
        }
        // The vertex limit is tested against the list returned here, not against mNumVertices.
        const std::vector<uint32_t> used = KeepUsedVertices(&tris);
        if (used.size() > kMaxModelVertices - vertices_) {
            return Fail(error, "the model has more than " + std::to_string(kMaxModelVertices) +
                                   " vertices, the most a car model holds: reduce it (in Blender, with a Decimate modifier)");
        }
        // These hold all the mesh's vertices in their own order, so the mesh's vertex numbers
        // still index them.
        std::vector<double> positions, normals, uvs;
        for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
            positions.insert(positions.end(), {mesh.mVertices[v].x, mesh.mVertices[v].y, mesh.mVertices[v].z});
            if (mesh.mNormals != nullptr) normals.insert(normals.end(), {mesh.mNormals[v].x, mesh.mNormals[v].y, mesh.mNormals[v].z});
            if (mesh.mTextureCoords[0] != nullptr) uvs.insert(uvs.end(), {mesh.mTextureCoords[0][v].x, mesh.mTextureCoords[0][v].y});
        }
        VertexLists lists;
        // Only pointers are handed over, so the vectors must live until PlaceVertices returns.
        // Null stands for a mesh without normals or texture coordinates.
        lists.positions = &positions;
        lists.normals = mesh.mNormals != nullptr ? &normals : nullptr;
        lists.uvs = mesh.mTextureCoords[0] != nullptr ? &uvs : nullptr;
        GltfPart part;
        part.node = node;
        if (!PlaceVertices(lists, used, world, &part, error)) return false;
        part.indices = std::move(tris);
        // -1 marks a part whose material index is out of range.
        part.material = mesh.mMaterialIndex < s_->materials.size() ? static_cast<int>(mesh.mMaterialIndex) : -1;
        // Totals move only once the part has been placed. The triangles are counted from
        // part.indices, as tris has been moved from, and before part itself is moved away.
        vertices_ += used.size();
        triangles_ += part.indices.size() / 3;
        s_->parts.push_back(std::move(part));
        return true;
    }

    // Borrowed, like s_: both must outlive the reader.
    const aiScene& a_;
    std::string dir_;
    GltfScene* s_;
    std::map<std::string, int> pictures_;
    // Totals over the parts read so far, since the limits are for the whole model and not for one
    // mesh.
    size_t vertices_ = 0;
    size_t triangles_ = 0;
};

}  // namespace

// The scene is emptied first and filled as reading goes on, so after a failure it may hold part of
// a model; use it only when the result is true.
bool ReadAssimpFile(const std::string& path, GltfScene* scene, std::string* error)
{
    *scene = GltfScene{};
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Fail(error, "cannot read " + path + ": not a file");
    // Checked before Assimp opens the file, so that an oversized one is never parsed.
    if (static_cast<uint64_t>(st.st_size) > kMaxGltfBytes) return Fail(error, path + " is larger than 256 MiB");
    // The importer owns the aiScene that ReadFile returns, so it must live as long as the reader;
    // what is kept has to be copied into the scene.
    Assimp::Importer importer;
    const std::string extension = Extension(path);
    if (extension.empty() || !importer.IsExtensionSupported("." + extension)) {
        return Fail(error, path + ": not a model format tarvo-pack reads (glTF .glb or .gltf, or what Assimp reads: .obj, .fbx, .dae, "
                                  ".3ds, .ply, .blend from before 2.80 and others)");
    }
    // Works together with aiProcess_SortByPType below, which splits mixed meshes by kind and drops
    // the kinds named here.
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    // The axes stay as the file has them, so that --front names the axis the
    // user's modeller shows; the wheels tell up from down.
    importer.SetPropertyBool(AI_CONFIG_IMPORT_COLLADA_IGNORE_UP_DIRECTION, true);
    // Smooth normals are made only for meshes that bring none. FlipUVs puts v = 0 at the picture's
    // top, as glTF has it.
    const aiScene* read = importer.ReadFile(path, aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_SortByPType |
                                                      aiProcess_GenSmoothNormals | aiProcess_FlipUVs | aiProcess_ValidateDataStructure);
    if (read == nullptr) return Fail(error, path + ": not a readable model: " + importer.GetErrorString());
    const size_t slash = path.rfind('/');
    // Keeps the trailing slash, because PictureBeside joins without adding one: "models/car.obj"
    // gives "models/", and a bare "car.obj" gives "./".
    const std::string dir = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
    AssimpReader reader(*read, dir, scene);
    if (!reader.Read(error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}

// Chooses by extension, whatever its case: "CAR.GLB" goes to ReadGltfFile. Everything else, a name
// without extension included, goes to ReadAssimpFile, which refuses what Assimp does not support.
bool ReadModelFile(const std::string& path, GltfScene* scene, std::string* error)
{
    const std::string extension = Extension(path);
    if (extension == "glb" || extension == "gltf") return ReadGltfFile(path, scene, error);
    return ReadAssimpFile(path, scene, error);
}
