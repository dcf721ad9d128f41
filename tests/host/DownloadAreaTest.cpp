// The settings window's download area without its drawing, frame by frame:
// a stalled server never holds a frame up, Cancel ends a transfer at once
// with the list kept, and a check followed by a download installs the car
// type, which the car list then shows and the menu no longer offers.
#include "host/DownloadArea.h"

#include "data/CarData.h"
#include "host/SettingsSheet.h"
#include "platform/BackgroundJobs.h"
#include "platform/PictureCodec.h"
#include "platform/SettingsStore.h"
#include "support/CarFixture.h"
#include "support/HostilePictures.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"
#include "world/MainClass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const kDir = "/mac/zips/tarvo/";
using Names = std::vector<std::string>;

class DownloadAreaTest : public ::testing::Test {
protected:
    LoopbackHttpServer server;
    TempDir resources;
    TempDir cars;
    SettingsSheet sheet;
    DownloadArea area;

    void SetUp() override
    {
        resources.Write("bundled.car", CarFileBytes("Bundled"));
        cars.Write("mine.car", CarFileBytes("Racer"));
        sheet.resourceFolder = resources.path() + "/";
        std::snprintf(sheet.controls.carFolder, sizeof sheet.controls.carFolder, "%s", cars.path().c_str());
        BuildCarList(&sheet, "##");
        sheet.webHost = server.Url("");
        StartDownloadArea(&area, sheet);
        for (FetchLimits* limits : {&area.catalogueLimits, &area.carLimits}) {
            limits->totalTimeoutMs = 1500;
            limits->lowSpeedSeconds = 30;
        }
        server.Serve(std::string(kDir) + "carTypes.plist",
                     "(\"Racer;racer.car\", \"Truck;truck.car\", \"Van;https://127.0.0.1:1/van.car\")");
        server.Serve(std::string(kDir) + "truck.car", CarFileBytes("Truck"));
    }

    // Frames of the window until the transfer has ended or the time is up;
    // the longest time one frame's delivery took, in seconds.
    double RunFrames(double seconds, bool* installed = nullptr)
    {
        double longest = 0.0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (area.transfer != DownloadArea::Transfer::None && std::chrono::steady_clock::now() < end) {
            const auto start = std::chrono::steady_clock::now();
            const bool done = DeliverDownloads(&area, &sheet);
            if (installed != nullptr) *installed = *installed || done;
            longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return longest;
    }

    Names CarNames() const
    {
        Names names;
        for (int e = 0; sheet.catalogue != nullptr && e < sheet.catalogue->numData; ++e)
            names.emplace_back(sheet.catalogue->dataList[e].name);
        return names;
    }
};

TEST_F(DownloadAreaTest, CheckThenDownloadInstallsAndTheListsFollow)
{
    EXPECT_EQ(area.catalogue.menu.items, Names{"None"});
    ASSERT_TRUE(configureSheet_checkdownloads(&area));
    EXPECT_FALSE(configureSheet_checkdownloads(&area));  // one transfer at a time
    RunFrames(5.0);
    ASSERT_EQ(area.transfer, DownloadArea::Transfer::None);
    EXPECT_EQ(area.catalogue.menu.items, (Names{"Truck", "Van"}));
    EXPECT_EQ(area.catalogue.status, "2 car types you do not have yet are listed.");

    const PreviewChoice before = PreviewFromSheet(sheet);
    ASSERT_TRUE(configureSheet_download(&area, 0));
    bool installed = false;
    RunFrames(5.0, &installed);
    EXPECT_TRUE(installed);
    // the preview sets its world up again, so the new type can drive in it
    EXPECT_NE(PreviewChanges(before, PreviewFromSheet(sheet)) & kPreviewWorld, 0u);
    EXPECT_EQ(area.catalogue.status, "Installed Truck");
    EXPECT_EQ(area.catalogue.detail, cars.File("truck.car"));
    EXPECT_EQ(ReadFileBytes(cars.File("truck.car")), CarFileBytes("Truck"));
    EXPECT_EQ(area.catalogue.menu.items, Names{"Van"});
    // the user's folder in directory order
    const Names names = CarNames();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "Bundled");
    const size_t truck = std::find(names.begin(), names.end(), "Truck") - names.begin();
    ASSERT_LT(truck, names.size());
    EXPECT_TRUE(sheet.rows[truck]);  // a new car type takes part

