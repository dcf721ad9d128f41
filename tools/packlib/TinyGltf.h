// Debian's tinygltf as the glTF tools use it: compiled once into the writers
// library (TinyGltf.cpp), with its own picture decoders left out, since
// pictures go through the platform's decoder.
#pragma once

#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#include <tiny_gltf.h>
