// The model prototype built from a prepared MS3D (display list per group,
// group-to-joint table, joints, box), the per-frame joint update driven by
// changed flags, and the release of what a prototype or instance holds.
#include "data/Models.h"

#include <GL/gl.h>

#include <new>

namespace {

// The joint a group follows: that of the first corner of its first triangle,
// -1 when the group has no triangles or the corner's bone is not a joint.
int32_t GroupJoint(const MS3D& m, int g)
{
    const MS3D_GROUP& group = m.groups[g];
    if (group.numTriangles == 0 || group.triangleIndices == nullptr) return -1;
    const int triangle = group.triangleIndices[0];
    if (triangle >= m.numTriangles) return -1;
    const int vertex = m.triangles[triangle].vertexIndices[0];
    if (vertex >= m.numVertices) return -1;
    const int bone = m.vertices[vertex].boneId;
    return bone >= 0 && bone < m.numJoints ? bone : -1;
}

}  // namespace

void CopyJointPlacement(const SKELETON_JOINT& from, SKEL_JOINT* to)
{
    to->flags = from.flags;
    to->parent = from.parent;
    to->relative = from.relative;
    to->absolute = from.absolute;
    to->animRotation = from.animRotation;
    to->animTranslation = from.animTranslation;
}

ONEMODEL::~ONEMODEL() { Release(); }

void ONEMODEL::Release()
{
    if (joints != nullptr) {
        for (int j = 0; j < numJoints; j++) {
            delete[] joints[j].rotKeys;
            delete[] joints[j].transKeys;
        }
        delete[] joints;
    }
    if (ownsGroups) {
        for (int g = 0; displayLists != nullptr && g < numGroups; g++) glDeleteLists(displayLists[g], 1);
        delete[] displayLists;
        delete[] groupBone;
    }
    delete[] dirty;
    joints = nullptr;
    displayLists = nullptr;
    dirty = nullptr;
    groupBone = nullptr;
    ownsGroups = false;
}

void ONEMODEL::Load(MS3D* m)
{
    joints = new (std::nothrow) SKEL_JOINT[m->numJoints];
    uint32_t* const lists = new (std::nothrow) uint32_t[m->numGroups]();
    dirty = new (std::nothrow) uint8_t[m->numJoints]();
    int32_t* const bones = new (std::nothrow) int32_t[m->numGroups]();
    // the prototype's own from here on, also when the rest failed
    displayLists = lists;
    groupBone = bones;
    ownsGroups = true;
    if (joints == nullptr || lists == nullptr || dirty == nullptr || bones == nullptr) {
        // Leaves an empty model, which the car type's loader refuses.
        Release();
        return;
    }
    numJoints = m->numJoints;
    numGroups = m->numGroups;

    for (int j = 0; j < numJoints; j++) {
        const MS3D_JOINT& file = m->joints[j];
        SKEL_JOINT& joint = joints[j];
        dirty[j] = 1;
        if (m->skeleton != nullptr) CopyJointPlacement(m->skeleton[j], &joint);
        joint.rotation = file.rotation;
        joint.position = file.position;
        joint.rotKeys = CopyKeys(file.rotKeys, file.numRotKeys, 1000.0f);
        joint.transKeys = CopyKeys(file.transKeys, file.numTransKeys, 1000.0f);
        joint.numRotKeys = joint.rotKeys != nullptr ? file.numRotKeys : 0;
        joint.numTransKeys = joint.transKeys != nullptr ? file.numTransKeys : 0;
    }

    for (int g = 0; g < numGroups; g++) {
        lists[g] = glGenLists(1);
        glNewList(lists[g], GL_COMPILE);
        m->DrawGroup(g);
        glEndList();
        bones[g] = GroupJoint(*m, g);
    }

    for (int axis = 0; axis < 3; axis++) {
        boxMax[axis] = -9999.0f;
        boxMin[axis] = 9999.0f;
    }
    for (int v = 0; v < m->numVertices; v++) {
        const VECTOR3D& p = m->vertices[v].position;
        const float coords[3] = {p.x, p.y, p.z};
        for (int axis = 0; axis < 3; axis++) {
            if (coords[axis] > boxMax[axis]) boxMax[axis] = coords[axis];
            if (coords[axis] < boxMin[axis]) boxMin[axis] = coords[axis];
        }
    }
}

void ONEMODEL::UpdateSkeleton()
{
    for (int j = 0; j < numJoints; j++) {
        SKEL_JOINT& joint = joints[j];
        if (dirty[j] != 0) {
            joint.relative = QuatToRotationMatrix(RotationToQuat(joint.rotation));
            joint.relative.SetTranslation(joint.position);
            joint.animMatrix.SetTranslation(joint.animTranslation);
            joint.relative = MultiplyMatrix(joint.relative, joint.animMatrix);
        }
        if (joint.parent < 0) {
            joint.absolute = joint.relative;
            continue;
        }
        // Parents come first, so a moved parent has already flagged itself.
        if (dirty[joint.parent] != 0) dirty[j] = 1;
        if (dirty[j] != 0) joint.absolute = MultiplyMatrix(joints[joint.parent].absolute, joint.relative);
    }
    for (int j = 0; j < numJoints; j++) dirty[j] = 0;
}
