// The sky and the ground picture: the plain draw (sky, then the whole ground
// over it, blended when tiled) and the economical one that gives the same
// pixels without filling what is covered: the opaque part of the ground first,
// the sky only where that part leaves gaps, then the fading ring blended.
#include "scene/SSMain.h"

#include "scene/CoveredRows.h"
#include "world/MainClass.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

enum class Tiles { All, Inner, Ring };

void GroundVertex(float s, float t, float x, float z) { glTexCoord2f(s, t), glVertex3f(x, 0.0f, z); }

// The picture once, over the ground itself, in the current colour.
void SingleQuad(float bx, float bz)
{
    glBegin(GL_QUADS);
    GroundVertex(0.0f, 0.0f, -bx, bz);
    GroundVertex(1.0f, 0.0f, bx, bz);
    GroundVertex(1.0f, 1.0f, bx, -bz);
    GroundVertex(0.0f, 1.0f, -bx, -bz);
    glEnd();
}

// 7 x 7 copies edge to edge; the vertices on the block's outer border are
// transparent, so the outer ring of tiles fades out. The border is told by the
// tile's place, not by comparing summed floats with 7 * bx, which rounding
// makes differ for many sizes. A tile's vertices are the same whichever
// subset is drawn, so tiles drawn apart meet without a seam.
void TileQuads(float bx, float bz, Tiles which)
{
    auto vertex = [](float s, float t, float x, float z, bool border) {
        glColor4f(1.0f, 1.0f, 1.0f, border ? 0.0f : 1.0f);
        GroundVertex(s, t, x, z);
    };
    glBegin(GL_QUADS);
    for (int i = -3; i <= 3; ++i) {
        for (int j = -3; j <= 3; ++j) {
            const bool ring = i == -3 || i == 3 || j == -3 || j == 3;
            if ((which == Tiles::Inner && ring) || (which == Tiles::Ring && !ring)) continue;
            const float ox = 2.0f * bx * static_cast<float>(i);
            const float oz = 2.0f * bz * static_cast<float>(j);
            const bool left = i == -3, right = i == 3, front = j == 3, back = j == -3;
            vertex(0.0f, 0.0f, -bx + ox, bz + oz, left || front);
            vertex(1.0f, 0.0f, bx + ox, bz + oz, right || front);
            vertex(1.0f, 1.0f, bx + ox, -bz + oz, right || back);
            vertex(0.0f, 1.0f, -bx + ox, -bz + oz, left || back);
        }
    }
    glEnd();
}

// True when every pixel of the view looks down onto the ground within
// +-hx by +-hz: the rays through points just outside the view's four corners
// all cross y = 0 inside that rectangle between the near and far planes. The
// view is convex and a plane seen from above maps lines to lines, so the
// whole view lies inside then.
bool RectangleFillsView(float hx, float hz)
{
    GLdouble model[16] = {}, projection[16] = {};
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    const GLint unit[4] = {0, 0, 1, 1};
    for (const double wx : {-0.01, 1.01}) {
        for (const double wy : {-0.01, 1.01}) {
            GLdouble n[3] = {}, f[3] = {};
            if (gluUnProject(wx, wy, 0.0, model, projection, unit, &n[0], &n[1], &n[2]) != GL_TRUE ||
                gluUnProject(wx, wy, 1.0, model, projection, unit, &f[0], &f[1], &f[2]) != GL_TRUE)
                return false;
            if (!(n[1] > 0.0 && f[1] < 0.0)) return false;
            const double t = n[1] / (n[1] - f[1]);
            const double x = n[0] + t * (f[0] - n[0]);
            const double z = n[2] + t * (f[2] - n[2]);
            if (!(std::fabs(x) < hx && std::fabs(z) < hz)) return false;
        }
    }
    return true;
}