    // a refused connection for the car: said, and nothing written
    ASSERT_TRUE(configureSheet_download(&area, 0));
    installed = false;
    RunFrames(5.0, &installed);
    EXPECT_FALSE(installed);
    EXPECT_EQ(area.catalogue.status, "Not installed: Van could not be fetched.");
    EXPECT_EQ(area.catalogue.menu.items, Names{"Van"});
    EXPECT_FALSE(configureSheet_download(&area, 5));
}

TEST_F(DownloadAreaTest, AServerThatNeverAnswersHoldsNoFrameUp)
{
    HttpRoute silent;
    silent.kind = HttpRoute::Kind::Silent;
    server.Route(std::string(kDir) + "carTypes.plist", silent);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(configureSheet_checkdownloads(&area));
    const double longest = RunFrames(5.0);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // no frame waited for the fetch: each took far less than the fetch's
    // 1.5 s bound, however busy the machine (a frame that waited would take
    // the whole bound)
    EXPECT_LT(longest, 0.75);
    EXPECT_GE(took, 1.4);  // it was the fetch's own bound that ended it...
    EXPECT_LT(took, 8.0);  // ...and not a longer one (load may add seconds, not the default's tens)
    EXPECT_EQ(area.catalogue.status, "Error! The server did not answer in time.");
    EXPECT_NE(area.catalogue.detail.find("in time"), std::string::npos) << area.catalogue.detail;
}

TEST_F(DownloadAreaTest, CancelEndsATransferAtOnceAndKeepsTheList)
{
    ASSERT_TRUE(configureSheet_checkdownloads(&area));
    RunFrames(5.0);
    ASSERT_EQ(area.catalogue.menu.items, (Names{"Truck", "Van"}));

    HttpRoute drip;
    drip.kind = HttpRoute::Kind::Drip;
    drip.body = std::string(1000, 'x');
    drip.dripMs = 100;
    server.Route(std::string(kDir) + "carTypes.plist", drip);
    ASSERT_TRUE(configureSheet_checkdownloads(&area));
    RunFrames(0.4);
    EXPECT_EQ(area.transfer, DownloadArea::Transfer::Catalogue);
    EXPECT_GT(area.progress->received.load(), 0u);
    EXPECT_EQ(area.progress->expected.load(), 1000u);
    CancelDownloadTransfer(&area);
    EXPECT_EQ(area.transfer, DownloadArea::Transfer::None);
    EXPECT_EQ(area.catalogue.status, "Cancelled.");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    DeliverDownloads(&area, &sheet);  // the cancelled fetch's result is never applied
    EXPECT_EQ(area.catalogue.status, "Cancelled.");
    EXPECT_EQ(area.catalogue.menu.items, (Names{"Truck", "Van"}));
    // and a new check can start at once
    server.Serve(std::string(kDir) + "carTypes.plist", "(\"Bus;bus.car\")");
    ASSERT_TRUE(configureSheet_checkdownloads(&area));
    RunFrames(5.0);
    EXPECT_EQ(area.catalogue.menu.items, Names{"Bus"});
}

TEST_F(DownloadAreaTest, WithoutAWebHostTheCheckDoesNotStart)
{
    DownloadArea empty;
    SettingsSheet noHost;
    StartDownloadArea(&empty, noHost);
    EXPECT_FALSE(configureSheet_checkdownloads(&empty));
    EXPECT_EQ(empty.transfer, DownloadArea::Transfer::None);
    // --web-host for one run comes before the stored host
    DownloadArea given;
    given.webHostOverride = "file:///srv/share";
    StartDownloadArea(&given, sheet);
    EXPECT_STREQ(given.webHost, "file:///srv/share");
}

