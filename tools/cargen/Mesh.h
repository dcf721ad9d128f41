// The car being modelled: triangles with texture coordinates in atlas pixels,
// each bound to one joint and one smoothing set. Normals are worked out at the
// end (smooth across gentle angles, hard across sharp ones), and the result is
// handed over as a MilkShape model, one group per joint.
#pragma once

#include "tools/cargen/Geometry.h"
#include "tools/packlib/Ms3dWriter.h"

#include <vector>

struct Corner {
    Vec3 p;
    float u = 0.0f;  // atlas pixels, across
    float v = 0.0f;  // atlas pixels, rows in upload order (row 0 = first row handed to OpenGL)
};

struct MeshTri {
    Corner c[3];
    int joint = 0;
    int smooth = 0;       // normals are averaged only within one smoothing set
    float crease = 40.0f; // faces meeting at a larger angle (degrees) keep a hard edge
};

class CarMesh {
public:
    // State used by the Add* calls that follow: which joint and smoothing set
    // the triangles belong to, and the crease angle.
    int joint = 0;
    float crease = 40.0f;
    int NewSmoothSet() { return ++smoothSets_; }
    int smooth = 0;

    // Counter-clockwise seen from outside (OpenGL's front face).
    void Tri(const Corner& a, const Corner& b, const Corner& c);
    void Quad(const Corner& a, const Corner& b, const Corner& c, const Corner& d);

    // Appends the mirror image (x negated) of triangles [first, end) with the
    // winding reversed, moving joint j to jointMap[j].
    void MirrorX(size_t first, const std::vector<int>& jointMap);
    // Turns triangles [first, end) a quarter turn about the vertical line
    // through (x, z): +x becomes -z. Windings keep their sense.
    void QuarterTurn(size_t first, float x, float z);
    size_t size() const { return tris_.size(); }
    const std::vector<MeshTri>& tris() const { return tris_; }

    // Vertices are model space; the loader moves them into joint space.
    Ms3dModelOut ToMs3d(int atlasSize, const std::vector<Ms3dJointOut>& joints,
                        const std::vector<const char*>& groupNames) const;

private:
    std::vector<MeshTri> tris_;
    int smoothSets_ = 0;
};

inline Corner C(Vec3 p, float u, float v)
{
    Corner c;
    c.p = p;
    c.u = u;
    c.v = v;
    return c;
}
