// Ground pictures from files: the scan of a picture folder, the random choice,
// and the resampled upload at a texture size chosen by the detail.
#include "image/Pics.h"

#include "image/JPGLoader.h"
#include "image/Texture.h"
#include "platform/BoundedDecode.h"
#include "platform/DecodeFailures.h"
#include "platform/PictureCodec.h"

#include <GL/gl.h>
#include <dirent.h>
#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
constexpr size_t kPathBytes = 16384;

struct PictureScan {
    std::string root;  // the folder's real path, without a final '/' (except "/")
    int entriesLeft = kPictureScanEntries;
    std::vector<std::string> found;
};

bool InsideRoot(const PictureScan& scan, const std::string& real)
{
    if (scan.root == "/") return true;
    return real.size() > scan.root.size() && real.compare(0, scan.root.size(), scan.root) == 0 &&
           real[scan.root.size()] == '/';
}

// relative is "" or ends in '/'; depth counts the folders above this one.
void ScanFolder(PictureScan* scan, const std::string& relative, int depth)
{
    const std::string folder = scan->root == "/" ? "/" + relative : scan->root + "/" + relative;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = readdir(dir)) {
        if (scan->entriesLeft <= 0) break;
        --scan->entriesLeft;
        const char* const name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        const std::string path = folder + name;
        if (path.size() >= kPathBytes) continue;
        struct stat info = {};
        if (lstat(path.c_str(), &info) != 0) continue;
        if (S_ISLNK(info.st_mode)) {
            // a link counts only as a file inside the folder
            char real[PATH_MAX] = {};
            if (!IsPictureFileName(name) || realpath(path.c_str(), real) == nullptr || !InsideRoot(*scan, real) ||
                stat(real, &info) != 0 || !S_ISREG(info.st_mode))
                continue;
            scan->found.push_back(relative + name);
        } else if (S_ISREG(info.st_mode)) {
            if (IsPictureFileName(name)) scan->found.push_back(relative + name);
        } else if (S_ISDIR(info.st_mode) && depth < kPictureFolderDepth && name[0] != '.') {
            ScanFolder(scan, relative + name + "/", depth + 1);
        }
    }
    closedir(dir);
}
}  // namespace

std::vector<std::string> ListPictureFiles(const char* folder)
{
    PictureScan scan;
    char real[PATH_MAX] = {};
    if (folder == nullptr || realpath(folder, real) == nullptr) return {};
    scan.root = real;
    ScanFolder(&scan, "", 0);
    return scan.found;
}

int CountPictureFiles(const char* folder) { return static_cast<int>(ListPictureFiles(folder).size()); }

bool ChooseRandomImageFile(const char* folder, char* nameOut)
{
    const std::vector<std::string> pictures = ListPictureFiles(folder);
    if (pictures.empty()) return false;
    const std::string& chosen = pictures[static_cast<size_t>(rand()) % pictures.size()];
    if (chosen.size() >= kPathBytes) return false;
    std::memcpy(nameOut, chosen.c_str(), chosen.size() + 1);
    return true;
}

bool LoadPicture(const char* folder, Texture* t, int detail, std::string* boundHit)
{
    char name[kPathBytes] = {};
    if (!ChooseRandomImageFile(folder, name)) return false;
    std::string path = folder;
    if (path.size() > 2 && path.back() != '/') path += '/';
    path += name;
    if (path.size() >= kPathBytes) return false;
    return loadPicFile(path.c_str(), t, detail, boundHit);
}

namespace {
// The texture size for a picture at detail in the current context.
SizeWanted TextureSizeFor(int detail)
{
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    return SizeWanted::Texture(detail, static_cast<unsigned>(maxSize > 0 ? maxSize : 64));
}
}  // namespace

bool StartPicFile(const char* path, int detail, StartedPicture* out)
{
    std::vector<unsigned char> bytes;
    if (!ReadPictureFile(path, &bytes, nullptr)) return false;
    out->path = path;
    out->detail = detail;
    return out->decode.Start(bytes.data(), bytes.size(), TextureSizeFor(detail), DecodeBounds{}, nullptr);
}

bool loadPicFile(const char* path, Texture* t, int detail, std::string* boundHit)
{
    return loadPicFile(path, t, detail, boundHit, nullptr);
}

bool loadPicFile(const char* path, Texture* t, int detail, std::string* boundHit, StartedPicture* started)
{
    const SizeWanted textureSize = TextureSizeFor(detail);
    // A JPEG much larger than its texture is decoded at a reduced scale that
    // still covers the texture, and resampled from there.
    // in a child process with a deadline and a memory limit: no file can hang
    // the start or take the machine's memory
    DecodedPicture picture;
    std::string why;
    DecodeEnd end = DecodeEnd::Failed;
    if (started != nullptr && started->decode.started() && started->path == path && started->detail == detail) {
        end = started->decode.Finish(&picture, &why);
        if (end != DecodeEnd::Decoded) why = std::string(path) + ": " + why;
    } else {
        end = DecodePictureFileBounded(path, textureSize, &picture, &why);
    }
    if (end != DecodeEnd::Decoded) {
        // counted for the run's end; the ground's caller says it
        if (end != DecodeEnd::Stopped) NoteDecodeFailure(path, why, false);
        // a quit signal ends the run anyway: nothing to tell
        if (boundHit != nullptr && (end == DecodeEnd::TooSlow || end == DecodeEnd::TooLarge || end == DecodeEnd::Crashed)) *boundHit = why;
        return false;
    }
    const PictureSize texture = textureSize.For(picture.own);
    const auto tw = static_cast<uint32_t>(texture.width);
    const auto th = static_cast<uint32_t>(texture.height);

    unsigned char* pixels = ResampleBottomUp(picture, tw, th);
    if (pixels == nullptr) return false;
    t->type = picture.bitsPerPixel == 32 ? GL_RGBA : GL_RGB;
    t->width = tw;
    t->height = th;
    t->imageData = pixels;
    const bool uploaded = BuildTexture(t, 0);
    t->width = static_cast<uint32_t>(picture.own.width);
    t->height = static_cast<uint32_t>(picture.own.height);
    return uploaded;
}
