// The writers of tools/packlib: archive headers and tables byte for byte, the
// size check, TGA packets, the MS3D record sizes and the atomic file write.
#include "tools/packlib/ArchiveWriter.h"
#include "tools/packlib/Ms3dWriter.h"
#include "tools/packlib/TgaWriter.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

namespace {

// Reads a little-endian value without a bounds check, so callers assert the file size first. The
// top byte is widened before the shift because a byte of 128 or more would otherwise shift into
// the sign bit of an int.
uint32_t U32At(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// The first lump has an odd length, so padding between lumps would show up in the second lump's
// offset.
std::vector<LumpOut> TwoLumps()
{
    LumpOut a;
    a.bytes = {1, 2, 3};
    a.type = 1;
    a.alphaMode = 2;
    LumpOut b;
    b.bytes = {9, 8, 7, 6, 5};
    b.type = 3;
    b.alphaMode = 0;
    return {a, b};
}

}  // namespace

TEST(ArchiveWriter, ResourceArchiveLayout)
{
    const std::vector<uint8_t> file = WriteResourceArchive(TwoLumps());
    // 24 header bytes, 8 bytes of lump data and two 28-byte table entries make 88.
    ASSERT_EQ(file.size(), 24u + 8u + 2u * 28u);
    EXPECT_EQ(std::memcmp(file.data(), "PAKF", 4), 0);
    EXPECT_EQ(U32At(file, 12), 2u);
    // The size check is the bitwise complement of the whole file's length, table included: 88 is
    // stored as 0xFFFFFFA7.
    EXPECT_EQ(U32At(file, 16), ~static_cast<uint32_t>(file.size()));
    // The table follows the data, so its offset is 24 + 3 + 5 = 32.
    const uint32_t table = U32At(file, 20);
    EXPECT_EQ(table, 32u);
    struct Entry { uint32_t size, offset, type, alpha; };
    // Offsets count from the start of the file: the second lump begins at 24 + 3 = 27.
    const Entry expected[] = {{3, 24, 1, 2}, {5, 27, 3, 0}};
    for (int i = 0; i < 2; i++) {
        const size_t e = table + 28 * i;
        EXPECT_EQ(U32At(file, e), expected[i].size);
        EXPECT_EQ(U32At(file, e + 4), expected[i].offset);
        EXPECT_EQ(U32At(file, e + 8), expected[i].type);
        EXPECT_EQ(U32At(file, e + 12), expected[i].alpha);
        EXPECT_EQ(file[expected[i].offset], i == 0 ? 1 : 9);
    }
}

TEST(ArchiveWriter, CarFileHeaderFields)
{
    CarFileParams params;
    params.name = std::string(50, 'n');  // longer than the field: cut to 39 and a NUL
    params.flags = 12;
    params.scale = 80;
    params.maxThrottle = -7;
    params.steerSpeed = 33;
    params.maxSteer = 250;
    params.mass = 1234;
    const std::vector<uint8_t> file = WriteCarFile(params, TwoLumps());
    // A 100-byte header, 8 bytes of data and two 16-byte entries make 140; these entries are
    // shorter than the resource archive's 28.
    ASSERT_EQ(file.size(), 100u + 8u + 2u * 16u);
    EXPECT_EQ(file[38], 'n');
    EXPECT_EQ(file[39], 0);
    EXPECT_EQ(std::memcmp(file.data() + 40, "CARS", 4), 0);
    EXPECT_EQ(U32At(file, 48), 12u);
    EXPECT_EQ(U32At(file, 52), 2u);
    EXPECT_EQ(U32At(file, 56), ~static_cast<uint32_t>(file.size()));
    EXPECT_EQ(U32At(file, 60), 108u);
    EXPECT_EQ(U32At(file, 64), 80u);
    // The negative value must survive as two's complement in the unsigned field.
    EXPECT_EQ(static_cast<int32_t>(U32At(file, 68)), -7);
    EXPECT_EQ(file[72], 33);
    // Steer speed and maximum steer take one byte each; 250 shows that values above 127 are kept.
    EXPECT_EQ(file[73], 250);
    EXPECT_EQ(static_cast<int32_t>(U32At(file, 76)), 1234);
    // The second entry starts at 108 + 16 = 124 with its size, then its offset: 100 + 3 = 103.
    EXPECT_EQ(U32At(file, 108 + 16 + 4), 103u);  // second lump's offset
    EXPECT_EQ(U32At(file, 108 + 16 + 8), 3u);
}

TEST(ArchiveWriter, EmptyArchives)
{
    const std::vector<uint8_t> res = WriteResourceArchive({});
    ASSERT_EQ(res.size(), 24u);
    EXPECT_EQ(U32At(res, 16), ~24u);
    // With no lumps the table offset still points just past the header, which is also the end of
    // the file.
    EXPECT_EQ(U32At(res, 20), 24u);
    const std::vector<uint8_t> car = WriteCarFile(CarFileParams{}, {});
    ASSERT_EQ(car.size(), 100u);
    EXPECT_EQ(U32At(car, 56), ~100u);
}

TEST(ArchiveWriter, WriteFileAtomicallyReplacesAndReportsFailure)
{
    TempDir dir;
    const std::string path = dir.File("out.works");
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(path, {1, 2, 3}, &error)) << error;
    // The second content is shorter, so a byte left over from the first write would show.
    ASSERT_TRUE(WriteFileAtomically(path, {4, 5}, &error)) << error;
    EXPECT_EQ(ReadFileBytes(path), (std::vector<unsigned char>{4, 5}));
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // A temporary file made by mkstemp has mode 0600 and keeps it through a rename, so the final
    // mode matters as well as the bytes.
    EXPECT_EQ(info.st_mode & 0777, 0644u);

