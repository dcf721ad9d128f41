// Headless runs through the host driver with --stats: the overlay's state
// beside the world's at the message's and the banner's times, and the
// message's darkening seen in the written frame, which is opaque.
#include "host/HostDriver.h"
#include "platform/PictureCodec.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>

namespace {

struct HeadlessRun {
    nlohmann::json stats;
    DecodedPicture frame;
};

// A small, quick run: no cars and no sky; a plain light picture as the ground.
HeadlessRun Render(const TempDir& dir, double seconds)
{
    HeadlessRun run;
    Options options;
    options.mode = RunMode::Render;
    options.outputPath = dir.File("frame.png");
    options.statsPath = dir.File("stats.json");
    options.width = 160;
    options.height = 120;
    options.seconds = seconds;
    options.seed = 3;
    options.backgroundPath = dir.File("light.jpg");
    const char* share = std::getenv("TARVO_SHARE_DIR");
    options.dataDir = share != nullptr ? share : "stage/share/tarvo";
    options.overrides.Number(Setting::NumCars) = 0;
    options.overrides.Switch(Setting::WantSky) = false;
    EXPECT_EQ(RunHeadless(options), 0);
    std::ifstream in(options.statsPath);
    run.stats = nlohmann::json::parse(in, nullptr, false);
    std::string error;
    EXPECT_TRUE(DecodePictureFile(options.outputPath.c_str(), nullptr, &run.frame, &error)) << error;
    return run;
}

// Mean brightness (0..255) of the rows from top to bottom (fractions of the height).
double MeanBrightness(const DecodedPicture& frame, double top, double bottom)
{
    const int channels = frame.bitsPerPixel / 8;
    double sum = 0.0;
    long count = 0;
    for (int y = static_cast<int>(top * frame.height); y < static_cast<int>(bottom * frame.height); ++y) {
        const unsigned char* row = &frame.pixels[static_cast<size_t>(y) * frame.stride];
        for (int x = 0; x < frame.width; ++x, ++count)
            sum += (row[x * channels] + row[x * channels + 1] + row[x * channels + 2]) / 3.0;
    }
    return count > 0 ? sum / count : 0.0;
}

class SceneStats : public testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        oldConfig = old != nullptr ? old : "";
        hadConfig = old != nullptr;
        setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);  // the run's settings stay here
        std::vector<unsigned char> rgb(64 * 64 * 3, 200);
        std::vector<unsigned char> jpeg;
        std::string error;
        ASSERT_TRUE(EncodeJpeg(rgb.data(), 64, 64, 64 * 3, 90, &jpeg, &error)) << error;
        dir.Write("light.jpg", jpeg);
    }
    void TearDown() override
    {
        if (hadConfig)
            setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

    TempDir dir;
    std::string oldConfig;
    bool hadConfig = false;
};

}  // namespace

TEST_F(SceneStats, MessageDarkensTheFrameAt105SecondsAndTheBannerIsInAt135)
{
    const HeadlessRun before = Render(dir, 60.0);
    ASSERT_TRUE(before.stats.is_object());
    // the world's own keys stay as they are
    EXPECT_TRUE(before.stats.contains("ground"));
    EXPECT_TRUE(before.stats.contains("cars"));
    EXPECT_TRUE(before.stats["camera"].contains("mode"));
    const nlohmann::json& quiet = before.stats["scene"]["overlay"];
    EXPECT_NEAR(before.stats["scene"]["elapsed"].get<double>(), 60.0, 0.1);
    EXPECT_EQ(quiet["messageAlpha"], 0.0);
    EXPECT_FALSE(quiet["bannerShown"].get<bool>());
    EXPECT_GT(MeanBrightness(before.frame, 0.0, 0.25), 60.0) << "the ground should be lit at 60 s";

    const HeadlessRun message = Render(dir, 105.0);
    const nlohmann::json& on = message.stats["scene"]["overlay"];
    EXPECT_NEAR(message.stats["scene"]["elapsed"].get<double>(), 105.0, 0.1);
    EXPECT_GT(on["messageAlpha"].get<double>(), 0.0);
    EXPECT_LT(on["messageTimer"].get<double>(), 0.0);
    EXPECT_EQ(on["messageIndex"], 5);  // the first message shows strip 5
    EXPECT_FALSE(on["bannerShown"].get<bool>());
    // at full opacity the message leaves only its strip across the middle
    EXPECT_LT(MeanBrightness(message.frame, 0.0, 0.25), MeanBrightness(before.frame, 0.0, 0.25) / 4.0);
    EXPECT_LT(MeanBrightness(message.frame, 0.75, 1.0), MeanBrightness(before.frame, 0.75, 1.0) / 4.0);

    const HeadlessRun banner = Render(dir, 135.0);
    const nlohmann::json& in = banner.stats["scene"]["overlay"];
    EXPECT_TRUE(in["bannerShown"].get<bool>());
    EXPECT_TRUE(in["bannerAtTop"].get<bool>());  // the first banner comes in at the top
    EXPECT_GE(in["messageIndex"].get<int>(), 4);
    EXPECT_LE(in["messageIndex"].get<int>(), 7);
    const float y = in["bannerPos"][1].get<float>();
    EXPECT_LT(y, 120.0f + 40.0f);  // easing down from above the screen
    EXPECT_GT(y, 120.0f - 40.0f - 1.0f);
    EXPECT_EQ(in["messageAlpha"], 0.0);  // the message faded out at 122 s
    // the frame is what a screen shows: no alpha, which blending and the
    // missing sky would leave below 1 and a viewer would show as see-through
    EXPECT_EQ(banner.frame.bitsPerPixel, 24);
}
