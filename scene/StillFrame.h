// A copy of what a frame drew under its moving parts while the camera holds
// still: the sky, the ground and the skid marks that are laid. The frames
// after it start from the copy and draw only the marks still changing and
// the cars over it. The copy is put back pixel for pixel, so a frame drawn
// from it is the frame drawn in full.
#pragma once

#include <cstdint>

// The largest view whose frame is copied: 4 MiB of colours (1280 x 800).
// With the laid marks painted into the ground's tiles, drawing the ground
// costs about what putting the copy back does: at 1920 x 1080 a full ring's
// overview took 19.1, 18.0 and 18.8 ms a frame without the copy against
// 21.6, 17.6 and 20.7 with it (seeds 2, 5 and 6), and the copy's memory
// grows with the pixels (8 MB there). Small views keep it for the grounds
// whose marks stay strips.
constexpr int64_t kLargestCopiedPixels = 1024 * 1024;

struct FrameView;

// Everything the pixels under the marks depend on. Only 4-byte members, so
// that two keys compare byte for byte.
struct StillFrameKey {
    float modelview[16] = {};
    float projection[16] = {};
    int32_t viewport[4] = {};
    float shade = 1.0f;        // the share of each colour a partial darkening keeps
    uint32_t ground = 0;       // texture
    uint32_t skyList = 0;      // 0: no sky drawn
    uint32_t tiled = 0;
    uint32_t groundOpaque = 0;
    uint32_t markLayer = 0;    // what the mark layer over the ground shows

    bool operator==(const StillFrameKey& other) const;
};

// The key of what the frame seen through view would draw with these choices.
StillFrameKey StillFrameKeyFor(const FrameView& view, float shade, uint32_t ground, uint32_t skyList, bool tiled,
                               bool groundOpaque);

class StillFrame {
public:
    StillFrame() = default;
    StillFrame(const StillFrame&) = delete;
    StillFrame& operator=(const StillFrame&) = delete;

    // True when the copy shows what key would draw with every skid slot
    // below its prefix as it was then: no slot below it changed since.
    bool Holds(const StillFrameKey& key, int32_t lowestChangedSkid) const;
    int32_t prefix() const { return prefix_; }
    // Copies the frame's colours as they are now, the marks of the slots
    // below prefix drawn. False when the context cannot keep a copy, or the
    // view has more than largestPixels.
    bool Capture(const StillFrameKey& key, int32_t prefix);
    void Restore() const;
    void Drop() { valid_ = false; }
    // Its OpenGL objects, with the context current.
    void Release();

    int64_t largestPixels = kLargestCopiedPixels;

private:
    uint32_t framebuffer_ = 0;
    uint32_t colour_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    bool valid_ = false;
    bool unsupported_ = false;
    StillFrameKey key_;
    int32_t prefix_ = 0;
};
