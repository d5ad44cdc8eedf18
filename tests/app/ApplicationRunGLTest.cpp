// The program in its application mode, run as a user runs it: a headless script that takes a
// photo into a temporary library and writes its screenshot, the README's example script that
// passes a fresh profile's first-run screens and takes a photo, the mistakes that end with
// status 2 and say why, and a script stopped while work is under way, ending as it says.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/imageio/ImageIO.h"
#include "support/HangGuard.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status = -1;
    std::string err;
};

class ApplicationRun : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("tavorin-app-run-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "config" / "tavorin");
        // Camera and photos granted before, as after a first run.
        std::ofstream(folder / "config" / "tavorin" / "authorization.json") << "{\"camera\": 3, \"photos\": 3}\n";
    }
    void TearDown() override { fs::remove_all(folder); }

    void WriteScript(const std::string& name, const std::string& text) const { std::ofstream(folder / name) << text; }

    // Runs the program in the folder with its own XDG folders and no display; `arguments`
    // already quoted. The child's exit-time leak scan is off, as for the render's runs. The GL
    // driver's shader cache is off unless `driverCache`, and then the driver's variables are
    // unset but for `driverVariables` (already quoted). With `namespaceSetup`, the run is a
    // script of the setup and the program, run in a user and mount namespace of its own. With
    // `in`, the run's folder is that one instead. A script's steps wait for their work up to
    // the hang guard's settle limit unless the arguments give one, and a run that would never
    // end is stopped at the test's deadline (status 124).
    Outcome Run(const std::string& arguments, bool driverCache = false, const std::string& namespaceSetup = "",
                const fs::path& in = {}, const std::string& driverVariables = "") const {
        const fs::path& where = in.empty() ? folder : in;
        const std::string settle =
            arguments.find("--script") != std::string::npos && arguments.find("--settle-limit") == std::string::npos
                ? " --settle-limit " + hangguard::SettleLimitArgument()
                : "";
        std::string command = "cd '" + where.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER" +
                              (driverCache ? " -u MESA_SHADER_CACHE_DISABLE -u MESA_GLSL_CACHE_DISABLE"
                                             " -u MESA_SHADER_CACHE_DIR -u MESA_GLSL_CACHE_DIR"
                                             " -u MESA_DISK_CACHE_SINGLE_FILE -u MESA_DISK_CACHE_DATABASE " +
                                                 driverVariables
                                           : " MESA_SHADER_CACHE_DISABLE=true") +
                              " XDG_CONFIG_HOME='" + (where / "config").string() + "' XDG_DATA_HOME='" +
                              (where / "data").string() + "' XDG_CACHE_HOME='" + (where / "cache").string() +
                              "' ASAN_OPTIONS=\"${ASAN_OPTIONS}:detect_leaks=0\" " + hangguard::ShellTimeout() + "'" +
                              TAVORIN_EXECUTABLE "' " + arguments + settle + " >/dev/null 2>stderr.txt";
        if (!namespaceSetup.empty()) {
            // The run's status, once what the setup started last in the background (a filler
            // still waiting for a file the run never made) has been ended with the run.
            std::ofstream(where / "run.sh") << namespaceSetup << "\n"
                                            << command << "\nstatus=$?\nkill $! 2>/dev/null\nwait\nexit $status\n";
            command = "unshare -rm sh '" + (where / "run.sh").string() + "'";
        }
        Outcome outcome;
        const int status = std::system(command.c_str());
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream err(where / "stderr.txt", std::ios::binary);
        outcome.err.assign(std::istreambuf_iterator<char>(err), {});
        return outcome;
    }
    // The line of a run's setup that mounts a tmpfs of `size` on the run's cache folder.
    std::string CacheDisk(const std::string& size) const {
        fs::create_directories(folder / "cache");
        return "mount -t tmpfs -o size=" + size + " tmpfs '" + (folder / "cache").string() + "' || exit 99";
    }
    // Whether this user may run the setup, a tmpfs mounted, in a mount namespace of its own.
    bool NamespaceTakes(const std::string& setup) const {
        std::ofstream(folder / "probe.sh") << setup << "\n";
        return std::system(("unshare -rm sh '" + (folder / "probe.sh").string() + "' >/dev/null 2>&1").c_str()) == 0;
    }
    static constexpr const char* kNoNamespace =
        "a tmpfs cannot be mounted in a mount namespace of this user here (unshare -rm)";
    std::size_t FilesUnder(const fs::path& path) const {
        std::size_t count = 0;
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(path, ignored))
            count += entry.is_regular_file() ? 1 : 0;
        return count;
    }

    fs::path folder;
};

