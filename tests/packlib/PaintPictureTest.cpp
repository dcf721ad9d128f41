// Paint pictures into the loader's form: TGA files of every kind, written here
// byte by byte from the format's header table, and a PNG, each turned into a
// lump that the car loader's own TGA decoder reads and shows upright; damaged
// ones refused with a reason.
#include "image/TGALoader.h"
#include "image/Texture.h"
#include "platform/PictureCodec.h"
#include "tools/packlib/PaintPicture.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Rgba = std::array<uint8_t, 4>;

// The picture every variant holds, as it looks: red and green on the top
// row, blue and white below.
const Rgba kTopLeft = {255, 0, 0, 255}, kTopRight = {0, 255, 0, 255}, kBottomLeft = {0, 0, 255, 255}, kBottomRight = {255, 255, 255, 255};

// The defaults describe an uncompressed 24-bit picture of 2 x 2 pixels, bottom row first, with no
// ID and no colour map, so a test case sets only what differs. Nothing ties the fields together:
// whoever fills in pixels has to match them to imageType, depth and descriptor, and the refusal
// cases use that freedom to build headers that contradict their data.
struct Tga {
    uint8_t imageType = 2;
    uint8_t depth = 24;
    uint8_t descriptor = 0;  // bit 5 top row first, bit 4 right to left, bits 0-3 alpha bits
    std::string id;
    uint8_t mapType = 0;
    uint16_t mapFirst = 0, mapLength = 0;
    uint8_t mapEntryBits = 0;
    std::vector<uint8_t> map;
    std::vector<uint8_t> pixels;  // as stored after the header, ID and map
    uint16_t width = 2, height = 2;
};

std::vector<uint8_t> Bytes(const Tga& t)
{
    // The 18-byte header, with 16-bit values low byte first: a width of 5000 (0x1388) is stored as
    // 0x88, 0x13. The run of four zeros is the picture's x and y origin. The ID length has one
    // byte, so an ID may hold at most 255 characters.
    std::vector<uint8_t> b = {static_cast<uint8_t>(t.id.size()), t.mapType, t.imageType,
                              static_cast<uint8_t>(t.mapFirst), static_cast<uint8_t>(t.mapFirst >> 8),
                              static_cast<uint8_t>(t.mapLength), static_cast<uint8_t>(t.mapLength >> 8), t.mapEntryBits,
                              0, 0, 0, 0,
                              static_cast<uint8_t>(t.width), static_cast<uint8_t>(t.width >> 8),
                              static_cast<uint8_t>(t.height), static_cast<uint8_t>(t.height >> 8), t.depth, t.descriptor};
    // ID, map and pixels must follow in this order, because a reader finds each one by skipping
    // the lengths the header gives for those before it.
    for (char c : t.id) b.push_back(static_cast<uint8_t>(c));
    b.insert(b.end(), t.map.begin(), t.map.end());
    b.insert(b.end(), t.pixels.begin(), t.pixels.end());
    return b;
}

// The four pixels in file order for a descriptor: rows bottom first unless
// bit 5 is set, columns right to left when bit 4 is.
std::vector<Rgba> FileOrder(uint8_t descriptor)
{
    std::vector<Rgba> top = {kTopLeft, kTopRight}, bottom = {kBottomLeft, kBottomRight};
    if (descriptor & 0x10) {
        std::swap(top[0], top[1]);
        std::swap(bottom[0], bottom[1]);
    }
    // The first row is copied because the other is appended to it, while second only refers to the
    // remaining row. Descriptor 0x10, for example, gives white, blue, green, red.
    std::vector<Rgba> out = (descriptor & 0x20) ? top : bottom;
    const std::vector<Rgba>& second = (descriptor & 0x20) ? bottom : top;
    out.insert(out.end(), second.begin(), second.end());
    return out;
}

std::vector<uint8_t> Bgr(const std::vector<Rgba>& pixels, bool alpha)
{
    std::vector<uint8_t> out;
    for (const Rgba& p : pixels) {
        // TGA stores blue first, so red and blue change places here; the optional alpha byte comes
        // last.
        out.insert(out.end(), {p[2], p[1], p[0]});
        if (alpha) out.push_back(p[3]);
    }
    return out;
}

