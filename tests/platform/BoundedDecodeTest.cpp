// Picture decodes that must end: a JPEG whose buffered coefficients would
// need gigabytes is refused before decoding; a decode in the child process
// gives the same picture as in the process, ends as soon as it has its answer,
// and ends when it is too slow or runs out of its memory; a FIFO under a
// picture's name is never read.
#include "support/HostilePictures.h"
#include "support/TestSupport.h"

#include "platform/BoundedDecode.h"
#include "platform/DecoderServer.h"
#include "platform/PictureCodec.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <cerrno>
#include <sys/wait.h>
#include <sys/stat.h>
#include <vector>

namespace {
using Bytes = std::vector<unsigned char>;

const std::vector<JpegComponent> k420 = {{1, 0x22}, {2, 0x11}, {3, 0x11}};

bool UnderAddressSanitizer()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}

}  // namespace

TEST(JpegCoefficients, WholeImageBuffersBeyondTheLimitAreRefusedBeforeDecoding)
{
    const struct {
        const char* what;
        Bytes file;
        bool refused;
    } cases[] = {
        // the 563-byte kind of file that took 12.8 GB
        {"progressive 65500 x 65500 4:2:0", JpegBomb(), true},
        {"progressive 65500 x 65500 4:4:4", JpegHeaders(0xC2, 65500, 65500, {{1, 0x11}, {2, 0x11}, {3, 0x11}}, 3), true},
        {"progressive 30000 x 30000 grey", JpegHeaders(0xC2, 30000, 30000, {{1, 0x11}}, 1), true},
        // a sequential file whose first scan holds one component of three also buffers the whole image
        {"sequential, one component per scan", JpegHeaders(0xC0, 40000, 40000, k420, 1), true},
        // decoded row by row: nothing is buffered, so only the pixel limits apply
        {"baseline 65500 x 65500", JpegHeaders(0xC0, 65500, 65500, k420, 3), false},
        // 6000 x 4000 progressive needs 69 MiB of coefficients: a camera's photo must still decode
        {"progressive 6000 x 4000", JpegHeaders(0xC2, 6000, 4000, k420, 3), false},
    };
    for (const auto& c : cases) {
        DecodedPicture picture;
        std::string error;
        // the work is bounded in case the check is missing: a hang or a crash of the child fails here too
        const DecodeEnd end = DecodePictureBounded(c.file.data(), c.file.size(), nullptr, &picture, &error,
                                                   DecodeBounds{10.0, size_t{3} << 30});
        EXPECT_NE(end, DecodeEnd::Decoded) << c.what << ": the fixture holds no picture data";
        const bool saidMemory = error.find("MiB to decode, more than 1024 MiB") != std::string::npos;
        EXPECT_EQ(saidMemory, c.refused) << c.what << ": " << error;
        if (!c.refused) continue;
        EXPECT_EQ(end, DecodeEnd::Failed) << c.what;
        // and in the process itself, where car paints are decoded, the refusal comes first
        // too (tried only once the child showed it, since without it this takes gigabytes)
        if (saidMemory) {
            EXPECT_FALSE(DecodePicture(c.file.data(), c.file.size(), nullptr, &picture, &error));
            EXPECT_NE(error.find("MiB to decode"), std::string::npos) << c.what << ": " << error;
        }
    }
}

TEST(BoundedDecode, GivesThePictureTheDecoderGivesInTheProcess)
{
    // 3 x 2 RGBA, with a transparent pixel and a row stride larger than the row
    TempDir dir;
    Bytes rows(32, 0);
    for (int i = 0; i < 24; ++i) rows[(i / 12) * 16 + i % 12] = static_cast<unsigned char>(i * 10 + 5);
    const std::string path = dir.File("p.png");
    std::string error;
    ASSERT_TRUE(WritePngFile(path, rows.data(), 3, 2, 16, 32, &error)) << error;
    DecodedPicture inProcess;
    DecodedPicture bounded;
    ASSERT_TRUE(DecodePictureFile(path.c_str(), nullptr, &inProcess, &error)) << error;
    ASSERT_EQ(DecodePictureFileBounded(path.c_str(), nullptr, &bounded, &error), DecodeEnd::Decoded) << error;
    EXPECT_EQ(bounded.pixels, inProcess.pixels);
    EXPECT_EQ(bounded.width, 3);
    EXPECT_EQ(bounded.height, 2);
    EXPECT_EQ(bounded.stride, inProcess.stride);
    EXPECT_EQ(bounded.bitsPerPixel, 32);
    EXPECT_EQ(bounded.own.width, 3);

    // the wanted size reaches the child: an SVG is rasterised at it
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'>"
                            "<rect width='40' height='20' fill='#ff0000'/></svg>";
    ASSERT_EQ(DecodePictureBounded(svg.data(), svg.size(), SizeWanted::Exactly({8, 4}), &bounded,
                                   &error),
              DecodeEnd::Decoded)
        << error;
    EXPECT_EQ(bounded.width, 8);
    EXPECT_EQ(bounded.own.width, 40);
    EXPECT_EQ(bounded.pixels[0], 255);

    // data that is no picture fails with the decoder's own reason
    const std::string text = "not a picture";
    EXPECT_EQ(DecodePictureBounded(text.data(), text.size(), nullptr, &bounded, &error), DecodeEnd::Failed);
    EXPECT_NE(error.find("not a picture format"), std::string::npos) << error;
}

