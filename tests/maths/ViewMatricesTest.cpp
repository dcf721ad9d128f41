// The view matrices made without OpenGL against what GLU leaves in a real
// context, bit for bit: the scene loads its own where it called GLU, and a
// frame must draw exactly as before.
#include "maths/ViewMatrices.h"
#include "support/GlTest.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstring>
#include <ios>
#include <random>

namespace {

// What the matrix of mode holds after glLoadIdentity and call.
template <typename Call>
MATRIX FromOpenGl(GLenum mode, Call call)
{
    glMatrixMode(mode);
    // GLU multiplies its matrix onto the current one, so starting from the identity leaves GLU's
    // own matrix to be read.
    glLoadIdentity();
    call();
    MATRIX m;
    // The result has to be read before the reset below. A mode other than GL_PROJECTION reads the
    // modelview matrix.
    glGetFloatv(mode == GL_PROJECTION ? GL_PROJECTION_MATRIX : GL_MODELVIEW_MATRIX, m.m);
    // The reset and the return to modelview mode keep one comparison from leaving state behind for
    // the next.
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    return m;
}

// byte for byte, so that a zero of the other sign counts as a difference
::testing::AssertionResult SameBits(const MATRIX& ours, const MATRIX& glu)
{
    // Comparing bytes also lets two NaNs with the same bits match, which == would not.
    if (std::memcmp(ours.m, glu.m, sizeof ours.m) == 0) return ::testing::AssertionSuccess();
    // Hexadecimal floats show the exact value; with the default six digits, two floats one bit
    // apart could print alike.
    auto failure = ::testing::AssertionFailure() << "differs at" << std::hexfloat;
    for (int i = 0; i < 16; ++i)
        if (std::memcmp(&ours.m[i], &glu.m[i], sizeof(float)) != 0) failure << " [" << i << "] " << ours.m[i] << " vs " << glu.m[i];
    return failure;
}

MATRIX GluLookAt(VECTOR3D e, VECTOR3D c, VECTOR3D u)
{
    // The float components widen to GLU's double parameters without rounding, so both sides start
    // from the same values.
    return FromOpenGl(GL_MODELVIEW, [&] { gluLookAt(e.x, e.y, e.z, c.x, c.y, c.z, u.x, u.y, u.z); });
}

MATRIX GluPerspective(double fovy, double aspect, double zNear, double zFar)
{
    return FromOpenGl(GL_PROJECTION, [&] { gluPerspective(fovy, aspect, zNear, zFar); });
}

// The fixture is needed for the GLU half of each comparison, which works through OpenGL's matrix
// state.
class ViewMatrices : public GlTest {};

}  // namespace

