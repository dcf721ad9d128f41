// Shared libraries opened when first needed rather than linked: a linked
// library is mapped, relocated and partly resident in every run, used or not.
#pragma once

#include <mutex>
#include <string>

// Opens the library by its run-time name (e.g. "libcurl.so.4"); null with a
// reason naming it when it cannot be opened. The library stays open.
void* OpenLateLibrary(const char* soname, std::string* error);

// The function called name in library, or null with a reason.
void* LateFunction(void* library, const char* soname, const char* name, std::string* error);

// The same, into a typed pointer: Bind(library, soname, "curl_free", &api.free, &error).
template <class Function>
bool Bind(void* library, const char* soname, const char* name, Function** out, std::string* error)
{
    *out = reinterpret_cast<Function*>(LateFunction(library, soname, name, error));
    return *out != nullptr;
}

// The functions a caller takes from its late libraries, filled once for the
// whole process by fill(Api*, std::string* failure), which returns whether
// all were found; null afterwards, with *error the reason, when they were not.
template <class Api, class Fill>
const Api* LoadOnce(Fill fill, std::string* error)
{
    struct Loaded {
        Api api;
        std::string failure;
        bool ready = false;
        std::once_flag once;
    };
    static Loaded loaded;
    std::call_once(loaded.once, [&] { loaded.ready = fill(&loaded.api, &loaded.failure); });
    if (!loaded.ready && error != nullptr) *error = loaded.failure;
    return loaded.ready ? &loaded.api : nullptr;
}
