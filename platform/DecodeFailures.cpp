// The record of pictures that could not be decoded: a set of their names,
// guarded for the decoding workers, and a line on standard error for each.
#include "platform/DecodeFailures.h"

#include "platform/Report.h"

#include <mutex>
#include <set>

namespace {
std::mutex lock;
std::set<std::string>& Failed()
{
    static std::set<std::string> failed;
    return failed;
}
}  // namespace

void NoteDecodeFailure(const std::string& what, const std::string& why, bool say)
{
    const std::lock_guard<std::mutex> hold(lock);
    if (!Failed().insert(what).second) return;
    if (say) Say(Report{what, "", why});
}

unsigned DecodeFailureCount()
{
    const std::lock_guard<std::mutex> hold(lock);
    return static_cast<unsigned>(Failed().size());
}