// Draws the opaque part of the ground; where it leaves part of the view
// uncovered and the sky is wanted, the part is drawn at the nearest depth so
// that the sky after it fills only the gaps, and the depth buffer is then
// cleared: everything drawn later lies well inside the sky, so it meets the
// same depth test as over the sky's own depth. The sky sees the colour it
// would have seen drawn first, and the ground's texture and normal are set
// again after it. Rows that the opaque part covers from edge to edge, as the
// ground does below a level horizon, are left out of the sky's draw.
void SkyOutsideRows(GLuint skyList, float hx, float hz)
{
    GLdouble model[16] = {}, projection[16] = {};
    GLint viewport[4] = {};
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    const RowSpan covered = CoveredRows(model, projection, viewport, hx, hz);
    if (covered.Empty()) {
        glCallList(skyList);
        return;
    }
    // within a scissor the caller set, if any, which is put back afterwards
    const GLboolean scissored = glIsEnabled(GL_SCISSOR_TEST);
    GLint outer[4] = {viewport[0], viewport[1], viewport[2], viewport[3]};
    if (scissored) glGetIntegerv(GL_SCISSOR_BOX, outer);
    auto skyInRows = [&](int bottom, int top) {  // window rows bottom..top-1
        const int y0 = std::max(bottom, outer[1]), y1 = std::min(top, outer[1] + outer[3]);
        if (y1 <= y0) return;
        glScissor(outer[0], y0, outer[2], y1 - y0);
        glCallList(skyList);
    };
    glEnable(GL_SCISSOR_TEST);
    skyInRows(viewport[1], viewport[1] + covered.first);
    skyInRows(viewport[1] + covered.last + 1, viewport[1] + viewport[3]);
    glScissor(outer[0], outer[1], outer[2], outer[3]);
    if (!scissored) glDisable(GL_SCISSOR_TEST);
}

void OpaqueUnderSky(bool sky, const MAINCLASS& world, GLuint ground, float cover, void (*draw)(float, float))
{
    const float bx = world.bounds.x, bz = world.bounds.z;
    if (!sky) {
        draw(bx, bz);
        return;
    }
    GLfloat colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    GLint depthFunc = GL_LEQUAL;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDepthRange(0.0, 0.0);
    draw(bx, bz);
    glDepthRange(0.0, 1.0);
    glDepthFunc(static_cast<GLenum>(depthFunc));
    glColor4fv(colour);
    SkyOutsideRows(world.skyList, cover * bx, cover * bz);
    // the stencil is still clear: clearing it too spares keeping it apart
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glNormal3f(0.0f, 1.0f, 0.0f);
    glBindTexture(GL_TEXTURE_2D, ground);
}

// The ground is drawn without depth testing, facing up, with its picture.
void BeginGround(GLuint ground)
{
    glDisable(GL_DEPTH_TEST);
    glNormal3f(0.0f, 1.0f, 0.0f);
    glBindTexture(GL_TEXTURE_2D, ground);
}

}  // namespace

void SSMAIN::DrawGround() const
{
    const float bx = world->bounds.x;
    const float bz = world->bounds.z;
    BeginGround(groundTexture);
    if (!settings->TILEBG) {
        SingleQuad(bx, bz);
    } else {
        glEnable(GL_BLEND);
        TileQuads(bx, bz, Tiles::All);
        glDisable(GL_BLEND);
    }
    glEnable(GL_DEPTH_TEST);
}

void SSMAIN::DrawSkyAndGround(bool sky) const
{
    const float bx = world->bounds.x;
    const float bz = world->bounds.z;
    BeginGround(groundTexture);
    if (!settings->TILEBG) {
        // sky, when the one quad does not fill the view
        OpaqueUnderSky(sky && !RectangleFillsView(bx, bz), *world, groundTexture, 1.0f, SingleQuad);
    } else {
        // The inner 5 x 5 tiles are opaque; only the outer ring fades. When
        // the inner tiles fill the view, neither the sky nor the ring shows.
        const bool filled = RectangleFillsView(5.0f * bx, 5.0f * bz);
        OpaqueUnderSky(sky && !filled, *world, groundTexture, 5.0f,
                       [](float x, float z) { TileQuads(x, z, Tiles::Inner); });
        if (!filled) {
            glEnable(GL_BLEND);
            TileQuads(bx, bz, Tiles::Ring);
            glDisable(GL_BLEND);
        }
    }
    glEnable(GL_DEPTH_TEST);
}
