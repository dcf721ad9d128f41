// Web and file fetches through libcurl, one easy handle per fetch, with every
// bound set on the handle: connect and total time, a low-speed abort, a body
// size cap, a redirect count and the protocols a redirect may lead to.
// libcurl is opened at the first fetch: a saver that fetches nothing does
// not carry it and its TLS libraries.
#include "platform/WebFetch.h"

#include "platform/LateLibrary.h"
#include "platform/Signals.h"

// plain declarations, without the macros that check the options' types
#define CURL_DISABLE_TYPECHECK 1
#include <curl/curl.h>
#include <sys/stat.h>

#include <cctype>
#include <memory>

namespace {

constexpr const char* kCurlLibrary = "libcurl.so.4";

// The functions of libcurl that the fetches use.
struct CurlApi {
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) init = nullptr;
    decltype(&curl_easy_setopt) setopt = nullptr;
    decltype(&curl_easy_perform) perform = nullptr;
    decltype(&curl_easy_getinfo) getinfo = nullptr;
    decltype(&curl_easy_cleanup) cleanup = nullptr;
    decltype(&curl_easy_strerror) strerror = nullptr;
    decltype(&curl_free) free = nullptr;
    decltype(&curl_url) url = nullptr;
    decltype(&curl_url_cleanup) urlCleanup = nullptr;
    decltype(&curl_url_get) urlGet = nullptr;
    decltype(&curl_url_set) urlSet = nullptr;
};

// libcurl opened and initialised once (curl_global_init is not safe to race
// with itself), or null with *error saying why.
const CurlApi* Curl(std::string* error = nullptr)
{
    return LoadOnce<CurlApi>(
        [](CurlApi* api, std::string* failure) {
            void* library = OpenLateLibrary(kCurlLibrary, failure);
            const auto bind = [&](const char* name, auto** out) {
                return Bind(library, kCurlLibrary, name, out, failure);
            };
            const bool found =
                library != nullptr && bind("curl_global_init", &api->globalInit) && bind("curl_easy_init", &api->init) &&
                bind("curl_easy_setopt", &api->setopt) && bind("curl_easy_perform", &api->perform) &&
                bind("curl_easy_getinfo", &api->getinfo) && bind("curl_easy_cleanup", &api->cleanup) &&
                bind("curl_easy_strerror", &api->strerror) && bind("curl_free", &api->free) &&
                bind("curl_url", &api->url) && bind("curl_url_cleanup", &api->urlCleanup) &&
                bind("curl_url_get", &api->urlGet) && bind("curl_url_set", &api->urlSet);
            if (found) api->globalInit(CURL_GLOBAL_DEFAULT);
            return found;
        },
        error);
}

// What the two curl callbacks share with FetchUrl during one fetch. It lives on FetchUrl's stack
// and owns nothing it points to; cancelled and progress may be null.
struct Transfer {
    FetchResult* result = nullptr;
    uint64_t maxBytes = 0;
    // Both our own refusal in Receive and other write failures end as CURLE_WRITE_ERROR; this flag
    // lets FailureText tell them apart.
    bool tooLarge = false;
    const std::atomic<bool>* cancelled = nullptr;
    FetchProgress* progress = nullptr;
};

size_t Receive(char* data, size_t size, size_t count, void* user)
{
    Transfer* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // The cap itself is still allowed: with maxBytes 1000 and 900 bytes held, a piece of 100 is
    // taken and one of 101 is refused whole.
    if (t->result->body.size() + n > t->maxBytes) {
        t->tooLarge = true;
        return 0;  // curl ends the transfer with a write error
    }
    t->result->body.insert(t->result->body.end(), data, data + n);
    if (t->progress != nullptr) t->progress->received.store(t->result->body.size());
    return n;
}

