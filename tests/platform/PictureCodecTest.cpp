// The picture decoder on pictures made here: PNG and JPEG through the
// service's own encoders, GIF and WebP built byte by byte, SVG as text; and
// damaged data, which must give false and a reason.
#include "support/HostilePictures.h"
#include "support/PictureBytes.h"
#include "support/TestSupport.h"

#include "platform/PictureCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {
using Bytes = std::vector<unsigned char>;

// Steps by stride, not by width times pixel size, so padded rows are addressed correctly too. In a
// 24-bit picture with a stride of 192, pixel (2, 1) starts at byte 192 + 2 * 3 = 198. Nothing
// checks the range, so x and y must lie within the picture.
const unsigned char* Pixel(const DecodedPicture& p, int x, int y)
{
    return p.pixels.data() + static_cast<size_t>(y) * p.stride + x * (p.bitsPerPixel / 8);
}

// The checksum of PNG chunks, worked out bit by bit from the lowest bit. 0 - (c & 1) is all ones
// when that bit is set and zero otherwise, which applies the polynomial without a branch. The
// start value of all ones and the final inversion belong to the checksum.
uint32_t Crc32(const unsigned char* p, size_t n)
{
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// Left out, the wanted size is empty, and the picture comes at its own size.
bool Decode(const Bytes& b, DecodedPicture* out, std::string* error, PictureSize want = {})
{
    return DecodePicture(b.data(), b.size(), SizeWanted::Exactly(want), out, error);
}
}  // namespace

TEST(PictureCodec, PngRoundTripsThroughAnAtomicWrite)
{
    TempDir dir;
    const std::string path = dir.File("p.png");
    dir.Write("p.png", "an older file that the write replaces");
    // 3 x 2 RGBA with a row stride of 16 bytes (4 bytes of padding per row)
    Bytes rows(32, 0);
    // All 24 values differ, so a swapped row, column or channel shows up. The largest sum, 100 + 7
    // + 180 = 287, wraps to 31 in the cast. The padding bytes stay 0.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 4; ++c) rows[y * 16 + x * 4 + c] = static_cast<unsigned char>(x * 50 + y * 7 + c * 60);
    std::string error;
    ASSERT_TRUE(WritePngFile(path, rows.data(), 3, 2, 16, 32, &error)) << error;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary left

    DecodedPicture p;
    ASSERT_TRUE(DecodePictureFile(path.c_str(), nullptr, &p, &error)) << error;
    EXPECT_EQ(p.bitsPerPixel, 32);
    EXPECT_EQ(p.width, 3);
    EXPECT_EQ(p.height, 2);
    EXPECT_EQ(p.own.width, 3);
    // Compares pixel by pixel, because the decoder's stride need not be the 16 bytes the rows were
    // written with.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(Bytes(Pixel(p, x, y), Pixel(p, x, y) + 4), Bytes(&rows[y * 16 + x * 4], &rows[y * 16 + x * 4 + 4]));

    // One pixel wide and two high, with no alpha. Comparing the whole buffer also shows that the
    // decoded rows carry no padding, and that nothing of the previous picture is left in p.
    const Bytes rgb = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(WritePngFile(path, rgb.data(), 1, 2, 3, 24, &error));
    ASSERT_TRUE(DecodePictureFile(path.c_str(), nullptr, &p, &error));
    EXPECT_EQ(p.bitsPerPixel, 24);
    EXPECT_EQ(p.pixels, rgb);

    EXPECT_FALSE(WritePngFile(dir.File("missing/p.png"), rgb.data(), 1, 2, 3, 24, &error));
    EXPECT_NE(error.find("missing/p.png"), std::string::npos);
}

