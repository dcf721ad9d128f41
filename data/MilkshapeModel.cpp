// MilkShape 3D model: reading from a stream, scaling, drawing groups, and the
// release of everything the model owns. The skeleton set-up lives in Skeleton.cpp.
#include "data/MilkshapeModel.h"

MS3D::~MS3D()
{
    Cleanup();
}

void MS3D::Cleanup()
{
    for (int g = 0; groups != nullptr && g < numGroups; g++) delete[] groups[g].triangleIndices;
    for (int j = 0; joints != nullptr && j < numJoints; j++) {
        delete[] joints[j].rotKeys;
        delete[] joints[j].transKeys;
    }
    for (int j = 0; skeleton != nullptr && j < numJoints; j++) {
        delete[] skeleton[j].rotKeys;
        delete[] skeleton[j].transKeys;
    }
    delete[] vertices;
    delete[] triangles;
    delete[] groups;
    delete[] materials;
    delete[] joints;
    delete[] skeleton;
    vertices = nullptr;
    triangles = nullptr;
    groups = nullptr;
    materials = nullptr;
    joints = nullptr;
    skeleton = nullptr;
    numVertices = 0;
    numTriangles = 0;
    numGroups = 0;
    numMaterials = 0;
    numJoints = 0;
    totalFrames = 0;
    animationFPS = 0.0f;
    totalTime = 0.0f;
}