    EXPECT_FALSE(WriteFileAtomically(dir.File("missing/out.works"), {1}, &error));
    EXPECT_NE(error.find("missing/out.works"), std::string::npos) << error;
}

TEST(TgaWriter, RawHeaderAndSwappedPixels)
{
    const uint8_t pixels[] = {3, 2, 1, 6, 5, 4};  // R G B, two pixels
    const std::vector<uint8_t> file = WriteTga(pixels, 2, 1, 24, false);
    // Byte 2 is the uncompressed true-colour type, width and height are little-endian at 12 and
    // 14, and the depth is at 16. Pixels follow as B G R.
    const std::vector<uint8_t> expected = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0,
                                           1, 2, 3, 4, 5, 6};
    EXPECT_EQ(file, expected);
}

TEST(TgaWriter, RunLengthPackets)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> rgba;  // 32-bit pixels, one row
        std::vector<uint8_t> packets;
    };
    // A packet's first byte holds the pixel count minus one, with the high bit set for a run. So
    // 0x83 is four copies of the one pixel that follows, and 0x02 is three literal pixels. Red and
    // blue swap while alpha stays last: 1, 2, 3, 4 becomes 3, 2, 1, 4.
    const Case cases[] = {
        {"one run", {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}, {0x83, 3, 2, 1, 4}},
        {"raw then run",
         {9, 9, 9, 9, 1, 2, 3, 4, 1, 2, 3, 4},
         {0x00, 9, 9, 9, 9, 0x81, 3, 2, 1, 4}},
        {"all different", {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}, {0x02, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0}},
    };
    for (const Case& c : cases) {
        const int width = static_cast<int>(c.rgba.size() / 4);
        const std::vector<uint8_t> file = WriteTga(c.rgba.data(), width, 1, 32, true);
        // Must stop the test here, since begin() + 18 below would pass the end of a shorter file.
        ASSERT_GE(file.size(), 18u) << c.what;
        EXPECT_EQ(file[2], 10) << c.what;
        EXPECT_EQ(file[16], 32) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(file.begin() + 18, file.end()), c.packets) << c.what;
    }
}

TEST(TgaWriter, RunsStopAtRowsAnd128Pixels)
{
    const std::vector<uint8_t> pixels(200 * 2 * 3, 7);  // 200 x 2, all equal
    const std::vector<uint8_t> file = WriteTga(pixels.data(), 200, 2, 24, true);
    // Each row: a run of 128, then a run of 72.
    const std::vector<uint8_t> row = {0xFF, 7, 7, 7, 0x80 + 71, 7, 7, 7};
    std::vector<uint8_t> expected = row;
    expected.insert(expected.end(), row.begin(), row.end());
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 18, file.end()), expected);
}

TEST(Ms3dWriter, RecordSizesAndComment)
{
    Ms3dModelOut model;
    model.vertices.resize(3);
    model.triangles.resize(2);
    Ms3dGroupOut group;
    group.triangleIndices = {0, 1};
    model.groups.push_back(group);
    model.materials.resize(1);
    Ms3dJointOut joint;
    joint.rotKeys.resize(2);
    joint.transKeys.resize(1);
    model.joints.push_back(joint);
    // In order: header, vertices, triangles, one group with two indices, one material, 12 fixed
    // bytes, and one joint with 2 + 1 keys of 16 bytes. Each list is preceded by a two-byte count.
    // The sum is 763.
    const size_t bare = 14 + 2 + 3 * 15 + 2 + 2 * 70 + 2 + (36 + 2 * 2) + 2 + 361 + 12 + 2 + (93 + 3 * 16);
    EXPECT_EQ(WriteMs3d(model).size(), bare);
    model.version = 3;
    const std::vector<uint8_t> v3 = WriteMs3d(model);
    EXPECT_EQ(std::memcmp(v3.data(), "MS3D000000", 10), 0);
    EXPECT_EQ(U32At(v3, 10), 3u);
    model.comment = "hello";
    // A comment adds six four-byte integers and the five characters without a terminating NUL, 29
    // bytes in all. None of this is written while the comment is empty, and version 3 leaves the
    // other sizes unchanged.
    EXPECT_EQ(WriteMs3d(model).size(), bare + 4 * 6 + 5);
}
