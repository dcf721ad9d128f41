// The installer of downloaded car types: address rules, file names, the car
// check, and the write that never replaces a file.
#include "host/CarInstaller.h"

#include "data/CarCheck.h"
#include "platform/NewFile.h"
#include "platform/Paths.h"

#include <cctype>

namespace {

// Counts bytes without the ending, so a proposed file name has at most 100 + 4 = 104.
constexpr size_t kMaxStem = 100;

std::string UserAgent() { return std::string("Tarvo/") + TARVO_VERSION; }

// Works byte by byte, so a letter outside ASCII also becomes '_' in the C locale. "My  Car(1).car"
// gives "My_Car_1_.car", from which Stem then makes "My_Car_1". The unsigned copy is needed
// because isalnum is undefined for negative values.
std::string Cleaned(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        const bool kept = std::isalnum(u) || c == '.' || c == '_' || c == '-';
        // one '_' for a run of other characters
        if (kept) out += c;
        else if (out.empty() || out.back() != '_') out += '_';
    }
    return out;
}

bool EndsWithCar(const std::string& name, bool anyCase)
{
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    if (anyCase)
        for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".car";
}

// The stem without ".car" in any case, cut short and without dots or
// underscores at its ends (so never hidden).
std::string Stem(const std::string& cleaned)
{
    // Dropping the ending in any case keeps "Racer.CAR" from becoming "Racer.CAR.car" once the
    // caller adds its own.
    std::string stem = EndsWithCar(cleaned, true) ? cleaned.substr(0, cleaned.size() - 4) : cleaned;
    // The cut comes before the trimming, since it may itself leave a dot or underscore at the end.
    if (stem.size() > kMaxStem) stem.resize(kMaxStem);
    while (!stem.empty() && (stem.back() == '.' || stem.back() == '_')) stem.pop_back();
    while (!stem.empty() && (stem.front() == '.' || stem.front() == '_')) stem.erase(0, 1);
    return stem;
}

}  // namespace

FetchLimits CatalogueFetchLimits()
{
    FetchLimits limits;
    limits.connectTimeoutMs = 10000;
    limits.totalTimeoutMs = 30000;
    limits.lowSpeedBytes = 64;
    limits.lowSpeedSeconds = 10;
    limits.maxBytes = 1u << 20;
    limits.userAgent = UserAgent();
    return limits;
}

// Starts from the catalogue's limits, so a change to the connect timeout, the low-speed period or
// the user agent there applies here too.
FetchLimits CarFetchLimits()
{
    FetchLimits limits = CatalogueFetchLimits();
    limits.totalTimeoutMs = 600000;  // 64 MiB over a slow line; the low-speed bound ends a stalled one
    limits.lowSpeedBytes = 1024;
    limits.maxBytes = 64u << 20;
    return limits;
}

// The scheme is tested after resolving, because a relative entry takes the catalogue's: "r.car" in
// a file: catalogue is itself a file: address. On refusal *out may already be filled, so callers
// must go by the return value.
bool CarAddress(const std::string& catalogueUrl, const std::string& entryUrl, std::string* out, std::string* error)
{
    if (!ResolveUrl(catalogueUrl, entryUrl, out)) {
        *error = "\"" + entryUrl + "\" is not an address";
        return false;
    }
    const std::string scheme = UrlScheme(*out);
    if (scheme == "http" || scheme == "https") return true;
    if (scheme == "file" && UrlScheme(catalogueUrl) == "file") return true;
    *error = scheme == "file" ? "a catalogue from the network may not name a file of this computer: " + *out
                              : "not an http or https address: " + *out;
    return false;
}

// An address ending in ".car" alone leaves an empty stem, and then the entry's name is tried.
// "car" is the last resort, so the result is never a bare ending.
std::string CarFileNameFor(const std::string& url, const std::string& entryName)
{
    std::string stem = Stem(Cleaned(UrlLastSegment(url)));
    if (stem.empty()) stem = Stem(Cleaned(entryName));
    if (stem.empty()) stem = "car";
    return stem + ".car";
}

InstallResult InstallCarBytes(const std::string& folder, const std::string& url, const std::string& entryName,
                              const std::vector<uint8_t>& bytes, const std::atomic<bool>* stop)
{
    InstallResult result;
    const CarCheck check = CheckCarBytes(bytes.data(), bytes.size(), entryName, nullptr, stop);
    // Tested before usable, so that an interrupted check is not reported as a bad car.
    if (check.reason == kCheckStopped) {
        result.message = "Not installed: " + entryName + ": the install was stopped.";
        return result;
    }
    if (!check.usable) {
        result.message = "Not installed: " + entryName + " is not a usable car type: " + check.reason;
        return result;
    }
    // The name is appended directly to base, so the slash must be there.
    std::string base = folder;
    if (!base.empty() && base.back() != '/') base += '/';
    std::string chosen;
    std::string error;
    MakeFolders(base);  // the user's folder is made on first use
    if (!WriteNewFile(base, CarFileNameFor(url, entryName), bytes.data(), bytes.size(), &chosen, &error)) {
        result.message = "Not installed: " + error;
        return result;
    }
    result.ok = true;
    // Uses the name the write settled on, which may differ from the proposed one when that was
    // taken.
    result.path = base + chosen;
    result.displayName = check.name;
    result.message = "Installed " + check.name;
    if (check.name != entryName) result.message += " (listed as " + entryName + ")";
    return result;
}