TEST(BoundedDecode, ASlowSvgEndsWhenItHasUsedItsProcessorTime)
{
    const std::string svg = SlowSvg();
    ASSERT_LT(svg.size(), 1500u);
    DecodedPicture picture;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    const DecodeEnd end = DecodePictureBounded(svg.data(), svg.size(), SizeWanted::Exactly({512, 512}),
                                               &picture, &error, DecodeBounds{0.5, size_t{1} << 30});
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(end, DecodeEnd::TooSlow) << error;
    EXPECT_NE(error.find("took more than 0.5 s of processor time"), std::string::npos) << error;
    EXPECT_TRUE(picture.pixels.empty());
    std::printf("the slow SVG was stopped after %.2f s\n", took);
}

// True once the process has ended and been collected by its parent.
bool Gone(pid_t pid)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (kill(pid, 0) == 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return kill(pid, 0) != 0 && errno == ESRCH;
}

// A decode started early and collected late: the bound holds in the decoder
// while the caller is busy elsewhere, a picture decoded in time is still
// taken however late the caller comes, and one dropped unfinished ends.
TEST(BoundedDecode, ADecodeStartedEarlyKeepsItsBoundWhileTheCallerIsBusy)
{
    const std::string slow = SlowSvg();
    const std::string quick = "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='2'>"
                              "<rect width='4' height='2' fill='#0000ff'/></svg>";
    const SizeWanted big = SizeWanted::Exactly({512, 512});
    std::string error;
    PendingDecode slowDecode, quickDecode;
    ASSERT_TRUE(slowDecode.Start(slow.data(), slow.size(), big, DecodeBounds{0.5, size_t{1} << 30}, &error)) << error;
    ASSERT_TRUE(quickDecode.Start(quick.data(), quick.size(), nullptr, DecodeBounds{0.5, size_t{1} << 30}, &error))
        << error;
    // the caller busy until the slow decoder has used its time and ended
    ASSERT_TRUE(Gone(slowDecode.decoder()));

    DecodedPicture picture;
    EXPECT_EQ(slowDecode.Finish(&picture, &error), DecodeEnd::TooSlow) << error;
    EXPECT_NE(error.find("took more than 0.5 s of processor time"), std::string::npos) << error;
    EXPECT_EQ(quickDecode.Finish(&picture, &error), DecodeEnd::Decoded) << error;
    EXPECT_EQ(picture.width, 4);
    EXPECT_EQ(picture.pixels[2], 255);

    pid_t decoder = -1;
    {
        PendingDecode dropped;
        ASSERT_TRUE(dropped.Start(slow.data(), slow.size(), big, DecodeBounds{30.0, size_t{1} << 30}, &error));
        decoder = dropped.decoder();
        ASSERT_GT(decoder, 0);
    }
    EXPECT_TRUE(Gone(decoder)) << "a dropped decoder is left behind";
}

// A decoder with its answer ends without waiting for the caller, however
// large the picture: a decoder left alive holds its pixels' memory.
TEST(BoundedDecode, ADecoderEndsAsSoonAsItHasItsAnswer)
{
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='2'>"
                            "<rect width='4' height='2' fill='#00ff00'/></svg>";
    std::string error;
    PendingDecode decode;
    // 1 MiB of pixels: far more than a socket holds
    ASSERT_TRUE(decode.Start(svg.data(), svg.size(), SizeWanted::Exactly({512, 512}), DecodeBounds{}, &error))
        << error;
    EXPECT_TRUE(Gone(decode.decoder())) << "the decoder waits for its caller";
    DecodedPicture picture;
    ASSERT_EQ(decode.Finish(&picture, &error), DecodeEnd::Decoded) << error;
    EXPECT_EQ(picture.width, 512);
    EXPECT_EQ(picture.pixels[1], 255);
    EXPECT_EQ(picture.pixels.size(), static_cast<size_t>(picture.stride) * 512);
}

