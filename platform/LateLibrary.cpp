// Opening a library late, through the dynamic loader, with its reason on failure.
#include "platform/LateLibrary.h"

#include <dlfcn.h>

void* OpenLateLibrary(const char* soname, std::string* error)
{
    // RTLD_NOW makes unresolved symbols fail here, not at a later call; RTLD_LOCAL keeps the
    // library's names from resolving those of others.
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr && error != nullptr) {
        // Read once: dlerror clears its message, so a second call would give null.
        const char* why = dlerror();
        *error = std::string(soname) + " cannot be loaded (" + (why != nullptr ? why : "no reason given") + ")";
    }
    return library;
}

void* LateFunction(void* library, const char* soname, const char* name, std::string* error)
{
    // A null handle must not reach dlsym, where glibc takes it as RTLD_DEFAULT and searches the
    // whole process.
    void* function = library != nullptr ? dlsym(library, name) : nullptr;
    if (function == nullptr && error != nullptr) *error = std::string(soname) + " has no " + name;
    return function;
}
