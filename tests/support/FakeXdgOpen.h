#pragma once
// A desktop whose `xdg-open` the test writes: a real shell script first in PATH (or none at all)
// for the life of the object, which records its process and arguments and then runs the given
// body ("exit 3", "kill -9 $$"). `waitForOutcome` turns the harness's loop until the program's
// outcome has arrived: an alert shown, or (where none is expected) the script ended and reaped.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "platform/uikit/UIAlertPresentation.h"
#include "support/HangGuard.h"
#include "support/TouchHarness.h"

class FakeXdgOpen {
public:
    // No body: no `xdg-open` anywhere in PATH.
    explicit FakeXdgOpen(std::optional<std::string> body) {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavorin-xdg-open-XXXXXX").string();
        EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        if (body) {
            const auto script = folder_ / "xdg-open";
            std::ofstream(script) << "#!/bin/sh\n"
                                     "printf '%s\\n' \"$@\" > '"
                                  << (folder_ / "args").string() << "'\necho $$ > '" << (folder_ / "pid").string()
                                  << "'\n"
                                  << *body << "\n";
            ::chmod(script.c_str(), 0755);
        }
        if (const char* path = std::getenv("PATH")) savedPath_ = path;
        ::setenv("PATH", folder_.c_str(), 1);
    }
    ~FakeXdgOpen() {
        ::setenv("PATH", savedPath_.c_str(), 1);
        std::filesystem::remove_all(folder_);
    }
    FakeXdgOpen(const FakeXdgOpen&) = delete;
    FakeXdgOpen& operator=(const FakeXdgOpen&) = delete;

    // The arguments the script was given, a line each.
    std::string arguments() const {
        std::ifstream in(folder_ / "args");
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // The alert that came of the launch. A real program runs beside the test, in real time.
    // Where an alert is expected, it is waited for however long the machine takes. Where none
    // is, the wait ends once the script has ended (or never started) and its outcome has had a
    // moment to arrive: an outcome later than that can only let a wrong alert pass unseen,
    // never fail a right run.
    UIAlertPresentation* waitForOutcome(TouchHarness& ui, bool alertExpected = true) const {
        using Clock = std::chrono::steady_clock;
        std::optional<Clock::time_point> ended;
        UIAlertPresentation* shown = nullptr;
        const bool came = hangguard::WaitUntil(
            [&] {
                if ((shown = UIAlertPresentation::shown())) return true;
                if (!ended && hasEnded()) ended = Clock::now();
                return !alertExpected && ended && Clock::now() - *ended > std::chrono::milliseconds(300);
            },
            [&ui] {
                ui.advance(0.01);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            });
        if (!came)
            ADD_FAILURE() << (ended ? "the stand-in xdg-open ended, but no alert came of it"
                                    : "the stand-in xdg-open never ended");
        return shown;
    }

private:
    // Started, ended and reaped; or there is no script to start.
    bool hasEnded() const {
        if (!std::filesystem::exists(folder_ / "xdg-open")) return true;
        std::ifstream in(folder_ / "pid");
        long pid = 0;
        if (!(in >> pid) || pid <= 0) return false;
        return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
    }

    std::filesystem::path folder_;
    std::string savedPath_;
};
