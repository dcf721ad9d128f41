// The angle wrap, the in-place rotation, the alert and the debug dumps in the
// user's state folder.
#include "maths/Misc.h"
#include "maths/NiftyMaths.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {
std::string ReadText(const std::string& path)
{
    const std::vector<unsigned char> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Points the state folder somewhere for one test and puts it back after.
class StateHome {
public:
    // Whether the variable was set is kept apart from its value, so one that was unset is later
    // removed again rather than restored as an empty string.
    explicit StateHome(const char* value) : had_(std::getenv("XDG_STATE_HOME") != nullptr)
    {
        // The value is copied before anything changes the environment, since the pointer from
        // getenv may not survive a later setenv or unsetenv.
        if (had_) old_ = std::getenv("XDG_STATE_HOME");
        // A null value asks for the variable to be absent, which is how a test reaches the
        // fallback to HOME.
        if (value != nullptr) setenv("XDG_STATE_HOME", value, 1);
        else unsetenv("XDG_STATE_HOME");
    }
    ~StateHome()
    {
        if (had_) setenv("XDG_STATE_HOME", old_.c_str(), 1);
        else unsetenv("XDG_STATE_HOME");
    }

private:
    bool had_ = false;
    std::string old_;
};
}  // namespace

// Whole turns are added or taken off: -30 + 360 = 330 and 1000 - 720 = 280. The lower bound
// belongs to the range and the upper does not, so 360 and 720 both give 0. The inputs are exact in
// binary, which allows an exact comparison.
TEST(Clamp, WrapsByWholeTurns)
{
    const struct {
        double in, out;
    } cases[] = {{-30, 330}, {720, 0}, {359.5, 359.5}, {0, 0}, {360, 0}, {-720, 0}, {1000, 280}};
    for (const auto& c : cases) EXPECT_EQ(clamp(c.in, 0, 360), c.out) << c.in;
}

// Taking 360 from infinity leaves infinity, and doubles near 1e20 lie 16384 apart, so taking 360
// from 1e20 leaves it unchanged too. Repeated subtraction would never end for either. A non-finite
// angle stays non-finite; a huge finite one must still land in the range.
TEST(Clamp, ReturnsForAnglesNoLoopCouldWrap)
{
    EXPECT_TRUE(std::isnan(clamp(std::numeric_limits<double>::quiet_NaN(), 0, 360)));
    EXPECT_TRUE(std::isinf(clamp(std::numeric_limits<double>::infinity(), 0, 360)));
    EXPECT_TRUE(std::isinf(clamp(-std::numeric_limits<double>::infinity(), 0, 360)));
    for (const double huge : {1e20, -1e20, 3.6e6 + 90}) {
        const double got = clamp(huge, 0, 360);
        EXPECT_GE(got, 0.0) << huge;
        EXPECT_LT(got, 360.0) << huge;
    }
    // 3.6e6 is exactly 10000 turns, so the remainder must be 90 with no rounding error.
    EXPECT_EQ(clamp(3.6e6 + 90, 0, 360), 90.0);
}

