// Car-type thumbnails: the cache is looked up and written and the car files
// read on the job queue, missing thumbnails are drawn one per call between
// frames with the showroom's code, and every texture is made on the window's
// thread.
#include "host/CarThumbnails.h"

#include "host/Showroom.h"
#include "host/ThumbnailCar.h"
#include "platform/AtomicFile.h"
#include "platform/BackgroundJobs.h"
#include "platform/Paths.h"
#include "platform/PictureCodec.h"

#include <GL/gl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Car files read by workers at once: enough to keep the window's thread fed
// with one thumbnail a frame, few enough to leave the preview its processor.
constexpr int kReadsAtOnce = 2;

// Passed from the worker to the window's thread. Only found tells a hit: paints may already be set
// when the picture then turns out to be unusable. The rows of rgb follow each other without
// padding.
struct CachedPicture {
    bool found = false;
    int paints = 0;
    std::vector<unsigned char> rgb;
};

// The picture and its paint count ("<name>.paints" beside it), when both are
// there and the picture is of the thumbnail's size.
CachedPicture ReadCache(const std::string& cacheFile)
{
    CachedPicture out;
    std::ifstream paints(cacheFile + ".paints");
    if (!(paints >> out.paints) || out.paints < 1) return out;
    DecodedPicture picture;
    if (!DecodePictureFile(cacheFile.c_str(), nullptr, &picture, nullptr)) return out;
    if (picture.width != kThumbnailWidth || picture.height != kThumbnailHeight || picture.bitsPerPixel != 24)
        return out;
    // Decoded rows may be padded to their stride, while Upload expects none, so each row is copied
    // on its own.
    out.rgb.resize(static_cast<size_t>(kThumbnailWidth) * kThumbnailHeight * 3);
    for (int y = 0; y < kThumbnailHeight; ++y)
        std::copy_n(&picture.pixels[static_cast<size_t>(y) * picture.stride], kThumbnailWidth * 3,
                    &out.rgb[static_cast<size_t>(y) * kThumbnailWidth * 3]);
    out.found = true;
    return out;
}

// Runs on a worker. A failure at any step costs only another drawing later, so nothing is
// reported.
void WriteCache(const std::string& folder, const std::string& cacheFile, const std::vector<unsigned char>& rgb,
                int paints)
{
    std::string error;
    if (!MakeFolders(folder)) return;  // no cache: the thumbnail is drawn again next time
    // both written whole, the picture first: a count without its picture
    // would be left for good, a picture without its count is drawn again
    if (!WritePngFile(cacheFile, rgb.data(), kThumbnailWidth, kThumbnailHeight, kThumbnailWidth * 3, 24, &error)) return;
    const std::string count = std::to_string(paints) + "\n";
    if (!WriteFileAtomically(cacheFile + ".paints", count.data(), count.size(), &error)) std::remove(cacheFile.c_str());
}

}  // namespace

CarThumbnails::CarThumbnails(std::string cacheFolder, JobQueue* jobs)
    : cacheFolder_(std::move(cacheFolder)), jobs_(jobs)
{
    // what a window killed while writing a thumbnail left behind
    if (!cacheFolder_.empty()) RemoveStaleTemporaries(cacheFolder_);
}

// The jobs hold this object's address, so they are cancelled before its entries go. Ids are never
// taken out of jobIds_, so finished jobs are cancelled too. The queue must outlive this object,
// and the GL context must be current here for the textures.
CarThumbnails::~CarThumbnails()
{
    for (uint64_t id : jobIds_) jobs_->Cancel(id);
    for (auto& [file, entry] : entries_)
        if (entry.texture != 0) glDeleteTextures(1, &entry.texture);
}

// Size and modification time to the nanosecond are part of the key, so an edited car file gets a
// new name and its old thumbnail is no longer found. The name is 16 hex digits and ".png", 20
// characters in a buffer of 32. The folder must end in '/', as the name is appended directly. An
// empty result means no caching.
std::string CarThumbnails::CacheFile(const std::string& carFile) const
{
    struct stat info = {};
    if (cacheFolder_.empty() || stat(carFile.c_str(), &info) != 0) return "";
    const std::string key = carFile + "\n" + std::to_string(info.st_size) + "\n" +
                            std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
    char name[32] = {};
    std::snprintf(name, sizeof name, "%016zx.png", std::hash<std::string>{}(key));
    return cacheFolder_ + name;
}

