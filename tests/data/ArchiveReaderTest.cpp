// Both lump-archive readers against files built byte by byte: validation on
// Open with the reader's own reasons, the lump table, SeekLump and LoadData,
// and damaged counts and sizes.
#include "AllocationProbe.h"
#include "ArchiveBytes.h"
#include "support/TestSupport.h"

#include "data/CarCheck.h"
#include "data/CarFile.h"
#include "data/ResFile.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// The files here are a few hundred bytes; the stream's own buffer is the largest
// allocation an honest reader makes.
constexpr size_t kSmallAllocation = 64 * 1024;

// Ties each reader class to the container layout it reads. The primary template has no definition,
// so a reader added to the type list without its own specialization fails to compile instead of
// running against the wrong layout.
template <typename Reader>
struct Format;
template <>
struct Format<DATAFILE> {
    static constexpr bool kCarFile = true;
};
template <>
struct Format<RESFILE> {
    static constexpr bool kCarFile = false;
};

RawLump Lump(std::vector<unsigned char> bytes, uint32_t type = 1, uint32_t alpha = 0)
{
    return RawLump{std::move(bytes), type, alpha};
}
}  // namespace

// Runs every typed test once per reader, with kCar choosing the layout that the byte builder
// writes. The fixture is a template, so tests must reach its members through this->; a bare name
// would not be looked up in the dependent base class.
template <typename Reader>
class ArchiveReader : public ::testing::Test {
protected:
    static constexpr bool kCar = Format<Reader>::kCarFile;
    TempDir dir;

    // The shared three-lump archive, with lump sizes 3, 0 and 5. As a car file its lumps start at
    // 100, 103 and 103, its table at 108, and 48 table bytes bring it to 156 bytes. Tests rely on
    // these sizes and on lump 1 being empty.
    RawArchive Archive() const
    {
        RawArchive a;
        a.carFile = kCar;
        a.lumps = {Lump({1, 2, 3}, 1, 2), Lump({}, 3, 0), Lump({9, 8, 7, 6, 5}, 7, 1)};
        return a;
    }
    std::string Write(const std::vector<unsigned char>& bytes) { return dir.Write("a.bin", bytes); }
};

using Readers = ::testing::Types<DATAFILE, RESFILE>;
TYPED_TEST_SUITE(ArchiveReader, Readers);

TYPED_TEST(ArchiveReader, OpensAValidFileAndDecodesItsTable)
{
    TypeParam r;
    ASSERT_TRUE(r.Open(this->Write(this->Archive().Build()).c_str()));
    ASSERT_NE(r.lumps, nullptr);
    EXPECT_EQ(r.header.lumpCount, 3u);
    EXPECT_EQ(r.lumps[0].size, 3u);
    EXPECT_EQ(r.lumps[0].alphaMode, 2u);
    EXPECT_EQ(r.lumps[1].type, 3u);
    EXPECT_EQ(r.lumps[2].type, 7u);
    EXPECT_EQ(r.lumps[2].alphaMode, 1u);
    // Lump 1 is empty, so lump 2 starts right behind the three bytes of lump 0.
    EXPECT_EQ(r.lumps[2].offset, r.lumps[0].offset + 3);

    void* data = nullptr;
    ASSERT_TRUE(r.LoadData(2, &data));
    EXPECT_EQ(std::memcmp(data, "\x09\x08\x07\x06\x05", 5), 0);
    // LoadData hands the buffer over to the caller, who must release it with the array form of
    // delete.
    delete[] static_cast<unsigned char*>(data);

    // other parts read a lump straight from the stream after SeekLump
    ASSERT_TRUE(r.SeekLump(0));
    char first[3] = {};
    r.stream.read(first, 3);
    EXPECT_EQ(std::memcmp(first, "\x01\x02\x03", 3), 0);
}

