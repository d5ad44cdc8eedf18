// The driver's shader cache variables read by the driver's own rules, and its index files found
// where the driver keeps them.
#include "platform/opengles/GLDriverShaderCache.h"

#include <pwd.h>
#include <strings.h>
#include <unistd.h>

namespace platform {
namespace {

// The variables the driver reads, of each pair the newer name first: the older one counts only
// while the newer one is not set at all.
constexpr const char* kDisable[] = {"MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE"};
constexpr const char* kDirectory[] = {"MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR"};
constexpr const char* kSingleFile = "MESA_DISK_CACHE_SINGLE_FILE";
constexpr const char* kDatabase = "MESA_DISK_CACHE_DATABASE";

// The first of the names that is set, empty or not; null when none is.
const char* FirstSet(const GLDriverShaderCache::Environment& environment, const char* const (&names)[2]) {
    for (const char* name : names)
        if (const char* value = environment(name)) return value;
    return nullptr;
}

// The folder the driver makes its cache's folder in; empty when it has none. A variable set
// empty names no folder, and the driver then keeps no cache rather than look further.
std::filesystem::path CacheBase(const GLDriverShaderCache::Environment& environment) {
    const char* chosen = FirstSet(environment, kDirectory);
    if (!chosen) chosen = environment("XDG_CACHE_HOME");
    // Relative to the folder the program runs in, as the driver takes it.
    std::error_code error;
    if (chosen) return *chosen ? std::filesystem::absolute(chosen, error) : std::filesystem::path();
    // The home folder of the account, not $HOME.
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && *entry->pw_dir)
        return std::filesystem::path(entry->pw_dir) / ".cache";
    return {};
}

// A yes-or-no variable as the driver takes these, all no unless said: "1", "y", "yes", "t" and
// "true" in any case are yes; anything else (unset, empty, "0", "on", "off", " 1") is no.
bool Yes(const char* value) {
    if (!value) return false;
    for (const char* word : {"1", "y", "yes", "t", "true"})
        if (::strcasecmp(value, word) == 0) return true;
    return false;
}

}  // namespace

void GLDriverShaderCache::turnOff() { ::setenv(kDisable[0], "true", 1); }

GLDriverShaderCache GLDriverShaderCache::read(const Environment& environment) {
    GLDriverShaderCache cache;
    if (Yes(FirstSet(environment, kDisable))) return cache;
    cache.kind_ = Yes(environment(kSingleFile)) ? Kind::SingleFile
                  : Yes(environment(kDatabase)) ? Kind::Database
                                                : Kind::Files;
    const std::filesystem::path base = CacheBase(environment);
    if (base.empty()) return cache;
    cache.folder_ = base / (cache.kind_ == Kind::SingleFile ? "mesa_shader_cache_sf"
                            : cache.kind_ == Kind::Database ? "mesa_shader_cache_db"
                                                            : "mesa_shader_cache");
    return cache;
}

std::vector<std::filesystem::path> GLDriverShaderCache::indexes() const {
    namespace fs = std::filesystem;
    if (!on()) return {};
    if (kind_ != Kind::SingleFile) return {folder_ / "index"};
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& driver : fs::directory_iterator(folder_, error))
        for (const auto& gpu : fs::directory_iterator(driver.path(), error))
            if (fs::exists(gpu.path() / "index", error)) found.push_back(gpu.path() / "index");
    return found;
}

}  // namespace platform