int Progress(void* user, curl_off_t total, curl_off_t, curl_off_t, curl_off_t)
{
    Transfer* t = static_cast<Transfer*>(user);
    if (t->progress != nullptr && total > 0) t->progress->expected.store(static_cast<uint64_t>(total));
    // curl calls this at least once a second, even while nothing arrives
    return (t->cancelled != nullptr && t->cancelled->load()) || QuitRequested() ? 1 : 0;
}

// Rounds down to whole units: 1536 bytes read as "1 KiB".
std::string SizeText(uint64_t bytes)
{
    if (bytes >= (1u << 20)) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= 1024) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

std::string FailureText(CURLcode code, const Transfer& t, const FetchLimits& limits, const char* detail)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        if (std::string(detail).find("too slow") != std::string::npos)
            return "the server sent too little for " + std::to_string(limits.lowSpeedSeconds) + " s";
        return std::string("no complete answer in time (") + detail + ")";
    case CURLE_FILESIZE_EXCEEDED: return "the answer is larger than " + SizeText(limits.maxBytes);
    case CURLE_WRITE_ERROR:
        if (t.tooLarge) return "the answer is larger than " + SizeText(limits.maxBytes);
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
        return std::string("the server's certificate could not be verified: ") + detail;
    case CURLE_TOO_MANY_REDIRECTS:
        return "more than " + std::to_string(limits.maxRedirects) + " redirects";
    case CURLE_UNSUPPORTED_PROTOCOL:
        // curl says so too for an answer without a status line or headers
        if (std::string(detail).find("HTTP/0.9") != std::string::npos)
            return "the server answered without an HTTP status line or headers (HTTP/0.9)";
        return std::string("an address Tarvo does not fetch (only http, https and file; a redirect only to "
                           "http or https): ") + detail;
    case CURLE_OUT_OF_MEMORY:
        // the one allocation a bounded fetch can be refused: an answer's header beyond curl's limit
        return std::string("the server's answer has a header larger than Tarvo reads (") + detail + ")";
    default: break;
    }
    return detail[0] != '\0' ? std::string(detail) : std::string(Curl()->strerror(code));
}

std::string Lower(std::string text)
{
    // Goes through unsigned char because tolower is undefined for negative values, which a plain
    // char may hold.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// An address parsed by libcurl; h is null when it is not there.
struct UrlHandle {
    const CurlApi* api = Curl();
    CURLU* h = api != nullptr ? api->url() : nullptr;
    ~UrlHandle()
    {
        if (h != nullptr) api->urlCleanup(h);
    }
    bool Set(const char* text) const { return api->urlSet(h, CURLUPART_URL, text, 0) == CURLUE_OK; }
    bool Path(char** out) const { return api->urlGet(h, CURLUPART_PATH, out, CURLU_URLDECODE) == CURLUE_OK; }
};

}  // namespace

