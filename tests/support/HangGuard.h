#pragma once
// The one real-time bound of the waits inside a test that only guard against a hang: an answer
// that never comes, a program that never ends, work on the manual clock that never lands. Such
// a wait is no check of speed: a busy machine must make the test slower, never red. So every one
// of them gives up at the same moment, the test's deadline, set from the suite's own limit on a
// test: three quarters of that limit after the test began, so that a hang fails naming what it
// waited for before the suite kills the test without a word, with time left to report and tidy.
//
// The limit is stated once, in the build (TAVORIN_TEST_TIME_LIMIT in cmake/Tavorin.cmake): CTest
// holds every test to it and hands it to the test in the environment variable of that name; a
// test program run by hand, without it, takes the build's number.
//
// A wait that is part of what is tested (a timeout of the program's own, such as the shutter's
// wait for the camera) is not a hang guard: the manual clock drives it, not this.
//
//     EXPECT_TRUE(hangguard::WaitUntil([&] { return done; }, [&] { loop.runUntilIdle(); }))
//         << "the save never answered";
//     RunShell(hangguard::ShellTimeout() + "'" TAVORIN_EXECUTABLE "' --headless --settle-limit " +
//              hangguard::SettleLimitArgument() + " ...", err);
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#ifndef TAVORIN_TEST_TIME_LIMIT_OF_THE_BUILD
#error "the build states the suite's limit on a test (cmake/Tavorin.cmake)"
#endif

namespace hangguard {

using Clock = std::chrono::steady_clock;

// The share of the suite's limit the guards wait: the rest is the time a failed test takes to
// say so and tidy up (a program killed, its folder removed) before the suite's own kill.
inline constexpr double kShareOfTheLimit = 0.75;

// The suite's limit on one test, in seconds.
inline double TestTimeLimit() {
    if (const char* handed = std::getenv("TAVORIN_TEST_TIME_LIMIT")) {
        char* end = nullptr;
        const double seconds = std::strtod(handed, &end);
        if (end != handed && *end == '\0' && seconds > 0) return seconds;
        ADD_FAILURE() << "TAVORIN_TEST_TIME_LIMIT is \"" << handed << "\", not seconds above 0";
    }
    return TAVORIN_TEST_TIME_LIMIT_OF_THE_BUILD;
}

// When the running test began (from now outside a test, in a suite's set-up).
inline Clock::time_point TestStart() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!test) return Clock::now();
    // The test framework times the start on the system clock.
    const auto began =
        std::chrono::system_clock::time_point(std::chrono::milliseconds(test->result()->start_timestamp()));
    return Clock::now() - std::chrono::duration_cast<Clock::duration>(std::chrono::system_clock::now() - began);
}

// The moment every guard of the running test gives up.
inline Clock::time_point Deadline() {
    return TestStart() + std::chrono::duration_cast<Clock::duration>(
                             std::chrono::duration<double>(kShareOfTheLimit * TestTimeLimit()));
}

// The seconds left until the deadline; at least one, so that what is handed on as a bound is
// always one (a time limit of 0 means none to some commands).
inline double SecondsLeft() { return std::max(1.0, std::chrono::duration<double>(Deadline() - Clock::now()).count()); }

// Runs `step` (a pass of a run loop, a short sleep) until `done` holds or the deadline passes;
// whether it holds. The caller's failure says what it waited for.
template <typename Done, typename Step>
bool WaitUntil(Done&& done, Step&& step) {
    const Clock::time_point deadline = Deadline();
    while (!done()) {
        if (Clock::now() >= deadline) return done();
        step();
    }
    return true;
}
// The same, sleeping `pause` between the looks.
template <typename Done>
bool WaitUntil(Done&& done, std::chrono::milliseconds pause = std::chrono::milliseconds(1)) {
    return WaitUntil(done, [pause] { std::this_thread::sleep_for(pause); });
}

// Seconds as a command line takes them.
inline std::string Argument(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", std::max(1.0, seconds));
    return text;
}

// `timeout N ` before a shell command, which then ends (status 124) at the deadline.
inline std::string ShellTimeout() { return "timeout " + Argument(SecondsLeft()) + " "; }

// The bound of one settling of the manual clock (a script's step waiting for the work it
// started, a harness's move of the clock): half the seconds left, so that a step whose work
// never ends stops the script or the test naming it well before the program or the test is
// ended at the deadline.
inline double SettleLimit() { return SecondsLeft() / 2; }
inline std::string SettleLimitArgument() { return Argument(SettleLimit()); }

}  // namespace hangguard
