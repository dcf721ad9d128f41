// The shelf's counts and the keys of its assets.
#include "data/AssetShelf.h"

#include <sys/stat.h>

// Reads the counters that Put raises and builds the keys under which assets are shelved. Looking
// up a key that was never put gives 0 and adds no entry.
int AssetShelf::Stocked(const std::string& key) const
{
    const auto it = stocked_.find(key);
    return it == stocked_.end() ? 0 : it->second;
}

int AssetShelf::StockedInAll() const
{
    int total = 0;
    for (const auto& entry : stocked_) total += entry.second;
    return total;
}

std::string FileStamp(const std::string& path)
{
    struct stat info = {};
    // With an empty stamp AssetKey still writes both bars around it, as in "kind|1|path||detail",
    // so the fields keep their places.
    if (stat(path.c_str(), &info) != 0) return "";
    return std::to_string(static_cast<unsigned long long>(info.st_dev)) + ":" +
           std::to_string(static_cast<unsigned long long>(info.st_ino)) + ":" +
           std::to_string(static_cast<long long>(info.st_size)) + ":" +
           std::to_string(static_cast<long long>(info.st_mtim.tv_sec)) + "." +
           std::to_string(static_cast<long long>(info.st_mtim.tv_nsec));
}

std::string AssetKey(const char* kind, uint64_t shareGroup, const std::string& path, const std::string& detail)
{
    return std::string(kind) + "|" + std::to_string(static_cast<unsigned long long>(shareGroup)) + "|" + path +
           "|" + FileStamp(path) + "|" + detail;
}