TEST_F(ViewMatrices, PerspectivesAreGlusToTheBit)
{
    struct Case {
        const char* what;
        double fovy, aspect, zNear, zFar;
    };
    // The scene's aspects are divided as floats and then widened: 320/180 becomes the float
    // nearest 1.7777778, not the double 16/9, and that difference could reach the result's bits.
    // For the refused cases GLU returns without multiplying, so the identity remains and
    // PerspectiveMatrix must return it as well.
    const Case cases[] = {
        {"the scene's, 16:9", 45.0, static_cast<float>(320) / static_cast<float>(180), 0.25, 3000.0},
        {"the scene's, square", 45.0, 1.0, 0.25, 3000.0},
        {"the scene's, tall", 45.0, static_cast<float>(200) / static_cast<float>(400), 0.25, 3000.0},
        {"the scene's, a wide monitor", 45.0, static_cast<float>(5120) / static_cast<float>(1440), 0.25, 3000.0},
        {"the host's", 45.0, 4.0 / 3.0, 1.0, 120.0},
        {"zoomed", 22.5, 1.5, 0.25, 3000.0},
        {"no depth: refused", 45.0, 1.0, 5.0, 5.0},
        {"no field: refused", 0.0, 1.0, 0.25, 3000.0},
        {"no width: refused", 45.0, 0.0, 0.25, 3000.0},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(SameBits(PerspectiveMatrix(c.fovy, c.aspect, c.zNear, c.zFar),
                             GluPerspective(c.fovy, c.aspect, c.zNear, c.zFar)))
            << c.what;

    // A fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    std::mt19937 random(27);
    std::uniform_real_distribution<double> fov(1.0, 170.0), aspect(0.1, 10.0), depth(0.01, 10.0);
    for (int i = 0; i < 500; ++i) {
        const double f = fov(random), a = static_cast<float>(aspect(random)), n = depth(random);
        // The factor runs from 1 + 1000 * 0.01 = 11 to about 10001, so the far plane stays well
        // beyond the near one and no random case falls into the refused kind.
        const double far = n * (1.0 + 1000.0 * depth(random));
        // ASSERT stops at the first mismatch, whose inputs are printed, instead of reporting up to
        // 500.
        ASSERT_TRUE(SameBits(PerspectiveMatrix(f, a, n, far), GluPerspective(f, a, n, far)))
            << f << " " << a << " " << n << " " << far;
    }
}

TEST_F(ViewMatrices, LookAtsAreGlusToTheBit)
{
    struct Case {
        const char* what;
        VECTOR3D eye, centre, up;
    };
    // Three cases are degenerate: the eye on its target gives a zero viewing direction, and an up
    // vector that is zero or parallel to the view gives a zero sideways vector. GLU leaves a
    // zero-length vector undivided, so LookAtMatrix must do the same to match, down to the signs
    // of the zeros.
    const Case cases[] = {
        {"the overview", {0, 40, 0}, {0, 0, 0}, {0, 0, -1}},
        {"an orbit", {0, 34.6f, 20.0f}, {0, 0, 0}, {0, 1, 0}},
        {"close to a car", {3.25f, 0.41f, -7.125f}, {3.0f, 0.2f, -6.5f}, {0.01f, 0.99f, -0.02f}},
        {"an up vector still easing", {12.0f, 8.0f, 1.0e-7f}, {0, 0, 0}, {0.0f, 0.3f, -0.7f}},
        {"the eye on the point looked at", {1, 2, 3}, {1, 2, 3}, {0, 1, 0}},
        {"looking along the up vector", {0, 10, 0}, {0, 0, 0}, {0, 1, 0}},
        {"no up vector", {0, 10, 5}, {0, 0, 0}, {0, 0, 0}},
        {"far out", {2.0e6f, -3.0e5f, 7.0e6f}, {-1.0e-3f, 2.0e-3f, 0.0f}, {0, 1, 0}},
    };
    for (const Case& c : cases) EXPECT_TRUE(SameBits(LookAtMatrix(c.eye, c.centre, c.up), GluLookAt(c.eye, c.centre, c.up))) << c.what;

    // the camera's own range, and far beyond it
    std::mt19937 random(31);
    std::uniform_real_distribution<float> near(-60.0f, 60.0f), unit(-1.0f, 1.0f), scale(-6.0f, 6.0f);
    for (int i = 0; i < 3000; ++i) {
        // The exponent is what is uniform, so s spans 1e-6 to 1e6 with each power of ten equally
        // likely. The eye then ranges from almost at the origin to about 6e7 away.
        const float s = std::pow(10.0f, scale(random));
        // Braced initialisers are evaluated left to right, which fixes the component that gets
        // each draw; function arguments would not promise that order.
        const VECTOR3D eye = {s * near(random), s * near(random), s * near(random)};
        const VECTOR3D centre = {near(random), near(random) * 0.1f, near(random)};
        // The up vector is left unnormalised and at any angle to the view, so the comparison also
        // covers how LookAtMatrix straightens it.
        const VECTOR3D up = {unit(random), unit(random), unit(random)};
        ASSERT_TRUE(SameBits(LookAtMatrix(eye, centre, up), GluLookAt(eye, centre, up)))
            << "eye " << eye.x << " " << eye.y << " " << eye.z << " centre " << centre.x << " " << centre.y << " "
            << centre.z << " up " << up.x << " " << up.y << " " << up.z;
    }
}
