// The autopilot's random destinations: a point of the ground, in car units,
// drawn from the ground's half-extents (world units) and the car scale.
#pragma once

#include "maths/NiftyMaths.h"

// Two draws, r1 then r2, whatever the ground; a ground half-extent too small
// to draw from (below 0.05, or not finite) gives the centre.
VECTOR3D RandomGroundPoint(VECTOR3D bounds, float carScale);