TEST_F(ApplicationRun, AHeadlessScriptTakesAPhotoAndWritesItsScreenshot) {
    // A later launch (the introduction was seen): the splash holds the start-up until its logo
    // rests (2.6 s), then fades. The shutter sits in the middle of the phone's bottom bar (98
    // points high).
    fs::create_directories(folder / "config" / "tavorin");
    std::ofstream(folder / "config" / "tavorin" / "defaults.json")
        << R"({"AmbrelAppSettings": {"introductionShown": true}})";
    WriteScript("script.txt", "# launch, wait, shutter, shot\nwait 4\ntap 187.5 618\nwait 3\nshot camera.png\n");
    const Outcome outcome =
        Run("--headless --camera 'lavfi:testsrc2=size=320x240:rate=30'"
            " --script script.txt --screenshots shots");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const auto shot = platform::DecodeImageFile((folder / "shots" / "camera.png").string());
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->bitmap.width, 750u);
    EXPECT_EQ(shot->bitmap.height, 1334u);
    const fs::path library = folder / "data" / "tavorin" / "PhotoLibrary";
    EXPECT_EQ(FilesUnder(library / "originals"), 1u) << "one photo";
    EXPECT_EQ(FilesUnder(library / "renders"), 1u) << "carrying its edit";
}

TEST_F(ApplicationRun, TheReadmesExampleScriptPassesAFreshProfilesFirstRunScreensAndTakesAPhoto) {
    fs::remove_all(folder / "config");  // nothing seen, nothing granted
    const Outcome outcome = Run("--headless --camera simulated --script '" TAVORIN_SOURCE_DIR
                                "/tools/scripts/first-photo.txt' --screenshots shots");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const fs::path library = folder / "data" / "tavorin" / "PhotoLibrary";
    EXPECT_EQ(FilesUnder(library / "originals"), 1u) << "the photo is in the library";
    EXPECT_EQ(FilesUnder(library / "renders"), 1u) << "carrying its edit";
    for (const char* shot : {"introduction.png", "access.png", "camera.png", "photo.png"})
        EXPECT_TRUE(fs::exists(folder / "shots" / shot)) << shot;
}

// The GL driver maps its shader cache's files and died of a bus error (status 135) at every
// start and render when the disk under the cache folder was full. Here that disk is a full
// tmpfs of 1 MB, mounted in a mount namespace of the run's own: the render and the application
// run without the cache and say so once.
TEST_F(ApplicationRun, AFullDiskUnderTheCacheFolderTurnsTheDriversShaderCacheOffInsteadOfCrashing) {
    const fs::path cache = folder / "cache";
    const std::string fullDisk =
        CacheDisk("1m") + "\nhead -c 2M /dev/zero >'" + (cache / "fill").string() + "' 2>/dev/null || true";
    if (!NamespaceTakes(fullDisk)) GTEST_SKIP() << kNoNamespace;
    std::ofstream(folder / "config" / "tavorin" / "defaults.json")
        << R"({"AmbrelAppSettings": {"introductionShown": true}})";
    WriteScript("script.txt", "wait 4\nshot camera.png\n");
    for (const std::string arguments :
         {"-q --sample -o out.jpg", "--headless --camera none --script script.txt --screenshots shots"}) {
        SCOPED_TRACE(arguments);
        const Outcome outcome = Run(arguments, true, fullDisk);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        const std::string said = "the GL driver's shader cache is off for this run: its folder " +
                                 (cache / "mesa_shader_cache").string() + " cannot take writes (only ";
        EXPECT_NE(outcome.err.find(said), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.err.find(said), outcome.err.rfind(said)) << "said once: " << outcome.err;
    }
    EXPECT_TRUE(fs::exists(folder / "out.jpg"));
    EXPECT_TRUE(fs::exists(folder / "shots" / "camera.png"));
}

