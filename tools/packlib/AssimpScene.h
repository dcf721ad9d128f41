// Reading the model formats other than glTF (OBJ with its MTL, FBX, DAE, 3DS,
// PLY and whatever else Assimp reads) into the same flat parts the glTF
// reader gives, so that both go through one set of import rules. Pictures a
// model names beside it are read when they are plain files of a bounded size;
// one that cannot be read leaves its material a plain colour, with a note.
#pragma once

#include "tools/packlib/GltfScene.h"

#include <string>

bool ReadAssimpFile(const std::string& path, GltfScene* scene, std::string* error);

// A model file of any format tarvo-pack reads: .glb and .gltf by the glTF
// reader, everything else through Assimp.
bool ReadModelFile(const std::string& path, GltfScene* scene, std::string* error);
