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

// Under a partial darkening the ground's picture is scaled by shade, the
// share of each colour the darkening keeps, as black fog of that factor
// would scale it, but without fog's work per pixel: fog and lighting are
// held off while the ground is drawn, and each vertex takes the colour the
// lighting gives it (a white material facing up, lit by the scene's light),
// times shade. Without a darkening (shade 1) the ground is drawn lit as ever.
class GroundShading {
public:
    explicit GroundShading(float shade) : shade_(shade), active_(shade < 1.0f)
    {
        if (!active_) return;
        fogged_ = glIsEnabled(GL_FOG) == GL_TRUE;
        lit_ = glIsEnabled(GL_LIGHTING) == GL_TRUE;
        if (fogged_) glDisable(GL_FOG);
        if (!lit_) return;
        glDisable(GL_LIGHTING);
        glGetFloatv(GL_MODELVIEW_MATRIX, model_);
        GLfloat global[4] = {}, ambient[4] = {};
        glGetFloatv(GL_LIGHT_MODEL_AMBIENT, global);
        glGetLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
        glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse_);
        glGetLightfv(GL_LIGHT0, GL_POSITION, light_);  // kept in eye coordinates
        light0_ = glIsEnabled(GL_LIGHT0) == GL_TRUE;
        for (int c = 0; c < 3; ++c) base_[c] = global[c] + (light0_ ? ambient[c] : 0.0f);
    }
    ~GroundShading()
    {
        if (!active_) return;
        if (fogged_) glEnable(GL_FOG);
        if (lit_) glEnable(GL_LIGHTING);
    }
    GroundShading(const GroundShading&) = delete;
    GroundShading& operator=(const GroundShading&) = delete;

    void Colour(float x, float z, float alpha) const
    {
        if (!active_) {
            glColor4f(1.0f, 1.0f, 1.0f, alpha);
            return;
        }
        float rgb[3] = {1.0f, 1.0f, 1.0f};
        if (lit_) {
            // the vertex and its normal (0, 1, 0) in eye coordinates
            const float* m = model_;
            const float ex = m[0] * x + m[8] * z + m[12], ey = m[1] * x + m[9] * z + m[13],
                        ez = m[2] * x + m[10] * z + m[14];
            float lx = light_[0], ly = light_[1], lz = light_[2];
            if (light_[3] != 0.0f) lx -= ex, ly -= ey, lz -= ez;
            const float length = std::sqrt(lx * lx + ly * ly + lz * lz);
            const float facing = length > 0.0f ? (m[4] * lx + m[5] * ly + m[6] * lz) / length : 0.0f;
            const float diffuse = light0_ ? std::max(facing, 0.0f) : 0.0f;
            for (int c = 0; c < 3; ++c) rgb[c] = std::clamp(base_[c] + diffuse_[c] * diffuse, 0.0f, 1.0f);
        }
        glColor4f(rgb[0] * shade_, rgb[1] * shade_, rgb[2] * shade_, alpha);
    }

private:
    float shade_;
    bool active_;
    bool fogged_ = false;
    bool lit_ = false;
    bool light0_ = false;
    GLfloat model_[16] = {};
    GLfloat diffuse_[4] = {};
    GLfloat light_[4] = {};
    float base_[3] = {};
};

// The picture once, over the ground itself.
void SingleQuad(float bx, float bz, float shade)
{
    const GroundShading shading(shade);
    auto vertex = [&shading](float s, float t, float x, float z) {
        shading.Colour(x, z, 1.0f);
        GroundVertex(s, t, x, z);
    };
    glBegin(GL_QUADS);
    vertex(0.0f, 0.0f, -bx, bz);
    vertex(1.0f, 0.0f, bx, bz);
    vertex(1.0f, 1.0f, bx, -bz);
    vertex(0.0f, 1.0f, -bx, -bz);
    glEnd();
}

