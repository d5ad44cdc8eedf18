// The end of the process with work still under way on other threads, each case in a process of
// its own: the work in flight, what it asks of the main queue and what its answers start are
// finished before the process's objects go, while main-queue tasks that keep coming do not
// hold the end, and a continuous source's block already running is finished too; work that
// does not end within the limit is abandoned, named, with the status, and nothing is torn down
// under it, nor is the file it was writing (or just making) left beside its target; work that
// waits for the clock (a shutter press) goes on as the whole loop runs, on either clock, woken
// by whatever it waits on, and is named once with what it handed on; the end says what it waits
// for after a second however long one step takes; after the end no block starts, and one asked
// for in place still runs there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>
#include <thread>
#include <utility>

#include <unistd.h>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/PendingFiles.h"
#include "platform/foundation/ProcessEnd.h"
#include "support/HangGuard.h"

namespace fs = std::filesystem;

namespace {

using ::testing::AllOf;
using ::testing::ContainsRegex;
using ::testing::ExitedWithCode;
using ::testing::HasSubstr;
using ::testing::Not;

// Set once the process's own objects go, at its exit; a block that then still runs finds it.
std::atomic<bool> tornDown{false};
std::atomic<bool> sayTeardown{false};
struct TeardownWitness {
    ~TeardownWitness() {
        tornDown = true;
        if (sayTeardown) std::fputs("the process's objects went\n", stderr);
    }
} witness;

// Real time, as on a busy machine: the block is still running when the end comes.
void Slowly() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

// A block's last word: whether the process's objects were still there when it ended.
void Landed(const char* what) {
    std::fprintf(stderr, "%s %s\n", what, tornDown ? "ran on under the teardown" : "finished");
}

// The end's own limit, the hang guard's: the suite's limit is the only one that counts.
NSTimeInterval Patient() { return hangguard::SettleLimit(); }

class ProcessEndTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Each case's process: the work is started, then the process ends as the program does.
void EndWith(int status) {
    sayTeardown = true;
    std::exit(ProcessEnd::Finish(status, std::cerr));
}

TEST_F(ProcessEndTest, TheWorkInFlightAndWhatItStartsFinishBeforeTheProcesssObjectsGo) {
    EXPECT_EXIT(
        {
            NSRunLoop::mainRunLoop().setSettleLimit(Patient());
            auto saving = dispatch_queue_create("tavorin.test.saving");
            dispatch_async(saving, [saving] {
                Slowly();
                // It asks the main queue in place, and its answer there starts more work.
                dispatch_sync(dispatch_get_main_queue(), [] {});
                dispatch_async(dispatch_get_main_queue(), [saving] {
                    dispatch_async(saving, [] {
                        Slowly();
                        Landed("the follow-up");
                    });
                });
                Landed("the save");
            });
            EndWith(0);
        },
        ExitedWithCode(0),
        AllOf(HasSubstr("the save finished\n"), HasSubstr("the follow-up finished\n"),
              HasSubstr("the process's objects went"), Not(HasSubstr("under the teardown")),
              Not(HasSubstr("left unfinished"))));
}

TEST_F(ProcessEndTest, TasksThatKeepComingToTheMainQueueDoNotHoldTheEnd) {
    EXPECT_EXIT(
        {
            NSRunLoop::mainRunLoop().setSettleLimit(Patient());
            // A live camera's frames: each posts the next, so the main queue is never empty.
            std::function<void()> frame = [&frame] { dispatch_async(dispatch_get_main_queue(), frame); };
            frame();
            auto saving = dispatch_queue_create("tavorin.test.saving");
            dispatch_async(saving, [] {
                Slowly();
                Landed("the save");
            });
            EndWith(0);
        },
        ExitedWithCode(0), AllOf(HasSubstr("the save finished\n"), Not(HasSubstr("under the teardown"))));
}

TEST_F(ProcessEndTest, AContinuousSourcesBlockAlreadyRunningIsWaitedForToo) {
    EXPECT_EXIT(
        {
            NSRunLoop::mainRunLoop().setSettleLimit(Patient());
            std::promise<void> started;
            auto frames = dispatch_queue_create("tavorin.test.frames");
            {
                DispatchContinuousSource source;
                dispatch_async(frames, [&started] {
                    started.set_value();
                    Slowly();
                    Landed("the frame");
                });
            }
            started.get_future().wait();
            EndWith(0);
        },
        ExitedWithCode(0), AllOf(HasSubstr("the frame finished\n"), Not(HasSubstr("under the teardown"))));
}

TEST_F(ProcessEndTest, WorkThatDoesNotEndIsAbandonedNamedWithTheStatusAndNothingIsTornDownUnderIt) {
    // The stuck work is in the middle of a write: its temporary file goes with it. The case's
    // process starts this test again, and takes the name given to it.
    const char* given = std::getenv("TAVORIN_TEST_ABANDONED_WRITE");
    const fs::path temporary =
        given ? fs::path(given)
              : fs::temp_directory_path() / ("tavorin-process-end-" + std::to_string(::getpid()) + ".json.tmp-stuck");
    ::setenv("TAVORIN_TEST_ABANDONED_WRITE", temporary.c_str(), 1);
    EXPECT_EXIT(
        {
            NSRunLoop::mainRunLoop().setSettleLimit(0.2);
            auto stuck = dispatch_queue_create("tavorin.test.stuck");
            std::promise<void> writing;
            dispatch_async(stuck, [&writing, temporary] {
                std::ofstream(temporary) << "{\"half\":";
                PendingFiles::Arm(temporary.string());
                std::fputs("the write began\n", stderr);
                writing.set_value();
                std::promise<void>().get_future().wait();  // never answered
            });
            dispatch_async(stuck, [] { Landed("the queued block"); });
            writing.get_future().wait();
            EndWith(3);
        },
        ExitedWithCode(3),
        AllOf(HasSubstr("the write began\n"),
              HasSubstr("tavorin: ending after 0.2 s with work under way left unfinished: tavorin.test.stuck (2)\n"),
              Not(HasSubstr("the queued block")), Not(HasSubstr("the process's objects went"))));
    ::unsetenv("TAVORIN_TEST_ABANDONED_WRITE");
    EXPECT_FALSE(fs::exists(temporary)) << "the abandoned write's temporary file";
    fs::remove(temporary);
}

// The end abandons the work while a writer has made the file and not yet kept it; says
// whether the file went, then ends the process.
void AbandonWhileMaking(const fs::path& temporary) {
    std::promise<void> made;
    std::promise<void> abandoning;
    std::promise<void> kept;
    std::thread writer([&] {
        PendingFiles::Changing changing;
        std::ofstream(temporary) << "{";
        made.set_value();
        abandoning.get_future().wait();
        PendingFiles::Arm(temporary.string());
        kept.set_value();
    });
    made.get_future().wait();
    std::thread ending([&] {
        abandoning.set_value();
        PendingFiles::Abandon(hangguard::Deadline());
        std::fputs(fs::exists(temporary) ? "the file was left\n" : "the file went\n", stderr);
        kept.get_future().wait();
        ::_exit(0);
    });
    writer.join();
    ending.join();
}

// A write that had just made its temporary file but not yet kept it when the end abandoned the
// work left that file behind: the end's removal came between the two.
TEST_F(ProcessEndTest, AFileBeingMadeWhenTheEndAbandonsTheWorkIsRemovedOnceItIsKept) {
    const char* given = std::getenv("TAVORIN_TEST_FILE_BEING_MADE");
    const fs::path temporary =
        given ? fs::path(given)
              : fs::temp_directory_path() / ("tavorin-process-end-" + std::to_string(::getpid()) + ".json.tmp-made");
    ::setenv("TAVORIN_TEST_FILE_BEING_MADE", temporary.c_str(), 1);
    EXPECT_EXIT(AbandonWhileMaking(temporary), ExitedWithCode(0), HasSubstr("the file went\n"));
    ::unsetenv("TAVORIN_TEST_FILE_BEING_MADE");
    EXPECT_FALSE(fs::exists(temporary));
    fs::remove(temporary);
}

// A shutter press: its capture comes through a timer, its save runs on a queue, and the busy
// indicator leaves through another timer once the save is handed on; the press holds timed work
// from the start until the indicator has gone, and hands its save on by hand. Beside it, what
// the program runs of its own (a repeating timer, as the display link) goes on as it would.
void PressAndEnd(bool manualClock) {
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    if (manualClock) loop.useManualClock(0);
    loop.setSettleLimit(Patient());
    auto link = NSTimer::scheduledTimerWithTimeInterval(1.0 / 60, true, [](NSTimer&) {});
    auto press = std::make_shared<NSRunLoopTimedWork>("the photo just taken");
    auto saving = dispatch_queue_create("tavorin.test.saving");
    loop.performAfterDelay(nullptr, "capture", 0.3, [press, saving, &loop] {
        const NSRunLoopWork::Doing doing(press);
        dispatch_async(saving, [] {
            Slowly();
            Landed("the save");
        });
        loop.performAfterDelay(nullptr, "indicator", 0.4, [press] { std::fputs("the indicator went\n", stderr); });
    });
    press.reset();  // the capture's timer holds it from here, then the indicator's
    EndWith(0);
}

TEST_F(ProcessEndTest, WorkWaitingForTheClockGoesOnThroughTheLoopAndWhatItHandsOnFinishes) {
    for (const bool manual : {false, true}) {
        SCOPED_TRACE(manual ? "the manual clock" : "the real clock");
        EXPECT_EXIT(PressAndEnd(manual), ExitedWithCode(0),
                    AllOf(HasSubstr("the save finished\n"), HasSubstr("the indicator went\n"),
                          Not(HasSubstr("under the teardown")), Not(HasSubstr("left unfinished"))));
    }
}

// A press that waits on something of the loop's begun before it (a tap's focus still settling)
// and has no timer of its own left: the end runs the whole loop, as the program would, and the
// photo is taken when the focus settles.
void PressWaitingOnAnEarlierFocusAndEnd(bool manualClock) {
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    if (manualClock) loop.useManualClock(0);
    loop.setSettleLimit(Patient());
    auto press = std::make_shared<std::unique_ptr<NSRunLoopTimedWork>>();
    loop.performAfterDelay(nullptr, "focus settled", 0.3, [press] {
        std::fputs("the focus settled and the photo was taken\n", stderr);
        press->reset();
    });
    *press = std::make_unique<NSRunLoopTimedWork>("the photo just taken");
    EndWith(0);
}

TEST_F(ProcessEndTest, APressWaitingOnWhatBeganBeforeItRunsTheWholeLoopUntilItEnds) {
    for (const bool manual : {false, true}) {
        SCOPED_TRACE(manual ? "the manual clock" : "the real clock");
        EXPECT_EXIT(PressWaitingOnAnEarlierFocusAndEnd(manual), ExitedWithCode(0),
                    AllOf(HasSubstr("the focus settled and the photo was taken\n"), Not(HasSubstr("left unfinished"))));
    }
}

// The same press with work of the program's in flight beside it that posts nothing when it
// ends: the end slept on until its deadline, as nothing it waited on woke it. A block lasting
// 0.1 s held the photo to the end's first second, one lasting past the photo's timer held it to
// the limit. The long block here lasts until the photo is taken, however long that takes, so the
// case does not depend on how fast the machine runs.
void PressBesideSilentWorkAndEnd(bool untilThePhoto) {
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    loop.setSettleLimit(Patient());
    auto press = std::make_shared<std::unique_ptr<NSRunLoopTimedWork>>();
    auto taken = std::make_shared<std::promise<void>>();
    loop.performAfterDelay(nullptr, "focus settled", 0.3, [press, taken] {
        std::fputs("the photo was taken\n", stderr);
        press->reset();
        taken->set_value();
    });
    *press = std::make_unique<NSRunLoopTimedWork>("the photo just taken");
    dispatch_async(dispatch_queue_create("tavorin.test.silent"), [untilThePhoto, photo = taken->get_future().share()] {
        if (untilThePhoto) photo.wait_until(hangguard::Clock::now() + std::chrono::duration<double>(Patient()));
        else std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::fputs("the silent work ended\n", stderr);
    });
    EndWith(0);
}

TEST_F(ProcessEndTest, APressIsTakenWhenItsTimerFallsDueWhateverSilentWorkIsInFlightBesideIt) {
    for (const bool untilThePhoto : {false, true}) {
        SCOPED_TRACE(untilThePhoto ? "silent work lasting until the photo" : "silent work ending before the photo");
        EXPECT_EXIT(PressBesideSilentWorkAndEnd(untilThePhoto), ExitedWithCode(0),
                    AllOf(HasSubstr("the photo was taken\n"), HasSubstr("the silent work ended\n"),
                          Not(HasSubstr("left unfinished"))));
    }
}

// A press whose wait has a give-up of its own (the shutter's 2 s) while a tap's focus, begun
// before it, settles sooner: the photo is taken when the focus settles, as without the end. The
// end ran only the press's own timers, so the photo waited for the give-up, the focus unsettled.
void PressWithAGiveUpDuringAFocusAndEnd(bool manualClock) {
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    if (manualClock) loop.useManualClock(0);
    loop.setSettleLimit(Patient());
    auto press = std::make_shared<std::unique_ptr<NSRunLoopTimedWork>>();
    const auto take = [press](const char* how) {
        if (!*press) return;
        std::fprintf(stderr, "the photo was taken %s\n", how);
        press->reset();
    };
    loop.performAfterDelay(nullptr, "focus settled", 0.2, [take] { take("with the focus settled"); });
    *press = std::make_unique<NSRunLoopTimedWork>("the photo just taken");
    loop.performAfterDelay(nullptr, "give up", 2, [take] { take("unsettled, at the give-up"); });
    EndWith(0);
}

TEST_F(ProcessEndTest, AnEndDuringATapsFocusTakesThePhotoWhenTheFocusSettles) {
    for (const bool manual : {false, true}) {
        SCOPED_TRACE(manual ? "the manual clock" : "the real clock");
        EXPECT_EXIT(PressWithAGiveUpDuringAFocusAndEnd(manual), ExitedWithCode(0),
                    AllOf(HasSubstr("the photo was taken with the focus settled\n"), Not(HasSubstr("unsettled")),
                          Not(HasSubstr("left unfinished"))));
    }
}

// What the end writes, passed on to standard error, and whether a text came in it yet. The end
// writes from its watcher thread as well as from the main thread.
class HeardStream : public std::streambuf {
public:
    explicit HeardStream(std::string awaited) : awaited_(std::move(awaited)) {}
    // Waits (at most until the test's hang guard gives up) for the awaited text.
    bool waitForIt() {
        std::unique_lock lock(mutex_);
        return heardIt_.wait_until(lock, hangguard::Clock::now() + std::chrono::duration<double>(Patient()),
                                   [this] { return written_.find(awaited_) != std::string::npos; });
    }

private:
    int overflow(int c) override {
        if (c == traits_type::eof()) return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        std::fwrite(text, 1, static_cast<std::size_t>(count), stderr);
        {
            const std::lock_guard lock(mutex_);
            written_.append(text, static_cast<std::size_t>(count));
        }
        heardIt_.notify_all();
        return count;
    }

