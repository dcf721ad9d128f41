// How many raster threads Mesa's software renderer starts. Left to itself it
// starts one per CPU, and the threads cost CPU time of their own; when the
// user has not said (LP_NUM_THREADS unset), Tarvo asks for the fewest that
// hold the frame rate at the view's size. Hardware drivers ignore it.
#pragma once

#include <cstdint>

// The threads a view of this many pixels needs on this many CPUs: one per
// two million pixels, at least 2 and at most 4, never more than the CPUs.
int RasterThreadsFor(int64_t pixels, int cpus);

// Sets LP_NUM_THREADS for the largest view of the process, width x height,
// unless the user set it; to be called before the first OpenGL context.
void ChooseRasterThreads(int width, int height);
