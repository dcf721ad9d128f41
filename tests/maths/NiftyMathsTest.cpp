// Vector, matrix and quaternion operations: the rotation senses callers rely
// on, squared distances, the slerp branches and the angle round trip.
#include "maths/Misc.h"
#include "maths/NiftyMaths.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// The tolerance is absolute and applies to each component by itself. A NaN in the result fails,
// because no comparison with NaN holds.
void ExpectVectorNear(VECTOR3D got, VECTOR3D want, float tolerance = 1e-5f)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// Compares in storage order, so a transposed result fails. A tolerance of 0 demands exact
// equality.
void ExpectMatrixNear(const MATRIX& got, const MATRIX& want, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got.m[i], want.m[i], tolerance) << "element " << i;
}
}  // namespace

TEST(MatrixFromAngle, TurnsAxesWithItsOwnSenses)
{
    struct Case {
        VECTOR3D angles, in, out;
    };
    const Case cases[] = {
        {{0, 0, 0}, {1, 2, 3}, {1, 2, 3}},
        {{0, 0, 90}, {1, 0, 0}, {0, -1, 0}},   // z turns clockwise seen from +z
        {{90, 0, 0}, {0, 1, 0}, {0, 0, -1}},   // x turns clockwise seen from +x
        {{0, 90, 0}, {1, 0, 0}, {0, 0, -1}},   // y turns the usual way
        {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angles.x << "," << c.angles.y << "," << c.angles.z);
        ExpectVectorNear(MatrixRotatePoint(MatrixFromAngle(c.angles), c.in), c.out);
    }
    // The elements are checked directly because a matching change of layout in MatrixFromAngle and
    // MatrixRotatePoint would cancel out above. The image of +x fills m[0] to m[2], so (0, -1, 0)
    // puts -1 in m[1]; the image of +y starts at m[4].
    const MATRIX z90 = MatrixFromAngle({0, 0, 90});
    EXPECT_FLOAT_EQ(z90.m[1], -1.0f);
    EXPECT_FLOAT_EQ(z90.m[4], 1.0f);
}

TEST(MatrixFromAngle, AppliesXThenYThenZ)
{
    // Three different non-zero angles, so composing the turns in another order gives a different
    // matrix. MultiplyMatrix applies its right operand first, which is why x sits innermost.
    const MATRIX whole = MatrixFromAngle({10, 20, 30});
    const MATRIX composed =
        MultiplyMatrix(MatrixFromAngle({0, 0, 30}), MultiplyMatrix(MatrixFromAngle({0, 20, 0}), MatrixFromAngle({10, 0, 0})));
    ExpectMatrixNear(whole, composed);
    // Exact comparisons: a pure rotation must leave the translation and the bottom row at their
    // identity values, without rounding.
    EXPECT_EQ(whole.m[3], 0.0f);
    EXPECT_EQ(whole.m[12], 0.0f);
    EXPECT_EQ(whole.m[15], 1.0f);
}

TEST(RotationToQuat, IsMatrixFromAngleWithXAndZReversed)
{
    const QUAT none = RotationToQuat({0, 0, 0});
    EXPECT_TRUE(none.IsEqualTo(QUAT()));
    // Shows with zero tolerance that a default QUAT is the identity, which the slerp tests also
    // build on.
    ExpectMatrixNear(QuatToRotationMatrix(QUAT()), MATRIX(), 0.0f);

    // Here +x goes to +y, while MatrixFromAngle sends it to -y for the same angles. Code that
    // swaps one function for the other must negate x and z but keep y.
    ExpectVectorNear(MatrixRotatePoint(QuatToRotationMatrix(RotationToQuat({0, 0, 90})), {1, 0, 0}), {0, 1, 0});
    const VECTOR3D cases[] = {{10, 20, 30}, {-45, 60, 170}, {90, 0, 0}};
    for (const VECTOR3D a : cases) {
        ExpectMatrixNear(QuatToRotationMatrix(RotationToQuat(a)), MatrixFromAngle({-a.x, a.y, -a.z}));
    }
}

TEST(MultiplyMatrix, AppliesTheRightOperandFirst)
{
    MATRIX move;
    move.SetTranslation({5, 0, 0});
    const MATRIX turn = MatrixFromAngle({0, 0, 90});
    // The turn comes first: (1, 0, 0) becomes (0, -1, 0), then moves to (5, -1, 0). With the
    // operands swapped, the point moves to (6, 0, 0) and then turns to (0, -6, 0).
    ExpectVectorNear(MatrixPointMultiply(MultiplyMatrix(move, turn), {1, 0, 0}), {5, -1, 0});
    ExpectVectorNear(MatrixPointMultiply(MultiplyMatrix(turn, move), {1, 0, 0}), {0, -6, 0});
}

