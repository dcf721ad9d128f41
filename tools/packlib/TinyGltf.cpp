// The one compilation of tinygltf's implementation.
#define TINYGLTF_IMPLEMENTATION
#include "tools/packlib/TinyGltf.h"
