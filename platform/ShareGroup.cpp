// Numbers for the groups of OpenGL contexts that share objects.
#include "platform/Surface.h"

#include <atomic>

uint64_t NewShareGroup()
{
    static std::atomic<uint64_t> last{0};
    return ++last;
}
