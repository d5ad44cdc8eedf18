// The application's end by each of its ways, each in a process of its own, with a block of the
// application's still running on another queue: a headless script's end (with a camera's frame
// still being handled), a line that cannot run, a closed window, SIGTERM to a shown window and
// a failed launch each let the block finish while the application's objects are there and end
// with their own status; a script stopped by its settle limit abandons the work, says so and
// ends with status 2 without tearing anything down under it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SDL.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/uikit/UIApplicationMain.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "support/HangGuard.h"

namespace fs = std::filesystem;

namespace {

using ::testing::AllOf;
using ::testing::ContainsRegex;
using ::testing::ExitedWithCode;
using ::testing::HasSubstr;
using ::testing::Not;

// Real time, as on a busy machine: the block is still running when the application ends.
void Slowly() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

// The application: its window, and the work its launch starts, which at its end uses the
// delegate (as a completion handed to a queue uses its screen).
class WorkingDelegate : public UIApplicationDelegate {
public:
    using Work = std::function<void(WorkingDelegate*)>;
    WorkingDelegate(Work work, bool launches) : work_(std::move(work)), launches_(launches) {}
    ~WorkingDelegate() override { std::fputs("the application's objects went\n", stderr); }

    bool application(UIApplication&, const UIApplicationLaunchOptions&) override {
        window_ = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        window_->makeKeyAndVisible();
        work_(this);
        return launches_;
    }

    void applicationWillTerminate(UIApplication&) override {
        if (onTerminate) onTerminate();
    }

    // The work's end, on its worker thread.
    void landed() {
        landings_ += 1;
        std::fputs("the work landed\n", stderr);
    }

    // What the case does as the application terminates, once the end has been asked for.
    std::function<void()> onTerminate;

private:
    Work work_;
    bool launches_;
    std::shared_ptr<UIWindow> window_;
    std::atomic<int> landings_{0};
};

// Slow work on a queue, as a save or an access request is.
void SlowWork(WorkingDelegate* delegate) {
    dispatch_async(dispatch_queue_create("tavorin.test.saving"), [delegate] {
        Slowly();
        delegate->landed();
    });
}

// A camera's frame whose handling is slow: not work a manual clock waits for.
void SlowFrame(WorkingDelegate* delegate) {
    auto started = std::make_shared<std::promise<void>>();
    {
        DispatchContinuousSource frames;
        dispatch_async(dispatch_queue_create("tavorin.test.frames"), [delegate, started] {
            started->set_value();
            Slowly();
            delegate->landed();
        });
    }
    started->get_future().wait();
}

// Work that never ends.
void StuckWork(WorkingDelegate*) {
    dispatch_async(dispatch_queue_create("tavorin.test.stuck"), [] { std::promise<void>().get_future().wait(); });
}

// Ends the shown window's run a moment after the launch, as a person or the system does.
void CloseWindowSoon(std::function<void()> close) {
    NSTimer::scheduledTimerWithTimeInterval(0.05, false, [close = std::move(close)](NSTimer&) { close(); });
}

// The end's own limit, the hang guard's: the suite's limit is the only one that counts.
NSTimeInterval Patient() { return hangguard::SettleLimit(); }

class ApplicationEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        folder = fs::temp_directory_path() / ("tavorin-application-end-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // The options of a headless run of the script.
    UIApplicationRunOptions Headless(const std::string& script, NSTimeInterval settleLimit = Patient()) const {
        std::ofstream(folder / "script.txt") << script;
        UIApplicationRunOptions options;
        options.headless = true;
        options.script = (folder / "script.txt").string();
        options.screenshots = folder.string();
        options.settleLimit = settleLimit;
        return options;
    }

    // The options of a shown window under SDL's offscreen driver.
    static UIApplicationRunOptions Shown() {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        NSRunLoop::mainRunLoop().setSettleLimit(Patient());
        return UIApplicationRunOptions{};
    }

    // The run as the program makes it, then the process's exit, its objects going.
    [[noreturn]] static void Run(const UIApplicationRunOptions& options, WorkingDelegate::Work work,
                                 bool launches = true) {
        const int status =
            UIApplicationMain(options, std::make_unique<WorkingDelegate>(std::move(work), launches), std::cerr);
        std::exit(status);
    }

    fs::path folder;
};

// What each way out that finishes the work shows: it landed before anything went.
auto Finished() {
    return AllOf(ContainsRegex("the work landed\n.*the application's objects went\n"),
                 Not(HasSubstr("left unfinished")));
}

TEST_F(ApplicationEndTest, AScriptsEndLetsAFrameStillBeingHandledFinish) {
    EXPECT_EXIT(Run(Headless("wait 0.1\n"), SlowFrame), ExitedWithCode(0), Finished());
}

TEST_F(ApplicationEndTest, ALineThatCannotRunEndsWithStatusTwoOnceAFrameStillBeingHandledLanded) {
    EXPECT_EXIT(Run(Headless("tap 1\n"), SlowFrame), ExitedWithCode(UIApplicationExitUsage),
                AllOf(HasSubstr("line 1"), Finished()));
}

TEST_F(ApplicationEndTest, AClosedWindowEndsOnceTheWorkLanded) {
    EXPECT_EXIT(Run(Shown(),
                    [](WorkingDelegate* delegate) {
                        SlowWork(delegate);
                        CloseWindowSoon([] {
                            SDL_Event quit{};
                            quit.type = SDL_QUIT;
                            SDL_PushEvent(&quit);
                        });
                    }),
                ExitedWithCode(0), Finished());
}

TEST_F(ApplicationEndTest, SIGTERMToAShownWindowEndsOnceTheWorkLanded) {
    EXPECT_EXIT(Run(Shown(),
                    [](WorkingDelegate* delegate) {
                        SlowWork(delegate);
                        CloseWindowSoon([] { ::raise(SIGTERM); });
                    }),
                ExitedWithCode(0), Finished());
}

// A signal sent from outside a moment after the launch, as a terminal's Ctrl+C or a
// supervisor's SIGTERM is.
void SignalSoon(int signal) {
    std::thread([signal] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::kill(::getpid(), signal);
    }).detach();
}