TEST_F(DownloadAreaTest, AnAreaGoneBeforeItsFetchEndsLeavesNothingBehind)
{
    HttpRoute silent;
    silent.kind = HttpRoute::Kind::Silent;
    server.Route(std::string(kDir) + "carTypes.plist", silent);
    const auto start = std::chrono::steady_clock::now();
    {
        DownloadArea leaving;
        StartDownloadArea(&leaving, sheet);
        ASSERT_TRUE(configureSheet_checkdownloads(&leaving));
    }
    // an area that waited for the silent server would take the fetch's whole
    // 1.5 s bound; a busy machine may add a few tenths, not that
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
    // the fetch it left still ends by its cancel or its own bound; the test
    // waits for it, so that the process does not end under a worker still
    // inside the fetch library
    EXPECT_TRUE(WaitUntil(3.0, [] { return JobQueue::WorkerThreads() == 0; })) << "the abandoned fetch never ended";
}

// A car whose check takes seconds (every paint a slow SVG, each decode ended
// by its deadline) is checked off the frame thread: no frame waits for it,
// Cancel ends the transfer at once, and the stopped check writes nothing.
TEST_F(DownloadAreaTest, ASlowCheckHoldsNoFrameUpAndCancelWritesNothing)
{
    std::vector<LumpOut> lumps(1);
    lumps[0].bytes = CarModelBytes();
    const std::string svg = SlowSvg();
    for (int i = 0; i < 3; ++i) {
        LumpOut paint;
        paint.bytes.assign(svg.begin(), svg.end());
        paint.type = 3;
        lumps.push_back(paint);
    }
    CarFileParams params;
    params.name = "Truck";
    server.Serve(std::string(kDir) + "truck.car", WriteCarFile(params, lumps));
    ASSERT_TRUE(configureSheet_checkdownloads(&area));
    RunFrames(5.0);
    ASSERT_TRUE(configureSheet_download(&area, 0));
    EXPECT_LT(RunFrames(1.0), 0.5);  // loose: a frame that ran the check would take seconds
    EXPECT_EQ(area.transfer, DownloadArea::Transfer::Car) << area.catalogue.status;
    CancelDownloadTransfer(&area);
    EXPECT_EQ(area.catalogue.status, "Cancelled.");
    // the paint being decoded ends at its deadline, and the check stops there
    std::this_thread::sleep_for(std::chrono::seconds(6));
    DeliverDownloads(&area, &sheet);
    EXPECT_EQ(area.catalogue.status, "Cancelled.");
    EXPECT_FALSE(std::filesystem::exists(cars.File("truck.car")));
    EXPECT_EQ(area.catalogue.menu.items, (Names{"Truck", "Van"}));
}

}  // namespace

TEST_F(DownloadAreaTest, ACheckFetchesThePicturesTheHostKeepsBesideTheCarFiles)
{
    // truck.png beside truck.car; no picture beside racer.car (installed) or van.car
    TempDir pictures;
    std::vector<unsigned char> rgb(8 * 5 * 3, 0);
    for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 200;
    std::string error;
    ASSERT_TRUE(WritePngFile(pictures.File("truck.png"), rgb.data(), 8, 5, 8 * 3, 24, &error)) << error;
    server.Serve(std::string(kDir) + "truck.png", ReadFileBytes(pictures.File("truck.png")));
    ASSERT_TRUE(configureSheet_checkdownloads(&area));
    RunFrames(5.0);
    ASSERT_EQ(area.catalogue.menu.items, (Names{"Truck", "Van"}));
    // the pictures come after the list, off the frame thread
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (area.thumbnails.empty() && std::chrono::steady_clock::now() < end) {
        DeliverDownloads(&area, &sheet);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(area.thumbnails.size(), 1u);
    const DownloadArea::Thumbnail& truck = area.thumbnails[0];
    EXPECT_EQ(truck.name, "Truck");
    EXPECT_EQ(truck.width, 8);
    EXPECT_EQ(truck.height, 5);
    ASSERT_EQ(truck.rgba.size(), 8u * 5u * 4u);
    EXPECT_EQ(truck.rgba[0], 200);
    EXPECT_EQ(truck.rgba[3], 255);
}
