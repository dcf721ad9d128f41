// The preferences store: per-user strings, booleans and integers in one TOML
// file. An absent key reads as "", false or 0. Every save writes a temporary
// file beside the old one and renames it over it, so no reader ever sees half
// a file; a file that cannot be parsed is kept as <name>.bad and the store
// starts empty. A value of a kind Tarvo does not store (a float, a table) is
// remembered as such, so that its reader can say so.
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
    // Something other than a regular file under the name, or a damaged file
    // that cannot be renamed, is left alone: the store starts empty and
    // Synchronize refuses to write over it.
    bool Load(std::string* warning);

    bool Has(const std::string& key) const;
    // What the file holds under the key: "" when absent, else "string",
    // "boolean", "integer" or the TOML kind ("float", "array", ...).
    std::string KindOf(const std::string& key) const;
    std::string GetString(const std::string& key) const;
    bool GetBool(const std::string& key) const;
    int64_t GetInteger(const std::string& key) const;

    void SetString(const std::string& key, const std::string& value);
    void SetBool(const std::string& key, bool value);
    void SetInteger(const std::string& key, int64_t value);

    // Writes the file atomically; false with a reason on failure, and the old
    // file is left as it was.
    bool Synchronize(std::string* error);

    // Copies the file as it is on disk to <path><suffix> (written atomically);
    // *copied says whether there was a file to copy. False with a reason when
    // the copy could not be made.
    bool KeepCopy(const std::string& suffix, bool* copied, std::string* error) const;

    // Why Synchronize will not write (no home folder, something other than a
    // regular file under the name); "" when it may.
    std::string Refusal() const;

    const std::string& path() const { return path_; }

private:
    struct OtherKind {
        std::string name;  // the TOML kind; such values are never written back
    };
    using Value = std::variant<std::string, bool, int64_t, OtherKind>;
    std::string path_;
    std::map<std::string, Value> values_;
    std::string refusal_;  // why the file must not be written, when it must not
};
