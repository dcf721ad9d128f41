// What one frame is seen through, as a value: the matrices the scene loads
// into OpenGL, the viewport, the view volume's planes in world coordinates,
// and the lighting, fog and clear colour the scene set. The scene makes it
// once per frame from its projection and the camera and hands it by const
// reference to every draw, so that none reads the view back from OpenGL.
#pragma once

#include "maths/NiftyMaths.h"
#include "world/Frustum.h"

#include <cstdint>

// Light 0 and the light model as the scene sets them.
struct FrameLight {
    float modelAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};  // OpenGL's own default
    float ambient[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float specular[4] = {0.3f, 0.3f, 0.3f, 1.0f};
    // in eye coordinates: a point light at the viewer that moves with the camera
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};

struct FrameView {
    MATRIX projection;          // as loaded into GL_PROJECTION
    MATRIX modelview;           // the camera's viewing transform, as loaded into GL_MODELVIEW
    int32_t viewport[4] = {};   // x, y, width, height; the scene's draws use no scissor of their own
    FRUSTUM frustum;            // the planes of projection times modelview
    float clearColour[4] = {};  // what the frame is cleared to
    bool lit = false;           // lighting and light 0 are on
    bool fogged = false;        // the darkening's fog is on
    FrameLight light;

    // The camera's part: its viewing transform and the planes it gives with
    // the projection already set.
    void Look(const MATRIX& view);
};
