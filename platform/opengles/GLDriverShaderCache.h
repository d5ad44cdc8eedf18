#pragma once
// The GL driver's shader cache as the driver finds it in the environment when it loads: whether
// it keeps one, of which kind, in which folder, and the index files it maps there. The
// variables are read by the driver's own rules (tried against the installed driver: which
// values it takes for yes, what an empty or unknown value does, which variable wins), so that
// what the program readies, or turns off, is the cache the driver really uses.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

namespace platform {

class GLDriverShaderCache {
public:
    enum class Kind { Files, Database, SingleFile };
    // Looks one variable up: null when it is not set (set and empty is "").
    using Environment = std::function<const char*(const char*)>;

    // The cache the driver will keep, by the variables it reads (the process's own by default).
    static GLDriverShaderCache read(const Environment& environment = [](const char* name) {
        return std::getenv(name);
    });
    // Turns the driver's cache off for this process: read by the driver as it loads, and again
    // as a display it has closed is opened again.
    static void turnOff();

    // Whether the driver keeps a cache: not turned off, and a folder to keep it in.
    bool on() const { return !folder_.empty(); }
    Kind kind() const { return kind_; }
    // The cache's own folder (created by the driver when missing); empty when the cache is off.
    const std::filesystem::path& folder() const { return folder_; }
    // The index files the driver maps shared and writable. The single-file kind keeps one in a
    // folder per driver and GPU that the driver names: those there now (an earlier run's, or
    // this run's once the driver has made it).
    std::vector<std::filesystem::path> indexes() const;

private:
    Kind kind_ = Kind::Files;
    std::filesystem::path folder_;
};

}  // namespace platform
