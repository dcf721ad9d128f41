// The OpenGL state a frame of the scene is drawn from, loaded from the frame's
// view record so that OpenGL holds what the record says and no draw needs to
// read it back.
#pragma once

#include <GL/gl.h>

struct FrameLight;
struct FrameView;

// The depth test the scene's draws use (the host sets the same).
constexpr GLenum kSceneDepthTest = GL_LEQUAL;

// Light 0 and the light model, given under an identity modelview, so that
// the light's position is in eye coordinates.
void LoadLight(const FrameLight& light);
// The camera's viewing transform on the modelview matrix, the viewport, no
// scissor, the depth test, lighting as the record says, and white as the
// colour. The projection is the scene's ReshapeAndZoom's, and the fog the
// darkening's.
void LoadFrameState(const FrameView& view);