TEST(Rotate, TurnsAboutXThenYThenZ)
{
    struct Case {
        VECTOR3D in;
        float ax, ay, az;
        VECTOR3D out;
    };
    // The first case is 40 cos 30 = 34.641016 and 40 sin 30 = 20. In the third, the turn about x
    // takes (0, 1, 0) to (0, 0, 1), and the turn about y then takes that to (1, 0, 0).
    const Case cases[] = {
        {{0, 40, 0}, 30, 0, 0, {0, 34.641016f, 20}},
        {{1, 0, 0}, 0, 0, 90, {0, 1, 0}},
        {{0, 1, 0}, 90, 90, 0, {1, 0, 0}},  // y first would give (0, 0, 1)
        {{1, 2, 3}, 0, 0, 0, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        // Rotate overwrites its argument, so it works on a copy of the constant case.
        VECTOR3D v = c.in;
        Rotate(&v, c.ax, c.ay, c.az);
        EXPECT_NEAR(v.x, c.out.x, 1e-5f);
        EXPECT_NEAR(v.y, c.out.y, 1e-5f);
        EXPECT_NEAR(v.z, c.out.z, 1e-5f);
    }
}

TEST(CalculateNormal, IsTheUnnormalisedCrossProduct)
{
    // The edges (2, 0, 0) and (0, 3, 0) give z = 2 * 3 = 6, twice the triangle's area; a
    // normalised result would be 1.
    const VECTOR3D n = CalculateNormal({0, 0, 0}, {2, 0, 0}, {2, 3, 0});
    EXPECT_TRUE(CompareVectors(n, {0, 0, 6}));
}

TEST(MessageBox, ShowsTitleAndTextLiterally)
{
    AlertRecorder recorder;
    // The text comes before the title. Its percent signs must arrive unchanged: used as a printf
    // format, it would look for arguments that were never passed.
    MessageBox(nullptr, "100% broken %s", "TGA", 0);
    ASSERT_EQ(recorder.alerts.size(), 1u);
    EXPECT_EQ(recorder.alerts[0].title, "TGA");
    EXPECT_EQ(recorder.alerts[0].text, "100% broken %s");
}

// Two views count their own frames: each meter reads its own rate (with one
// meter for the process, two monitors both read the sum).
TEST(CalcFrameRate, EachMeterMeasuresItsOwnFramesAfterAQuarterSecond)
{
    FrameRateMeter left;
    FrameRateMeter right;
    left.fCount = 70;
    right.fCount = 20;
    CalcFrameRate(&left, 0.2);
    CalcFrameRate(&right, 0.2);
    EXPECT_EQ(left.lastcountFrame, 0u) << "before a quarter second nothing is measured";
    // The early call must not have moved the start of the interval: 70 frames over the full 2.0
    // seconds give 35, and 20 give 10.
    CalcFrameRate(&left, 2.0);
    CalcFrameRate(&right, 2.0);
    EXPECT_DOUBLE_EQ(left.frameRate, 35.0);
    EXPECT_DOUBLE_EQ(right.frameRate, 10.0);
    EXPECT_EQ(left.lastcountFrame, 70u);
    EXPECT_EQ(right.lastcountTime, 2.0);
    // Measured at once, 5 frames in 0.1 seconds would read about 50; the old rate of 10 has to
    // stand.
    right.fCount += 5;
    CalcFrameRate(&right, 2.1);  // within a quarter second of the last measure
    EXPECT_DOUBLE_EQ(right.frameRate, 10.0);
}

TEST(Diagnostics, AppendLinesToTheStateFolder)
{
    TempDir dir;
    // Declared after dir, so it is destroyed first and the variable stops naming the folder before
    // dir goes.
    const StateHome home(dir.path().c_str());
    DEBUG(1.5);
    DEBUGp3d({1, 2, 3});
    DEBUGstr("hello");
    EXPECT_EQ(ReadText(dir.File("tarvo/debug.txt")), "1.500000\n1.000000,2.000000,3.000000\nhello\n");

    MATRIX m;
    m.SetTranslation({4, 5, 6});
    SaveMatrix(m);
    // The second save shows that the file is appended to, not replaced. The translation appears in
    // the last printed row, elements 12 to 14 of the array.
    SaveMatrix(m);
    const std::string block =
        "\n1.00000 0.00000 0.00000 0.00000 \n0.00000 1.00000 0.00000 0.00000 \n"
        "0.00000 0.00000 1.00000 0.00000 \n4.00000 5.00000 6.00000 1.00000 \n";
    EXPECT_EQ(ReadText(dir.File("tarvo/test.txt")), block + block);
}

TEST(Diagnostics, FallBackToHomeAndWriteNothingWhenBlocked)
{
    TempDir dir;
    const char* oldHome = std::getenv("HOME");
    // An unset HOME is stored as an empty string here; the null check on oldHome at the end tells
    // the two apart.
    const std::string savedHome = oldHome != nullptr ? oldHome : "";
    {
        const StateHome home(nullptr);
        setenv("HOME", dir.path().c_str(), 1);
        DEBUGstr("at home");
        EXPECT_EQ(ReadText(dir.File(".local/state/tarvo/debug.txt")), "at home\n");
    }
    {
        // a plain file where the folder should be: nothing can be opened
        const std::string blocker = dir.Write("blocker", std::string("x"));
        // No folder can be made beneath a regular file, whatever the user's permissions, so this
        // blocks writing even for root.
        const StateHome home(blocker.c_str());
        DEBUGstr("lost");
        SaveMatrix(MATRIX());
        EXPECT_EQ(ReadText(blocker), "x");
    }
    // The checks above are EXPECT, not ASSERT, so a failed one still reaches this restore and
    // later tests keep their HOME.
    if (oldHome != nullptr) setenv("HOME", savedHome.c_str(), 1);
    else unsetenv("HOME");
}
