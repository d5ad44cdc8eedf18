// Scripts of input run headless on the manual clock: a tap reaches a button whose new look
// the script's screenshot shows; a press holds its finger down until its release; what a tap
// started on another thread has landed before the next line and before the script ends; lines
// it cannot run, or whose work would not end, stop the script with their number.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <sstream>
#include <thread>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/imageio/ImageIO.h"
#include "platform/uikit/UIScriptRunner.h"
#include "support/TouchHarness.h"

namespace {

// Each case has a red button at (100, 500) points, 100 by 60, whose touch-up inside counts a tap
// and turns it green, and a folder named by process id for the script's screenshots, removed after
// the case.
class ScriptRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() / ("tavorin-script-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        button = addButton(*ui.window, CGRectMake(100, 500, 100, 60));
        button->setBackgroundColor(UIColor::colorWithRed(1, 0, 0, 1));
        button->addTarget(
            this,
            [this](UIControl& sender, const UIEvent*) {
                ++taps;
                sender.setBackgroundColor(UIColor::colorWithRed(0, 1, 0, 1));
            },
            UIControlEventTouchUpInside);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    // A new runner for each script, so a finger held by one script is not carried to the next; the
    // clock in ui.driver is shared by all of them.
    bool run(const std::string& script, std::string* error = nullptr) {
        std::istringstream in(script);
        return UIScriptRunner(*ui.driver, folder.string()).run(in, error);
    }

    TouchHarness ui;
    std::filesystem::path folder;
    std::shared_ptr<UIButton> button;
    int taps = 0;
};

}  // namespace

TEST_F(ScriptRunnerTest, AScriptTapsAButtonAndWritesItsScreenshot) {
    std::string error;
    ASSERT_TRUE(
        run("# the button\n\nshot before.png\ntap 150 530\nwait 0.5\n  drag 10 10 20 20 0.1\nkey Ctrl+Up\n"
            "shot after.png\n",
            &error))
        << error;
    // A tap takes 0.05 s of the clock, the wait 0.5 and the drag its 0.1, while comments, blank
    // lines, the key and the shots take none: 0.65 in all. The drag from (10, 10) is far from the
    // button, so one tap is counted.
    EXPECT_EQ(taps, 1);
    EXPECT_DOUBLE_EQ(ui.driver->now(), 0.05 + 0.5 + 0.1);
    for (auto [name, expected] :
         {std::pair{"before.png", CGColor{1, 0, 0, 1}}, std::pair{"after.png", CGColor{0, 1, 0, 1}}}) {
        auto decoded = platform::DecodeImageFile((folder / name).string());
        ASSERT_TRUE(decoded) << name;
        const std::uint8_t* p = decoded->bitmap.pixel(300, 1060);  // (150, 530) points
        expectColor({p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0}, expected, name);
    }
}

TEST_F(ScriptRunnerTest, APressHoldsTheFingerDownThroughWaitsAndScreenshotsUntilItsRelease) {
    // One runner across the calls, so the finger pressed in the first stays held for the later
    // ones.
    UIScriptRunner runner(*ui.driver, folder.string());
    auto line = [&](const std::string& text, std::string* error) {
        std::istringstream in(text);
        return runner.run(in, error);
    };
    std::string error;
    ASSERT_TRUE(line("press 150 530\nwait 1\nshot held.png\n", &error)) << error;
    EXPECT_EQ(taps, 0) << "the button is not pressed through while the finger is held";
    EXPECT_TRUE(button->isHighlighted()) << "the held finger highlights the button";
    EXPECT_TRUE(std::filesystem::exists(folder / "held.png"));
    // Another tap, drag or press while it is held would be the same finger.
    for (const char* text : {"tap 150 530", "drag 1 2 3 4 0.1", "press 150 530"}) {
        EXPECT_FALSE(line(text, &error)) << text;
        EXPECT_NE(error.find("while a finger is"), std::string::npos) << error;
    }
    // Each refused line leaves the held finger as it was, so the button is still untapped.
    EXPECT_EQ(taps, 0);
    ASSERT_TRUE(line("release\n", &error)) << error;
    EXPECT_EQ(taps, 1) << "the release lifts the finger on the button";
    EXPECT_FALSE(button->isHighlighted());
}

