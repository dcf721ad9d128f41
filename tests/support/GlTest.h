// Shared fixtures for tests that issue OpenGL calls: one headless EGL context
// per test process, made current before every test, plus a reader of what a
// draw step emitted through OpenGL's feedback mode (no mocking of GL).
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

// Makes the process-wide 256 x 256 EGL pbuffer context current (creating it
// on first use) and resets the state tests rely on.
class GlTest : public ::testing::Test {
protected:
    void SetUp() override;
};

// Makes the shared context current; false when EGL is unavailable.
bool MakeSharedGlContextCurrent();

struct FrameView;
// The view a test set up in OpenGL by hand (its matrices, viewport, lighting
// and fog) as a frame's view record, for drawing the world's parts under it;
// the planes come from the full product, so any projection will do.
FrameView CurrentView();

struct HostSurface;
// The shared 256 x 256 headless surface itself, for tests that drive a host view.
HostSurface& SharedGlSurface();

struct FeedbackVertex {
    float x, y, z, w;      // window coordinates
    float r, g, b, a;      // colour after lighting
    float s, t, p, q;      // texture coordinates
};

struct FeedbackPrimitive {
    GLenum token;          // GL_POLYGON_TOKEN, GL_LINE_TOKEN, GL_POINT_TOKEN, ...
    std::vector<FeedbackVertex> vertices;
};

// Runs draw with the render mode set to GL_FEEDBACK (GL_4D_COLOR_TEXTURE) and
// returns the primitives it produced, after clipping.
std::vector<FeedbackPrimitive> CaptureFeedback(const std::function<void()>& draw);
