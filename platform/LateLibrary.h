// Shared libraries opened when first needed rather than linked: a linked
// library is mapped, relocated and partly resident in every run, used or not.
#pragma once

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
