// The settings window's car-type thumbnails, stepped as the window steps them
// between frames: files are read on the job queue's workers, at most one
// thumbnail is drawn a step, the cache spares the drawing next time and a
// changed file is drawn again; a type that does not load keeps its reason.
#include "host/CarThumbnails.h"
#include "platform/BackgroundJobs.h"
#include "platform/PictureCodec.h"
#include "support/CarFixture.h"
#include "support/GlTest.h"
#include "support/TestSupport.h"

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// The fixture's car with one paint, a red JPEG, where the others have TGAs.
std::vector<unsigned char> JpegPaintedCarBytes()
{
    std::vector<unsigned char> red(8 * 8 * 3, 0);
    for (size_t i = 0; i < red.size(); i += 3) red[i] = 200;
    LumpOut model, jpeg;
    model.bytes = CarModelBytes();
    std::string error;
    EXPECT_TRUE(EncodeJpeg(red.data(), 8, 8, 8 * 3, 95, &jpeg.bytes, &error)) << error;
    jpeg.type = 3;
    CarFileParams params;
    params.name = "Jpeg";
    return WriteCarFile(params, {model, jpeg});
}

class CarThumbnailsTest : public GlTest {
protected:
    // Steps until no work is left, as the window does between its frames;
    // false when that takes longer than a minute. maxDrawn: the most
    // thumbnails drawn by one step.
    bool StepUntilDone(CarThumbnails* thumbnails, int* maxDrawn = nullptr)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        int most = 0;
        for (;;) {
            const int before = thumbnails->drawn();
            const bool left = thumbnails->Step();
            most = std::max(most, thumbnails->drawn() - before);
            if (!left) break;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (maxDrawn != nullptr) *maxDrawn = most;
        return true;
    }

    // Pixels of the texture that show the fixture's paint: red, no green.
    static int PaintedPixels(uint32_t texture)
    {
        std::vector<unsigned char> rgb(static_cast<size_t>(kThumbnailWidth) * kThumbnailHeight * 3);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        int painted = 0;
        for (size_t i = 0; i < rgb.size(); i += 3)
            if (rgb[i] > 2 * rgb[i + 1] + 10 && rgb[i] > 2 * rgb[i + 2] + 10) ++painted;
        return painted;
    }

    // The cache is written on a worker, which neither a queue going away nor
    // a cancel waits for: a write still under way would put its file into
    // the folder while the folder is removed.
    void TearDown() override
    {
        WaitUntil(5.0, [&] {
            jobs.DeliverFinished();
            return jobs.Idle();
        });
    }

    TempDir dir;
    JobQueue jobs;
};

TEST_F(CarThumbnailsTest, DrawsOneAStepThenTheCacheSparesTheDrawingUntilAFileChanges)
{
    std::vector<std::pair<std::string, int>> types = {{"alpha.car", 2}, {"beta.car", 3}, {"gamma.car", 1}};
    std::vector<std::string> files;
    for (const auto& [name, paints] : types) files.push_back(dir.Write(name, CarFileBytes(name, paints)));
    files.push_back(dir.Write("jpeg.car", JpegPaintedCarBytes()));
    types.push_back({"jpeg.car", 1});
    const std::string cache = dir.File("cache/thumbnails/");
    {
        CarThumbnails thumbnails(cache, &jobs);
        for (const std::string& file : files) thumbnails.Want(file);
        int maxDrawn = 0;
        ASSERT_TRUE(StepUntilDone(&thumbnails, &maxDrawn));
        EXPECT_EQ(thumbnails.drawn(), 4);
        EXPECT_EQ(maxDrawn, 1);  // the frame's share: one thumbnail between two frames
        for (size_t i = 0; i < files.size(); ++i) {
            ASSERT_NE(thumbnails.Texture(files[i]), 0u) << files[i];
            EXPECT_GT(PaintedPixels(thumbnails.Texture(files[i])), 100) << files[i];
            EXPECT_EQ(thumbnails.Paints(files[i]), types[i].second) << files[i];
            EXPECT_EQ(thumbnails.Problem(files[i]), "");
        }
    }
    // the cache is written on a worker; the queue's jobs finish before the next window opens
    // (the paint count beside each picture is written last)
    const auto written = [&] {
        struct stat info = {};
        for (const std::string& file : files) {
            CarThumbnails probe(cache, &jobs);
            if (stat((probe.CacheFile(file) + ".paints").c_str(), &info) != 0) return false;
        }
        return true;
    };
    for (int i = 0; i < 5000 && (jobs.Busy() || !written()); ++i) {
        jobs.DeliverFinished();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    {
        CarThumbnails again(cache, &jobs);
        for (const std::string& file : files) again.Want(file);
        ASSERT_TRUE(StepUntilDone(&again));
        EXPECT_EQ(again.drawn(), 0);
        for (size_t i = 0; i < files.size(); ++i) {
            EXPECT_GT(PaintedPixels(again.Texture(files[i])), 100) << files[i];
            EXPECT_EQ(again.Paints(files[i]), types[i].second) << files[i];
        }
    }
    dir.Write("beta.car", CarFileBytes("beta, repainted", 4));
    CarThumbnails changed(cache, &jobs);
    for (const std::string& file : files) changed.Want(file);
    ASSERT_TRUE(StepUntilDone(&changed));
    EXPECT_EQ(changed.drawn(), 1);
    EXPECT_EQ(changed.Paints(files[1]), 4);
}

TEST_F(CarThumbnailsTest, ATypeThatDoesNotLoadKeepsItsReasonAndHoldsNobodyUp)
{
    const std::vector<unsigned char> whole = CarFileBytes("Whole", 2);
    mkdir(dir.File("folder.car").c_str(), 0755);
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"not a car file", dir.Write("text.car", std::string("just some words"))},
        {"cut short", dir.Write("short.car", std::vector<unsigned char>(whole.begin(), whole.begin() + whole.size() / 2))},
        {"a folder", dir.File("folder.car")},
        {"missing", dir.File("missing.car")},
    };
    const std::string good = dir.Write("good.car", whole);
    for (const std::string& cache : {std::string(), dir.File("cache/")}) {
        CarThumbnails thumbnails(cache, &jobs);
        for (const auto& c : cases) thumbnails.Want(c.file);
        thumbnails.Want(good);
        ASSERT_TRUE(StepUntilDone(&thumbnails));
        for (const auto& c : cases) {
            EXPECT_EQ(thumbnails.Texture(c.file), 0u) << c.what;
            EXPECT_NE(thumbnails.Problem(c.file), "") << c.what;
        }
        // the reasons the rows show name the file, as the car-type check does
        for (const auto& c : cases)
            EXPECT_EQ(thumbnails.Problem(c.file).rfind(c.file + ": ", 0), 0u) << thumbnails.Problem(c.file);
        EXPECT_NE(thumbnails.Texture(good), 0u) << "cache '" << cache << "'";
        EXPECT_EQ(thumbnails.Problem(good), "");
    }
}

}  // namespace
