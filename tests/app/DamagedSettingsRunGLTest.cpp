// The application started headless over a damaged settings or access document, as a person
// would find it: it starts with its defaults, says what it found in one line, keeps the
// damaged file (aside once a new one is written), and shows its first screen.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/imageio/ImageIO.h"
#include "support/HangGuard.h"

namespace fs = std::filesystem;

namespace {

// Writes the text as raw bytes and replaces anything already in the file; a failed open writes
// nothing and reports nothing.
void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Each test gets a scratch folder holding a script that waits 4 s and then takes one screenshot.
// Run starts the program there, and the test then inspects the files it left behind.
class DamagedSettingsRun : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // folders, and remove_all clears a folder left by an earlier run that had the same id.
        folder = fs::temp_directory_path() / ("tavorin-damaged-run-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::ofstream(folder / "script.txt") << "wait 4\nshot start.png\n";
    }
    // Owner permissions are added back to every entry before removal, so nothing a test made
    // restrictive can stop remove_all. The error_code overloads keep teardown from throwing.
    void TearDown() override {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(folder, ec);
    }

    // Runs the program headless on the script with its own XDG folders; its standard error.
    // A hang is cut short at the test's deadline (status 124).
    int Run(std::string* err) const {
        // The display variables are unset so the program reaches no real screen. The XDG variables
        // send config, data and cache into the scratch folder, so a person's own settings are
        // never read or written. Leak detection is switched off, and the other sanitizer options
        // pass through.
        const std::string command = "cd '" + folder.string() +
                                    "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_CONFIG_HOME='" +
                                    (folder / "config").string() + "' XDG_DATA_HOME='" + (folder / "data").string() +
                                    "' XDG_CACHE_HOME='" + (folder / "cache").string() +
                                    "' MESA_SHADER_CACHE_DISABLE=true ASAN_OPTIONS=\"${ASAN_OPTIONS}:detect_leaks=0\"" +
                                    " " + hangguard::ShellTimeout() +
                                    "'" TAVORIN_EXECUTABLE
                                    "' --headless --camera simulated --script script.txt --screenshots shots"
                                    " --settle-limit " +
                                    hangguard::SettleLimitArgument() + " >/dev/null 2>stderr.txt";
        // std::system returns a wait status. Only a normal exit yields its code; death by a signal
        // gives -1, which fails the comparison with 0.
        const int status = std::system(command.c_str());
        std::ifstream in(folder / "stderr.txt", std::ios::binary);
        err->assign(std::istreambuf_iterator<char>(in), {});
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path folder;
};

// Counts the lines that contain the name anywhere, so a line naming it twice counts once. A last
// line without a newline is still counted.
std::size_t LinesNaming(const std::string& text, const std::string& name) {
    std::istringstream lines(text);
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line);) count += line.find(name) != std::string::npos;
    return count;
}

TEST_F(DamagedSettingsRun, TheApplicationStartsOverADamagedSettingsFileAndSaysWhatItFound) {
    // Sound documents, as after a first run: the introduction seen, camera and photos granted.
    const std::map<std::string, std::string> sound = {
        {"defaults.json", R"({"AmbrelAppSettings": {"introductionShown": true}})"},
        {"authorization.json", R"({"camera": 3, "photos": 3})"},
    };
    // Each damage has a name, says whether the program should move the file aside, and builds the
    // damaged document at the given path.
    struct Damage {
        const char* name;
        bool setAside;
        std::function<void(const fs::path&)> make;
    } damages[] = {
        {"a folder", true, [](const fs::path& file) { fs::create_directories(file); }},
        {"a named pipe", true, [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); }},
        {"nested 200,000 deep", true,
         [](const fs::path& file) {
             // The value is 200,000 opening brackets followed by as many closing ones, so the text
             // is well-formed and its only damage is its depth.
             WriteText(file, "{\"k\": " + std::string(200000, '[') + std::string(200000, ']') + "}");
         }},
        {"huge", true,
         [](const fs::path& file) {
             WriteText(file, "{}");
             // Grows the file to 4 GiB (4 shifted left by 30) without writing its bytes.
             fs::resize_file(file, std::uintmax_t{4} << 30);  // sparse
         }},
        {"of the wrong types", false,
         [](const fs::path& file) {
             // One callback serves both documents: the filename chooses which text of wrong-typed
             // values is written.
             WriteText(file, file.filename() == "defaults.json"
                                 ? R"({"AmbrelAppSettings": "yes", "RatingPromptUseCount": [1]})"
                                 : R"({"camera": "3", "photos": 4294967299})");
         }},
        {"read-only", false,
         [&sound](const fs::path& file) {
             // The read-only document keeps its sound text, so it can still be read; only writing
             // to it is refused.
             WriteText(file, sound.at(file.filename().string()));
             fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         }},
    };
    // Each damage is applied to each document in turn while the other stays sound: 6 × 2 = 12
    // runs, each in a fresh config folder.
    for (const Damage& damage : damages) {
        for (const auto& [damaged, text] : sound) {
            SCOPED_TRACE(damaged + " " + damage.name);
            const fs::path config = folder / "config" / "tavorin";
            // Config and shots are wiped so that an aside copy or a screenshot left by the
            // previous run cannot satisfy this run's checks.
            fs::remove_all(folder / "config");
            fs::remove_all(folder / "shots");
            fs::create_directories(config);
            for (const auto& [file, soundText] : sound)
                if (file != damaged) WriteText(config / file, soundText);
            damage.make(config / damaged);

            std::string err;
            ASSERT_EQ(Run(&err), 0) << err;
            const auto shot = platform::DecodeImageFile((folder / "shots" / "start.png").string());
            ASSERT_TRUE(shot) << "the first screen is shown";
            EXPECT_EQ(shot->bitmap.width, 750u);

            // The settings are written at every start; the access answers only once the person
            // answers the access screen, and the damaged document waits aside until then.
            const bool written = damaged == "defaults.json";
            // Counts the files whose names start with the damaged name plus ".corrupt-"; rfind at
            // position 0 is a starts-with test.
            std::size_t aside = 0;
            for (const auto& entry : fs::directory_iterator(config))
                aside += entry.path().filename().string().rfind(damaged + ".corrupt-", 0) == 0;
            // Only set-aside damage to the settings document leaves a copy aside, because only
            // that document is rewritten during the run.
            EXPECT_EQ(aside, damage.setAside && written ? 1u : 0u);
            if (damage.setAside) {
                // Exactly one line of standard error names the damaged path, so the damage is
                // reported and reported only once.
                EXPECT_EQ(LinesNaming(err, (config / damaged).string()), 1u) << err;
                if (written) {
                    EXPECT_TRUE(fs::is_regular_file(config / damaged)) << "a fresh document";
                }
            }
        }
    }
}

}  // namespace