TYPED_TEST(ArchiveReader, RefusesDamagedHeaders)
{
    const HeaderFields f = FieldsOf(this->kCar);
    struct Case {
        const char* what;
        // A plain function pointer takes only lambdas without captures, which is why the field
        // offsets and the format flag are passed in as arguments.
        void (*damage)(std::vector<unsigned char>&, const HeaderFields&, bool);
        std::string reason;  // the start of the reader's own reason
    };
    const std::string magic = this->kCar ? "wrong magic (not \"CARS\" at offset 40): not a car data file"
                                         : "wrong magic (not \"PAKF\" at offset 0): not a resource archive";
    // The size check depends on the file's length alone. Cases that change the length break it,
    // while those that patch the lump count or table offset leave it valid, so their refusal has
    // to come from the table check. With 4 entries, for example, a car table would end at 108 + 64
    // = 172 in a file of 156 bytes.
    const Case cases[] = {
        {"one byte appended", [](auto& b, auto&, bool) { b.push_back(0); }, "size check 0x"},
        {"cut short by one byte", [](auto& b, auto&, bool) { b.pop_back(); }, "size check 0x"},
        {"size check off by one", [](auto& b, auto& f, bool) { b[f.sizeCheck] ^= 1; }, "size check 0x"},
        {"magic misspelt", [](auto& b, auto&, bool car) { b[car ? 43 : 3] = 'X'; }, magic},
        {"table runs past the end", [](auto& b, auto& f, bool) { PutLe32(b, f.lumpCount, 4); },
         "the lump table (4 entries at offset "},
        {"table offset past the end",
         [](auto& b, auto& f, bool) {
             // Gives 256 for the car file of 156 bytes.
             PutLe32(b, f.lumpTableOffset, static_cast<uint32_t>(b.size() + 100));
         },
         "the lump table (3 entries at offset "},
        {"four billion lumps", [](auto& b, auto& f, bool) { PutLe32(b, f.lumpCount, 4000000000u); },
         "the lump table (4000000000 entries at offset "},
        {"shorter than the header",
         [](auto& b, auto&, bool car) { b.resize(car ? 60 : 20); },
         this->kCar ? "shorter than the 100-byte header" : "shorter than the 24-byte header"},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = this->Archive().Build();
        c.damage(bytes, f, this->kCar);
        TypeParam r;
        // Constructing the probe resets the recorded maximum, so each case is measured alone. It
        // covers array allocations in the car check as well as in the reader, but not vector
        // storage, which does not come from operator new[].
        AllocationProbe probe;
        const std::string path = this->Write(bytes);
        const Failure refused = r.OpenFile(path.c_str());
        EXPECT_EQ(refused.why().substr(0, c.reason.size()), c.reason) << c.what;
        // the car check says the reader's reason, not one of its own
        if (this->kCar) {
            EXPECT_EQ(CheckCarFile(path).reason, refused.why()) << c.what;
        }
        // Opens the same reader again after its refusal: a failed attempt must leave neither a
        // table nor a state in which a later one succeeds.
        EXPECT_FALSE(r.Open(path.c_str())) << c.what;
        EXPECT_EQ(r.lumps, nullptr) << c.what;
        EXPECT_LE(probe.Largest(), kSmallAllocation) << c.what;
        EXPECT_FALSE(r.SeekLump(0)) << c.what;
        // Close must be harmless on a reader that holds no open archive, and when repeated.
        r.Close();
        r.Close();
    }
}

TYPED_TEST(ArchiveReader, RefusesTheOtherFormat)
{
    // The file is valid in its own format, so only the mismatch between reader and layout can
    // cause the refusal.
    RawArchive other = this->Archive();
    other.carFile = !this->kCar;
    TypeParam r;
    EXPECT_FALSE(r.Open(this->Write(other.Build()).c_str()));
    EXPECT_FALSE(r.Open(this->dir.File("missing").c_str()));
}

TYPED_TEST(ArchiveReader, LumpIndicesAreRangeChecked)
{
    TypeParam r;
    void* data = nullptr;
    EXPECT_FALSE(r.SeekLump(0));  // never opened
    EXPECT_FALSE(r.LoadData(0, &data));
    ASSERT_TRUE(r.Open(this->Write(this->Archive().Build()).c_str()));
    EXPECT_FALSE(r.SeekLump(-1));
    EXPECT_FALSE(r.SeekLump(3));
    EXPECT_TRUE(r.SeekLump(2));
    EXPECT_FALSE(r.LoadData(-1, &data));
    EXPECT_FALSE(r.LoadData(3, &data));
    // None of the refused loads, before or after Open, may write to the output pointer.
    EXPECT_EQ(data, nullptr);
    r.Close();
    EXPECT_FALSE(r.SeekLump(0));
}

// With no lumps the table offset equals the file length (100 or 24), so Open has to accept a
// zero-length table that starts exactly at the end.
TYPED_TEST(ArchiveReader, AnEmptyTableOpensButHoldsNoLumps)
{
    RawArchive a = this->Archive();
    a.lumps.clear();
    TypeParam r;
    ASSERT_TRUE(r.Open(this->Write(a.Build()).c_str()));
    void* data = nullptr;
    EXPECT_FALSE(r.SeekLump(0));
    EXPECT_FALSE(r.LoadData(0, &data));
}

