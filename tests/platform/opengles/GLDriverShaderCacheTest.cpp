// The GL driver's shader cache read from the environment as the driver reads it: each variable's
// values against the cache the driver then keeps (on or off, and in which folder), as the
// installed driver was seen to do, run with each value and its files looked at.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/opengles/GLDriverShaderCache.h"

using platform::GLDriverShaderCache;

namespace {

using Variables = std::map<std::string, std::string>;

// The cache read from the variables alone; the folder relative to the cache base, or "off".
std::string Decision(const Variables& variables) {
    const GLDriverShaderCache cache = GLDriverShaderCache::read([&](const char* name) -> const char* {
        const auto found = variables.find(name);
        return found == variables.end() ? nullptr : found->second.c_str();
    });
    if (!cache.on()) return "off";
    return cache.folder().lexically_relative("/cache").string();
}

struct Case {
    Variables variables;
    const char* decision;
};

void ExpectDecisions(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& [name, value] : c.variables) shown += name + "=\"" + value + "\" ";
        EXPECT_EQ(Decision(c.variables), c.decision) << shown;
    }
}

const Variables kBase = {{"XDG_CACHE_HOME", "/cache"}};

Variables With(Variables more) {
    more.insert(kBase.begin(), kBase.end());
    return more;
}

TEST(GLDriverShaderCacheTest, TheCacheIsOffOnlyForTheValuesTheDriverTakesForYes) {
    std::vector<Case> cases = {{kBase, "mesa_shader_cache"}};
    for (const char* yes : {"1", "true", "TRUE", "tRuE", "y", "Y", "yes", "YES", "t", "T"})
        cases.push_back({With({{"MESA_SHADER_CACHE_DISABLE", yes}}), "off"});
    // The cache stays on for every other value: no, unknown and empty alike.
    for (const char* other :
         {"0", "false", "False", "n", "no", "f", "on", "off", "ON", "", "2", "01", " 1", "true ", "enable", "disabled"})
        cases.push_back({With({{"MESA_SHADER_CACHE_DISABLE", other}}), "mesa_shader_cache"});
    ExpectDecisions(cases);
}

TEST(GLDriverShaderCacheTest, TheOlderDisablingNameCountsOnlyWhileTheNewerOneIsNotSetAtAll) {
    ExpectDecisions({
        {With({{"MESA_GLSL_CACHE_DISABLE", "true"}}), "off"},
        {With({{"MESA_GLSL_CACHE_DISABLE", "1"}}), "off"},
        {With({{"MESA_GLSL_CACHE_DISABLE", "false"}}), "mesa_shader_cache"},
        {With({{"MESA_GLSL_CACHE_DISABLE", "on"}}), "mesa_shader_cache"},
        {With({{"MESA_GLSL_CACHE_DISABLE", ""}}), "mesa_shader_cache"},
        {With({{"MESA_SHADER_CACHE_DISABLE", ""}, {"MESA_GLSL_CACHE_DISABLE", "true"}}), "mesa_shader_cache"},
        {With({{"MESA_SHADER_CACHE_DISABLE", "false"}, {"MESA_GLSL_CACHE_DISABLE", "true"}}), "mesa_shader_cache"},
        {With({{"MESA_SHADER_CACHE_DISABLE", "on"}, {"MESA_GLSL_CACHE_DISABLE", "true"}}), "mesa_shader_cache"},
        {With({{"MESA_SHADER_CACHE_DISABLE", "true"}, {"MESA_GLSL_CACHE_DISABLE", "false"}}), "off"},
    });
}

TEST(GLDriverShaderCacheTest, TheKindOfCacheIsChosenOnlyByTheValuesTheDriverTakesForYes) {
    std::vector<Case> cases;
    for (const char* yes : {"1", "true", "TRUE", "y", "yes", "t", "T"}) {
        cases.push_back({With({{"MESA_DISK_CACHE_SINGLE_FILE", yes}}), "mesa_shader_cache_sf"});
        cases.push_back({With({{"MESA_DISK_CACHE_DATABASE", yes}}), "mesa_shader_cache_db"});
    }
    for (const char* other : {"0", "false", "n", "no", "f", "on", "off", "", "x"}) {
        cases.push_back({With({{"MESA_DISK_CACHE_SINGLE_FILE", other}}), "mesa_shader_cache"});
        cases.push_back({With({{"MESA_DISK_CACHE_DATABASE", other}}), "mesa_shader_cache"});
    }
    // The single file wins over the database.
    cases.push_back(
        {With({{"MESA_DISK_CACHE_SINGLE_FILE", "1"}, {"MESA_DISK_CACHE_DATABASE", "1"}}), "mesa_shader_cache_sf"});
    cases.push_back(
        {With({{"MESA_DISK_CACHE_SINGLE_FILE", "on"}, {"MESA_DISK_CACHE_DATABASE", "1"}}), "mesa_shader_cache_db"});
    cases.push_back({With({{"MESA_DISK_CACHE_DATABASE", "1"}, {"MESA_SHADER_CACHE_DISABLE", "1"}}), "off"});
    ExpectDecisions(cases);
}

TEST(GLDriverShaderCacheTest, TheFirstFolderVariableSetNamesTheFolderAndOneSetEmptyTurnsTheCacheOff) {
    ExpectDecisions({
        {{{"MESA_SHADER_CACHE_DIR", "/cache/own"}, {"XDG_CACHE_HOME", "/cache/xdg"}}, "own/mesa_shader_cache"},
        {{{"MESA_GLSL_CACHE_DIR", "/cache/old"}, {"XDG_CACHE_HOME", "/cache/xdg"}}, "old/mesa_shader_cache"},
        {{{"MESA_SHADER_CACHE_DIR", "/cache/own"}, {"MESA_GLSL_CACHE_DIR", "/cache/old"}}, "own/mesa_shader_cache"},
        {{{"MESA_SHADER_CACHE_DIR", "/cache/own"}, {"MESA_DISK_CACHE_DATABASE", "yes"}}, "own/mesa_shader_cache_db"},
        {{{"MESA_SHADER_CACHE_DIR", ""}, {"XDG_CACHE_HOME", "/cache/xdg"}}, "off"},
        {{{"MESA_SHADER_CACHE_DIR", ""}, {"MESA_GLSL_CACHE_DIR", "/cache/old"}}, "off"},
        {{{"MESA_GLSL_CACHE_DIR", ""}, {"XDG_CACHE_HOME", "/cache/xdg"}}, "off"},
        {{{"XDG_CACHE_HOME", ""}}, "off"},
    });
    // A relative folder is taken in the folder the program runs in.
    const GLDriverShaderCache relative = GLDriverShaderCache::read(
        [](const char* name) { return std::string(name) == "XDG_CACHE_HOME" ? "rel" : nullptr; });
    EXPECT_EQ(relative.folder(), std::filesystem::current_path() / "rel" / "mesa_shader_cache");
}

}  // namespace
