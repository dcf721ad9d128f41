// The allocator's thresholds. By default glibc raises its mapping threshold
// to the size of each large block freed, so that after the first decoded
// picture is freed every later one (the sky, the paints, Mesa's copies of
// them) lands in the heap, whose freed middle the process keeps. A fixed
// threshold keeps each such block a mapping of its own, unmapped on free.
// The heap's top is trimmed only past a few megabytes, so that what a frame
// allocates and frees does not grow and shrink the heap every frame.
#include "platform/HeapTuning.h"

#include <malloc.h>

namespace {
constexpr int kMappedFrom = 128 * 1024;        // glibc's own starting threshold
constexpr int kTrimmedPast = 4 * 1024 * 1024;
}  // namespace

void ReturnLargeBlocksWhenFreed()
{
    mallopt(M_MMAP_THRESHOLD, kMappedFrom);
    mallopt(M_TRIM_THRESHOLD, kTrimmedPast);
}