TEST(MatrixInverseRotatePoint, UndoesARotation)
{
    const MATRIX turn = MatrixFromAngle({15, -40, 75});
    ExpectVectorNear(MatrixInverseRotatePoint(turn, MatrixRotatePoint(turn, {1, 2, 3})), {1, 2, 3});
    // The transpose undoes the turn only while the axes are perpendicular and of unit length, so a
    // matrix with scale would fail here.
    ExpectMatrixNear(MultiplyMatrix(TransposeMatrix(turn), turn), MATRIX());
}

TEST(Vectors, DistanceIsSquared)
{
    // 3 * 3 + 4 * 4 = 25 with no root taken, so a range compared with this value must be squared
    // first.
    EXPECT_EQ(DistanceBetweenVectors({0, 0, 0}, {3, 4, 0}), 25.0);
    EXPECT_EQ(VectorLength({3, 4, 0}), 5.0);
    EXPECT_EQ(VectorLengthNOSQRT({3, 4, 0}), 25.0);
}

TEST(Vectors, NormalizeLeavesZeroAloneButNormalizeVectorDoesNot)
{
    VECTOR3D zero;
    zero.Normalize();
    EXPECT_TRUE(CompareVectors(zero, {0, 0, 0}));

    // Dividing by a zero length leaves no finite value, so callers of NormalizeVector must rule
    // out the zero vector themselves.
    const VECTOR3D nan = NormalizeVector({0, 0, 0});
    EXPECT_FALSE(std::isfinite(nan.x));

    VECTOR3D v = {0, 3, 4};
    v.Normalize();
    ExpectVectorNear(v, {0, 0.6f, 0.8f});
}

