// The drawable form of a car model: one display list per group, each group
// riding on one joint of a skeleton whose matrices are cheap to recompute.
// A car type holds the prototype (built from a prepared MS3D); each car holds
// an instance that shares the prototype's display lists and group table and
// owns its joints and changed flags.
#pragma once

#include "data/MilkshapeModel.h"
#include "maths/NiftyMaths.h"

#include <cstdint>

// A working joint plus an animation block of its own. The car writes the own
// animMatrix (and keeps animRotation and curQuat as its bookkeeping); the
// inherited fields of the same names stay at their initial values.
struct SKEL_JOINT : SKELETON_JOINT {
    int32_t numRotKeys = 0;
    int32_t numTransKeys = 0;
    MS3D_KEYFRAME* rotKeys = nullptr;    // owned, times in milliseconds
    MS3D_KEYFRAME* transKeys = nullptr;  // owned, times in milliseconds
    int32_t curRotKey = 0;
    int32_t curTransKey = 0;
    int32_t lastRotKey = -1;
    int32_t lastTransKey = -1;
    QUAT curQuat;
    MATRIX animMatrix;
    QUAT blendQuat;

    SKEL_JOINT() = default;
    SKEL_JOINT(const SKEL_JOINT&) = delete;
    SKEL_JOINT& operator=(const SKEL_JOINT&) = delete;
};

// New copies of keyframes with each time multiplied by timeScale (1000 turns a
// file's seconds into milliseconds); null for no keys or when the copy cannot
// be allocated.
MS3D_KEYFRAME* CopyKeys(const MS3D_KEYFRAME* keys, int count, float timeScale);

struct ONEMODEL {
    uint32_t texID = 0;  // paint worn by an instance; 0 in the prototype

    // Timeline state, kept for the record layout; nothing in the system runs it.
    float animationFPS = 24.0f;
    double currentTime = 0.0;
    bool looping = true;

    int32_t numJoints = 0;
    int32_t numGroups = 0;
    SKEL_JOINT* joints = nullptr;      // owned by every instance
    uint8_t* dirty = nullptr;          // one changed flag per joint, owned
    // Per group, its display list and the joint it follows (-1 none). The
    // prototype owns both; an instance borrows its prototype's through these
    // const pointers and its Release leaves them alone.
    const uint32_t* displayLists = nullptr;
    const int32_t* groupBone = nullptr;
    bool ownsGroups = false;           // the prototype: Release deletes the lists and the table

    // Placement for a stand-alone draw, which the cars never use.
    VECTOR3D offset;
    VECTOR3D offsetRotation;
    MATRIX transform;

    double startTime = 0.0;
    double endTime = 0.0;
    float speed = 1000.0f;
    bool blending = false;
    double blendFactor = 0.0;

    float boxMax[3] = {0.0f, 0.0f, 0.0f};
    float boxMin[3] = {0.0f, 0.0f, 0.0f};

    ONEMODEL() = default;
    ~ONEMODEL();
    ONEMODEL(const ONEMODEL&) = delete;
    ONEMODEL& operator=(const ONEMODEL&) = delete;

    // Builds the prototype from a model after its initial set-up: joints,
    // display lists (needs a current OpenGL context), group table and box.
    void Load(MS3D* m);
    // Recomputes the changed joints and their descendants, then clears the flags.
    void UpdateSkeleton();
    // Frees what the model owns (the lists and the group table only when it
    // owns them); every pointer ends null.
    void Release();
};

// What a model instance keeps of a joint's placement: parent, flags, the
// animated rotation and translation and both matrices.
void CopyJointPlacement(const SKELETON_JOINT& from, SKEL_JOINT* to);
