// The skid marks that no longer change, painted once into copies of the
// ground's picture: the ground's draw takes a tile's painted copy instead of
// the picture, so each of its pixels still costs one texture sample, and
// only the marks still growing, fading or close to fading are drawn as
// strips of their own. A ring of a hundred thousand marks then costs a frame
// little more than one of a thousand.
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
    // ground's picture (texture; 0 for none) and whether the ground is tiled
    // (only then do tiles lie around the central picture). Holds nothing yet.
    void Reset(const MAINCLASS& world, uint32_t picture, bool tiled);
    // Between the world's step and the frame's draw (the world's frustum is
    // not used): takes newly laid marks in, goes on with a rebuild, and lets
    // the layer go before a mark in it starts to fade.
    void Update(const MAINCLASS& world);
    // Tiles either side of the central picture that may have painted copies.
    static constexpr int kReach = 1;
    // The shown side's painted copy of the tile i tiles across and j down
    // from the centre (each within kReach); 0 when it has none.
    uint32_t PaintedTile(int i, int j) const;
    // Per slot, whether the shown layer holds its mark; null when none is shown.
    const uint8_t* Holds() const { return shown_ ? front().holds.data() : nullptr; }
    bool shown() const { return shown_; }
    int32_t marks() const { return shown_ ? front().marks : 0; }
    // Fewer settled marks than this are drawn as strips. The layer costs a
    // frame nothing once painted, only its copies' memory: with the default
    // ring of 1000 full, a 1920 x 1080 frame took 0.3 to 12 ms less than
    // with every mark a strip in overview, tumbling and mounted shots, never
    // more. A ring this small is cheap as strips.
    int32_t marksWorthALayer = 256;
    // A tile beside the central one has a copy (8 MB for both sides with a
    // picture of 1024 x 1024) only when that holds this many more pairs,
    // some 2,000 small triangles a frame: the default ring of 1000 takes
    // copies for the tiles its marks crowd, a ring of 100,000 for all.
    int32_t pairsWorthACopy = 1000;
    bool tiled() const { return tiled_; }
    uint32_t picture() const { return picture_; }
    // Changes whenever what the layer shows changes.
    uint32_t version() const { return version_; }
    int64_t Bytes() const;  // of its textures
    // Its OpenGL objects, with the context current.
    void Release();

private:
    static constexpr int kTiles = (2 * kReach + 1) * (2 * kReach + 1);
    struct Side {
        uint32_t texture[kTiles] = {};  // per tile, made when first painted and kept
        bool painted[kTiles] = {};      // holds this side's copy of the picture
        bool paintable[kTiles] = {};    // may have a copy in this side's walk
        std::vector<uint8_t> holds;     // per slot
        int32_t marks = 0;
        int32_t start = 0;  // the oldest slot it may hold: every mark it holds lies from here to end
        int32_t end = 0;    // the slot after the last one its walk looked at
        void Forget();      // holds no mark and has walked nowhere (its textures stay)
    };
    enum class Walk { None, Amortised, AtOnce };

    bool Supported();
    // The picture's size and format read back; false when it cannot be copied.
    bool ReadPicture();
    void DeleteCopies();  // both sides' copies, painted or not
    // Nothing painted, nothing held, and the tiles that may have copies
    // chosen from where the ring's marks lie.
    void Prepare(const MAINCLASS& world, Side* side);
    // The side's copy of the picture for a tile, made when it has none yet.
    bool PaintPicture(Side* side, int tile);
    // The marks listed for a tile drawn into its copy.
    void PaintMarks(const MAINCLASS& world, Side* side, int tile, int32_t count);
    // Walks side's slots from its end on, painting the marks that may be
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
    uint32_t picture_ = 0;
    int32_t pictureWidth_ = 0;  // texels
    int32_t pictureHeight_ = 0;
    int32_t pictureFormat_ = 0;
    int32_t pictureFilter_[2] = {0, 0};  // minifying, magnifying
    int32_t pictureWrap_[2] = {0, 0};    // s, t
    int32_t tilesAllowed_ = 0;  // copies a side may have, within the memory bound
    int32_t slots_ = 0;
    float bx_ = 0.0f;
    float bz_ = 0.0f;
    uint32_t version_ = 0;
    int supported_ = -1;  // -1 not asked yet
    bool tiled_ = false;
    std::vector<int32_t> list_[kTiles];  // slots painted in one go per tile, kept for the whole run
    std::vector<int64_t> pairsCrossing_;  // per set of tiles (a bit each), kept for the whole run
};
