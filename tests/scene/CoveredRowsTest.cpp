// The rows said to be covered by a ground rectangle are covered from edge to
// edge when the rectangle is drawn, from above, at the horizon, rolled, upside
// down, and in views where no row is: the sky is left out of exactly those
// rows, so a row claimed but not covered would show the clear colour.
#include "scene/CoveredRows.h"
#include "support/GlTest.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

constexpr int kSize = 256;  // the shared surface

struct CoverCase {
    const char* name;
    double eye[3], look[3], up[3];
    double hx, hz;
    int fewest;  // rows at least covered, 0 = none expected
    bool fromBottom, toTop;  // the covered rows reach the viewport's bottom, top
};

const CoverCase kCases[] = {
    {"StraightDown", {0, 40, 0}, {0, 0, 0}, {0, 0, -1}, 100, 100, kSize, true, true},
    {"Horizon", {0, 2, 0}, {0, 2, -10}, {0, 1, 0}, 100, 100, 100, true, false},
    {"RolledHorizon", {0, 2, 0}, {0, 1, -10}, {0.4, 1, 0}, 100, 100, 60, true, false},
    {"UpsideDown", {0, 2, 0}, {0, 1, -10}, {0, -1, 0}, 100, 100, 100, false, true},
    {"LookingUp", {0, 2, 0}, {0, 12, -1}, {0, 1, 0}, 100, 100, 0, false, false},
    {"BeyondTheEdgeLookingAway", {0, 2, 150}, {0, 1, 200}, {0, 1, 0}, 100, 100, 0, false, false},
    {"NarrowStripAlongTheView", {0, 3, 20}, {0, 0, 0}, {0, 1, 0}, 1, 100, 0, false, false},
    {"FromACornerLookingIn", {95, 1, 95}, {0, 0, 0}, {0, 1, 0}, 100, 100, 100, true, false},
    {"EyeJustAboveTheGround", {0, 0.3, 0}, {0, 0.3, -10}, {0, 1, 0}, 100, 100, 100, true, false},
    {"LookingOutOverTheNearEdge", {0, 1, 99}, {0, 0.5, 120}, {0, 1, 0}, 100, 100, 0, false, false},
};

void PrintTo(const CoverCase& c, std::ostream* out) { *out << c.name; }

class CoveredRowsTest : public GlTest, public ::testing::WithParamInterface<CoverCase> {};

TEST_P(CoveredRowsTest, ClaimsOnlyRowsTheDrawnRectangleFills)
{
    const CoverCase& c = GetParam();
    glViewport(0, 0, kSize, kSize);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, 1.0, 0.25, 3000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(c.eye[0], c.eye[1], c.eye[2], c.look[0], c.look[1], c.look[2], c.up[0], c.up[1], c.up[2]);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    const float x = static_cast<float>(c.hx), z = static_cast<float>(c.hz);
    glBegin(GL_QUADS);
    glVertex3f(-x, 0.0f, z);
    glVertex3f(x, 0.0f, z);
    glVertex3f(x, 0.0f, -z);
    glVertex3f(-x, 0.0f, -z);
    glEnd();
    std::vector<unsigned char> pixels(kSize * kSize * 4);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());

    GLdouble model[16] = {}, projection[16] = {};
    GLint viewport[4] = {};
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    const RowSpan rows = CoveredRows(model, projection, viewport, c.hx, c.hz);

    for (int row = rows.first; row <= rows.last; ++row) {
        int uncovered = 0;
        for (int col = 0; col < kSize; ++col) uncovered += pixels[(row * kSize + col) * 4] == 0 ? 1 : 0;
        ASSERT_EQ(uncovered, 0) << "row " << row << " of " << rows.first << ".." << rows.last;
    }
    if (c.fewest == 0) {
        EXPECT_TRUE(rows.Empty()) << rows.first << ".." << rows.last;
        return;
    }
    ASSERT_FALSE(rows.Empty());
    EXPECT_GE(rows.last - rows.first + 1, c.fewest);
    EXPECT_EQ(rows.first == 0, c.fromBottom) << rows.first;
    EXPECT_EQ(rows.last == kSize - 1, c.toTop) << rows.last;
}

INSTANTIATE_TEST_SUITE_P(Views, CoveredRowsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CoverCase>& info) { return info.param.name; });

}  // namespace
