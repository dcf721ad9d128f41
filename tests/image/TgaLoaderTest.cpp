// The TGA decoder on images written by the project's TGA writer and on
// damaged bytes: pixel order, run-length packets, every alert and its order,
// and the bounds that keep damaged sizes from turning into huge allocations.
#include "support/TestSupport.h"

#include "image/TGALoader.h"
#include "image/Texture.h"
#include "tools/packlib/TgaWriter.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
using Bytes = std::vector<uint8_t>;

// Built from iterators, so the many zero bytes of a TGA header are kept. A C string would end at
// the first one.
std::string AsString(const Bytes& b) { return std::string(b.begin(), b.end()); }

// The 18 bytes before the pixels: byte 0 is the length of the image ID, byte 2 the image type,
// bytes 12 to 15 width and height with the low byte first, and byte 16 the bits per pixel. A width
// of 32768 (0x8000) becomes 0x00, 0x80.
Bytes Header(uint8_t imageType, uint16_t width, uint16_t height, uint8_t bpp)
{
    return {0, 0, imageType, 0, 0, 0, 0, 0, 0, 0, 0, 0,
            static_cast<uint8_t>(width), static_cast<uint8_t>(width >> 8),
            static_cast<uint8_t>(height), static_cast<uint8_t>(height >> 8), bpp, 0};
}

// The left side is taken by value, so the shared headers the cases start from are not changed by
// appending to them.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Only for a texture that was decoded and not yet uploaded, since it copies from imageData. The
// size is worked out in size_t: 5 x 3 at 24 bits is 45 bytes.
Bytes Pixels(const Texture& t)
{
    const size_t size = size_t{t.width} * t.height * (t.bpp / 8);
    return Bytes(t.imageData, t.imageData + size);
}

// A 5 x 3 picture with runs and single pixels, so both packet kinds appear.
Bytes Picture(int bytesPerPixel)
{
    Bytes p;
    for (int i = 0; i < 15; ++i) {
        // Pixels 0 to 5 are equal and, at five to a row, the run goes on into the second row. From
        // pixel 6 on the values differ: 66, 77, up to 154. Each channel adds 40, so pixel 6 is 66,
        // 106, 146, and large sums wrap at 256.
        const int v = i < 6 ? 7 : i * 11;
        for (int c = 0; c < bytesPerPixel; ++c) p.push_back(static_cast<uint8_t>(v + c * 40));
    }
    return p;
}
}  // namespace

TEST(TgaLoader, SwapsRawPixelsToRgb)
{
    // file pixels B, G, R = (1, 2, 3), (4, 5, 6)
    std::istringstream in(AsString(Header(2, 2, 1, 24) + Bytes{1, 2, 3, 4, 5, 6}));
    Texture t;
    ASSERT_TRUE(LoadTGA2(&t, &in));
    EXPECT_EQ(Pixels(t), (Bytes{3, 2, 1, 6, 5, 4}));
    EXPECT_EQ(t.type, static_cast<uint32_t>(GL_RGB));
    EXPECT_EQ(t.bpp, 24u);
    EXPECT_EQ(t.width, 2u);
    EXPECT_EQ(t.height, 1u);
    // Decoding uploads nothing, which is why these tests need no OpenGL context.
    EXPECT_EQ(t.texID, 0u);
}

// The writer takes pixels in RGB order and the decoder gives them back in that order, so the same
// bytes must come out for both depths, raw and run-length, from a stream and from a path.
TEST(TgaLoader, DecodesWhatTheWriterWrites)
{
    TempDir dir;
    for (const int bpp : {24, 32}) {
        for (const bool runLength : {false, true}) {
            const Bytes pixels = Picture(bpp / 8);
            const Bytes file = WriteTga(pixels.data(), 5, 3, bpp, runLength);
            std::istringstream in(AsString(file));
            Texture fromStream;
            ASSERT_TRUE(LoadTGA2(&fromStream, &in)) << bpp << " " << runLength;
            EXPECT_EQ(Pixels(fromStream), pixels);
            EXPECT_EQ(fromStream.type, static_cast<uint32_t>(bpp == 32 ? GL_RGBA : GL_RGB));
            // The stream must stand exactly behind the image, neither short of it nor at a failed
            // read, for which tellg gives -1. Reading several images from one stream depends on
            // this.
            EXPECT_EQ(in.tellg(), static_cast<std::streamoff>(file.size()));

            Texture fromPath;
            ASSERT_TRUE(LoadTGA(&fromPath, dir.Write("p.tga", file).c_str()));
            EXPECT_EQ(Pixels(fromPath), pixels);
        }
    }
}

