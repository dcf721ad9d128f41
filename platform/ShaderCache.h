// Mesa's on-disk shader cache maps an index file that it has only sized, not
// filled: on a full disk the first write into it faults and ends the process
// with SIGBUS. Called before any OpenGL context is made, this turns the cache
// off for the run when its folder has too little room left.
#pragma once

#include <string>

// The folder Mesa's cache would use, as Mesa finds it: MESA_SHADER_CACHE_DIR,
// else $XDG_CACHE_HOME/mesa_shader_cache, else ~/.cache/mesa_shader_cache of
// the user's account; empty when the cache is already off.
std::string ShaderCacheFolder();
// Turns the cache off (MESA_SHADER_CACHE_DISABLE) when the nearest existing
// folder on the way to it has less than minimumFree bytes free; returns the
// one line to tell the user then, or "".
std::string GuardShaderCache(unsigned long long minimumFree = 32ull << 20);