// The disk under the cache fills while the program runs, as when an import fills a nearly full
// home disk: the driver wrote into its mapped index after that and died of a bus error (status
// 135, silently) unless the index's blocks were reserved before it was mapped. Here the disk
// is a tmpfs of 24 MB that another process fills at a moment into the run, once the cache's
// index is made; the render and the application end well, with the cache on and nothing said.
// So do renders with the driver's variables set to values it takes for no, or does not know,
// under which it keeps its usual cache: a program that read them otherwise reserved no index,
// or another kind's, and died the same way.
TEST_F(ApplicationRun, ADiskThatFillsDuringTheRunLeavesTheDriversShaderCacheUnharmed) {
    const fs::path cache = folder / "cache";
    const std::string disk = CacheDisk("24m");
    if (!NamespaceTakes(disk)) GTEST_SKIP() << kNoNamespace;
    struct Case {
        std::string arguments;
        std::string made;
        const char* fillAfter;  // seconds after the driver's index is made
        std::string driverVariables = "";
    };
    // The simulated camera's picture passes through the engine, whose shaders the application
    // builds over its first seconds; then the shutter takes a photo.
    std::ofstream(folder / "config" / "tavorin" / "defaults.json")
        << R"({"AmbrelAppSettings": {"introductionShown": true}})";
    WriteScript("script.txt", "wait 4\ntap 187.5 618\nwait 3\nshot photo.png\n");
    const std::string render = "-q --sample -o out.jpg";
    const std::string application = "--headless --camera simulated --script script.txt --screenshots shots";
    for (const Case& c : std::vector<Case>{
             {render, "out.jpg", "0.5"},
             {render, "out.jpg", "1.5"},
             {application, "shots/photo.png", "8"},
             {render, "out.jpg", "0.5", "MESA_SHADER_CACHE_DISABLE=false"},
             {render, "out.jpg", "0.5", "MESA_SHADER_CACHE_DISABLE=0"},
             {render, "out.jpg", "0.5", "MESA_SHADER_CACHE_DISABLE="},
             {render, "out.jpg", "0.5", "MESA_DISK_CACHE_SINGLE_FILE=on"},
             {render, "out.jpg", "0.5", "MESA_DISK_CACHE_DATABASE=on"},
         }) {
        SCOPED_TRACE(c.arguments + " " + c.driverVariables + ", the disk filled after " + c.fillAfter + " s");
        fs::remove_all(folder / "shots");
        fs::remove(folder / "out.jpg");
        // Timed from the index's making, so that a slow start (a loaded machine, a sanitized
        // build) does not find the disk full already, however long it takes.
        const std::string filler = "(for i in $(seq " + hangguard::Argument(hangguard::SecondsLeft() * 10) +
                                   "); do [ -e '" + (cache / "mesa_shader_cache" / "index").string() +
                                   "' ] && break; sleep 0.1; done; sleep " + c.fillAfter +
                                   "; head -c 32M /dev/zero >'" + (cache / "fill").string() + "' 2>/dev/null) &";
        const Outcome outcome = Run(c.arguments, true, disk + "\n" + filler, {}, c.driverVariables);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.err.find("shader cache"), std::string::npos) << outcome.err;
        EXPECT_TRUE(fs::exists(folder / c.made));
    }
}

// A single-file cache keeps its index in a folder the driver names, so a first run's index is
// made by the driver as the program starts to draw, and cannot be reserved before. The disk
// under it filled at that moment (here another process fills the 24 MB tmpfs as soon as the
// index is there): the program said it could not reserve the index and went on, and the
// driver's first write into it ended the run with a bus error. The run goes on with the cache
// off, said once, or with the cache on and nothing said where the reservation came first.
TEST_F(ApplicationRun, ADiskThatFillsAsAFirstRunsSingleFileCacheIsMadeTurnsTheCacheOffInsteadOfCrashing) {
    const fs::path cache = folder / "cache";
    const std::string disk = CacheDisk("24m");
    if (!NamespaceTakes(disk)) GTEST_SKIP() << kNoNamespace;
    const fs::path singleFile = cache / "mesa_shader_cache_sf";
    // Looks without a pause: the index is made and first written into within milliseconds.
    std::ofstream(folder / "filler.sh") << "while :; do\n  for index in '" << singleFile.string()
                                        << "'/*/*/index; do\n    [ -e \"$index\" ] && exec head -c 32M /dev/zero >'"
                                        << (cache / "fill").string() << "' 2>/dev/null\n  done\ndone\n";
    const std::string filler = hangguard::ShellTimeout() + "sh '" + (folder / "filler.sh").string() + "' &";
    std::ofstream(folder / "config" / "tavorin" / "defaults.json")
        << R"({"AmbrelAppSettings": {"introductionShown": true}})";
    WriteScript("script.txt", "wait 4\ntap 187.5 618\nwait 3\nshot photo.png\n");
    const std::string render = "-q --sample -o out.jpg";
    const std::string application = "--headless --camera simulated --script script.txt --screenshots shots";
    const std::string off =
        "the GL driver's shader cache is off for this run: its folder " + singleFile.string() + " cannot take writes (";
    for (const auto& [arguments, made] : std::vector<std::pair<std::string, std::string>>{
             {render, "out.jpg"}, {render, "out.jpg"}, {render, "out.jpg"}, {application, "shots/photo.png"}}) {
        SCOPED_TRACE(arguments);
        fs::remove_all(folder / "shots");
        fs::remove(folder / "out.jpg");
        const Outcome outcome = Run(arguments, true, disk + "\n" + filler, {}, "MESA_DISK_CACHE_SINGLE_FILE=1");
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_TRUE(fs::exists(folder / made));
        if (outcome.err.find("shader cache") == std::string::npos) continue;
        EXPECT_NE(outcome.err.find(off), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.err.find("shader cache"), outcome.err.rfind("shader cache")) << "said once: " << outcome.err;
    }
}