// In a packet header the top bit marks a run and the low seven bits hold the length less one: 0x83
// is a run of 3 + 1 = 4 pixels. The pixel 9, 8, 7 is in B, G, R order and comes out as 7, 8, 9.
TEST(TgaLoader, RunPacketsAndTheirLimits)
{
    // one run of 4 for a 4-pixel image: the bytes after it are not read
    std::istringstream in(AsString(Header(10, 2, 2, 24) + Bytes{0x83, 9, 8, 7, 0xEE}));
    Texture t;
    ASSERT_TRUE(LoadTGA2(&t, &in));
    EXPECT_EQ(Pixels(t), (Bytes{7, 8, 9, 7, 8, 9, 7, 8, 9, 7, 8, 9}));
    EXPECT_EQ(in.get(), 0xEE);

    // one run of 4 for a 3-pixel image
    AlertRecorder alerts;
    // The same packet with room for only three pixels must be refused, with no half-filled buffer
    // left in the texture.
    std::istringstream over(AsString(Header(10, 3, 1, 24) + Bytes{0x83, 9, 8, 7}));
    Texture u;
    EXPECT_FALSE(LoadTGA2(&u, &over));
    EXPECT_EQ(u.imageData, nullptr);
    EXPECT_EQ(alerts.Texts(), std::vector<std::string>{"Too many pixels read"});
}

