// Thumbnails of car types for the settings window: each car in its first
// paint, drawn with the showroom's code, kept as a PNG in the cache folder
// under a name made of the file's path, size and modification time, so that a
// changed file is drawn again. Reading and writing the cache, the file's
// check, its model and the decode of its paint run on the job queue's
// workers; only the upload, the draw and the read-back are left for the
// window's context, one thumbnail between two frames.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class JobQueue;
struct ThumbnailCar;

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
    // Why the type gets no thumbnail (it does not load), "" otherwise.
    std::string Problem(const std::string& carFile) const;
    // Between frames, with the window's context current: hands the workers
    // what they can do and draws at most one thumbnail that the cache did
    // not have. True while work is left.
    bool Step();

    // The cache file for a car data file as it is now, "" when it cannot be read.
    std::string CacheFile(const std::string& carFile) const;
    int drawn() const { return drawn_; }

private:
    struct Entry {
        // Reading: the cache is looked up. Waiting: for a worker to read the
        // file. Preparing: a worker reads it. Prepared: read, to be drawn.
        enum State { Reading, Waiting, Preparing, Prepared, Ready, Failed } state = Reading;
        uint32_t texture = 0;
        int paints = 0;
        std::string cacheFile;
        std::shared_ptr<ThumbnailCar> car;  // while Prepared
        std::string problem;
    };
    void Upload(Entry* entry, const unsigned char* rgb);
    void PostRead(const std::string& carFile);
    void Draw(const std::string& carFile, Entry* entry);

    std::string cacheFolder_;
    JobQueue* jobs_;
    std::map<std::string, Entry> entries_;
    std::vector<uint64_t> jobIds_;  // cancelled with the thumbnails, so no completion outlives them
    int drawn_ = 0;
    int reading_ = 0;  // files being read by workers
};