TEST_F(ScriptRunnerTest, ALineItCannotRunStopsTheScriptWithItsNumber) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"tap 150", "line 2: tap takes x and y"},
        {"tap 150 530 1", "line 2: tap takes x and y"},
        {"tap 150 nan", "line 2: tap takes x and y"},
        {"tap 150 5x", "line 2: tap takes x and y"},
        {"drag 1 2 3 4 -1", "line 2: drag takes x1 y1 x2 y2 and the seconds (not negative)"},
        {"wait -0.5", "line 2: wait takes the seconds (not negative)"},
        {"key Hyper", "line 2: no key is named Hyper"},
        {"key", "line 2: key takes one key name"},
        {"shot ../out.png", "line 2: a screenshot is a plain file name ending in .png: ../out.png"},
        {"shot out.jpg", "line 2: a screenshot is a plain file name ending in .png: out.jpg"},
        {"press 150", "line 2: press takes x and y"},
        {"release", "line 2: release without a held finger (press first)"},
        {"release now", "line 2: release takes nothing"},
        {"jump 3", "line 2: unknown command jump"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(run(std::string("wait 1\n") + c.line + "\ntap 150 530\n", &error)) << c.line;
        EXPECT_EQ(error, c.message);
    }
    EXPECT_EQ(taps, 0) << "nothing after a bad line runs";
    // Each script ran only its wait of one second, so the clock reads one second a case, 14 in
    // all.
    EXPECT_DOUBLE_EQ(ui.driver->now(), std::size(cases)) << "everything before it does";

    std::string error;
    // With the folder gone, the shot on the first line cannot be written.
    std::filesystem::remove_all(folder);
    EXPECT_FALSE(run("shot gone.png\n", &error));
    EXPECT_TRUE(error.starts_with("line 1: ")) << error;
    // A script file that cannot be read fails, naming its path.
    EXPECT_FALSE(UIScriptRunner(*ui.driver, ".").runFile((folder / "none.txt").string(), &error));
    EXPECT_EQ(error, "cannot read the script " + (folder / "none.txt").string());
}

// The button's tap hands slow work to another queue, which then paints the button blue.
TEST_F(ScriptRunnerTest, WhatATapStartedLandsBeforeTheNextLineAndTheEnd) {
    auto queue = dispatch_queue_create("tavorin.test.loading");
    auto slow = addButton(*ui.window, CGRectMake(100, 300, 100, 60));
    int painted = 0;
    // The tap returns at once; the paint reaches the main queue at least 150 ms of real time
    // later, whatever the manual clock reads.
    slow->addTarget(
        this,
        [&](UIControl& sender, const UIEvent*) {
            dispatch_async(queue, [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(150));  // a busy machine
                dispatch_async(dispatch_get_main_queue(), [&] {
                    ++painted;
                    sender.setBackgroundColor(UIColor::colorWithRed(0, 0, 1, 1));
                });
            });
        },
        UIControlEventTouchUpInside);
    std::string error;
    // The shot shows blue only if the first tap's work landed before it, and painted is 2 only if
    // the second tap's work landed before run returned.
    ASSERT_TRUE(run("tap 150 330\nshot loaded.png\ntap 150 330\n", &error)) << error;
    EXPECT_EQ(painted, 2) << "the last tap's work too";
    auto decoded = platform::DecodeImageFile((folder / "loaded.png").string());
    ASSERT_TRUE(decoded);
    const std::uint8_t* p = decoded->bitmap.pixel(300, 660);  // (150, 330) points
    expectColor({p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0}, CGColor{0, 0, 1, 1}, "loaded.png");
}

TEST_F(ScriptRunnerTest, WorkThatDoesNotEndWithinTheLimitStopsTheScriptNamingIt) {
    // The block on the stuck queue waits on the future until the gate opens; a shared future is
    // copyable, so the lambda holding it is too.
    std::promise<void> open;
    auto stuck = dispatch_queue_create("tavorin.test.stuck");
    dispatch_async(stuck, [gate = open.get_future().share()] { gate.wait(); });
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    const NSTimeInterval limit = loop.settleLimit();
    // The limit is shortened so the case gives up after 0.2 s, and put back before the checks.
    loop.setSettleLimit(0.2);
    std::string error;
    EXPECT_FALSE(run("# held\nwait 1\ntap 150 530\n", &error));
    loop.setSettleLimit(limit);
    EXPECT_EQ(error, "line 2: still waiting after 0.2 s for work under way: tavorin.test.stuck");
    EXPECT_EQ(taps, 0);
    // Opening the gate lets the blocked block return; the empty synchronous block then waits its
    // turn on the queue before the case ends.
    open.set_value();
    dispatch_sync(stuck, [] {});
}
