// The one texture layout every paint of a car type shares: regions of a
// 256 x 256 atlas for the body, glass, roof, lights, tyres, rims and trim, and
// the painter that fills them for one paint (colours and livery).
#pragma once

#include <cstdint>
#include <vector>

constexpr int kAtlasSize = 256;

// Pixel rectangle of the atlas; rows in upload order (row 0 is the first row
// handed to OpenGL, texture t = 0).
struct Rect {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    // A point of the rectangle by fractions, kept 1.5 pixels inside so that
    // linear filtering never reaches the neighbouring region.
    float U(float f) const { return x0 + 1.5f + f * (x1 - x0 - 3.0f); }
    float V(float f) const { return y0 + 1.5f + f * (y1 - y0 - 3.0f); }
};

namespace Region {
constexpr Rect Key{0, 0, 8, 8};  // holds the colour key at the first pixel
constexpr Rect Glass{8, 0, 72, 32};
constexpr Rect SideGlass{72, 0, 136, 32};
constexpr Rect Roof{136, 0, 200, 32};
constexpr Rect Panel{200, 0, 256, 32};
constexpr Rect FrontFascia{0, 32, 64, 64};
constexpr Rect RearFascia{64, 32, 128, 64};
constexpr Rect Tread{128, 32, 192, 64};
constexpr Rect Sidewall{192, 32, 256, 64};
constexpr Rect Rim{0, 64, 64, 128};
constexpr Rect Trim{64, 64, 96, 96};
constexpr Rect Chrome{96, 64, 128, 96};
constexpr Rect HeadLight{64, 96, 96, 128};
constexpr Rect TailLight{96, 96, 128, 128};
constexpr Rect Interior{128, 64, 160, 96};
constexpr Rect Under{160, 64, 192, 96};
constexpr Rect Accent{128, 96, 160, 128};
constexpr Rect Helmet{160, 96, 192, 128};
constexpr Rect Cargo{192, 64, 256, 128};
constexpr Rect Body{0, 128, 256, 256};  // across: tail to nose; down: around the section
}  // namespace Region

struct Rgb {
    float r = 0.0f, g = 0.0f, b = 0.0f;
};

enum class Livery {
    Plain,
    CentreStripes,  // two stripes over bonnet, roof and boot
    SideStripe,     // a band along the waist
    TwoTone,        // lower body in the accent colour
    RaceNumber,     // stripes plus a number roundel on each side and the bonnet
    Courier,        // a broad accent band along the sides, for vans and buses
};

// What the painter needs to know of the body's own mapping (fractions of the
// body region): where the waist and shoulder run, where panels meet.
struct BodyPaintLayout {
    float tRocker = 0.10f;    // around-fraction of the sill (left side; the right is 1 - t)
    float tBelt = 0.30f;      // waist line
    float tShoulder = 0.40f;  // edge of the top deck
    std::vector<float> gapS;      // along-fractions of door gaps on the sides
    std::vector<float> deckGapS;  // along-fractions of bonnet and boot gaps across the top
    float numberS = 0.5f;         // along-fraction of the side roundel
    float numberRadius = 0.24f;   // its radius in model units
    float bonnetNumberS = 0.85f;  // along-fraction of the bonnet roundel
    float headLightS = 0.94f;     // lights painted over the ends of the top deck
    float tailLightS = 0.05f;
    bool roundLights = false;
    float length = 4.4f;      // model units the body region spans along
    float loopLength = 5.0f;  // model units once around the section
};

// Something painted across the front of the roof, where a camera from above
// sees it first.
enum class RoofSign {
    None,
    LightBar,  // red and blue lamps of a patrol car
    TaxiSign,  // a lit sign on a black-and-yellow check
};

struct Paint {
    const char* name = "";
    Rgb body;
    Rgb roof;
    Rgb accent;
    Rgb rim{0.75f, 0.76f, 0.78f};
    Livery livery = Livery::Plain;
    int number = 0;
    bool whitewall = false;
    RoofSign roofSign = RoofSign::None;
    uint32_t lumpType = 1;   // 1 TGA, 3 JPEG
    bool runLength = false;  // TGA only
    uint32_t alphaMode = 0;
};

// RGB pixels, kAtlasSize rows of kAtlasSize, row 0 first (upload order).
std::vector<uint8_t> PaintAtlas(const Paint& paint, const BodyPaintLayout& layout);