TEST_F(ApplicationRun, MistakesEndWithStatusTwoAndSayWhy) {
    WriteScript("bad.txt", "wait 1\ntap 1\n");
    struct Mistake {
        std::string arguments;
        std::string said;
    };
    for (const Mistake& m : std::vector<Mistake>{
             {"--device watch", "watch"},
             {"--device pad photo.jpg", "photo.jpg"},
             {"--headless --camera none --script bad.txt", "line 2"},
             {"--headless --script missing.txt", "missing.txt"},
             {"--camera nothing-like-it", "nothing-like-it"},
             {"--camera none", "--headless"},
         }) {
        const Outcome outcome = Run(m.arguments);
        EXPECT_EQ(outcome.status, 2) << m.arguments;
        EXPECT_NE(outcome.err.find(m.said), std::string::npos) << m.arguments << ": " << outcome.err;
    }
}

// A script stopped by its settle limit while the access answers were still under way died,
// now and then, on its way out (heap corruption, status 134 or 139): the process's objects went
// while a worker was still inside the answer. Two dozen runs, six at once, each end as they say:
// with status 2 and the line (or 0 when the answers landed within the limit), no sanitizer
// report, and the access document whole (or not yet there) with nothing left beside it.
TEST_F(ApplicationRun, AScriptStoppedWhileTheAccessAnswersAreUnderWayEndsAsItSaysEveryTime) {
    WriteScript("access.txt", "wait 6\ntap 187 423\nwait 1\n");  // "Enable Access", once the screen is up
    constexpr int kRuns = 24, kAtOnce = 6;
    std::vector<Outcome> outcomes(kRuns);
    for (int first = 0; first < kRuns; first += kAtOnce) {
        std::vector<std::thread> runs;
        for (int i = first; i < std::min(kRuns, first + kAtOnce); ++i) {
            // Past the introduction, nothing granted yet.
            const fs::path run = folder / ("run-" + std::to_string(i));
            fs::create_directories(run / "config" / "tavorin");
            std::ofstream(run / "config" / "tavorin" / "defaults.json")
                << R"({"AmbrelAppSettings": {"introductionShown": true}})";
            runs.emplace_back([this, &outcomes, i, run] {
                outcomes[i] = Run("--headless --camera simulated --settle-limit 0.001 --script '" +
                                      (folder / "access.txt").string() + "'",
                                  false, "", run);
            });
        }
        for (std::thread& t : runs) t.join();
    }
    for (int i = 0; i < kRuns; ++i) {
        SCOPED_TRACE("run " + std::to_string(i));
        const Outcome& outcome = outcomes[i];
        EXPECT_TRUE(outcome.status == 2 || outcome.status == 0) << outcome.status << "\n" << outcome.err;
        if (outcome.status == 2) {
            EXPECT_NE(outcome.err.find(": still waiting after 0.001 s for work under way: "), std::string::npos)
                << outcome.err;
        }
        EXPECT_EQ(outcome.err.find("Sanitizer"), std::string::npos) << outcome.err;
        const fs::path access = folder / ("run-" + std::to_string(i)) / "config" / "tavorin";
        for (const auto& entry : fs::directory_iterator(access))
            EXPECT_TRUE(entry.path().filename() == "authorization.json" || entry.path().filename() == "defaults.json")
                << entry.path();
        // Whole, or not there when the end came before the first answer was written.
        if (!fs::exists(access / "authorization.json")) continue;
        std::ifstream in(access / "authorization.json");
        const std::string document{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(document.rfind("{\"camera\":3", 0), 0u) << document;
        EXPECT_TRUE(!document.empty() && document.back() == '\n') << document;
    }
}

}  // namespace
