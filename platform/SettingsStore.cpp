// TOML-backed settings store with atomic saves (toml++).
#include "platform/SettingsStore.h"

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/RegularFile.h"

#include <toml++/toml.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <sys/stat.h>
#include <vector>

namespace {
// A settings file is a few hundred bytes; anything this large is not one.
constexpr size_t kMaxSettingsBytes = 64u << 20;

// Load calls this only after its string, boolean and integer tests have failed, so those three
// kinds need no case here; the result is what KindOf later returns for the key.
std::string KindName(toml::node_type type)
{
    switch (type) {
    case toml::node_type::floating_point: return "float";
    case toml::node_type::table: return "table";
    case toml::node_type::array: return "array";
    case toml::node_type::date: return "date";
    case toml::node_type::time: return "time";
    case toml::node_type::date_time: return "date-time";
    default: return "value of another kind";
    }
}
}  // namespace

SettingsStore::SettingsStore(std::string path) : path_(std::move(path)) {}

bool SettingsStore::Load(std::string* warning)
{
    // Both are emptied before anything can fail, so loading again drops values that were set but
    // not saved and lifts an earlier refusal, and each failing path leaves an empty store.
    values_.clear();
    refusal_.clear();
    struct stat info = {};
    if (stat(path_.c_str(), &info) != 0) return true;  // first run: nothing stored yet
    std::vector<unsigned char> bytes;
    std::string why;
    if (!ReadRegularFile(path_.c_str(), kMaxSettingsBytes, &bytes, &why)) {
        // a FIFO or a folder under the settings' name is neither read nor replaced
        refusal_ = path_ + " " + why;
        if (warning != nullptr) *warning = "the settings file " + refusal_ + "; the defaults are used and nothing is stored";
        return false;
    }
    // The whole text is parsed before the loop stores its first value, so a parse error leaves
    // values_ empty, not half filled.
    try {
        // The view borrows the buffer without copying it, so bytes must stay alive and unchanged
        // during the parse.
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        const toml::table table = toml::parse(text, path_);
        for (const auto& [key, node] : table) {
            const std::string name(key.str());
            // The kind in the file decides which alternative is stored, with no conversion: "speed
            // = 1.5" is kept as OtherKind "float", so Has is true and KindOf says "float" while
            // GetInteger gives 0.
            if (const auto* s = node.as_string()) values_[name] = s->get();
            else if (const auto* b = node.as_boolean()) values_[name] = b->get();
            else if (const auto* i = node.as_integer()) values_[name] = i->get();
            else values_[name] = OtherKind{KindName(node.type())};
        }
        return true;
    } catch (const toml::parse_error& e) {
        const std::string bad = path_ + ".bad";
        const bool kept = std::rename(path_.c_str(), bad.c_str()) == 0;
        // errno is read straight after the rename, before the message is built, since later calls
        // may change it.
        const std::string cause = kept ? "" : std::strerror(errno);
        if (warning != nullptr) {
            std::ostringstream out;
            out << "the settings file " << path_ << " could not be read (" << e.description() << " at line "
                << e.source().begin.line << "); ";
            if (kept) out << "it was kept as " << bad << " and the defaults are used";
            else out << "it could not be kept as " << bad << " (" << cause << "), so the defaults are used and nothing is stored";
            *warning = out.str();
        }
        // a damaged file that could not be moved aside must not be overwritten
        if (!kept) refusal_ = path_ + " could not be read and was not kept aside";
        // False reports the damage but does not mean saving is off: once the file has been moved
        // aside, refusal_ stays empty and the next Synchronize writes a fresh file.
        return false;
    }
}

bool SettingsStore::Has(const std::string& key) const { return values_.count(key) != 0; }

