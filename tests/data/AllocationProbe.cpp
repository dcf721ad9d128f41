// Replaces the array forms of operator new for this test program only; each
// forwards to malloc and notes the request size while a probe is alive.
#include "AllocationProbe.h"

#include <cstdlib>
#include <new>

namespace {
bool gProbing = false;
size_t gLargest = 0;

void* Allocate(size_t size)
{
    if (gProbing && size > gLargest) gLargest = size;
    return std::malloc(size == 0 ? 1 : size);
}
}  // namespace

AllocationProbe::AllocationProbe()
{
    gLargest = 0;
    gProbing = true;
}
AllocationProbe::~AllocationProbe() { gProbing = false; }
size_t AllocationProbe::Largest() const { return gLargest; }

void* operator new[](size_t size)
{
    void* p = Allocate(size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
