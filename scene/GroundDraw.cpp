// The sky and the ground picture: the plain draw (sky, then the whole ground
// over it, blended when tiled) and the economical one that gives the same
// pixels without filling what is covered: the opaque part of the ground first,
// the sky only where that part leaves gaps, then the fading ring blended; the
// opaque part takes the mark layer's painted copies of its tiles.
#include "scene/SSMain.h"

#include "scene/CoveredRows.h"
#include "scene/FrameState.h"
#include "world/MainClass.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

enum class Tiles { All, Inner, Ring };

// The view's matrices in double, as GLU's projections take them.
void Widen(const FrameView& view, double model[16], double projection[16])
{
    for (int i = 0; i < 16; ++i) {
        model[i] = view.modelview.m[i];
        projection[i] = view.projection.m[i];
    }
}

void GroundVertex(float s, float t, float x, float z) { glTexCoord2f(s, t), glVertex3f(x, 0.0f, z); }

// Under a partial darkening the ground's picture is scaled by shade, the
// share of each colour the darkening keeps, as black fog of that factor
// would scale it, but without fog's work per pixel: fog and lighting are
// held off while the ground is drawn, and each vertex takes the colour the
// lighting gives it (a white material facing up, lit by the scene's light 0
// as the view says it is set), times shade. Without a darkening (shade 1)
// the ground is drawn lit as ever.
class GroundShading {
public:
    GroundShading(const FrameView& view, float shade) : view_(view), shade_(shade), active_(shade < 1.0f)
    {
        if (!active_) return;
        if (view.fogged) glDisable(GL_FOG);
        if (!view.lit) return;
        glDisable(GL_LIGHTING);
        const FrameLight& light = view.light;
        for (int c = 0; c < 3; ++c) base_[c] = light.modelAmbient[c] + light.ambient[c];
    }
    ~GroundShading()
    {
        if (!active_) return;
        if (view_.fogged) glEnable(GL_FOG);
        if (view_.lit) glEnable(GL_LIGHTING);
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
        if (view_.lit) {
            // the vertex and its normal (0, 1, 0) in eye coordinates
            const float* m = view_.modelview.m;
            const float* light = view_.light.position;
            const float* diffuse = view_.light.diffuse;
            const float ex = m[0] * x + m[8] * z + m[12], ey = m[1] * x + m[9] * z + m[13],
                        ez = m[2] * x + m[10] * z + m[14];
            float lx = light[0], ly = light[1], lz = light[2];
            if (light[3] != 0.0f) lx -= ex, ly -= ey, lz -= ez;
            const float length = std::sqrt(lx * lx + ly * ly + lz * lz);
            const float facing = length > 0.0f ? (m[4] * lx + m[5] * ly + m[6] * lz) / length : 0.0f;
            const float lit = std::max(facing, 0.0f);
            for (int c = 0; c < 3; ++c) rgb[c] = std::clamp(base_[c] + diffuse[c] * lit, 0.0f, 1.0f);
        }
        glColor4f(rgb[0] * shade_, rgb[1] * shade_, rgb[2] * shade_, alpha);
    }

private:
    const FrameView& view_;
    float shade_;
    bool active_;
    float base_[3] = {};
};

// The picture once, over the ground itself, or its painted copy.
void SingleQuad(const FrameView& view, float bx, float bz, float shade, const MarkLayer* layer)
{
    const GroundShading shading(view, shade);
    const GLuint copy = layer != nullptr ? layer->PaintedTile(0, 0) : 0;
    if (copy != 0) glBindTexture(GL_TEXTURE_2D, copy);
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
    if (copy != 0) glBindTexture(GL_TEXTURE_2D, layer->picture());
}

// 7 x 7 copies edge to edge; the vertices on the block's outer border are
// transparent, so the outer ring of tiles fades out. The border is told by the
// tile's place, not by comparing summed floats with 7 * bx, which rounding
// makes differ for many sizes. A tile's vertices are the same whichever
// subset is drawn, so tiles drawn apart meet without a seam. A tile with a
// painted copy in the mark layer is drawn apart with it; tiles do not
// overlap, so the order they are drawn in changes no pixel.
void TileQuads(const FrameView& view, float bx, float bz, Tiles which, float shade, const MarkLayer* layer)
{
    const GroundShading shading(view, shade);
    auto vertex = [&shading](float s, float t, float x, float z, bool border) {
        shading.Colour(x, z, border ? 0.0f : 1.0f);
        GroundVertex(s, t, x, z);
    };
    const auto quad = [&](int i, int j) {
        const float ox = 2.0f * bx * static_cast<float>(i);
        const float oz = 2.0f * bz * static_cast<float>(j);
        const bool left = i == -3, right = i == 3, front = j == 3, back = j == -3;
        vertex(0.0f, 0.0f, -bx + ox, bz + oz, left || front);
        vertex(1.0f, 0.0f, bx + ox, bz + oz, right || front);
        vertex(1.0f, 1.0f, bx + ox, -bz + oz, right || back);
        vertex(0.0f, 1.0f, -bx + ox, -bz + oz, left || back);
    };
    const auto copyOf = [&](int i, int j) -> GLuint {
        return layer != nullptr && which != Tiles::Ring ? layer->PaintedTile(i, j) : 0;
    };
    glBegin(GL_QUADS);
    for (int i = -3; i <= 3; ++i) {
        for (int j = -3; j <= 3; ++j) {
            const bool ring = i == -3 || i == 3 || j == -3 || j == 3;
            if ((which == Tiles::Inner && ring) || (which == Tiles::Ring && !ring)) continue;
            if (copyOf(i, j) == 0) quad(i, j);
        }
    }
    glEnd();
    bool copies = false;
    for (int i = -MarkLayer::kReach; i <= MarkLayer::kReach; ++i) {
        for (int j = -MarkLayer::kReach; j <= MarkLayer::kReach; ++j) {
            const GLuint copy = copyOf(i, j);
            if (copy == 0) continue;
            glBindTexture(GL_TEXTURE_2D, copy);
            glBegin(GL_QUADS);
            quad(i, j);
            glEnd();
            copies = true;
        }
    }
    if (copies) glBindTexture(GL_TEXTURE_2D, layer->picture());
}

