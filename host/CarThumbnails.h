// Thumbnails of car types for the settings window: each car in its first
// paint, drawn with the showroom's code between frames on the window's own
// context, kept as a PNG in the cache folder under a name made of the file's
// path, size and modification time, so that a changed file is drawn again.
// Reading and writing the cache runs on the job queue's workers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class JobQueue;

constexpr int kThumbnailWidth = 192;
constexpr int kThumbnailHeight = 120;

class CarThumbnails {
public:
    // cacheFolder ends in '/' and is made when the first thumbnail is kept;
    // with "" nothing is kept and every thumbnail is drawn.
    CarThumbnails(std::string cacheFolder, JobQueue* jobs);
    ~CarThumbnails();  // deletes the textures: the window's context must be current
    CarThumbnails(const CarThumbnails&) = delete;
    CarThumbnails& operator=(const CarThumbnails&) = delete;

    // Asks for the thumbnail of a car data file (its full path); asking again is free.
    void Want(const std::string& carFile);
    // The thumbnail's texture, 0 while it is being made or when the type does not load.
    uint32_t Texture(const std::string& carFile) const;
    // The type's number of paints, 0 while unknown.
    int Paints(const std::string& carFile) const;
    // Between frames, with the window's context current: draws at most one
    // thumbnail that the cache did not have. True while work is left.
    bool Step();

    // The cache file for a car data file as it is now, "" when it cannot be read.
    std::string CacheFile(const std::string& carFile) const;
    int drawn() const { return drawn_; }

private:
    struct Entry {
        enum State { Reading, ToDraw, Ready, Failed } state = Reading;
        uint32_t texture = 0;
        int paints = 0;
        std::string cacheFile;
    };
    void Upload(Entry* entry, const unsigned char* rgb);

    std::string cacheFolder_;
    JobQueue* jobs_;
    std::map<std::string, Entry> entries_;
    std::vector<uint64_t> jobIds_;  // cancelled with the thumbnails, so no completion outlives them
    int drawn_ = 0;
};
