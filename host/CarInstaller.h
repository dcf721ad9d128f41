// Installing a car type from the download catalogue: where its file comes
// from, how large and slow a fetch may be, and the checked, never-overwriting
// write into the user's car folder.
#pragma once

#include "platform/WebFetch.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// The bounds of the two fetches, with Tarvo's user agent ("Tarvo/0.1.0").
FetchLimits CatalogueFetchLimits();  // about 1 MiB
FetchLimits CarFetchLimits();        // 64 MiB

// An entry's address resolved against the catalogue's. Only http and https
// are taken, and file only from a catalogue that is itself a local file: a
// catalogue from the network never names a file of this computer.
bool CarAddress(const std::string& catalogueUrl, const std::string& entryUrl, std::string* out, std::string* error);

// The file name for a downloaded car type: the address's last segment with
// everything but letters, digits, '.', '_' and '-' made '_', no leading dot,
// ending in ".car"; the entry's name stands in when the segment has nothing usable.
std::string CarFileNameFor(const std::string& url, const std::string& entryName);

struct InstallResult {
    bool ok = false;
    std::string path;         // the file written
    std::string displayName;  // the header's name
    std::string message;      // "Installed Racer" or why not
};

// Checks the bytes as the loader would read them (container, model, joints,
// paints, finite values) and only then writes them under a free name in the
// folder; nothing is written for bytes that fail the check. Once stop is set
// (or a quit signal arrived) the check ends and nothing is written.
InstallResult InstallCarBytes(const std::string& folder, const std::string& url, const std::string& entryName,
                              const std::vector<uint8_t>& bytes, const std::atomic<bool>* stop = nullptr);
