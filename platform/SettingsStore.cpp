// TOML-backed settings store with atomic saves (toml++).
#include "platform/SettingsStore.h"

#include "platform/AtomicFile.h"
#include "platform/Paths.h"

#include <toml++/toml.h>

#include <cstdio>
#include <sstream>
#include <sys/stat.h>

SettingsStore::SettingsStore(std::string path) : path_(std::move(path)) {}

bool SettingsStore::Load(std::string* warning)
{
    values_.clear();
    struct stat info = {};
    if (stat(path_.c_str(), &info) != 0) return true;  // first run: nothing stored yet
    try {
        const toml::table table = toml::parse_file(path_);
        for (const auto& [key, node] : table) {
            if (const auto* s = node.as_string()) values_[std::string(key.str())] = s->get();
            else if (const auto* b = node.as_boolean()) values_[std::string(key.str())] = b->get();
            else if (const auto* i = node.as_integer()) values_[std::string(key.str())] = i->get();
            // other kinds (floats, tables) are not settings of Tarvo's and are dropped
        }
        return true;
    } catch (const toml::parse_error& e) {
        const std::string bad = path_ + ".bad";
        std::rename(path_.c_str(), bad.c_str());
        if (warning != nullptr) {
            std::ostringstream out;
            out << "the settings file " << path_ << " could not be read (" << e.description() << " at line "
                << e.source().begin.line << "); it was kept as " << bad << " and the defaults are used";
            *warning = out.str();
        }
        return false;
    }
}

bool SettingsStore::Has(const std::string& key) const { return values_.count(key) != 0; }

std::string SettingsStore::GetString(const std::string& key) const
{
    const auto it = values_.find(key);
    if (it == values_.end()) return "";
    if (const auto* s = std::get_if<std::string>(&it->second)) return *s;
    return "";
}

bool SettingsStore::GetBool(const std::string& key) const
{
    const auto it = values_.find(key);
    if (it == values_.end()) return false;
    if (const auto* b = std::get_if<bool>(&it->second)) return *b;
    if (const auto* i = std::get_if<int64_t>(&it->second)) return *i != 0;
    return false;
}

int64_t SettingsStore::GetInteger(const std::string& key) const
{
    const auto it = values_.find(key);
    if (it == values_.end()) return 0;
    if (const auto* i = std::get_if<int64_t>(&it->second)) return *i;
    if (const auto* b = std::get_if<bool>(&it->second)) return *b ? 1 : 0;
    return 0;
}

void SettingsStore::SetString(const std::string& key, const std::string& value) { values_[key] = value; }
void SettingsStore::SetBool(const std::string& key, bool value) { values_[key] = value; }
void SettingsStore::SetInteger(const std::string& key, int64_t value) { values_[key] = value; }

bool SettingsStore::Synchronize(std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error != nullptr) *error = why;
        return false;
    };
    const size_t slash = path_.rfind('/');
    if (slash != std::string::npos && !MakeFolders(path_.substr(0, slash)))
        return fail("cannot create the folder of " + path_);

    toml::table table;
    for (const auto& [key, value] : values_) {
        if (const auto* s = std::get_if<std::string>(&value)) table.insert_or_assign(key, *s);
        else if (const auto* b = std::get_if<bool>(&value)) table.insert_or_assign(key, *b);
        else table.insert_or_assign(key, std::get<int64_t>(value));
    }
    std::ostringstream text;
    text << "# Tarvo's settings; written by Tarvo, safe to edit while it is not running.\n" << table << "\n";
    const std::string bytes = text.str();

    return WriteFileAtomically(path_, bytes.data(), bytes.size(), error);
}
