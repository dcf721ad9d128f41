// One EGL context for a whole test process; feedback-mode capture.
#include "support/GlTest.h"

#include "platform/Surface.h"
#include "world/FrameView.h"

#include <string>

// Shares one EGL surface and its OpenGL context among a process's tests. The fixture's SetUp makes
// that context current and resets viewport and matrices; a test then sets its own state, reads it
// back through CurrentView or hands a draw step to CaptureFeedback. Creation runs once, so a
// failed one stays: later calls get the same invalid surface and MakeSharedGlContextCurrent
// returns false.
HostSurface& SharedGlSurface()
{
    static HostSurface surface = [] {
        std::string error;
        HostSurface s = CreateEglSurface(256, 256, &error);
        if (!s.valid()) ADD_FAILURE() << "headless OpenGL context: " << error;
        return s;
    }();
    return surface;
}

bool MakeSharedGlContextCurrent()
{
    HostSurface& surface = SharedGlSurface();
    return surface.valid() && surface.MakeCurrent();
}

FrameView CurrentView()
{
    FrameView view;
    glGetFloatv(GL_PROJECTION_MATRIX, view.projection.m);
    glGetFloatv(GL_MODELVIEW_MATRIX, view.modelview.m);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    for (int i = 0; i < 4; ++i) view.viewport[i] = viewport[i];
    view.frustum.ExtractFrustum(view.projection, view.modelview);
    view.lit = glIsEnabled(GL_LIGHTING) == GL_TRUE;
    view.fogged = glIsEnabled(GL_FOG) == GL_TRUE;
    return view;
}

void GlTest::SetUp()
{
    ASSERT_TRUE(MakeSharedGlContextCurrent());
    glViewport(0, 0, 256, 256);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Errors stay recorded in the shared context, so those an earlier test left are read off here
    // before this one checks its own.
    while (glGetError() != GL_NO_ERROR) {
    }
}

std::vector<FeedbackPrimitive> CaptureFeedback(const std::function<void()>& draw)
{
    static std::vector<GLfloat> buffer(1 << 20);
    // OpenGL refuses to enter feedback mode unless a buffer was given first.
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_4D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    // Leaving feedback mode returns the number of floats written, or a negative number on
    // overflow; the loop below then never runs and the result is empty.
    const GLint used = glRenderMode(GL_RENDER);

    std::vector<FeedbackPrimitive> out;
    auto readVertex = [&](GLint& i) {
        FeedbackVertex v{};
        float* f = &v.x;
        for (int k = 0; k < 12; ++k) f[k] = buffer[static_cast<size_t>(i++)];
        return v;
    };
    for (GLint i = 0; i < used;) {
        const auto token = static_cast<GLenum>(buffer[static_cast<size_t>(i++)]);
        FeedbackPrimitive prim{token, {}};
        int count = 0;
        // A polygon token is followed by its vertex count, then 12 floats a vertex: a triangle
        // takes 1 + 1 + 36 = 38 values.
        if (token == GL_POLYGON_TOKEN) count = static_cast<int>(buffer[static_cast<size_t>(i++)]);
        else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) count = 2;
        else if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN || token == GL_DRAW_PIXEL_TOKEN ||
                 token == GL_COPY_PIXEL_TOKEN) count = 1;
        else if (token == GL_PASS_THROUGH_TOKEN) { ++i; continue; }
        for (int k = 0; k < count; ++k) prim.vertices.push_back(readVertex(i));
        out.push_back(std::move(prim));
    }
    return out;
}
