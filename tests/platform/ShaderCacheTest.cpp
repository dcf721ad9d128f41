// Mesa's shader cache folder found as Mesa finds it, and turned off when the
// nearest existing folder on its way has too little room.
#include "platform/ShaderCache.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Both functions tested here work through environment variables. Each case first makes a
// CacheEnvironment, which saves and clears these names so that the machine's own settings cannot
// reach the test, then sets its own and asks for the folder or runs the guard. GuardShaderCache
// turns the cache off by setting MESA_SHADER_CACHE_DISABLE, so its effect too is undone when the
// CacheEnvironment is destroyed.
const char* const kNames[] = {"MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE", "MESA_SHADER_CACHE_DIR",
                              "MESA_GLSL_CACHE_DIR", "XDG_CACHE_HOME"};

// Sets the cache's variables for one case and puts the old ones back.
class CacheEnvironment {
public:
    CacheEnvironment()
    {
        for (size_t i = 0; i < std::size(kNames); ++i) {
            const char* v = std::getenv(kNames[i]);
            // An empty optional means the name was not set, which is kept apart from a name set to
            // an empty value.
            if (v != nullptr) saved_[i] = v;
            unsetenv(kNames[i]);
        }
    }
    ~CacheEnvironment()
    {
        for (size_t i = 0; i < std::size(kNames); ++i) {
            if (saved_[i]) setenv(kNames[i], saved_[i]->c_str(), 1);
            else unsetenv(kNames[i]);
        }
    }
    // A copy would restore the variables a second time, at the end of its own life.
    CacheEnvironment(const CacheEnvironment&) = delete;
    CacheEnvironment& operator=(const CacheEnvironment&) = delete;

private:
    std::optional<std::string> saved_[std::size(kNames)];
};

TEST(ShaderCache, TheFolderIsFoundAsMesaFindsIt)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> set;
        std::string folder;  // "~" for the account's ~/.cache/mesa_shader_cache
    };
    const Case cases[] = {
        {"nothing set", {}, "~"},
        {"an empty XDG_CACHE_HOME counts as none", {{"XDG_CACHE_HOME", ""}}, "~"},
        {"XDG_CACHE_HOME", {{"XDG_CACHE_HOME", "/c"}}, "/c/mesa_shader_cache"},
        {"the cache's own folder first", {{"XDG_CACHE_HOME", "/c"}, {"MESA_SHADER_CACHE_DIR", "/m"}}, "/m"},
        {"the older name", {{"MESA_GLSL_CACHE_DIR", "/g"}}, "/g"},
        {"turned off", {{"MESA_SHADER_CACHE_DIR", "/m"}, {"MESA_SHADER_CACHE_DISABLE", "true"}}, ""},
        {"turned off by 1, older name", {{"MESA_GLSL_CACHE_DISABLE", "1"}}, ""},
        {"false leaves it on", {{"MESA_SHADER_CACHE_DISABLE", "false"}, {"XDG_CACHE_HOME", "/c"}}, "/c/mesa_shader_cache"},
    };
    for (const Case& c : cases) {
        CacheEnvironment env;
        for (const auto& [name, value] : c.set) setenv(name, value, 1);
        const std::string folder = ShaderCacheFolder();
        if (c.folder == "~") {
            // The home folder differs from one account to the next, so only the end of the path is
            // checked.
            EXPECT_NE(folder.find("/.cache/mesa_shader_cache"), std::string::npos) << c.what << ": " << folder;
        } else {
            EXPECT_EQ(folder, c.folder) << c.what;
        }
    }
}

TEST(ShaderCache, TooLittleRoomTurnsTheCacheOffAndSaysWhere)
{
    CacheEnvironment env;
    TempDir dir;
    setenv("XDG_CACHE_HOME", dir.File("not/made/yet").c_str(), 1);
    // room enough: nothing changes
    EXPECT_EQ(GuardShaderCache(1), "");
    EXPECT_EQ(std::getenv("MESA_SHADER_CACHE_DISABLE"), nullptr);
    // more than any disk has: the nearest existing folder is measured
    const std::string said = GuardShaderCache(~0ull);
    // rfind from position 0 tests how the text starts; the amount of room that follows varies by
    // machine and is not compared.
    EXPECT_EQ(said.rfind("Mesa's shader cache is off for this run: " + dir.path() + " has ", 0), 0u) << said;
    ASSERT_NE(std::getenv("MESA_SHADER_CACHE_DISABLE"), nullptr);
    EXPECT_STREQ(std::getenv("MESA_SHADER_CACHE_DISABLE"), "true");
    // The value the guard has just set reads as turned off, so there is no folder left to measure
    // and the next call has nothing to say.
    EXPECT_EQ(ShaderCacheFolder(), "");
    EXPECT_EQ(GuardShaderCache(~0ull), "") << "said once: the cache is off now";
}

}  // namespace
