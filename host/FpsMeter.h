// The -fps corner: frames per second and the last frame's time, drawn in the
// lower-left corner after the scene, as screen-saver hacks do.
#pragma once

#include "maths/Misc.h"

// Counts one drawn frame of the view the meter is for at time now (seconds)
// and draws the corner over a width x height view. Uses fixed buffers:
// nothing is allocated per frame.
void DrawFpsCorner(FrameRateMeter* meter, double now, double frameSeconds, int width, int height);