TEST(AngleBetweenVectors, TurnsPlusZTowardsTheTarget)
{
    struct Case {
        VECTOR3D from, to, want;
    };
    const float equal = static_cast<float>(std::atan(0.1) * 180.0 / 3.141592653589793);  // about 5.71
    // The last two wants include a sideways nudge of 0.1 in x. For (0, 0, -10) the angle is 180 -
    // atan(0.1 / 10), about 179.43. For (0, 10, 0) the length is sqrt(10 * 10 + 0.1 * 0.1), and
    // the angles are 90 degrees scaled by each component's share of it: about -89.996 and 0.9.
    const Case cases[] = {
        {{0, 0, 0}, {10, 0, 0}, {0, 90, 0}},
        {{2, 3, 4}, {2, 3, 4}, {0, equal, 0}},        // equal points: nudged to (0.1, 0, 1)
        {{-7, 0, 1}, {-7, 0, 1}, {0, equal, 0}},
        {{0, 0, 0}, {0, 0, -10}, {0, 180.0f - static_cast<float>(std::atan(0.01) * 180.0 / 3.141592653589793), 0}},
        {{0, 0, 0}, {0, 10, 0}, {static_cast<float>(-90.0 * 10 / std::sqrt(100.01)), static_cast<float>(90.0 * 0.1 / std::sqrt(100.01)), 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.to.x << "," << c.to.y << "," << c.to.z);
        const VECTOR3D got = AngleBetweenVectors(c.from, c.to);
        ExpectVectorNear(got, c.want, 1e-3f);
        // A direction says nothing about roll, so z must be exactly zero.
        EXPECT_EQ(got.z, 0.0f);
    }
}

TEST(MatrixAngleBetweenVectors, GivesAFrameWhenLookingStraightUp)
{
    // Straight up is parallel to the y axis, where a cross product with that axis vanishes and
    // normalising it would give NaN. The third column, m[8] to m[10], must still point from the
    // second argument to the first.
    const MATRIX frame = MatrixAngleBetweenVectors({0, 10, 0}, {0, 0, 0});
    for (float e : frame.m) EXPECT_TRUE(std::isfinite(e));
    ExpectVectorNear({frame.m[8], frame.m[9], frame.m[10]}, {0, 1, 0});
    ExpectMatrixNear(MultiplyMatrix(TransposeMatrix(frame), frame), MATRIX());
}

TEST(QuatSlerp, EndsAndBlends)
{
    const QUAT a = RotationToQuat({0, 0, 0});
    const QUAT b = RotationToQuat({0, 0, 90});
    EXPECT_TRUE(QuatSlerp(&a, &b, 0.0).IsEqualTo(a));
    const QUAT end = QuatSlerp(&a, &b, 1.0);
    EXPECT_NEAR(end.z, b.z, 1e-12);
    EXPECT_NEAR(end.w, b.w, 1e-12);

    // Half of 90 degrees gives z = sin(22.5) = 0.383 and w = 0.924. A plain linear blend would
    // give 0.354 and 0.854, so this proves the spherical branch ran.
    const QUAT mid = QuatSlerp(&a, &b, 0.5);
    const QUAT half = RotationToQuat({0, 0, 45});
    EXPECT_NEAR(mid.z, half.z, 1e-12);
    EXPECT_NEAR(mid.w, half.w, 1e-12);

    // the same rotation with the opposite sign: the shorter arc ends on -b
    const QUAT flipped = {-b.x, -b.y, -b.z, -b.w};
    const QUAT shorter = QuatSlerp(&a, &flipped, 1.0);
    EXPECT_NEAR(shorter.z, b.z, 1e-12);
    EXPECT_NEAR(shorter.w, b.w, 1e-12);
}

TEST(QuatSlerp, NearlyEqualQuaternionsBlendLinearly)
{
    const QUAT a;
    const QUAT b = AxisAndAngleToQuat({0, 0, 1}, 0.001);  // a.b above 0.99999
    const QUAT got = QuatSlerp(&a, &b, 0.25);
    // Exact equality pins the linear branch: the weights are 0.75 and 0.25, and the result is not
    // normalised afterwards. Spherical weights would divide by a sine close to zero here.
    EXPECT_EQ(got.z, 0.25 * b.z);
    EXPECT_EQ(got.w, 0.75 + 0.25 * b.w);
}

TEST(QuatFromMatrix, InvertsQuatToRotationMatrix)
{
    // the 180-degree turns have a trace of -1 and take the largest-diagonal path
    const QUAT cases[] = {RotationToQuat({10, 20, 30}), {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0},
                          AxisAndAngleToQuat({0.6f, 0, 0.8f}, 3.0)};
    for (const QUAT& q : cases) {
        const QUAT got = QuatFromMatrix(QuatToRotationMatrix(q));
        // q and -q describe the same rotation, so the matrix cannot tell which one it came from.
        // The sign of the dot product brings the result to q's side before comparing.
        const double sign = (got.x * q.x + got.y * q.y + got.z * q.z + got.w * q.w) < 0.0 ? -1.0 : 1.0;
        EXPECT_NEAR(sign * got.x, q.x, 1e-6);
        EXPECT_NEAR(sign * got.y, q.y, 1e-6);
        EXPECT_NEAR(sign * got.z, q.z, 1e-6);
        EXPECT_NEAR(sign * got.w, q.w, 1e-6);
    }
}

TEST(Quats, ProductAndConjugate)
{
    const QUAT q = RotationToQuat({30, 40, 50});
    const QUAT one = MultiplyQuats(q, InverseQuat(q));
    EXPECT_NEAR(one.w, 1.0, 1e-12);
    EXPECT_NEAR(one.x, 0.0, 1e-12);
    // the product applies the right operand first, like the matrices
    const QUAT x = RotationToQuat({90, 0, 0});
    const QUAT z = RotationToQuat({0, 0, 90});
    // Turns about different axes do not commute, so a product that applied its operands the other
    // way round would fail.
    ExpectMatrixNear(QuatToRotationMatrix(MultiplyQuats(z, x)),
                     MultiplyMatrix(QuatToRotationMatrix(z), QuatToRotationMatrix(x)));
}

TEST(AngleFromMatrix, RoundTripsAndWraps)
{
    struct Case {
        VECTOR3D angles, want;
    };
    // Results lie in 0 to 360, so -10 comes back as 350. At y = 90 the x and z turns share one
    // axis and only their combination can be recovered, so x is reported as 0.
    const Case cases[] = {
        {{10, 20, 30}, {10, 20, 30}},
        {{-10, 0, 0}, {350, 0, 0}},
        {{0, -20, 0}, {0, 340, 0}},
        {{0, 0, -30}, {0, 0, 330}},
        {{200, 10, 0}, {200, 10, 0}},
        {{0, 90, 30}, {0, 90, 30}},  // gimbal lock: all the turn goes to z
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angles.x << "," << c.angles.y << "," << c.angles.z);
        ExpectVectorNear(AngleFromMatrix(MatrixFromAngle(c.angles)), c.want, 1e-3f);
    }
}