// Only the first call for a file does anything, so asking every frame is cheap, and a car that
// failed is not tried again.
void CarThumbnails::Want(const std::string& carFile)
{
    if (entries_.count(carFile) != 0) return;
    Entry& entry = entries_[carFile];
    struct stat info = {};
    if (stat(carFile.c_str(), &info) != 0) {
        entry.state = Entry::Failed;
        entry.problem = carFile + ": " + std::strerror(errno);
        return;
    }
    entry.cacheFile = CacheFile(carFile);
    if (entry.cacheFile.empty()) {
        entry.state = Entry::Waiting;  // no cache folder: drawn every time
        return;
    }
    const std::string cacheFile = entry.cacheFile;
    // The worker only reads the cache files. Entries and GL are touched in the returned completion
    // alone, which is why entries_ needs no lock. A miss moves the entry to Waiting, where Step
    // picks it up.
    jobIds_.push_back(jobs_->Post([this, carFile, cacheFile](const std::atomic<bool>&) -> JobQueue::Completion {
        auto cached = std::make_shared<CachedPicture>(ReadCache(cacheFile));
        return [this, carFile, cached] {
            Entry& e = entries_[carFile];
            if (!cached->found) {
                e.state = Entry::Waiting;
                return;
            }
            e.paints = cached->paints;
            Upload(&e, cached->rgb.data());
        };
    }));
}

void CarThumbnails::Upload(Entry* entry, const unsigned char* rgb)
{
    glGenTextures(1, &entry->texture);
    glBindTexture(GL_TEXTURE_2D, entry->texture);
    // Without this the default filter asks for mipmaps, and a texture that has none is incomplete
    // and does not show.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // Rows are packed, and the default alignment of 4 would skew the picture whenever three times
    // the width is no multiple of 4. The earlier value is put back for whoever draws next.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, kThumbnailWidth, kThumbnailHeight, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    entry->state = Entry::Ready;
}

uint32_t CarThumbnails::Texture(const std::string& carFile) const
{
    const auto found = entries_.find(carFile);
    return found != entries_.end() ? found->second.texture : 0;
}

int CarThumbnails::Paints(const std::string& carFile) const
{
    const auto found = entries_.find(carFile);
    return found != entries_.end() ? found->second.paints : 0;
}

std::string CarThumbnails::Problem(const std::string& carFile) const
{
    const auto found = entries_.find(carFile);
    return found != entries_.end() ? found->second.problem : std::string();
}

// State and count change before the job is posted, so the next Step neither posts the same car
// twice nor exceeds the limit. The count drops in the completion, whether the read worked or not.
void CarThumbnails::PostRead(const std::string& carFile)
{
    entries_[carFile].state = Entry::Preparing;
    ++reading_;
    jobIds_.push_back(jobs_->Post([this, carFile](const std::atomic<bool>&) -> JobQueue::Completion {
        auto car = std::make_shared<ThumbnailCar>();
        auto error = std::make_shared<std::string>();
        const bool read = ReadThumbnailCar(carFile, car.get(), error.get());
        return [this, carFile, car, error, read] {
            --reading_;
            Entry& e = entries_[carFile];
            if (!read) {
                e.state = Entry::Failed;
                e.problem = *error;
            } else {
                e.state = Entry::Prepared;
                e.paints = car->paints;
                e.car = car;
            }
        };
    }));
}

void CarThumbnails::Draw(const std::string& carFile, Entry* entry)
{
    // Shared, because the cache job below still needs the pixels after this method has returned.
    auto rgb = std::make_shared<std::vector<unsigned char>>();
    std::string error;
    const bool drawn = DrawThumbnailCar(entry->car.get(), kThumbnailWidth, kThumbnailHeight, rgb.get(), &error);
    // The car's data is needed for one drawing only and is let go whether or not that worked.
    entry->car.reset();
    if (!drawn) {
        error = carFile + ": " + error;
        entry->state = Entry::Failed;
        entry->problem = error;
        return;
    }
    ++drawn_;
    Upload(entry, rgb->data());
    if (entry->cacheFile.empty()) return;
    const std::string folder = cacheFolder_;
    const std::string cacheFile = entry->cacheFile;
    const int paints = entry->paints;
    // Captures copies and not this object, so the write does not depend on the entry. There is
    // nothing to do afterwards, hence the empty completion.
    jobIds_.push_back(jobs_->Post([folder, cacheFile, rgb, paints](const std::atomic<bool>&) {
        WriteCache(folder, cacheFile, *rgb, paints);
        return JobQueue::Completion();
    }));
}

// Call it once per frame until it returns false. With three uncached cars waiting, one call posts
// two reads and leaves the third Waiting; later calls draw one prepared car each. The car drawn in
// this call is not counted as left, so the call that draws the last one already returns false.
bool CarThumbnails::Step()
{
    jobs_->DeliverFinished();
    bool left = false;
    std::pair<const std::string, Entry>* next = nullptr;
    for (auto& item : entries_) {
        Entry& entry = item.second;
        // Finds an existing key, so the map does not change under the loop. The entry is Preparing
        // by the time the switch looks at it.
        if (entry.state == Entry::Waiting && reading_ < kReadsAtOnce) PostRead(item.first);
        switch (entry.state) {
        case Entry::Reading:
        case Entry::Waiting:
        case Entry::Preparing: left = true; break;
        case Entry::Prepared:
            if (next != nullptr) left = true;
            else next = &item;
            break;
        case Entry::Ready:
        case Entry::Failed: break;
        }
    }
    // Drawn after the loop, so that reads for other cars are already under way meanwhile.
    if (next != nullptr) Draw(next->first, &next->second);
    return left;
}