TEST(TgaLoader, ReportsEachDamageWithItsOwnAlert)
{
    const Bytes raw2x1 = Header(2, 2, 1, 24);
    const Bytes rle2x1 = Header(10, 2, 1, 24);
    Bytes withId = raw2x1 + Bytes{1, 2, 3, 4, 5, 6};
    withId[0] = 1;
    Bytes colourMapped = raw2x1 + Bytes{1, 2, 3, 4, 5, 6};
    colourMapped[2] = 1;
    struct Case {
        const char* what;
        Bytes bytes;
        const char* title;
        const char* text;
    };
    const Case cases[] = {
        {"5 bytes", Bytes{0, 0, 2, 0, 0}, "ERROR", "Could not read file header"},
        {"image ID field", withId, "Invalid Image", "TGA file be type 2 or type 10 "},
        {"colour-mapped", colourMapped, "Invalid Image", "TGA file be type 2 or type 10 "},
        {"no info bytes", Bytes(raw2x1.begin(), raw2x1.begin() + 14), "ERROR", "Could not read info header"},
        {"16 bits", Header(2, 2, 1, 16) + Bytes{1, 2, 3, 4}, "ERROR", "Invalid texture information"},
        {"no width", Header(2, 0, 1, 24), "ERROR", "Invalid texture information"},
        {"no height", Header(10, 1, 0, 32), "ERROR", "Invalid texture information"},
        // 65535 x 65535 x 4 bytes does not fit in 32 bits
        {"over 4 GiB", Header(2, 65535, 65535, 32), "ERROR", "Invalid texture information"},
        {"raw pixels cut short", raw2x1 + Bytes{1, 2, 3, 4, 5}, "ERROR", "Could not read image data"},
        {"packet header missing", rle2x1 + Bytes{0x00, 1, 2, 3}, "ERROR", "Could not read RLE header"},
        {"raw packet cut short", rle2x1 + Bytes{0x01, 1, 2, 3, 4}, "ERROR", "Could not read image data"},
        {"run pixel cut short", rle2x1 + Bytes{0x81, 1, 2}, "ERROR", "Could not read from file"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        for (const bool byPath : {false, true}) {
            AlertRecorder alerts;
            Texture t;
            bool ok = true;
            if (byPath) {
                ok = LoadTGA(&t, dir.Write("d.tga", c.bytes).c_str());
            } else {
                std::istringstream in(AsString(c.bytes));
                ok = LoadTGA2(&t, &in);
            }
            EXPECT_FALSE(ok) << c.what;
            EXPECT_EQ(t.imageData, nullptr) << c.what;
            ASSERT_EQ(alerts.alerts.size(), 1u) << c.what;
            EXPECT_EQ(alerts.alerts[0].title, c.title) << c.what;
            EXPECT_EQ(alerts.alerts[0].text, c.text) << c.what << (byPath ? " by path" : "");
        }
        // the same reason handed back as a value, with no alert
        AlertRecorder alerts;
        Texture t;
        std::istringstream in(AsString(c.bytes));
        const Failure refused = DecodeTGA(&t, &in);
        EXPECT_EQ(refused.why(), c.text) << c.what;
        EXPECT_EQ(t.imageData, nullptr) << c.what;
        EXPECT_TRUE(alerts.alerts.empty()) << c.what;
    }
}

// A null stream, a stream that was never opened and a missing path each raise the same alert once,
// which makes three.
TEST(TgaLoader, RefusesAStreamOrFileThatIsNotThere)
{
    AlertRecorder alerts;
    Texture t;
    std::ifstream closed;
    EXPECT_FALSE(LoadTGA2(&t, nullptr));
    EXPECT_FALSE(LoadTGA2(&t, &closed));
    EXPECT_FALSE(LoadTGA(&t, "/nonexistent/a.tga"));
    EXPECT_EQ(alerts.Texts(), std::vector<std::string>(3, "Could not open texture file"));
}

TEST(TgaLoader, KeepsFileOrderWhateverTheOrigin)
{
    Bytes file = Header(2, 1, 2, 24) + Bytes{1, 2, 3, 4, 5, 6};
    file[17] = 0x20;  // top-left origin
    std::istringstream in(AsString(file));
    Texture t;
    ASSERT_TRUE(LoadTGA2(&t, &in));
    // The first pixel in the file stays first. A decoder that turned the rows over for this origin
    // would give 6, 5, 4, 3, 2, 1.
    EXPECT_EQ(Pixels(t), (Bytes{3, 2, 1, 6, 5, 4}));
}

// The first image is run-length and the second raw with another depth. One byte read too many or
// too few in the first would shift the second one's header.
TEST(TgaLoader, ReadsImagesBackToBack)
{
    const Bytes a = Picture(3);
    const Bytes b = Picture(4);
    std::istringstream in(AsString(WriteTga(a.data(), 5, 3, 24, true) + WriteTga(b.data(), 5, 3, 32, false)));
    Texture first;
    Texture second;
    ASSERT_TRUE(LoadTGA2(&first, &in));
    ASSERT_TRUE(LoadTGA2(&second, &in));
    EXPECT_EQ(Pixels(first), a);
    EXPECT_EQ(Pixels(second), b);
}

// Decodes under an address-space limit far below 3 GiB and prints the first
// alert, for a death-test child.
static void DecodeUnderMemoryLimit(const std::string& bytes)
{
    // 2 GiB. The shift is done in rlim_t because 1 << 31 does not fit an int. The limit holds for
    // the whole process, so this may run only in a child.
    const rlim_t limit = rlim_t{1} << 31;
    const rlimit lim = {limit, limit};
    setrlimit(RLIMIT_AS, &lim);
    AlertRecorder alerts;
    std::istringstream in(bytes);
    Texture t;
    LoadTGA2(&t, &in);
    // Goes to standard error because that is the output EXPECT_EXIT matches against.
    std::fprintf(stderr, "%s\n", alerts.Texts().empty() ? "" : alerts.Texts()[0].c_str());
    // Ends the child at once with the status the test expects, without running destructors or exit
    // handlers under the lowered limit.
    std::_Exit(0);
}

// A 32768 x 32768 RGB image is 3 GiB. With a few bytes behind its header the
// decoder must see it cannot be read before asking for the memory: an honest
// decoder reports the missing data, one that allocates first reports the
// allocation.
TEST(TgaLoaderDeathTest, SizesBeyondTheStreamAllocateNothingLarge)
{
    // AddressSanitizer reserves far more address space than the limit allows.
    if (kAddressSanitizer) GTEST_SKIP() << kAddressLimitSkip;
    // The child starts by running the test program afresh instead of going on from a fork of this
    // process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        uint8_t imageType;
        const char* text;
    };
    // 32768 x 32768 x 3 is 3221225472, which still fits in 32 bits, so the size check alone does
    // not refuse it. The four bytes behind the header are too few as raw pixels; as run-length
    // data they are one run of four pixels, and then the next packet header is missing.
    const Case cases[] = {{2, "Could not read image data"}, {10, "Could not read RLE header"}};
    for (const Case& c : cases) {
        const std::string bytes = AsString(Header(c.imageType, 32768, 32768, 24) + Bytes{0x83, 1, 2, 3});
        EXPECT_EXIT(DecodeUnderMemoryLimit(bytes), ::testing::ExitedWithCode(0), c.text);
    }
}
