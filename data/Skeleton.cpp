// Skeleton set-up of a freshly read and scaled model: working joints in
// degrees and milliseconds, rest matrices, and every vertex and normal moved
// into the space of the joint it follows, so each group can later be drawn
// rigidly inside its joint's matrix.
#include "data/MilkshapeModel.h"
#include "data/Models.h"

#include <cstring>
#include <new>

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

float ToDegrees(float radians)
{
    return static_cast<float>(static_cast<double>(radians) * kDegreesPerRadian);
}

}  // namespace

MS3D_KEYFRAME* CopyKeys(const MS3D_KEYFRAME* keys, int count, float timeScale)
{
    if (keys == nullptr || count <= 0) return nullptr;
    MS3D_KEYFRAME* const copy = new (std::nothrow) MS3D_KEYFRAME[count];
    if (copy == nullptr) return nullptr;
    for (int k = 0; k < count; k++) {
        copy[k] = keys[k];
        copy[k].time = keys[k].time * timeScale;
    }
    return copy;
}

void MS3D::InitialSetup()
{
    if (numJoints == 0) return;
    SetupSkeleton();
    UpdateSkeleton();
    RevertPoints();
}

void MS3D::SetupSkeleton()
{
    skeleton = new (std::nothrow) SKELETON_JOINT[numJoints];
    if (skeleton == nullptr) return;

    for (int j = 0; j < numJoints; j++) {
        MS3D_JOINT& file = joints[j];
        SKELETON_JOINT& joint = skeleton[j];

        file.rotation.x = ToDegrees(file.rotation.x);
        file.rotation.y = ToDegrees(file.rotation.y);
        file.rotation.z = ToDegrees(file.rotation.z);

        joint.flags = file.flags;
        joint.relative.Identity();
        joint.absolute.Identity();
        joint.animRotation = VECTOR3D{};
        joint.animTranslation = VECTOR3D{};
        joint.rotation = file.rotation;
        joint.position = file.position;

        // Parents are found by name, the first match from the start of the
        // list; a name that matches nothing leaves the joint a root.
        joint.parent = -1;
        if (file.parentName[0] != '\0') {
            for (int k = 0; k < numJoints; k++) {
                if (std::strncmp(joints[k].name, file.parentName, sizeof(file.parentName)) == 0) {
                    joint.parent = k;
                    break;
                }
            }
        }

        joint.rotKeys = CopyKeys(file.rotKeys, file.numRotKeys, 1000.0f);
        joint.transKeys = CopyKeys(file.transKeys, file.numTransKeys, 1000.0f);
        joint.numRotKeys = joint.rotKeys != nullptr ? file.numRotKeys : 0;
        joint.numTransKeys = joint.transKeys != nullptr ? file.numTransKeys : 0;
    }
}

void MS3D::UpdateSkeleton()
{
    if (skeleton == nullptr) return;
    for (int j = 0; j < numJoints; j++) {
        SKELETON_JOINT& joint = skeleton[j];
        MATRIX rest = QuatToRotationMatrix(RotationToQuat(joint.rotation));
        rest.SetTranslation(joint.position);
        MATRIX anim = joint.animMatrix;
        anim.SetTranslation(joint.animTranslation);
        // The animated motion acts in the joint's own space, before its rest placement.
        joint.relative = MultiplyMatrix(rest, anim);
        // A parent listed after its child is still at its old absolute here;
        // the parent search only ever yields indices inside the list.
        if (joint.parent < 0) {
            joint.absolute = joint.relative;
        } else {
            joint.absolute = MultiplyMatrix(skeleton[joint.parent].absolute, joint.relative);
        }
    }
}

void MS3D::RevertPoints()
{
    if (skeleton == nullptr) return;
    // A bone id outside the skeleton counts as no bone at all.
    const auto boundJoint = [this](int vertex) -> const SKELETON_JOINT* {
        if (vertex < 0 || vertex >= numVertices) return nullptr;
        const int bone = vertices[vertex].boneId;
        if (bone < 0 || bone >= numJoints) return nullptr;
        return &skeleton[bone];
    };

    for (int v = 0; v < numVertices; v++) {
        const SKELETON_JOINT* const joint = boundJoint(v);
        if (joint == nullptr) continue;
        const VECTOR3D moved = MatrixInverseTranslatePoint(joint->absolute, vertices[v].position);
        vertices[v].position = MatrixInverseRotatePoint(joint->absolute, moved);
    }
    for (int t = 0; t < numTriangles; t++) {
        MS3D_TRIANGLE& triangle = triangles[t];
        for (int k = 0; k < 3; k++) {
            const SKELETON_JOINT* const joint = boundJoint(triangle.vertexIndices[k]);
            if (joint == nullptr) continue;
            triangle.vertexNormals[k] = MatrixInverseRotatePoint(joint->absolute, triangle.vertexNormals[k]);
        }
    }
}