TEST(PictureCodec, JpegDecodesAtTheSmallestScaleStillLargeEnough)
{
    // left half red, right half blue, 64 x 48
    Bytes rgb(64 * 48 * 3);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            unsigned char* d = &rgb[(y * 64 + x) * 3];
            d[0] = x < 32 ? 250 : 0;
            d[2] = x < 32 ? 0 : 250;
        }
    Bytes jpeg;
    std::string error;
    ASSERT_TRUE(EncodeJpeg(rgb.data(), 64, 48, 64 * 3, 95, &jpeg, &error)) << error;
    struct Case {
        PictureSize want;
        int width, height;
    };
    const Case cases[] = {
        {{0, 0}, 64, 48},      // no wish: full size
        {{16, 16}, 24, 18},    // 1/4 would be 16 x 12, too short: 3/8
        {{8, 6}, 8, 6},        // 1/8 exactly
        {{64, 48}, 64, 48},
        {{200, 200}, 64, 48},  // never enlarged
    };
    // The wanted size is a lower bound that both sides must reach, so the decoded picture may be
    // larger than asked for. own keeps the full 64 x 48 whatever scale was used.
    for (const Case& c : cases) {
        DecodedPicture p;
        ASSERT_TRUE(Decode(jpeg, &p, &error, c.want)) << error;
        EXPECT_EQ(p.width, c.width) << c.want.width;
        EXPECT_EQ(p.height, c.height) << c.want.width;
        EXPECT_EQ(p.stride, c.width * 3);
        EXPECT_EQ(p.own.width, 64);
        EXPECT_EQ(p.own.height, 48);
        EXPECT_EQ(p.bitsPerPixel, 24);
        // JPEG is lossy, so the colours are checked against loose limits. Red in the first pixel
        // and blue in the last confirm the channel order and that left and right are not swapped.
        EXPECT_GT(Pixel(p, 0, 0)[0], 200);
        EXPECT_GT(Pixel(p, p.width - 1, p.height - 1)[2], 200);
        EXPECT_LT(Pixel(p, p.width - 1, p.height - 1)[0], 40);
    }
}

TEST(PictureCodec, GifFirstFrameOnItsScreen)
{
    std::string error;
    // a 2 x 2 frame at (1, 1) of a 4 x 3 screen whose background is colour 3
    DecodedPicture p;
    ASSERT_TRUE(Decode(Gif(4, 3, 1, 1, 2, 2, {0, 1, 2, 3}, -1), &p, &error)) << error;
    EXPECT_EQ(p.bitsPerPixel, 24);
    EXPECT_EQ(p.width, 4);
    EXPECT_EQ(p.height, 3);
    // This pixel lies outside the frame and so shows the background, colour 3. The frame's indices
    // 0, 1 and 2 give red, green and blue at (1, 1), (2, 1) and (1, 2).
    EXPECT_EQ(Bytes(Pixel(p, 0, 0), Pixel(p, 0, 0) + 3), (Bytes{9, 9, 9}));
    EXPECT_EQ(Bytes(Pixel(p, 1, 1), Pixel(p, 1, 1) + 3), (Bytes{255, 0, 0}));
    EXPECT_EQ(Bytes(Pixel(p, 2, 1), Pixel(p, 2, 1) + 3), (Bytes{0, 255, 0}));
    EXPECT_EQ(Bytes(Pixel(p, 1, 2), Pixel(p, 1, 2) + 3), (Bytes{0, 0, 255}));

    // with colour 1 transparent the picture gets alpha
    ASSERT_TRUE(Decode(Gif(3, 1, 0, 0, 3, 1, {0, 1, 2}, 1), &p, &error)) << error;
    EXPECT_EQ(p.bitsPerPixel, 32);
    // The transparent middle pixel is zero in all four bytes, not green with an alpha of 0; its
    // neighbours are opaque.
    EXPECT_EQ(Bytes(p.pixels.begin(), p.pixels.end()), (Bytes{255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255, 255}));

    // interlaced rows arrive as 0, 4, 2, 6, 1, 3, 5, 7; row r has colour r % 4
    ASSERT_TRUE(Decode(Gif(1, 8, 0, 0, 1, 8, {0, 0, 2, 2, 1, 3, 1, 3}, -1, true), &p, &error)) << error;
    const Bytes colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}};
    // The third value in the data, 2, belongs to row 2 and the sixth, 3, to row 3. A decoder that
    // kept the order of arrival would show colour 0 in row 1 and fail.
    for (int y = 0; y < 8; ++y) EXPECT_EQ(Bytes(Pixel(p, 0, y), Pixel(p, 0, y) + 3), colours[y % 4]) << y;
}