FetchResult FetchUrl(const std::string& url, const FetchLimits& limits, const std::atomic<bool>* cancelled,
                     FetchProgress* progress)
{
    FetchResult result;
    const CurlApi* api = Curl(&result.error);
    if (api == nullptr) return result;
    const std::string scheme = UrlScheme(url);
    if (scheme != "http" && scheme != "https" && scheme != "file") {
        result.error = "not an http, https or file address: " + url;
        return result;
    }
    // a FIFO or a device behind a file address would block the read past every bound
    if (scheme == "file") {
        UrlHandle u;
        char* path = nullptr;
        struct stat info = {};
        const bool parsed = u.h != nullptr && u.Set(url.c_str()) && u.Path(&path);
        const bool regular = parsed && stat(path, &info) == 0 && S_ISREG(info.st_mode);
        if (parsed && !regular) result.error = std::string(path) + " is not a readable file";
        api->free(path);
        if (parsed && !regular) return result;
    }
    std::unique_ptr<CURL, void (*)(CURL*)> curl(api->init(), api->cleanup);
    if (!curl) {
        result.error = "the transfer could not be set up";
        return result;
    }
    Transfer t;
    t.result = &result;
    t.maxBytes = limits.maxBytes;
    t.cancelled = cancelled;
    t.progress = progress;
    char detail[CURL_ERROR_SIZE] = {};
    const std::string agent = limits.userAgent.empty() ? std::string("Tarvo") : limits.userAgent;
    CURL* const c = curl.get();
    api->setopt(c, CURLOPT_URL, url.c_str());
    api->setopt(c, CURLOPT_PROTOCOLS_STR, "http,https,file");
    api->setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");  // never from the network to a local file
    api->setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    api->setopt(c, CURLOPT_MAXREDIRS, static_cast<long>(limits.maxRedirects));
    api->setopt(c, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    api->setopt(c, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
    api->setopt(c, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytes);
    api->setopt(c, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
    api->setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    api->setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    api->setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!limits.caFile.empty()) api->setopt(c, CURLOPT_CAINFO, limits.caFile.c_str());
    api->setopt(c, CURLOPT_USERAGENT, agent.c_str());
    api->setopt(c, CURLOPT_NOSIGNAL, 1L);  // timeouts without SIGALRM: this runs on a worker thread
    api->setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    api->setopt(c, CURLOPT_WRITEFUNCTION, Receive);
    api->setopt(c, CURLOPT_WRITEDATA, &t);
    api->setopt(c, CURLOPT_NOPROGRESS, 0L);
    api->setopt(c, CURLOPT_XFERINFOFUNCTION, Progress);
    api->setopt(c, CURLOPT_XFERINFODATA, &t);
    api->setopt(c, CURLOPT_ERRORBUFFER, detail);

    const CURLcode code = api->perform(c);
    api->getinfo(c, CURLINFO_RESPONSE_CODE, &result.status);
    const char* effective = nullptr;
    if (api->getinfo(c, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective != nullptr)
        result.finalUrl = effective;
    if (code == CURLE_ABORTED_BY_CALLBACK && cancelled != nullptr && cancelled->load()) {
        result.cancelled = true;
        result.error = "cancelled";
    } else if (code == CURLE_ABORTED_BY_CALLBACK && QuitRequested()) {
        result.cancelled = true;
        result.error = "stopped by a quit signal";
    } else if (code != CURLE_OK) {
        result.error = FailureText(code, t, limits, detail);
        result.tooSlow = code == CURLE_OPERATION_TIMEDOUT;
    } else if (result.status >= 400) {
        result.error = "the server answered " + std::to_string(result.status) + " for " + result.finalUrl;
    } else if (scheme != "file" && (result.status < 200 || result.status >= 300)) {
        result.error = "the server answered " + std::to_string(result.status) + " without a body to use";
    } else {
        result.ok = true;
    }
    if (!result.ok) result.body.clear();
    if (UrlScheme(result.finalUrl) == "file") result.status = 0;
    return result;
}

bool ResolveUrl(const std::string& base, const std::string& ref, std::string* out)
{
    UrlHandle u;
    if (u.h == nullptr || !u.Set(base.c_str())) return false;
    // setting a relative address on a handle that holds one resolves it
    if (!u.Set(ref.c_str())) return false;
    char* text = nullptr;
    if (u.api->urlGet(u.h, CURLUPART_URL, &text, 0) != CURLUE_OK) return false;
    *out = text;
    u.api->free(text);
    return true;
}

std::string UrlScheme(const std::string& url)
{
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return "";
    for (size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return "";
    }
    // The loop also lets digits and signs through, but a scheme has to begin with a letter: "1a:b"
    // gives "".
    if (!std::isalpha(static_cast<unsigned char>(url[0]))) return "";
    return Lower(url.substr(0, colon));
}

std::string UrlLastSegment(const std::string& url)
{
    UrlHandle u;
    std::string path;
    char* text = nullptr;
    if (u.h != nullptr && u.Set(url.c_str()) && u.Path(&text)) {
        path = text;
        u.api->free(text);
    } else {
        // not a full address: its path is the text up to a query or fragment
        path = url.substr(0, url.find_first_of("?#"));
    }
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
