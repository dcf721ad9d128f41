// The headless surface gives a working OpenGL context that renders for real.
#include "support/GlTest.h"

#include <GL/gl.h>

// Draws with fixed-function OpenGL inside the GlTest fixture and checks the result in two ways: as
// pixels read back from the framebuffer and as vertices returned by feedback.
class HeadlessSurface : public GlTest {};

TEST_F(HeadlessSurface, ClearsAndReadsBackPixels)
{
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[2], 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(HeadlessSurface, FeedbackReportsTheVerticesOfAQuad)
{
    const auto prims = CaptureFeedback([] {
        glColor4f(1.0f, 0.5f, 0.25f, 0.75f);
        glBegin(GL_QUADS);
        glVertex3f(-0.5f, -0.5f, 0.0f);
        glVertex3f(0.5f, -0.5f, 0.0f);
        glVertex3f(0.5f, 0.5f, 0.0f);
        glVertex3f(-0.5f, 0.5f, 0.0f);
        glEnd();
    });
    size_t vertices = 0;
    for (const auto& p : prims) vertices += p.vertices.size();
    // A driver may split the quad into triangles and report more than four vertices. The assertion
    // also guards the indexing of prims below.
    ASSERT_GE(vertices, 4u);
    EXPECT_FLOAT_EQ(prims[0].vertices[0].a, 0.75f);
}
