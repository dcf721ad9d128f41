// Loads the frame's view record into OpenGL: the matrix with glLoadMatrixf,
// the rest as plain state.
#include "scene/FrameState.h"

#include "world/FrameView.h"

void LoadLight(const FrameLight& light)
{
    glMatrixMode(GL_MODELVIEW);
    // OpenGL transforms a light's position by the modelview current at the call, so the identity
    // is put in for it and the caller's matrix comes back afterwards.
    glPushMatrix();
    glLoadIdentity();
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, light.modelAmbient);
    glLightfv(GL_LIGHT0, GL_AMBIENT, light.ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, light.diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, light.specular);
    glLightfv(GL_LIGHT0, GL_POSITION, light.position);
    glPopMatrix();
}

void LoadFrameState(const FrameView& view)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(view.modelview.m);
    glViewport(view.viewport[0], view.viewport[1], view.viewport[2], view.viewport[3]);
    glDisable(GL_SCISSOR_TEST);
    glDepthFunc(kSceneDepthTest);
    if (view.lit) {
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
    } else {
        // Light 0 keeps its own switch; with lighting off it has no effect.
        glDisable(GL_LIGHTING);
    }
    // The current colour outlives a frame, so the last draw's would otherwise tint this one.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}
