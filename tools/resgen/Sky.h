// The sky: one colour for every direction (gradient, soft sun glow, clouds on
// a curved layer, a distant range of hills, haze below the horizon), painted
// into three textures, and the sphere that carries them, faces turned inward.
// The textures and the mesh share one mapping from directions to texture
// coordinates, so the three parts meet without a seam.
#pragma once

#include "tools/resgen/Canvas.h"
#include "tools/packlib/Ms3dWriter.h"

#include <string>

// Radius of the sphere in model units; the scene scales the sky by 500, so it
// stands 2000 units from the centre: beyond the tiled ground and every camera
// position, and within the far plane (3000) from anywhere the eye can be.
constexpr float kSkyModelRadius = 4.0f;

// The three parts, top to bottom; the group of each part uses material (and so
// texture) of the same number.
enum class SkyPart { Dome = 0, Horizon = 1, Below = 2 };
constexpr int kSkyPartCount = 3;

// Latitudes, degrees, where the parts meet.
constexpr float kDomeFrom = 30.0f;     // the dome runs from here to the zenith
constexpr float kHorizonFrom = -20.0f;  // the horizon band from here up to kDomeFrom

// direction: unit vector, y up.
Rgba SkyColour(const float direction[3]);

// Paints one part at the given size (2x2 samples per texel).
Canvas PaintSkyPart(SkyPart part, int width, int height);

// The sphere with one group and one material per part; textureNames name the
// materials' pictures (informative only: the scene binds textures by index).
Ms3dModelOut BuildSkyModel(const std::string (&textureNames)[kSkyPartCount]);