// A decoder that cannot run for a while (stopped, or starved on a loaded
// machine) still gives the picture a quiet machine gives: its bound is the
// processor time it uses, and the wall clock only ends one that never runs.
TEST(BoundedDecode, ADecoderHeldUpLongerThanItsBoundStillGivesThePicture)
{
    TempDir dir;
    Bytes rows(64 * 64 * 3);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<unsigned char>(i * 7);
    const std::string path = dir.File("p.png");
    std::string error;
    ASSERT_TRUE(WritePngFile(path, rows.data(), 64, 64, 64 * 3, 24, &error)) << error;
    DecodedPicture inProcess;
    ASSERT_TRUE(DecodePictureFile(path.c_str(), nullptr, &inProcess, &error)) << error;
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(ReadPictureFile(path.c_str(), &bytes, &error)) << error;

    // the decoder server stopped for three times the bound, so that the
    // decoder starts and runs only after it: a wall-clock bound of 0.5 s
    // would have lost the picture
    const DecodeBounds bounds{0.5, size_t{1} << 30};
    const pid_t server = DecoderServerProcess();
    ASSERT_GT(server, 0);
    ASSERT_EQ(kill(server, SIGSTOP), 0);
    std::thread resume([server] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        kill(server, SIGCONT);
    });
    PendingDecode decode;
    const bool started = decode.Start(bytes.data(), bytes.size(), nullptr, bounds, &error);
    resume.join();
    ASSERT_TRUE(started) << error;
    DecodedPicture picture;
    ASSERT_EQ(decode.Finish(&picture, &error), DecodeEnd::Decoded) << error;
    EXPECT_EQ(picture.pixels, inProcess.pixels);

    // one that never runs again meets the wall-clock bound, far above
    EXPECT_GE(bounds.WallSeconds(), 30.0);
}

// Decodes from several threads at once, while the threads go on allocating:
// every decoder is forked from the single-threaded server, so none can
// inherit a lock another thread held, and every one gives the same picture.
TEST(BoundedDecode, DecodesFromManyThreadsAtOnceAllAnswer)
{
    TempDir dir;
    Bytes rows(32 * 16 * 4);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<unsigned char>(i * 13 + 1);
    const std::string path = dir.File("t.png");
    std::string error;
    ASSERT_TRUE(WritePngFile(path, rows.data(), 32, 16, 32 * 4, 32, &error)) << error;
    DecodedPicture expected;
    ASSERT_TRUE(DecodePictureFile(path.c_str(), nullptr, &expected, &error)) << error;

    std::atomic<bool> allocating{true};
    std::atomic<size_t> sink{0};
    std::thread churn([&] {
        while (allocating) {
            std::vector<int> block(1000, 1);
            sink += block.size();
        }
    });
    std::vector<std::thread> workers;
    std::atomic<int> same{0};
    std::mutex reasonsLock;
    std::set<std::string> reasons;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                DecodedPicture picture;
                std::string why;
                if (DecodePictureFileBounded(path.c_str(), nullptr, &picture, &why) == DecodeEnd::Decoded &&
                    picture.pixels == expected.pixels) {
                    ++same;
                } else {
                    const std::lock_guard<std::mutex> hold(reasonsLock);
                    reasons.insert(why);
                }
            }
        });
    }
    for (auto& w : workers) w.join();
    allocating = false;
    churn.join();
    EXPECT_EQ(same.load(), 100);
    for (const std::string& why : reasons) ADD_FAILURE() << why;
}

TEST(BoundedDecode, ADecodeBeyondItsMemoryEndsAsTooLarge)
{
    if (UnderAddressSanitizer()) GTEST_SKIP() << "an address-space limit cannot hold under AddressSanitizer's shadow map";
    // 16000 x 8000 RGBA is 488 MiB of rows, twice over while cairo draws it
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='16000' height='8000'>"
                            "<rect width='16000' height='8000' fill='#00ff00'/></svg>";
    DecodedPicture picture;
    std::string error;
    const DecodeEnd end =
        DecodePictureBounded(svg.data(), svg.size(), nullptr, &picture, &error, DecodeBounds{20.0, size_t{128} << 20});
    EXPECT_EQ(end, DecodeEnd::TooLarge) << error;
    EXPECT_NE(error.find("needs more than 128 MiB"), std::string::npos) << error;
}

TEST(BoundedDecode, OnlyRegularFilesAreRead)
{
    TempDir dir;
    const std::string fifo = dir.File("x.jpg");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(dir.File("folder.png"));
    for (const auto& [path, said] : {std::pair<std::string, std::string>{fifo, "FIFO"}, {dir.File("folder.png"), "is a folder"}}) {
        DecodedPicture picture;
        std::string error;
        // a read of a FIFO without a writer waits for ever: bounded here so that a hang fails
        // (a copy of the binding: clang refuses to capture a structured binding in C++17)
        auto decode = std::async(std::launch::async, [&, file = path] {
            return DecodePictureFileBounded(file.c_str(), nullptr, &picture, &error);
        });
        ASSERT_EQ(decode.wait_for(std::chrono::seconds(30)), std::future_status::ready) << path << " blocked";
        EXPECT_EQ(decode.get(), DecodeEnd::Failed);
        EXPECT_NE(error.find(said), std::string::npos) << error;
        EXPECT_EQ(error.rfind(path, 0), 0u) << "the reason starts with the path: " << error;
    }
}