// A headless script, the program's automation, ended by SIGINT or SIGTERM: it stops where it
// is, says so, and ends as a closed window does, once the work under way has landed. It died
// by the signal at once, the work unfinished.
TEST_F(ApplicationEndTest, SIGINTOrSIGTERMToAHeadlessScriptStopsItAndEndsOnceTheWorkLanded) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        EXPECT_EXIT(Run(Headless("wait 1000\nwait 1\n"),
                        [signal](WorkingDelegate* delegate) {
                            SlowWork(delegate);
                            SignalSoon(signal);
                        }),
                    ExitedWithCode(0),
                    AllOf(HasSubstr(std::string("line 1: stopped by ") + (signal == SIGINT ? "SIGINT" : "SIGTERM")),
                          Finished()));
    }
}

// A second signal while the end waits for work that does not end takes the signal's own
// course, as a person pressing Ctrl+C again expects. It comes as the application terminates,
// so that the first has been taken however slowly the machine runs.
TEST_F(ApplicationEndTest, ASecondSignalDuringTheEndEndsTheProgramAsTheSignalDoes) {
    EXPECT_EXIT(Run(Headless("wait 1000\n"),
                    [](WorkingDelegate* delegate) {
                        StuckWork(delegate);
                        SignalSoon(SIGTERM);
                        delegate->onTerminate = [] { ::kill(::getpid(), SIGTERM); };
                    }),
                ::testing::KilledBySignal(SIGTERM), HasSubstr("line 1: stopped by SIGTERM"));
}

TEST_F(ApplicationEndTest, AFailedLaunchEndsOnceTheWorkLanded) {
    EXPECT_EXIT(Run(Headless("wait 1\n"), SlowWork, false), ExitedWithCode(UIApplicationExitFailure),
                AllOf(HasSubstr("the application did not launch"), Finished()));
}

TEST_F(ApplicationEndTest, AScriptStoppedByItsSettleLimitAbandonsTheWorkAndTearsNothingDown) {
    EXPECT_EXIT(
        Run(Headless("wait 1\n", 0.2), StuckWork), ExitedWithCode(UIApplicationExitUsage),
        AllOf(HasSubstr("line 1: still waiting after 0.2 s for work under way: tavorin.test.stuck\n"),
              HasSubstr("tavorin: ending after 0.2 s with work under way left unfinished: tavorin.test.stuck\n"),
              Not(HasSubstr("the application's objects went"))));
}

}  // namespace
