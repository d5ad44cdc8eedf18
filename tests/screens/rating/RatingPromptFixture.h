/*
 * Gives each rating-prompt test a prompt whose services read or append fixture fields: the
 * defaults store sits in a per-test temporary folder, and the clock, logger and URL opener are
 * lambdas over `clock`, `logs`, `opened` and `openerWorks`. A test therefore steers the prompt by
 * changing those fields, before or after `Launch`. `SetUp` must run before `Services`, which hands
 * out the raw store pointer. `TearDown` destroys the prompt and drains the loop before the store
 * and folder go.
 */
#pragma once
// A rating prompt over a defaults file of its own, a fixed wall clock (moved by the test), the
// manual run-loop clock, recorded log lines, opened addresses and delegate messages.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "screens/rating/RatingPrompt.h"
#include "support/HangGuard.h"

// Records each notification as a short word in `told`, in arrival order, and keeps every error
// passed in; the two should-flags answer the prompt's questions and start at yes.
class RecordingDelegate : public RatingPromptDelegate {
public:
    std::vector<std::string> told;
    std::vector<NSErrorPtr> errors;
    bool shouldPrompt = true, shouldOpen = true;
    void ratingPromptDidDetectAppUpdate() override { told.push_back("update"); }
    bool ratingPromptShouldPromptForRating() override { return shouldPrompt; }
    void ratingPromptDidPromptForRating() override { told.push_back("prompted"); }
    void ratingPromptCouldNotConnectToAppStore(const NSErrorPtr& error) override {
        told.push_back("failed");
        errors.push_back(error);
    }
    void ratingPromptUserDidAttemptToRateApp() override { told.push_back("rate"); }
    bool ratingPromptShouldOpenAppStore() override { return shouldOpen; }
    void ratingPromptUserDidDeclineToRateApp() override { told.push_back("decline"); }
    void ratingPromptUserDidRequestReminderToRateApp() override { told.push_back("remind"); }
};

class RatingPromptFixture : public ::testing::Test {
protected:
    static constexpr double kDay = 86400;

    void SetUp() override {
        // The process id and test name keep separate runs and tests off one defaults file; a
        // leftover folder of that name is removed first.
        dir =
            std::filesystem::temp_directory_path() / ("tavorin-rating-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // The main loop's clock starts at zero and moves only when a test drives it.
        loop.useManualClock(0);
        loop.setSettleLimit(hangguard::SettleLimit());
        store = std::make_unique<UserDefaults>(dir / "defaults.json");
    }
    void TearDown() override {
        // The prompt is destroyed before the loop is drained, so work it queued runs while its
        // store still exists.
        prompt.reset();
        loop.runUntilIdle();
        loop.useRealClock();
        store.reset();
        std::filesystem::remove_all(dir);
    }

    RatingPromptServices Services() {
        RatingPromptServices s;
        s.defaults = store.get();
        // Read at each call, so moving `clock` after launch is seen by the prompt.
        s.now = [this] { return clock; };
        s.log = [this](const std::string& line) { logs.push_back(line); };
        s.openURL = [this](const std::string& url) {
            opened.push_back(url);
            // The prompt is told the opener succeeded or failed according to `openerWorks`, read
            // at the time of the call.
            return openerWorks;
        };
        s.lookupAddress = lookupAddress;
        s.reviewAddress = "https://store.test/review/{id}";
        s.applicationVersion = version;
        return s;
    }
    // A prompt configured as the application configures it, launched.
    RatingPrompt& Launch(RatingPromptServices services) {
        // Any earlier prompt is destroyed and its queued work drained before the new one is made.
        prompt.reset();
        loop.runUntilIdle();
        prompt = std::make_unique<RatingPrompt>(std::move(services));
        prompt->setDelegate(&delegate);
        prompt->setUsesUntilPrompt(7);
        prompt->setDaysUntilPrompt(3);
        prompt->setRemindPeriod(7);
        prompt->setAppStoreCountry("US");
        // The loopback store answers however long a busy machine takes it.
        prompt->setLookupTimeout(hangguard::SecondsLeft());
        loop.runUntilIdle();  // the queued launch
        return *prompt;
    }
    RatingPrompt& Launch() { return Launch(Services()); }
    // Turns the main queue until the look-up's outcome has come.
    void AwaitOutcome() {
        // Each poll runs one loop pass then sleeps a millisecond; the test fails if a look-up is
        // still in progress when the hang guard gives up.
        ASSERT_TRUE(hangguard::WaitUntil([this] { return !prompt->checkingForPrompt(); },
                                         [this] {
                                             loop.runOnce();
                                             std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                         }))
            << "no outcome";
    }
    bool Logged(const std::string& fragment) const {
        // An empty fragment matches as soon as any line is logged.
        for (const std::string& line : logs)
            if (line.find(fragment) != std::string::npos) return true;
        return false;
    }

    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    std::filesystem::path dir;
    std::unique_ptr<UserDefaults> store;
    double clock = 1.8e9;
    std::optional<std::string> lookupAddress = std::string();  // none unless a test sets one
    std::string version = "1.9";
    bool openerWorks = true;
    std::vector<std::string> logs, opened;
    RecordingDelegate delegate;
    std::unique_ptr<RatingPrompt> prompt;
};