TEST(PictureCodec, WebpWithAlpha)
{
    std::string error;
    DecodedPicture p;
    ASSERT_TRUE(Decode(SolidWebp(3, 2, 10, 200, 30, 128), &p, &error)) << error;
    EXPECT_EQ(p.bitsPerPixel, 32);
    EXPECT_EQ(p.width, 3);
    EXPECT_EQ(p.height, 2);
    // The last pixel of the last row, so the stride counts as well. Green stays 200 beside an
    // alpha of 128; premultiplied it would be about 100.
    EXPECT_EQ(Bytes(Pixel(p, 2, 1), Pixel(p, 2, 1) + 4), (Bytes{10, 200, 30, 128}));
}

TEST(PictureCodec, SvgIsDrawnAtTheWantedSize)
{
    const std::string doc =
        "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">"
        "<rect x=\"0\" y=\"0\" width=\"20\" height=\"20\" fill=\"#ff0000\"/>"
        "<rect x=\"20\" y=\"0\" width=\"20\" height=\"20\" fill=\"#0000ff\" fill-opacity=\"0.5\"/></svg>";
    const Bytes svg(doc.begin(), doc.end());
    std::string error;
    DecodedPicture p;
    ASSERT_TRUE(Decode(svg, &p, &error)) << error;
    EXPECT_EQ(p.width, 40);
    EXPECT_EQ(p.height, 20);
    EXPECT_EQ(p.bitsPerPixel, 32);
    EXPECT_EQ(Bytes(Pixel(p, 5, 5), Pixel(p, 5, 5) + 4), (Bytes{255, 0, 0, 255}));
    const unsigned char* half = Pixel(p, 35, 5);
    EXPECT_EQ(half[2], 255);  // straight, not premultiplied, colour
    // Half of 255 is 127.5, so either way of rounding is accepted.
    EXPECT_NEAR(half[3], 128, 1);

    ASSERT_TRUE(Decode(svg, &p, &error, {8, 8})) << error;  // stretched, not letterboxed
    EXPECT_EQ(p.width, 8);
    EXPECT_EQ(p.height, 8);
    EXPECT_EQ(p.own.width, 40);
    EXPECT_EQ(p.own.height, 20);
    // Letterboxed, the 40 x 20 drawing would fill only 8 x 4 of the square and leave the bottom
    // row empty. Opaque red in row 7 shows that it was stretched.
    EXPECT_EQ(Pixel(p, 1, 7)[0], 255);
    EXPECT_EQ(Pixel(p, 1, 7)[3], 255);

    // Without width and height the size comes from the viewBox. The drawing is empty, so only the
    // size is checked.
    const std::string viewBoxOnly = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 30 10\"/>";
    ASSERT_TRUE(Decode(Bytes(viewBoxOnly.begin(), viewBoxOnly.end()), &p, &error)) << error;
    EXPECT_EQ(p.width, 30);
    EXPECT_EQ(p.height, 10);
}