// A 16-bit pixel: A1 R5 G5 B5.
std::vector<uint8_t> Bits16(const std::vector<Rgba>& pixels)
{
    std::vector<uint8_t> out;
    for (const Rgba& p : pixels) {
        // Each colour keeps its upper five bits. Opaque red gives 0x8000 | 31 << 10 = 0xFC00,
        // stored as 0x00, 0xFC. The test colours use only 0 and 255, the two ends of the five-bit
        // range, so the test can ask for exact colours back.
        const unsigned v = (p[3] > 127 ? 0x8000u : 0u) | ((p[0] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[2] >> 3);
        out.insert(out.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
    }
    return out;
}

// Pixels as indices into the map holding the four colours in order.
std::vector<uint8_t> Indices(const std::vector<Rgba>& pixels, uint16_t first)
{
    const std::vector<Rgba> colours = {kTopLeft, kTopRight, kBottomLeft, kBottomRight};
    std::vector<uint8_t> out;
    for (const Rgba& p : pixels) {
        for (size_t c = 0; c < colours.size(); ++c) {
            // The index counts from first, the number of the map's first stored entry: with first
            // = 5 the bottom-up picture becomes 7, 8, 5, 6. A pixel that is none of the four
            // colours adds nothing and would leave the picture short, so callers pass only those
            // four.
            if (colours[c] == p) out.push_back(static_cast<uint8_t>(first + c));
        }
    }
    return out;
}

// Every pixel in its own raw packet of one, but the last two in one run-free
// raw packet that crosses into the second row.
std::vector<uint8_t> Packets(const std::vector<uint8_t>& raw, size_t pixelBytes)
{
    // A packet's header byte holds the pixel count less one, and a clear top bit means raw pixels,
    // so 0 announces a single pixel. The counts are fixed, so raw must hold exactly four pixels:
    // 16 bytes at 4 bytes a pixel become 18.
    std::vector<uint8_t> out = {0};
    out.insert(out.end(), raw.begin(), raw.begin() + pixelBytes);
    out.push_back(2);  // three pixels: the rest of row one and all of row two
    out.insert(out.end(), raw.begin() + pixelBytes, raw.end());
    return out;
}

// What the car loader's own decoder makes of a lump: its rows bottom first.
std::vector<Rgba> AsTheLoaderShowsIt(const std::vector<uint8_t>& lump)
{
    std::istringstream in(std::string(lump.begin(), lump.end()));
    Texture t;
    std::vector<Rgba> out;
    // A refusal is recorded as a test failure and gives an empty list, so callers must check the
    // size before they index the result.
    if (const Failure refused = DecodeTGA(&t, &in); refused.failed()) {
        ADD_FAILURE() << "the loader refuses the lump: " << refused.why();
        return out;
    }
    const int bytes = static_cast<int>(t.bpp / 8);
    for (uint32_t i = 0; i < t.width * t.height; ++i) {
        const unsigned char* p = t.imageData + i * bytes;
        // The decoded pixels are read red first, unlike the file's order. A picture without alpha
        // gets 255, so 24-bit and 32-bit lumps compare against the same colours.
        out.push_back({p[0], p[1], p[2], static_cast<uint8_t>(bytes == 4 ? p[3] : 255)});
    }
    return out;
}

TEST(PaintPicture, EveryKindOfTgaBecomesALoaderTgaThatShowsUpright)
{
    const std::vector<Rgba> bottomUp = FileOrder(0);
    const std::vector<Rgba> topDown = FileOrder(0x20);
    const Rgba clearBlue = {0, 0, 255, 0};
    std::vector<Rgba> clearBottomLeft = topDown;
    // Index 2 is the bottom left pixel in top-down order. It keeps its blue under zero alpha, so
    // the case shows that both alpha and the colour beneath it survive.
    clearBottomLeft[2] = clearBlue;
    std::vector<uint8_t> map24;
    // The map entries must stand in the order in which Indices numbers the colours, or the indices
    // would pick the wrong ones.
    for (const Rgba& c : {kTopLeft, kTopRight, kBottomLeft, kBottomRight}) map24.insert(map24.end(), {c[2], c[1], c[0]});
    const std::vector<uint8_t> map16 = Bits16({kTopLeft, kTopRight, kBottomLeft, kBottomRight});

    const struct {
        const char* what;
        std::function<Tga()> make;
        // True where the lump must equal the input file byte for byte; the other cases must come
        // out rewritten.
        bool keptAsItIs;
        Rgba bottomLeft = kBottomLeft;
    } cases[] = {
        {"plain 24-bit, bottom row first", [&] { Tga t; t.pixels = Bgr(bottomUp, false); return t; }, true},
        {"with an image ID field", [&] { Tga t; t.id = "Truevision"; t.pixels = Bgr(bottomUp, false); return t; }, false},
        {"a colour-map entry size but no colour map", [&] { Tga t; t.mapEntryBits = 24; t.pixels = Bgr(bottomUp, false); return t; }, false},
        {"top row first", [&] { Tga t; t.descriptor = 0x20; t.pixels = Bgr(topDown, false); return t; }, false},
        {"right to left", [&] { Tga t; t.descriptor = 0x10; t.pixels = Bgr(FileOrder(0x10), false); return t; }, false},
        {"32-bit run-length with a clear pixel, top row first",
         [&] { Tga t; t.imageType = 10; t.depth = 32; t.descriptor = 0x28; t.pixels = Packets(Bgr(clearBottomLeft, true), 4); return t; },
         false, clearBlue},
        {"16-bit", [&] { Tga t; t.depth = 16; t.descriptor = 1; t.pixels = Bits16(bottomUp); return t; }, false},
        {"8-bit colour-mapped, 24-bit map from entry 5",
         [&] { Tga t; t.imageType = 1; t.depth = 8; t.mapType = 1; t.mapFirst = 5; t.mapLength = 4; t.mapEntryBits = 24; t.map = map24;
               t.pixels = Indices(bottomUp, 5); return t; }, false},
        {"run-length colour-mapped, 16-bit map",
         [&] { Tga t; t.imageType = 9; t.depth = 8; t.mapType = 1; t.mapLength = 4; t.mapEntryBits = 16; t.map = map16;
               // The indices 2, 3, 0, 1 become the bytes 0, 2, 2, 3, 0, 1: a packet of one pixel,
               // then a packet of three.
               t.pixels = Packets(Indices(bottomUp, 0), 1); return t; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> file = Bytes(c.make());
        LumpOut lump;
        std::string what, error;
        // A failed ASSERT leaves the whole test, so later cases do not run; the trace names the
        // case that stopped it.
        ASSERT_TRUE(PaintLump(file, &lump, &what, &error)) << error;
        EXPECT_EQ(lump.type, 1u);
        EXPECT_EQ(lump.bytes == file, c.keptAsItIs) << what;
        const std::vector<Rgba> shown = AsTheLoaderShowsIt(lump.bytes);
        ASSERT_EQ(shown.size(), 4u);
        // OpenGL's first row is the bottom one.
        EXPECT_EQ(shown[0], c.bottomLeft);
        EXPECT_EQ(shown[1], kBottomRight);
        EXPECT_EQ(shown[2], kTopLeft);
        EXPECT_EQ(shown[3], kTopRight);
    }

    // Grey pictures: the top row black, the bottom one white.
    for (const uint8_t type : {3, 11}) {
        SCOPED_TRACE(int(type));
        Tga t;
        t.imageType = type;
        t.depth = 8;
        // A set top bit marks a run: 0x81 repeats the next value for two pixels. Both forms
        // therefore hold two white pixels, then two black ones, and the white row is the bottom
        // one because the descriptor is 0.
        t.pixels = type == 3 ? std::vector<uint8_t>{255, 255, 0, 0} : std::vector<uint8_t>{0x81, 255, 0x81, 0};
        LumpOut lump;
        std::string what, error;
        ASSERT_TRUE(PaintLump(Bytes(t), &lump, &what, &error)) << error;
        const std::vector<Rgba> shown = AsTheLoaderShowsIt(lump.bytes);
        ASSERT_EQ(shown.size(), 4u);
        EXPECT_EQ(shown[0], (Rgba{255, 255, 255, 255}));
        EXPECT_EQ(shown[3], (Rgba{0, 0, 0, 255}));
    }
}

TEST(PaintPicture, APngBecomesAnUprightTgaAndAJpegStaysAJpeg)
{
    const std::vector<Rgba> topDown = FileOrder(0x20);
    std::vector<unsigned char> rgb;
    for (const Rgba& p : topDown) rgb.insert(rgb.end(), {p[0], p[1], p[2]});
    std::vector<unsigned char> png, jpeg;
    std::string error;
    // PNG rows run from the top down, hence the top-down pixels; 6 is the length of a row in
    // bytes, two pixels of three bytes.
    ASSERT_TRUE(EncodePng(rgb.data(), 2, 2, 6, 24, &png, &error)) << error;
    LumpOut lump;
    std::string what;
    ASSERT_TRUE(PaintLump(std::vector<uint8_t>(png.begin(), png.end()), &lump, &what, &error)) << error;
    EXPECT_EQ(lump.type, 1u);
    // The expected list starts with the bottom row, so a lump that kept the PNG's row order would
    // fail here.
    EXPECT_EQ(AsTheLoaderShowsIt(lump.bytes), (std::vector<Rgba>{kBottomLeft, kBottomRight, kTopLeft, kTopRight}));

    ASSERT_TRUE(EncodeJpeg(rgb.data(), 2, 2, 6, 90, &jpeg, &error)) << error;
    const std::vector<uint8_t> jpegBytes(jpeg.begin(), jpeg.end());
    // The lump from the PNG is reused, so this call has to replace both its type and its bytes.
    ASSERT_TRUE(PaintLump(jpegBytes, &lump, &what, &error)) << error;
    EXPECT_EQ(lump.type, 3u);
    // Comparing bytes proves that the JPEG was not encoded again, which pixel values from a lossy
    // format could not show.
    EXPECT_EQ(lump.bytes, jpegBytes);
}

TEST(PaintPicture, DamagedOrUnknownTgasAreRefusedWithAReason)
{
    const std::vector<uint8_t> pixels = Bgr(FileOrder(0), false);
    // Each case is broken in a way its reason must name. 0x84 is a run of five pixels in a picture
    // of four. The cases with 64 bits and with width 5000 also lack pixel data, so the header's
    // faults have to be reported before the missing pixels.
    const struct {
        const char* what;
        std::function<std::vector<uint8_t>()> bytes;
        const char* reason;
    } cases[] = {
        {"pixels cut short", [&] { Tga t; t.pixels.assign(pixels.begin(), pixels.end() - 1); return Bytes(t); }, "end early"},
        {"a packet running past the picture", [&] { Tga t; t.imageType = 10; t.pixels = {0x84, 1, 2, 3}; return Bytes(t); }, "more pixels"},
        {"an index outside the colour map",
         [&] { Tga t; t.imageType = 1; t.depth = 8; t.mapType = 1; t.mapLength = 1; t.mapEntryBits = 24; t.map = {1, 2, 3};
               // Only the last index is bad: the map has one entry, so 0 is valid and 7 is not.
               t.pixels = {0, 0, 0, 7}; return Bytes(t); }, "colour map does not have"},
        {"colour-mapped without a map", [&] { Tga t; t.imageType = 1; t.depth = 8; t.pixels = {0, 0, 0, 0}; return Bytes(t); }, "no colour map"},
        {"64 bits a pixel", [&] { Tga t; t.depth = 64; return Bytes(t); }, "64 bits"},
        {"larger than a paint may be", [&] { Tga t; t.width = 5000; return Bytes(t); }, "at most 4096"},
        {"the colour map cut short",
         [&] { Tga t; t.imageType = 1; t.depth = 8; t.mapType = 1; t.mapLength = 200; t.mapEntryBits = 24; return Bytes(t); }, "colour map"},
        {"not a picture at all", [] { return std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}; }, "neither"},
    };
    for (const auto& c : cases) {
        LumpOut lump;
        std::string what, error;
        EXPECT_FALSE(PaintLump(c.bytes(), &lump, &what, &error)) << c.what;
        // Only a fragment of the message is compared, so the wording around it may change, but the
        // words listed in the table must stay.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

}  // namespace