// 7 x 7 copies edge to edge; the vertices on the block's outer border are
// transparent, so the outer ring of tiles fades out. The border is told by the
// tile's place, not by comparing summed floats with 7 * bx, which rounding
// makes differ for many sizes. A tile's vertices are the same whichever
// subset is drawn, so tiles drawn apart meet without a seam.
void TileQuads(float bx, float bz, Tiles which, float shade)
{
    const GroundShading shading(shade);
    auto vertex = [&shading](float s, float t, float x, float z, bool border) {
        shading.Colour(x, z, border ? 0.0f : 1.0f);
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
// ground does below a level horizon, take no sky: there the ground writes no
// depth, and the depth buffer is left as the frame's clear left it.
void OpaqueUnderSky(bool sky, const MAINCLASS& world, GLuint ground, float cover, float shade,
                    void (*draw)(float, float, float))
{
    const float bx = world.bounds.x, bz = world.bounds.z;
    if (!sky) {
        draw(bx, bz, shade);
        return;
    }
    GLfloat colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    GLint depthFunc = GL_LEQUAL;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    GLdouble model[16] = {}, projection[16] = {};
    GLint viewport[4] = {};
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    const RowSpan covered = CoveredRows(model, projection, viewport, cover * bx, cover * bz);

    // within a scissor the caller set, if any, which is put back afterwards
    const GLboolean scissored = glIsEnabled(GL_SCISSOR_TEST);
    GLint outer[4] = {viewport[0], viewport[1], viewport[2], viewport[3]};
    if (scissored) glGetIntegerv(GL_SCISSOR_BOX, outer);
    // the window rows bottom..top-1 within that scissor; false when none
    auto scissorRows = [&](int bottom, int top) {
        const int y0 = std::max(bottom, outer[1]), y1 = std::min(top, outer[1] + outer[3]);
        if (y1 <= y0) return false;
        glScissor(outer[0], y0, outer[2], y1 - y0);
        return true;
    };
    // the rows the sky may show in: all of them, or those below and above the covered span
    int bands[2][2] = {{viewport[1], viewport[1] + viewport[3]}, {0, 0}};
    if (!covered.Empty()) {
        bands[0][1] = viewport[1] + covered.first;
        bands[1][0] = viewport[1] + covered.last + 1;
        bands[1][1] = viewport[1] + viewport[3];
    }
    glEnable(GL_SCISSOR_TEST);
    auto inBands = [&](auto step) {
        for (const auto& band : bands)
            if (scissorRows(band[0], band[1])) step();
    };
    const auto drawOpaque = [&] {
        draw(bx, bz, shade);
        glColor4fv(colour);
    };
    if (!covered.Empty() && scissorRows(bands[0][1], bands[1][0])) {
        glDisable(GL_DEPTH_TEST);
        drawOpaque();
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDepthRange(0.0, 0.0);
    inBands(drawOpaque);
    glDepthRange(0.0, 1.0);
    glDepthFunc(static_cast<GLenum>(depthFunc));
    inBands([&] { glCallList(world.skyList); });
    glScissor(outer[0], outer[1], outer[2], outer[3]);
    if (!scissored) glDisable(GL_SCISSOR_TEST);
    // The stencil is still clear: clearing it too spares keeping it apart.
    // Cleared whole, without the bands' scissor, the buffers are filled
    // directly; a scissored clear is drawn as a quad, pixel by pixel.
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
        SingleQuad(bx, bz, darkeningKept);
    } else {
        glEnable(GL_BLEND);
        TileQuads(bx, bz, Tiles::All, darkeningKept);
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
        OpaqueUnderSky(sky && !RectangleFillsView(bx, bz), *world, groundTexture, 1.0f, darkeningKept, SingleQuad);
    } else {
        // The inner 5 x 5 tiles are opaque; only the outer ring fades. When
        // the inner tiles fill the view, neither the sky nor the ring shows.
        const bool filled = RectangleFillsView(5.0f * bx, 5.0f * bz);
        OpaqueUnderSky(sky && !filled, *world, groundTexture, 5.0f, darkeningKept,
                       [](float x, float z, float shade) { TileQuads(x, z, Tiles::Inner, shade); });
        if (!filled) {
            glEnable(GL_BLEND);
            TileQuads(bx, bz, Tiles::Ring, darkeningKept);
            glDisable(GL_BLEND);
        }
    }
    glEnable(GL_DEPTH_TEST);
}