TEST(PictureCodec, DamagedDataGivesAReason)
{
    std::string error;
    TempDir dir;
    Bytes png;
    {
        const Bytes rgb = {1, 2, 3};
        ASSERT_TRUE(WritePngFile(dir.File("one.png"), rgb.data(), 1, 1, 3, 24, &error));
        png = ReadFileBytes(dir.File("one.png"));
    }
    // IHDR claiming 60000 x 60000 with a correct checksum
    Bytes hugePng = png;
    // Width and height stand at bytes 16 and 20, after the 8-byte signature and the chunk's length
    // and type. They are big-endian, and 0xEA60 is 60000.
    for (const size_t at : {16u, 20u}) {
        hugePng[at] = 0, hugePng[at + 1] = 0, hugePng[at + 2] = 0xEA, hugePng[at + 3] = 0x60;
    }
    // The checksum covers the chunk's type and its 13 data bytes, 17 bytes from offset 12. It must
    // be right, or the picture could be refused for the checksum and the size would never be
    // tested.
    const uint32_t crc = Crc32(&hugePng[12], 17);
    // Stored with the highest byte first, at 29, right after the data that ends at byte 28.
    for (int i = 0; i < 4; ++i) hugePng[29 + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));

    Bytes jpeg;
    const Bytes rgb(16 * 16 * 3, 128);
    ASSERT_TRUE(EncodeJpeg(rgb.data(), 16, 16, 48, 80, &jpeg, &error));
    const Bytes gif = Gif(2, 2, 0, 0, 2, 2, {0, 1, 2, 3}, -1);
    const Bytes webp = SolidWebp(2, 2, 1, 2, 3, 4);
    const std::string svgText = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect";
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // The GIF without frames has a complete header for a 1 x 1 screen and then the trailer, so it
    // is well formed up to the missing image. The SVG breaks off inside a tag.
    const Case cases[] = {
        {"empty", {}},
        {"unknown format", {'h', 'e', 'l', 'l', 'o'}},
        {"PNG cut short", Bytes(png.begin(), png.begin() + png.size() / 2)},
        {"PNG of 60000 x 60000", hugePng},
        {"JPEG header only", Bytes(jpeg.begin(), jpeg.begin() + 20)},
        {"GIF cut short", Bytes(gif.begin(), gif.begin() + 30)},
        {"GIF without frames", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B}},
        {"WebP cut short", Bytes(webp.begin(), webp.begin() + 22)},
        {"SVG cut short", Bytes(svgText.begin(), svgText.end())},
    };
    for (const Case& c : cases) {
        DecodedPicture p;
        // Cleared for each case, so that a reason left by the one before cannot pass for this
        // one's.
        error.clear();
        EXPECT_FALSE(Decode(c.bytes, &p, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        // A failed decode must not hand back a partly filled picture, even where the data broke
        // off after a valid header.
        EXPECT_TRUE(p.pixels.empty()) << c.what;
    }
    DecodedPicture p;
    EXPECT_FALSE(DecodePictureFile(dir.File("absent.jpg").c_str(), nullptr, &p, &error));
    EXPECT_NE(error.find("absent.jpg"), std::string::npos);
}

// The size a header declares is the size the decoder then gives, for every
// format, and a JPEG's frame is found past fill bytes and other segments.
TEST(PictureCodec, HeaderSizeIsTheDecodedSize)
{
    std::string error;
    Bytes rgb(5 * 3 * 3, 90);
    Bytes jpeg;
    ASSERT_TRUE(EncodeJpeg(rgb.data(), 5, 3, 15, 90, &jpeg, &error)) << error;
    Bytes png;
    ASSERT_TRUE(EncodePng(rgb.data(), 5, 3, 15, 24, &png, &error)) << error;
    // an APP segment and fill bytes before the frame, as some writers leave them
    const Bytes app = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x04, 'x', 'y', 0xFF, 0xFF};
    // The last three bytes of app are not all fill: the final 0xFF stands in for the one that
    // opens the encoder's first segment. Hence the copy skips three bytes of jpeg, the start
    // marker and that 0xFF, and the size is 10 + jpeg.size() - 3.
    Bytes padded(app.size() + jpeg.size() - 3);
    std::copy(app.begin(), app.end(), padded.begin());
    std::copy(jpeg.begin() + 3, jpeg.end(), padded.begin() + static_cast<std::ptrdiff_t>(app.size()));
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\"/>";
    struct Case {
        const char* what;
        Bytes bytes;
        HeaderSize answer;
        PictureSize size;
    };
    // An SVG has no fixed pixel size to report, so its answer is DrawnToSize with 0 x 0. The PNG
    // cut to 12 bytes keeps its signature and the first chunk's length but ends before the type.
    const Case cases[] = {
        {"JPEG", jpeg, HeaderSize::Read, {5, 3}},
        {"JPEG with fill bytes", padded, HeaderSize::Read, {5, 3}},
        {"PNG", png, HeaderSize::Read, {5, 3}},
        {"GIF", Gif(7, 4, 1, 1, 2, 2, {0, 1, 2, 3}, -1), HeaderSize::Read, {7, 4}},
        {"lossless WebP", SolidWebp(6, 2, 1, 2, 3, 255), HeaderSize::Read, {6, 2}},
        {"SVG", Bytes(svg.begin(), svg.end()), HeaderSize::DrawnToSize, {0, 0}},
        {"JPEG bomb's frame", JpegBomb(), HeaderSize::Read, {65500, 65500}},
        // a frame after the scan is never reached: a decoder refuses the scan first
        {"JPEG scan before its frame", {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xC0, 0x00, 0x0B, 8, 0, 9, 0, 9, 1, 1, 0x11, 0},
         HeaderSize::Damaged, {0, 0}},
        {"JPEG cut in its frame header", Bytes(jpeg.begin(), jpeg.begin() + 4), HeaderSize::Damaged, {0, 0}},
        {"PNG without IHDR", Bytes(png.begin(), png.begin() + 12), HeaderSize::Damaged, {0, 0}},
        {"text", {'h', 'i'}, HeaderSize::NotAPicture, {0, 0}},
    };
    for (const Case& c : cases) {
        PictureSize size;
        EXPECT_EQ(PictureHeaderSize(c.bytes.data(), c.bytes.size(), &size), c.answer) << c.what;
        EXPECT_EQ(size.width, c.size.width) << c.what;
        EXPECT_EQ(size.height, c.size.height) << c.what;
        DecodedPicture p;
        // Keeps the 65500 x 65500 picture to its header: decoded at 24 bits it would take almost
        // 13 GB.
        if (c.answer == HeaderSize::Read && c.size.width < 100) {
            ASSERT_TRUE(Decode(c.bytes, &p, &error)) << c.what << ": " << error;
            EXPECT_EQ(p.own.width, c.size.width) << c.what;
            EXPECT_EQ(p.own.height, c.size.height) << c.what;
        }
    }
}