std::string SettingsStore::KindOf(const std::string& key) const
{
    const auto it = values_.find(key);
    if (it == values_.end()) return "";
    if (std::holds_alternative<std::string>(it->second)) return "string";
    if (std::holds_alternative<bool>(it->second)) return "boolean";
    if (std::holds_alternative<int64_t>(it->second)) return "integer";
    // OtherKind is the only alternative left here; a new one added to Value needs its own test
    // above, or std::get throws.
    return std::get<OtherKind>(it->second).name;
}

// Nothing is converted to text: a key holding the integer 5 reads as "", just like an absent one.
// Has or KindOf tells the two apart.
std::string SettingsStore::GetString(const std::string& key) const
{
    const auto it = values_.find(key);
    if (it == values_.end()) return "";
    if (const auto* s = std::get_if<std::string>(&it->second)) return *s;
    return "";
}

// Integers count too, so a file with "sound = 1" reads as true, and any value but 0 does the same.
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

// The setters change memory only, until Synchronize writes it out. They replace whatever the key
// held, even a value of another kind, which from then on is saved.
void SettingsStore::SetString(const std::string& key, const std::string& value) { values_[key] = value; }
void SettingsStore::SetBool(const std::string& key, bool value) { values_[key] = value; }
void SettingsStore::SetInteger(const std::string& key, int64_t value) { values_[key] = value; }

bool SettingsStore::Synchronize(std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error != nullptr) *error = why;
        return false;
    };
    // This comes before any change on disk, and it also rules out an empty path for the steps
    // below.
    if (!Refusal().empty()) return fail(Refusal());
    const size_t slash = path_.rfind('/');
    if (slash != std::string::npos && !MakeFolders(path_.substr(0, slash)))
        return fail("cannot create the folder of " + path_);

    toml::table table;
    // The file is rebuilt from values_ alone. An OtherKind value matches no branch and is left
    // out, and comments a user wrote in the file are not carried over.
    for (const auto& [key, value] : values_) {
        if (const auto* s = std::get_if<std::string>(&value)) table.insert_or_assign(key, *s);
        else if (const auto* b = std::get_if<bool>(&value)) table.insert_or_assign(key, *b);
        else if (const auto* i = std::get_if<int64_t>(&value)) table.insert_or_assign(key, *i);
    }
    // Strings go out as basic strings, escaped: the writer's literal forms
    // cannot hold every string (a value holding ''' ended its own
    // multi-line literal and the file no longer read).
    constexpr auto kFlags = toml::format_flags::allow_unicode_strings | toml::format_flags::indentation;
    std::ostringstream text;
    text << "# Tarvo's settings; written by Tarvo, safe to edit while it is not running.\n"
         << toml::toml_formatter(table, kFlags) << "\n";
    // A named string keeps the pointer and the size passed below referring to the same living
    // text.
    const std::string bytes = text.str();

    // a save that a crash or kill -9 cut short left its temporary file here
    if (slash != std::string::npos) RemoveStaleTemporaries(path_.substr(0, slash));
    return WriteFileAtomically(path_, bytes.data(), bytes.size(), error);
}

// The empty path is tested here, not recorded by Load, so the answer holds even if Load was never
// called.
std::string SettingsStore::Refusal() const
{
    if (path_.empty())
        return "there is no home folder to keep them in (HOME is not set and the account has none)";
    return refusal_;
}

bool SettingsStore::KeepCopy(const std::string& suffix, bool* copied, std::string* error) const
{
    *copied = false;
    struct stat info = {};
    if (stat(path_.c_str(), &info) != 0) return true;  // nothing on disk to keep
    *copied = true;
    // The copy is made from the bytes on disk, not from values_, so it keeps comments and values
    // of other kinds and lacks unsaved changes. As *copied is already true, a false return with it
    // set means that a file exists but could not be copied.
    std::vector<unsigned char> bytes;
    std::string why;
    if (!ReadRegularFile(path_.c_str(), kMaxSettingsBytes, &bytes, &why)) {
        if (error != nullptr) *error = path_ + " " + why;
        return false;
    }
    return WriteFileAtomically(path_ + suffix, bytes.data(), bytes.size(), error);
}
