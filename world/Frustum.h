// The six planes of a view volume, from its projection and modelview
// matrices, and point and sphere tests against them.
#pragma once

#include "maths/NiftyMaths.h"

struct FrameView;

// Plane indices into FRUSTUM::frustum.
enum FrustumSide { kRight = 0, kLeft = 1, kBottom = 2, kTop = 3, kFar = 4, kNear = 5 };

struct FRUSTUM {
    // (a, b, c, d) per plane, (a, b, c) of unit length pointing inwards: a
    // point's a·x + b·y + c·z + d is its distance from the plane, positive inside.
    float frustum[6][4] = {};

    // The planes in the coordinates the modelview matrix takes in. Fast path
    // for a symmetric perspective projection.
    void ExtractFrustumFaster(const MATRIX& projection, const MATRIX& modelview);
    // Any projection: the full product of the two matrices.
    void ExtractFrustum(const MATRIX& projection, const MATRIX& modelview);
    // p with the coordinate along the plane's axis replaced so that p lies on
    // plane side (x for right and left, y for bottom and top, z for far and
    // near); (0, 0, 0) for a side outside 0..5.
    VECTOR3D PointAtEdgeOfFrustum(int side, VECTOR3D p) const;
    bool PointInFrustum(VECTOR3D p) const;
    float SphereInFrustum(VECTOR3D p, float radius) const;
    float SphereInFrustum2(VECTOR3D p, float radius) const;
    // False for a side outside 0..5.
    bool SphereInsideSinglePlaneFrustum(int side, VECTOR3D p, float radius) const;
    // True when the depth buffer holds something nearer than p at p's pixel,
    // p seen through view.
    bool IsOccluded(VECTOR3D p, const FrameView& view) const;
};
