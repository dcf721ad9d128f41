// The skid marks that no longer change, drawn once into a layer of the
// ground: the ground's own draw darkens its colour by the layer in the same
// fragment, and only the marks still growing, fading or close to fading are
// drawn as strips of their own. A ring of a hundred thousand marks then costs
// a frame little more than one of a thousand.
#pragma once

#include <cstdint>
#include <vector>

struct MAINCLASS;

class MarkLayer {
public:
    MarkLayer() = default;
    MarkLayer(const MarkLayer&) = delete;
    MarkLayer& operator=(const MarkLayer&) = delete;

    // For a newly set-up world: its ring's size, the ground it covers, the
    // view's width, which sets its resolution, and whether the ground is
    // tiled (the coarse level is made only then: beside a single picture
    // nothing lies under a mark). Holds nothing yet.
    void Reset(const MAINCLASS& world, int viewWidth, bool tiled);
    // Between the world's step and the frame's draw (the world's frustum is
    // not used): takes newly laid marks in, goes on with a rebuild, and lets
    // the layer go before a mark in it starts to fade.
    void Update(const MAINCLASS& world);
    // The layer's two levels: a fine one over the central picture and a
    // coarse one over the tiles around it, as far as cars skid.
    enum class Level { Fine, Coarse };
    // The coarse level's half-extent, as a multiple of the ground's.
    static constexpr float kCoarseReach = 3.0f;
    // From Begin to End, what is drawn on texture unit 0 (the ground) is
    // darkened by the level's coverage through texture unit 1, its
    // coordinates made from the vertices' x and z. Nothing when the level
    // is not shown.
    void Begin(Level level) const;
    void End() const;
    bool LevelShown(Level level) const { return shown_ && front().marksIn[static_cast<int>(level)] > 0; }
    // Per slot, whether the shown layer holds its mark; null when none is shown.
    const uint8_t* Holds() const { return shown_ ? front().holds.data() : nullptr; }
    bool shown() const { return shown_; }
    int32_t marks() const { return shown_ ? front().marks : 0; }
    // Fewer settled marks than this are drawn as strips: the layer costs a
    // 1920 x 1080 frame about 5.5 ms wherever the ground is in view, and
    // measured in a tumbling, a mounted and an overview shot it cost 5.6 ms
    // more than the strips of a full ring of 1000 and saved 1.4 to 7.5 ms
    // on one of 3000.
    int32_t marksWorthALayer = 2500;
    bool tiled() const { return tiled_; }
    // Changes whenever what the layer shows changes.
    uint32_t version() const { return version_; }
    int64_t Bytes() const;  // of its textures
    int32_t Width(Level level) const { return width_[static_cast<int>(level)]; }
    // Its OpenGL objects, with the context current.
    void Release();

private:
    struct Side {
        uint32_t texture[2] = {0, 0};  // per level
        bool stale[2] = {false, false};  // drawn into since its smaller images were made
        std::vector<uint8_t> holds;    // per slot
        int32_t marks = 0;
        int32_t marksIn[2] = {0, 0};   // marks drawn into each level
        int32_t start = 0;  // the oldest slot it may hold: every mark it holds lies from here to end
        int32_t end = 0;    // the slot after the last one its walk looked at
        void Forget();      // holds no mark and has walked nowhere (its textures stay)
    };
    enum class Walk { None, Amortised, AtOnce };

    bool Supported();
    bool Prepare(Side* side);  // its texture made, cleared, nothing held
    // The front side's smaller images made again where it was drawn into.
    void RefreshMipmaps();
    void UpdateWalks(const MAINCLASS& world);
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
    int32_t width_[2] = {0, 0};   // texels, per level; 0: the level is not made
    int32_t height_[2] = {0, 0};
    int32_t slots_ = 0;
    float bx_ = 0.0f;
    float bz_ = 0.0f;
    uint32_t version_ = 0;
    int supported_ = -1;  // -1 not asked yet
    bool tiled_ = false;
    std::vector<int32_t> list_[2];  // slots drawn in one go per level, kept for the whole run
};