TYPED_TEST(ArchiveReader, AnEmptyLumpLoadsAsABufferToRelease)
{
    TypeParam r;
    ASSERT_TRUE(r.Open(this->Write(this->Archive().Build()).c_str()));
    void* data = nullptr;
    ASSERT_TRUE(r.LoadData(1, &data));
    EXPECT_NE(data, nullptr);
    delete[] static_cast<unsigned char*>(data);
}

TYPED_TEST(ArchiveReader, LumpsRunningPastTheEndFailToLoad)
{
    const HeaderFields f = FieldsOf(this->kCar);
    std::vector<unsigned char> bytes = this->Archive().Build();
    // The table is the last thing in the file, so its start is found by stepping back three
    // entries. In each entry the size is at byte 0 and the offset at byte 4.
    const size_t table = bytes.size() - 3 * f.entrySize;
    // Added to lump 0's offset of 100 in 32 bits, this size wraps round to 84, so a bounds check
    // on a wrapped sum would wrongly accept it.
    PutLe32(bytes, table, 0xFFFFFFF0u);                                        // lump 0: size
    PutLe32(bytes, table + f.entrySize + 4, static_cast<uint32_t>(bytes.size() + 10));  // lump 1: offset
    PutLe32(bytes, table + f.entrySize, 0);
    PutLe32(bytes, table + 2 * f.entrySize + 4, static_cast<uint32_t>(bytes.size() + 10));
    TypeParam r;
    // Open succeeds because the table itself still fits and the length is unchanged; the ranges of
    // single lumps matter only when they are loaded.
    ASSERT_TRUE(r.Open(this->Write(bytes).c_str()));

    // A non-null marker shows that a failed load leaves the pointer alone, which a null start
    // value could not tell apart from resetting it to null.
    void* untouched = &r;
    void* data = untouched;
    AllocationProbe probe;
    EXPECT_FALSE(r.LoadData(0, &data));  // size far beyond the file
    EXPECT_FALSE(r.LoadData(2, &data));  // offset beyond the file
    EXPECT_EQ(data, untouched);
    EXPECT_LE(probe.Largest(), kSmallAllocation);

    // an empty lump past the end is still an empty lump
    ASSERT_TRUE(r.LoadData(1, &data));
    delete[] static_cast<unsigned char*>(data);
    // seeking past the end is no error in itself: the reader that follows fails
    EXPECT_TRUE(r.SeekLump(2));
    char c = 0;
    EXPECT_FALSE(r.stream.read(&c, 1));
    // and a failed read does not spoil the next seek
    EXPECT_TRUE(r.SeekLump(1));
    data = untouched;
    EXPECT_FALSE(r.LoadData(0, &data));
    EXPECT_EQ(data, untouched);
}

TEST(CarFileReader, DecodesTheHeaderFields)
{
    TempDir dir;
    RawArchive a;
    a.name = "Roadster";
    a.flags = 0x0C;  // car-behaviour bits do not matter to Open
    a.lumps = {RawLump{{1}, 1, 0}};
    DATAFILE r;
    ASSERT_TRUE(r.Open(dir.Write("c.car", a.Build()).c_str()));
    EXPECT_STREQ(r.header.name, "Roadster");
    EXPECT_EQ(r.header.flags, 0x0Cu);
    EXPECT_EQ(r.header.scale, 150u);
    // The negative value shows that the field is decoded as signed; 210 below shows that maxSteer
    // is not read as a signed byte, and the mass has four different bytes to expose a wrong byte
    // order.
    EXPECT_EQ(r.header.maxThrottle, -7);
    EXPECT_EQ(r.header.steerSpeed, 12);
    EXPECT_EQ(r.header.maxSteer, 210);
    EXPECT_EQ(r.header.mass, 0x01020304);
    EXPECT_EQ(r.fileSize, static_cast<uint32_t>(a.Build().size()));
}

TEST(CarFileReader, RefusesFlagsBitZero)
{
    TempDir dir;
    RawArchive a;
    // Differs from the flags accepted in the test above only by bit zero.
    a.flags = 0x0D;
    DATAFILE r;
    EXPECT_FALSE(r.Open(dir.Write("c.car", a.Build()).c_str()));
    // a resource archive has no flags: the same bit pattern in its reserved bytes is ignored
    RawArchive res;
    res.carFile = false;
    std::vector<unsigned char> bytes = res.Build();
    // Patching a byte keeps the length, so the size check needs no recomputing.
    bytes[4] = 1;
    RESFILE rr;
    EXPECT_TRUE(rr.Open(dir.Write("r.pak", bytes).c_str()));
}
