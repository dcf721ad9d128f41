// The preferences store: per-user strings, booleans and integers in one TOML
// file. An absent key reads as "", false or 0. Every save writes a temporary
// file beside the old one and renames it over it, so no reader ever sees half
// a file; a file that cannot be parsed is kept as <name>.bad and the store
// starts empty.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>

class SettingsStore {
public:
    explicit SettingsStore(std::string path);

    // Reads the file. A missing file is an empty store. A damaged file is
    // renamed to <path>.bad and a warning for the user is returned in *warning.
    bool Load(std::string* warning);

    bool Has(const std::string& key) const;
    std::string GetString(const std::string& key) const;
    bool GetBool(const std::string& key) const;
    int64_t GetInteger(const std::string& key) const;

    void SetString(const std::string& key, const std::string& value);
    void SetBool(const std::string& key, bool value);
    void SetInteger(const std::string& key, int64_t value);

    // Writes the file atomically; false with a reason on failure, and the old
    // file is left as it was.
    bool Synchronize(std::string* error);

    const std::string& path() const { return path_; }

private:
    using Value = std::variant<std::string, bool, int64_t>;
    std::string path_;
    std::map<std::string, Value> values_;
};
