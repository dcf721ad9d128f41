// The overlay's two timers and what they draw: the message fading in at 100 s,
// the first banner at 130 s from the top, the alpha overshoot.
#include "scene/SSMain.h"
#include "support/GlTest.h"

#include <gtest/gtest.h>

namespace {

class OverlayTest : public GlTest {
protected:
    SSMAIN scene;
    void SetUp() override
    {
        GlTest::SetUp();
        scene.width = 1024;
        scene.height = 768;
    }
    void Step(double dt)
    {
        scene.Update(dt);
        scene.DoOverlay();
    }
};

}  // namespace

TEST_F(OverlayTest, NothingShowsDuringTheFirstHundredSeconds)
{
    for (int i = 0; i < 199; ++i) Step(0.5);  // 99.5 s
    EXPECT_FALSE(scene.bannerShown);
    EXPECT_LT(scene.bannerPos.y, 0.0f);
    EXPECT_FLOAT_EQ(scene.messageAlpha, 0.0f);
    EXPECT_EQ(scene.messageIndex, 5u);
}

TEST_F(OverlayTest, MessageFadesInWithTheDarkeningQuad)
{
    scene.messageTimer = 0.2f;
    scene.frameTime = 0.5;
    const auto prims = CaptureFeedback([&] { scene.DoOverlay(); });
    EXPECT_FLOAT_EQ(scene.messageTimer, -0.3f);
    EXPECT_FLOAT_EQ(scene.messageAlpha, 0.25f);
    // the banner strips lie below the screen and are clipped; the first thing
    // drawn on screen is the darkening quad over the whole canvas
    ASSERT_FALSE(prims.empty());
    const FeedbackVertex& v = prims.front().vertices.front();
    EXPECT_FLOAT_EQ(v.r, 0.0f);
    EXPECT_FLOAT_EQ(v.a, 0.25f);
}

TEST_F(OverlayTest, AlphaOvershootsOnceThenSettlesAtOne)
{
    scene.messageTimer = -1.0f;
    scene.messageAlpha = 0.9f;
    scene.frameTime = 0.5;
    scene.DoOverlay();
    EXPECT_FLOAT_EQ(scene.messageAlpha, 1.15f);
    scene.DoOverlay();
    EXPECT_FLOAT_EQ(scene.messageAlpha, 1.0f);
}

TEST_F(OverlayTest, FirstBannerComesInAtTheTopAfter130Seconds)
{
    for (int i = 0; i < 260; ++i) Step(0.5);  // 130 s: the timer is at 0, not yet below
    EXPECT_FALSE(scene.bannerShown);
    Step(0.5);
    EXPECT_TRUE(scene.bannerShown);
    EXPECT_TRUE(scene.bannerAtTop);
    EXPECT_GE(scene.messageIndex, 4u);
    EXPECT_LE(scene.messageIndex, 7u);
    EXPECT_TRUE(scene.bannerPos.x == 0.0f || scene.bannerPos.x == 1024.0f - 256.0f);
    // it started at height + 40 and eased half of the way to height - 40
    EXPECT_FLOAT_EQ(scene.bannerPos.y, 768.0f);
    EXPECT_FLOAT_EQ(scene.bannerTimer, 20.0f);
    for (int i = 0; i < 41; ++i) Step(0.5);  // in for 20 s, out on the step that passes below 0
    EXPECT_FALSE(scene.bannerShown);
    for (int i = 0; i < 121; ++i) Step(0.5);  // out for 60 s, then in again at the bottom
    EXPECT_TRUE(scene.bannerShown);
    EXPECT_FALSE(scene.bannerAtTop);
    EXPECT_FLOAT_EQ(scene.bannerPos.y, -40.0f + (5.0f + 40.0f) * 0.5f);
}

TEST_F(OverlayTest, TimersCountDownInDoublePrecision)
{
    // a frame a hair longer than the time left: in single precision the
    // difference would vanish and the timer would stay at 0, not below it
    const double dt = static_cast<double>(0.1f) + 1e-12;
    scene.bannerTimer = 0.1f;
    scene.messageTimer = 0.1f;
    scene.frameTime = dt;
    scene.DoOverlay();
    EXPECT_TRUE(scene.bannerShown) << "the banner comes in once its timer is below 0";
    EXPECT_FLOAT_EQ(scene.bannerTimer, 20.0f);
    EXPECT_LT(scene.messageTimer, 0.0f);
    EXPECT_GT(scene.messageAlpha, 0.0f) << "the message starts fading in";
}
