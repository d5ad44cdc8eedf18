// The tests' one real-time bound: a test is handed the limit the suite holds it to, and what it
// waits for that never comes (a program that never ends, an answer) gives up at the guard's
// share of that limit, before the suite ends the test. Run only as registered, under a short
// limit of its own (tests/tools/CMakeLists.txt).
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/HangGuard.h"
#include "support/ShellRun.h"

namespace {

double SecondsSince(hangguard::Clock::time_point start) {
    return std::chrono::duration<double>(hangguard::Clock::now() - start).count();
}

TEST(HangGuard, ATestIsHandedTheLimitItRunsUnder) {
    EXPECT_EQ(hangguard::TestTimeLimit(), TAVORIN_HANDED_LIMIT);
    EXPECT_NEAR(std::chrono::duration<double>(hangguard::Deadline() - hangguard::TestStart()).count(),
                hangguard::kShareOfTheLimit * TAVORIN_HANDED_LIMIT, 0.01);
    EXPECT_LE(hangguard::SecondsLeft(), hangguard::kShareOfTheLimit * TAVORIN_HANDED_LIMIT);
    EXPECT_LT(hangguard::SettleLimit(), hangguard::SecondsLeft());

    // A limit that is no number of seconds is said, and the build's holds meanwhile.
    const char* given = std::getenv("TAVORIN_TEST_TIME_LIMIT");
    const std::string handed = given ? given : "";
    for (const char* bad : {"", "0", "-5", "ten", "60s"}) {
        ::setenv("TAVORIN_TEST_TIME_LIMIT", bad, 1);
        double limit = 0;
        EXPECT_NONFATAL_FAILURE(limit = hangguard::TestTimeLimit(), "not seconds above 0");
        EXPECT_EQ(limit, TAVORIN_TEST_TIME_LIMIT_OF_THE_BUILD) << '"' << bad << '"';
    }
    if (given) ::setenv("TAVORIN_TEST_TIME_LIMIT", handed.c_str(), 1);
    else ::unsetenv("TAVORIN_TEST_TIME_LIMIT");
}

TEST(HangGuard, WhatNeverEndsGivesUpBeforeTheTestsLimit) {
    const double guard = hangguard::kShareOfTheLimit * TAVORIN_HANDED_LIMIT;
    const auto start = hangguard::TestStart();

    // A program run under the guard's time limit is ended at the deadline (status 124).
    const auto err = std::filesystem::temp_directory_path() / ("tavorin-hang-guard-" + std::to_string(::getpid()));
    const shellrun::ShellOutcome never = shellrun::RunShell(hangguard::ShellTimeout() + "sleep 3600", err);
    EXPECT_EQ(never.status, 124) << never.err;
    EXPECT_GE(SecondsSince(start), guard - 1);

    // A wait for an answer that never comes gives up, at once past the deadline.
    int looks = 0;
    EXPECT_FALSE(hangguard::WaitUntil([&looks] { return ++looks < 0; }));
    EXPECT_GE(SecondsSince(start), guard);
    EXPECT_GE(looks, 1);
}

}  // namespace
