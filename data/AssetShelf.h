// What the views of one process load once and share: loaded car types, the
// scene's textures, the sky. An asset is put on the shelf under a key that
// names what it was made from and the group of OpenGL contexts its objects
// live in; the shelf keeps no asset alive, so the last view using one frees
// it, with that view's context current.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class AssetShelf {
public:
    // Set when the process's contexts are not all of one share group: what
    // was decoded for one group is then kept for the others to upload.
    bool keepDecoded = false;

    // The asset under key while some view still holds it, else null.
    template <class T>
    std::shared_ptr<T> Find(const std::string& key) const
    {
        const auto it = assets_.find(key);
        return it == assets_.end() ? nullptr : std::static_pointer_cast<T>(it->second.lock());
    }

    // Puts a newly loaded asset under key (in place of an expired one).
    template <class T>
    void Put(const std::string& key, const std::shared_ptr<T>& asset)
    {
        assets_[key] = asset;
        ++stocked_[key];
    }

    // The asset under key, or else the one make() returns, put under key
    // unless it is null.
    template <class T, class Make>
    std::shared_ptr<T> FindOrPut(const std::string& key, Make make)
    {
        std::shared_ptr<T> asset = Find<T>(key);
        if (asset == nullptr) {
            asset = make();
            if (asset != nullptr) Put(key, asset);
        }
        return asset;
    }

    // How often an asset was put under key: 1 for a type every view shares.
    int Stocked(const std::string& key) const;
    // Every asset put on the shelf so far, all keys together.
    int StockedInAll() const;

private:
    std::map<std::string, std::weak_ptr<void>> assets_;
    std::map<std::string, int> stocked_;
};

// The part of a key that names a file as it is now: a file changed or
// replaced under the same name is another asset. "" when it cannot be read.
std::string FileStamp(const std::string& path);

// The key for an asset made from a file for the contexts of one share group
// ("kind|group|path|stamp|detail").
std::string AssetKey(const char* kind, uint64_t shareGroup, const std::string& path, const std::string& detail);
