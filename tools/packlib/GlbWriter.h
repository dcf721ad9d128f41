// A binary glTF (.glb) being written: a JSON document whose buffer views,
// accessors and single buffer are appended as the data goes into the BIN
// chunk. Used by tarvo-pack export and by the sample-model generator.
#pragma once

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

class GlbWriter {
public:
    // Appends bytes as a buffer view of their own, 4-byte aligned.
    int View(const void* data, size_t size)
    {
        while (bin_.size() % 4 != 0) bin_.push_back(0);
        const size_t at = bin_.size();
        bin_.insert(bin_.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", at}, {"byteLength", size}});
        return static_cast<int>(doc["bufferViews"].size() - 1);
    }
    int Accessor(const std::vector<float>& values, int components, const char* type, bool bounds)
    {
        nlohmann::json a = {{"bufferView", View(values.data(), values.size() * 4)}, {"componentType", 5126},
                  {"count", values.size() / components}, {"type", type}};
        if (bounds) {
            std::vector<float> lo(components, 1e30f), hi(components, -1e30f);
            for (size_t i = 0; i < values.size(); ++i) {
                lo[i % components] = std::min(lo[i % components], values[i]);
                hi[i % components] = std::max(hi[i % components], values[i]);
            }
            a["min"] = lo;
            a["max"] = hi;
        }
        doc["accessors"].push_back(a);
        return static_cast<int>(doc["accessors"].size() - 1);
    }
    int Indices(const std::vector<uint32_t>& values)
    {
        doc["accessors"].push_back({{"bufferView", View(values.data(), values.size() * 4)}, {"componentType", 5125},
                                    {"count", values.size()}, {"type", "SCALAR"}});
        return static_cast<int>(doc["accessors"].size() - 1);
    }
    std::vector<uint8_t> Finish()
    {
        while (bin_.size() % 4 != 0) bin_.push_back(0);
        doc["buffers"] = nlohmann::json::array({{{"byteLength", bin_.size()}}});
        // Names come from files that need not be UTF-8: bytes that are not
        // become U+FFFD rather than stopping the write.
        std::string text = doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        while (text.size() % 4 != 0) text += ' ';
        std::vector<uint8_t> out;
        const auto u32 = [&out](uint32_t v) {
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        out.insert(out.end(), {'g', 'l', 'T', 'F'});
        u32(2);
        u32(static_cast<uint32_t>(12 + 8 + text.size() + 8 + bin_.size()));
        u32(static_cast<uint32_t>(text.size()));
        u32(0x4E4F534Au);
        out.insert(out.end(), text.begin(), text.end());
        u32(static_cast<uint32_t>(bin_.size()));
        u32(0x004E4942u);
        out.insert(out.end(), bin_.begin(), bin_.end());
        return out;
    }
    nlohmann::json doc = nlohmann::json::object();

private:
    std::vector<uint8_t> bin_;
};