    std::string awaited_;
    std::mutex mutex_;
    std::condition_variable heardIt_;
    std::string written_;
};

// One step of the work on the main thread that takes long (a photo's full-resolution render):
// the end says what it waits for about a second after it began, once, while the step still
// runs. It said it only between steps, after the render. The step lasts until the line is
// heard, however long that takes on a busy machine.
TEST_F(ProcessEndTest, AnEndHeldByOneLongStepSaysWhatItWaitsForWhileTheStepRunsAndOnce) {
    EXPECT_EXIT(
        {
            NSRunLoop& loop = NSRunLoop::mainRunLoop();
            loop.setSettleLimit(Patient());
            static HeardStream heard("finishing the work under way before the end: the photo just taken\n");
            static std::ostream err(&heard);
            auto press = std::make_shared<std::unique_ptr<NSRunLoopTimedWork>>(
                std::make_unique<NSRunLoopTimedWork>("the photo just taken"));
            loop.performAfterDelay(nullptr, "render", 0.1, [press] {
                std::fputs(heard.waitForIt() ? "the render finished\n" : "the render never heard the end\n", stderr);
                press->reset();
            });
            sayTeardown = true;
            std::exit(ProcessEnd::Finish(0, err));
        },
        ExitedWithCode(0),
        AllOf(ContainsRegex("tavorin: finishing the work under way before the end: the photo just taken\n"
                            "(.|\n)*the render finished\n"),
              Not(ContainsRegex("finishing the work under way(.|\n)*finishing the work under way")),
              Not(HasSubstr("left unfinished"))));
}

// Work is named for what the person did: a block handed on for a piece of work, the main
// queue's tasks between blocks and the blocks they hand on in turn are all its, named once.
TEST_F(ProcessEndTest, WorkLeftUnfinishedIsNamedOnceByTheWorkItIsDoneFor) {
    EXPECT_EXIT(
        {
            NSRunLoop::mainRunLoop().setSettleLimit(0.3);
            auto library = dispatch_queue_create("tavorin.test.library");
            {
                const NSRunLoopWork::Doing import(std::make_shared<NSRunLoopWork>("the import"));
                dispatch_async(library, [library] {
                    dispatch_async(dispatch_get_main_queue(), [library] {
                        dispatch_async(library, [] { std::this_thread::sleep_for(std::chrono::seconds(5)); });
                    });
                });
                dispatch_async(library, [] { std::this_thread::sleep_for(std::chrono::seconds(5)); });
            }
            EndWith(3);
        },
        ExitedWithCode(3),
        AllOf(HasSubstr("tavorin: ending after 0.3 s with work under way left unfinished: the import\n"),
              Not(HasSubstr("tavorin.test.library"))));
}

// Named once: a press and the save it handed on are one photo under way, where the end said
// "the photo just taken (2)".
TEST_F(ProcessEndTest, WorkWaitingForAClockThatBringsNothingIsAbandonedNamedOnceWithWhatItHandedOn) {
    EXPECT_EXIT(
        {
            NSRunLoop::mainRunLoop().setSettleLimit(0.2);
            auto press = std::make_shared<NSRunLoopTimedWork>("the photo just taken");
            {
                const NSRunLoopWork::Doing doing(press);
                dispatch_async(dispatch_queue_create("tavorin.test.saving"),
                               [] { std::this_thread::sleep_for(std::chrono::seconds(5)); });
            }
            EndWith(3);
        },
        ExitedWithCode(3),
        AllOf(HasSubstr("tavorin: ending after 0.2 s with work under way left unfinished: the photo just taken\n"),
              Not(HasSubstr("the process's objects went"))));
}

TEST_F(ProcessEndTest, AfterTheEndNoBlockStartsAndOneAskedForInPlaceRunsThere) {
    EXPECT_EXIT(
        {
            NSRunLoop::mainRunLoop().setSettleLimit(Patient());
            const int status = ProcessEnd::Finish(0, std::cerr);
            auto serial = dispatch_queue_create("tavorin.test.after");
            dispatch_async(serial, [] { std::fputs("a block started after the end\n", stderr); });
            dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0),
                           [] { std::fputs("a block started after the end\n", stderr); });
            dispatch_sync(serial, [] { std::fputs("the block asked for in place ran\n", stderr); });
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::exit(status);
        },
        ExitedWithCode(0),
        AllOf(HasSubstr("the block asked for in place ran\n"), Not(HasSubstr("started after the end"))));
}

}  // namespace