// True when every pixel of the view looks down onto the ground within
// +-hx by +-hz: the rays through points just outside the view's four corners
// all cross y = 0 inside that rectangle between the near and far planes. The
// view is convex and a plane seen from above maps lines to lines, so the
// whole view lies inside then.
bool RectangleFillsView(const FrameView& view, float hx, float hz)
{
    GLdouble model[16] = {}, projection[16] = {};
    Widen(view, model, projection);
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
void OpaqueUnderSky(const FrameView& view, bool sky, const MAINCLASS& world, GLuint ground, float cover, float shade,
                    const MarkLayer* layer, bool bodiesMarked,
                    void (*draw)(const FrameView&, float, float, float, const MarkLayer*))
{
    const float bx = world.bounds.x, bz = world.bounds.z;
    if (bodiesMarked) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_EQUAL, 0, MAINCLASS::kCarMarks);  // where no body is
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    }
    if (!sky) {
        draw(view, bx, bz, shade, layer);
        return;
    }
    GLdouble model[16] = {}, projection[16] = {};
    Widen(view, model, projection);
    const int32_t* viewport = view.viewport;
    const RowSpan covered = CoveredRows(model, projection, viewport, cover * bx, cover * bz);

    // the window rows bottom..top-1 of the view; false when none
    auto scissorRows = [&](int bottom, int top) {
        const int y0 = std::max(bottom, viewport[1]), y1 = std::min(top, viewport[1] + viewport[3]);
        if (y1 <= y0) return false;
        glScissor(viewport[0], y0, viewport[2], y1 - y0);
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
    // the frame's draws start from white, and the sky is drawn in it
    const auto drawOpaque = [&] {
        draw(view, bx, bz, shade, layer);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    };
    if (!covered.Empty() && scissorRows(bands[0][1], bands[1][0])) {
        glDisable(GL_DEPTH_TEST);
        drawOpaque();
    }
    if (bodiesMarked) {
        // The bodies' depth and marks must outlive the sky: the ground marks
        // its pixels in the stencil instead of the depth, and the sky fills
        // what neither a body nor the ground marked.
        glDisable(GL_DEPTH_TEST);
        glStencilFunc(GL_EQUAL, MAINCLASS::kGroundMark, MAINCLASS::kCarMarks);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        glStencilMask(MAINCLASS::kGroundMark);
        inBands(drawOpaque);
        glStencilMask(0xff);
        glStencilFunc(GL_EQUAL, 0, 0xff);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glEnable(GL_DEPTH_TEST);
        inBands([&] { glCallList(world.skyList); });
        glStencilFunc(GL_EQUAL, 0, MAINCLASS::kCarMarks);
        glDisable(GL_SCISSOR_TEST);
    } else {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_ALWAYS);
        glDepthRange(0.0, 0.0);
        inBands(drawOpaque);
        glDepthRange(0.0, 1.0);
        glDepthFunc(kSceneDepthTest);
        inBands([&] { glCallList(world.skyList); });
        glDisable(GL_SCISSOR_TEST);
        // The stencil is still clear: clearing it too spares keeping it apart.
        // Cleared whole, without the bands' scissor, the buffers are filled
        // directly; a scissored clear is drawn as a quad, pixel by pixel.
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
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

void SSMAIN::DrawGround(const FrameView& view) const
{
    const float bx = world->bounds.x;
    const float bz = world->bounds.z;
    BeginGround(groundTexture);
    if (!settings->TILEBG) {
        SingleQuad(view, bx, bz, darkening.kept, nullptr);
    } else {
        glEnable(GL_BLEND);
        TileQuads(view, bx, bz, Tiles::All, darkening.kept, nullptr);
        glDisable(GL_BLEND);
    }
    glEnable(GL_DEPTH_TEST);
}

void SSMAIN::DrawSkyAndGround(const FrameView& view, bool sky, bool bodiesMarked) const
{
    const MarkLayer* layer = GroundLayer();
    const float bx = world->bounds.x;
    const float bz = world->bounds.z;
    BeginGround(groundTexture);
    if (!settings->TILEBG) {
        // sky, when the one quad does not fill the view
        OpaqueUnderSky(view, sky && !RectangleFillsView(view, bx, bz), *world, groundTexture, 1.0f, darkening.kept,
                       layer, bodiesMarked, SingleQuad);
    } else {
        // The inner 5 x 5 tiles are opaque; only the outer ring fades. When
        // the inner tiles fill the view, neither the sky nor the ring shows.
        const bool filled = RectangleFillsView(view, 5.0f * bx, 5.0f * bz);
        OpaqueUnderSky(view, sky && !filled, *world, groundTexture, 5.0f, darkening.kept, layer, bodiesMarked,
                       [](const FrameView& v, float x, float z, float shade, const MarkLayer* marks) {
                           TileQuads(v, x, z, Tiles::Inner, shade, marks);
                       });
        if (!filled) {
            glEnable(GL_BLEND);
            TileQuads(view, bx, bz, Tiles::Ring, darkening.kept, nullptr);
            glDisable(GL_BLEND);
        }
    }
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_DEPTH_TEST);
}
