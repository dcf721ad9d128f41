// Extracts the view-volume planes from a projection and a modelview matrix
// (in the coordinates the modelview matrix takes in) and tests points and
// spheres against them; only the occlusion test asks OpenGL, for a depth.
#include "world/Frustum.h"

#include "world/FrameView.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

namespace {
float Distance(const float plane[4], VECTOR3D p)
{
    return plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3];
}

// Rows of the clip matrix combine into the planes: w ± x, w ± y, w ± z.
void PlanesFromClip(const float k[16], float planes[6][4])
{
    // k is column-major, so i picks a column and k[4 * i + r] is row r of it; column i supplies
    // coefficient i of all six planes. A point is inside while -w < x < w, so w - x and w + x are
    // both positive there; y and z work alike.
    for (int i = 0; i < 4; ++i) {
        const float x = k[4 * i];
        const float y = k[4 * i + 1];
        const float z = k[4 * i + 2];
        const float w = k[4 * i + 3];
        planes[kRight][i] = w - x;
        planes[kLeft][i] = w + x;
        planes[kBottom][i] = w + y;
        planes[kTop][i] = w - y;
        planes[kFar][i] = w - z;
        planes[kNear][i] = w + z;
    }
    for (int side = 0; side < 6; ++side) {
        float* plane = planes[side];
        // The length covers a, b and c only, but d is divided too, or distances would be off: (0,
        // 0, -2, -2) becomes (0, 0, -1, -1), which puts z = -5 at distance 4.
        const float squared = plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2];
        const float length = std::sqrt(squared);
        for (int i = 0; i < 4; ++i) plane[i] /= length;
    }
}
}  // namespace

void FRUSTUM::ExtractFrustumFaster(const MATRIX& projection, const MATRIX& modelview)
{
    const float* p = projection.m;
    const float* m = modelview.m;

    // a symmetric perspective projection fills only these five elements
    float k[16] = {};
    for (int c = 0; c < 4; ++c) {
        k[4 * c] = p[0] * m[4 * c];
        k[4 * c + 1] = p[5] * m[4 * c + 1];
        k[4 * c + 2] = p[10] * m[4 * c + 2] + p[14] * m[4 * c + 3];
        k[4 * c + 3] = p[11] * m[4 * c + 2];
    }
    PlanesFromClip(k, frustum);
}

void FRUSTUM::ExtractFrustum(const MATRIX& projection, const MATRIX& modelview)
{
    const float* p = projection.m;
    const float* m = modelview.m;

    float k[16] = {};
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            k[4 * c + r] = p[r] * m[4 * c] + p[4 + r] * m[4 * c + 1] + p[8 + r] * m[4 * c + 2] + p[12 + r] * m[4 * c + 3];
        }
    }
    PlanesFromClip(k, frustum);
}

VECTOR3D FRUSTUM::PointAtEdgeOfFrustum(int side, VECTOR3D p) const
{
    if (side < 0 || side > 5) return VECTOR3D();
    const float a = frustum[side][0];
    const float b = frustum[side][1];
    const float c = frustum[side][2];
    const float d = frustum[side][3];
    // a plane parallel to the solved axis gives a non-finite coordinate
    switch (side) {
    case kRight:
    // The plane equation solved for x. In a 90-degree view with an identity modelview the right
    // plane is about (-0.707, 0, -0.707, 0), and (0, 0, -40) gives x = 40.
    case kLeft: return {-(b * p.y + d + c * p.z) / a, p.y, p.z};
    case kBottom:
    case kTop: return {p.x, -(c * p.z + d + a * p.x) / b, p.z};
    default: return {p.x, p.y, -(b * p.y + d + a * p.x) / c};
    }
}

bool FRUSTUM::PointInFrustum(VECTOR3D p) const
{
    for (const float* plane : frustum) {
        // A point exactly on a plane counts as outside.
        if (Distance(plane, p) <= 0.0f) return false;
    }
    return true;
}

float FRUSTUM::SphereInFrustum(VECTOR3D p, float radius) const
{
    float distance = 0.0f;
    for (const float* plane : frustum) {
        distance = Distance(plane, p);
        if (distance <= -radius) return 0.0f;
    }
    // The loop ends on kNear, so this is the centre's distance from the near plane plus the
    // radius, above 0 for a sphere that passed: 10 and radius 2 give 12.
    return distance + radius;
}

float FRUSTUM::SphereInFrustum2(VECTOR3D p, float radius) const
{
    float nearest = 9999.0f;
    for (const float* plane : frustum) {
        const float distance = Distance(plane, p);
        if (distance <= -radius) return 0.0f;
        if (distance < nearest) nearest = distance;
    }
    // Negative when the centre is outside a plane but the sphere still reaches across it: -1 with
    // radius 2.
    return nearest;
}

bool FRUSTUM::SphereInsideSinglePlaneFrustum(int side, VECTOR3D p, float radius) const
{
    if (side < 0 || side > 5) return false;  // there is no such plane to be inside of
    return Distance(frustum[side], p) > -radius;
}

bool FRUSTUM::IsOccluded(VECTOR3D p, const FrameView& view) const
{
    GLdouble modelview[16] = {};
    GLdouble projection[16] = {};
    const GLint viewport[4] = {view.viewport[0], view.viewport[1], view.viewport[2], view.viewport[3]};
    for (int i = 0; i < 16; ++i) {
        modelview[i] = view.modelview.m[i];
        projection[i] = view.projection.m[i];
    }

    GLdouble winX = 0.0;
    GLdouble winY = 0.0;
    GLdouble winZ = 0.0;
    gluProject(p.x, p.y, p.z, modelview, projection, viewport, &winX, &winY, &winZ);
    GLfloat stored = 0.0f;
    glReadPixels(static_cast<GLint>(winX), static_cast<GLint>(winY), 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &stored);
    return winZ > stored;
}
