// The skid marks that no longer change, drawn once into a layer laid over the
// ground's central picture: a frame draws them as one quad, and only the
// marks still growing, fading or close to fading as strips of their own. A
// ring of a hundred thousand marks then costs a frame little more than one
// of a thousand.
#pragma once

#include <cstdint>
#include <vector>

struct MAINCLASS;

class MarkLayer {
public:
    MarkLayer() = default;
    MarkLayer(const MarkLayer&) = delete;
    MarkLayer& operator=(const MarkLayer&) = delete;

    // For a newly set-up world: its ring's size, the ground it covers and
    // the view's size, which sets its resolution. Holds nothing yet.
    void Reset(const MAINCLASS& world, int viewWidth, int viewHeight);
    // Between the world's step and the frame's draw (the world's frustum is
    // not used): takes newly laid marks in, goes on with a rebuild, and lets
    // the layer go before a mark in it starts to fade.
    void Update(const MAINCLASS& world);
    // The layer over the ground, blended; nothing when it is not shown.
    void Draw(const MAINCLASS& world) const;
    // Per slot, whether the shown layer holds its mark; null when none is shown.
    const uint8_t* Holds() const { return shown_ ? front().holds.data() : nullptr; }
    bool shown() const { return shown_; }
    int32_t marks() const { return shown_ ? front().marks : 0; }
    // Rings whose marks the layer could hold are fewer than this are drawn
    // as strips. Measured at 1920 x 1080, a layer over a full ring of 1000
    // cost a frame 2 to 6 ms more than the strips it spared (its pass over
    // the ground outweighs the marks, a third of which lie off the central
    // picture and stay strips), so no ring within today's budget takes one.
    int32_t marksWorthALayer = 2048;
    // Changes whenever what Draw shows changes.
    uint32_t version() const { return version_; }
    int64_t Bytes() const;  // of its textures
    // Its OpenGL objects, with the context current.
    void Release();

private:
    struct Side {
        uint32_t texture = 0;
        std::vector<uint8_t> holds;  // per slot
        int32_t marks = 0;
        int32_t start = 0;  // the oldest slot it may hold: every mark it holds lies from here to end
        int32_t end = 0;    // the slot after the last one its walk looked at
    };
    enum class Walk { None, Amortised, AtOnce };

    bool Supported();
    bool Prepare(Side* side);  // its texture made, cleared, nothing held
    void Bind(const Side& side) const;
    // Walks side's slots from its end on, drawing the marks that may be
    // held, until the newest laid mark, a mark still growing, or budget
    // pairs; true when the walk reached its stop.
    bool WalkOn(const MAINCLASS& world, Side* side, int64_t budget);
    const Side& front() const { return sides_[frontIndex_]; }
    Side& front() { return sides_[frontIndex_]; }
    Side& back() { return sides_[1 - frontIndex_]; }

    Side sides_[2];
    int frontIndex_ = 0;
    bool shown_ = false;
    Walk rebuilding_ = Walk::None;
    int32_t lastTry_ = -1;      // nextSkid at the last rebuild that found too few marks
    uint32_t framebuffer_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t slots_ = 0;
    float bx_ = 0.0f;
    float bz_ = 0.0f;
    uint32_t version_ = 0;
    int supported_ = -1;  // -1 not asked yet
    std::vector<int32_t> list_;  // slots drawn in one go, kept for the whole run
};
