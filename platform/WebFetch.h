// One GET of a web address (http, https) or a local file (file://), bounded in
// time and size so that a broken or hostile server can only cost its bounds.
// In: an address and its limits; out: the body, or why there is none.
// Blocking: run it off the frame thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct FetchLimits {
    long connectTimeoutMs = 10000;  // to set up the connection
    long totalTimeoutMs = 60000;    // the whole transfer, redirects included
    long lowSpeedBytes = 64;        // a transfer slower than this many bytes a second...
    long lowSpeedSeconds = 10;      // ...for this long is given up (a server that drips)
    uint64_t maxBytes = 1u << 20;   // a longer body is refused, not cut
    int maxRedirects = 5;
    std::string userAgent;          // empty: "Tarvo"
    std::string caFile;             // empty: the system's trusted authorities; tests name their own
};

// Read by the frame thread while the fetch runs on another.
struct FetchProgress {
    std::atomic<uint64_t> received{0};
    std::atomic<uint64_t> expected{0};  // 0 while the size is not known
};

struct FetchResult {
    bool ok = false;
    std::vector<uint8_t> body;
    long status = 0;        // the HTTP status of the last answer; 0 for files and failures
    std::string finalUrl;   // where the body came from, after redirects
    std::string error;      // one line when !ok
    bool cancelled = false;  // by the caller's flag or a quit signal
    bool tooSlow = false;    // a time bound ended it: the server answered too little or too late
};

// Fetches the whole body. Only http, https and file addresses are taken, and a
// redirect may only lead to http or https. An HTTP status of 400 or more is a
// failure. TLS certificates and host names are verified. cancelled (may be
// null) and the quit signals are polled during the transfer, at least once a
// second; progress (may be null) is updated.
FetchResult FetchUrl(const std::string& url, const FetchLimits& limits, const std::atomic<bool>* cancelled,
                     FetchProgress* progress);

// The address ref resolved against base as a browser would ("cars/a.car"
// against "https://h/x/list.plist" gives "https://h/x/cars/a.car"); an
// absolute ref stands as it is. False when either cannot be parsed.
bool ResolveUrl(const std::string& base, const std::string& ref, std::string* out);

// The scheme of an address in lower case ("https"), or "" when it has none.
std::string UrlScheme(const std::string& url);

// The last segment of an address's path, percent-decoded ("a%20b.car" of
// "https://h/x/a%20b.car?v=2"); "" when the path ends in "/" or has none.
std::string UrlLastSegment(const std::string& url);