namespace {
// A packed word's channels back at 8 bits, as a texture unit widens them.
void Widen(uint16_t word, int rgb[3])
{
    // Red has the top five bits, green the middle six and blue the low five. The division
    // truncates: a five-bit 16 becomes 4080 / 31 = 131, while 31 gives exactly 255.
    rgb[0] = ((word >> 11) & 31) * 255 / 31;
    rgb[1] = ((word >> 5) & 63) * 255 / 63;
    rgb[2] = (word & 31) * 255 / 31;
}

uint16_t Word(const DecodedPicture& p, int x, int y)
{
    uint16_t word = 0;
    // Copied rather than read through a cast pointer, as the pixels are a byte array. The word is
    // thus taken in the machine's own byte order.
    std::memcpy(&word, Pixel(p, x, y), 2);
    return word;
}
}  // namespace

TEST(PackedRows, OpaqueRowsTurnBottomUpAndKeepTheirMeanThroughTheDither)
{
    // 8 x 13 rows written byte by byte: the top row pure colours and the
    // extremes, below it three flat shades of four rows each, so that each
    // shade meets every threshold of the dither twice
    const int width = 8, height = 13;
    const unsigned char top[width][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0},
                                         {255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    const unsigned char flat[3][3] = {{128, 128, 128}, {37, 90, 200}, {3, 250, 129}};
    DecodedPicture p;
    p.width = width;
    p.height = height;
    p.stride = width * 3 + 5;  // rows padded beyond their pixels
    p.bitsPerPixel = 24;
    // The filler gets into the padding as well, so a packer that took padding for pixels would
    // give wrong colours.
    p.pixels.assign(static_cast<size_t>(p.stride) * height, 0xEE);
    for (int x = 0; x < width; ++x) std::memcpy(&p.pixels[x * 3], top[x], 3);
    // Rows 1 to 4 take the first shade, 5 to 8 the second and 9 to 12 the third.
    for (int y = 1; y < height; ++y)
        for (int x = 0; x < width; ++x) std::memcpy(&p.pixels[y * p.stride + x * 3], flat[(y - 1) / 4], 3);

    // Works in place: the same picture comes back with two bytes per pixel and the padding gone,
    // 16 * 13 = 208 bytes.
    PackRgb565BottomUp(&p);
    ASSERT_EQ(p.bitsPerPixel, 16);
    ASSERT_EQ(p.stride, width * 2);
    ASSERT_EQ(p.pixels.size(), static_cast<size_t>(width * 2 * height));
    // the top row is now the last, and the extremes stay exact under any threshold
    const uint16_t pure[width] = {0xF800, 0x07E0, 0x001F, 0x0000, 0xFFFF, 0xF800, 0x07E0, 0x001F};
    for (int x = 0; x < width; ++x) EXPECT_EQ(Word(p, x, height - 1), pure[x]) << x;
    // a flat shade comes out as a mix of the steps round it, never a step
    // off, whose mean is the shade within a small part of a step
    for (int shade = 0; shade < 3; ++shade) {
        for (int c = 0; c < 3; ++c) {
            // The distance between neighbouring levels, about 4 for green's six bits and 8.2 for
            // red's and blue's five.
            const double step = c == 1 ? 255.0 / 63 : 255.0 / 31;
            double sum = 0;
            for (int row = 0; row < 4; ++row) {
                // Undoes the turn: the first row of shade 0 was row 1 and is now row 11, and the
                // last row of shade 2 was row 12 and is now row 0.
                const int y = height - 2 - (shade * 4 + row);  // bottom-up
                for (int x = 0; x < width; ++x) {
                    int rgb[3];
                    Widen(Word(p, x, y), rgb);
                    // A red of 37 lies between the levels that widen to 32 and 41, and either is
                    // within a step. The extra 1 allows for the truncation in Widen.
                    EXPECT_LE(std::abs(rgb[c] - flat[shade][c]), step + 1) << shade << " " << c << " " << x;
                    sum += rgb[c];
                }
            }
            // The mean over the shade's 32 pixels must come much closer than one pixel can, about
            // 2.2 for red and blue. Plain rounding to the nearest level would miss this for some
            // shades, such as a red of 37.
            EXPECT_LE(std::abs(sum / (4 * width) - flat[shade][c]), step * 0.15 + 1) << shade << " " << c;
        }
    }

    // a picture with alpha keeps its rows
    DecodedPicture rgba;
    rgba.width = 1;
    rgba.height = 2;
    rgba.stride = 4;
    rgba.bitsPerPixel = 32;
    rgba.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    PackRgb565BottomUp(&rgba);
    // The rows are neither packed nor turned, so bitsPerPixel tells a caller which of the two
    // layouts it has.
    EXPECT_EQ(rgba.bitsPerPixel, 32);
    EXPECT_EQ(rgba.pixels, (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(PackedRows, AJpegIsPackedByTheDecoderAtItsReducedScale)
{
    // a top-to-bottom gradient of red, 64 x 48
    Bytes rgb(64 * 48 * 3, 0);
    // The brightest row is 47 * 5 = 235, so the gradient never wraps. A change from top to bottom
    // is what makes a missing turn visible.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) rgb[(y * 64 + x) * 3] = static_cast<unsigned char>(y * 5);
    Bytes jpeg;
    std::string error;
    ASSERT_TRUE(EncodeJpeg(rgb.data(), 64, 48, 64 * 3, 95, &jpeg, &error)) << error;
    DecodedPicture rows, packed;
    // The same JPEG is decoded twice at half size. The plain top-down rows serve as the reference,
    // so JPEG's own losses do not count against the packing.
    ASSERT_TRUE(DecodePicture(jpeg.data(), jpeg.size(), SizeWanted::Exactly({32, 24}), &rows, &error)) << error;
    ASSERT_TRUE(DecodePicture(jpeg.data(), jpeg.size(), SizeWanted::Exactly({32, 24}), &packed, &error,
                              RowForm::Rgb565BottomUp))
        << error;
    ASSERT_EQ(packed.width, 32);
    ASSERT_EQ(packed.height, 24);
    EXPECT_EQ(packed.bitsPerPixel, 16);
    EXPECT_EQ(packed.own.width, 64);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            int widened[3];
            // Packed row 23 is the top of the picture, so it is held against plain row 0.
            Widen(Word(packed, x, 23 - y), widened);
            // Integer division makes the limit 8 + 1 = 9: one step of the five-bit red for the
            // dither, and the rest for truncation.
            EXPECT_LE(std::abs(widened[0] - Pixel(rows, x, y)[0]), 255 / 31 + 1) << x << " " << y;
        }
}
