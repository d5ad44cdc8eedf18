#pragma once
// The main run loop: one loop, on the main thread, that runs tasks posted to the main queue,
// timers, delayed performs and (through Quartz Core) the display link, on one clock.
//
// The clock is either real (monotonic seconds since the process started) or manual. With a
// manual clock time stands still until a test moves it with `advance`/`advanceTo`; every timer
// that falls due on the way fires at its own due time, in order of due time (then of
// scheduling), with the main queue drained before and after each, so a test of animations,
// throttles and delays is exact and instant.
//
// A manual clock also waits for the program's own work on other threads, so that what a tap
// started (a photo decoded for editing, a save, a thumbnail) has landed before time moves on,
// however busy the machine. Every move of the clock (`advance`, `advanceTo`, `runUntilDate`:
// a script's `wait` and each of its steps, the tests' harnesses) first settles: it serves the
// main queue and the timers due now (a worker may `dispatch_sync` to the main queue or wait for
// its answer) until no work is in flight, runs until idle, and only then moves to the next due
// timer, settling again, until the date. Work in flight is any `NSRunLoopWork` alive other
// than an `NSRunLoopTimedWork` (which itself waits for the clock): each block handed to a
// queue other than the main queue is one until it has run (Dispatch.h), and
// a thread of its own that will post its result to the main queue holds one from its start to
// its end. What a continuous source submits (a live camera's frames) is not work in flight
// (see `DispatchContinuousSource`), nor is a timed dispatch until it falls due: a worker must
// never wait for the clock to move. Waiting longer than `settleLimit` real
// seconds throws `NSRunLoopSettleTimeout`, naming what was still in flight. The real clock
// never waits for work.
//
// Posting to the main queue and scheduling from other threads is safe; everything else (the
// timers' blocks, observers, running the loop) belongs to the main thread.
#include <any>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using NSTimeInterval = double;
using NSRunLoopMode = std::string;

inline const NSRunLoopMode NSDefaultRunLoopMode = "kCFRunLoopDefaultMode";
// Sources added in the common modes run in every mode marked common (default and tracking).
inline const NSRunLoopMode NSRunLoopCommonModes = "kCFRunLoopCommonModes";

class NSRunLoop;

// One piece of work in flight on the main run loop's manual clock (see the top), from its
// making until it is destroyed, on any thread; the name says what it is when the wait for it
// gives up.
class NSRunLoopWork {
public:
    explicit NSRunLoopWork(std::string name) : NSRunLoopWork(std::move(name), false) {}
    ~NSRunLoopWork();
    NSRunLoopWork(const NSRunLoopWork&) = delete;
    NSRunLoopWork& operator=(const NSRunLoopWork&) = delete;

protected:
    NSRunLoopWork(std::string name, bool waitsForTheClock);

private:
    std::uint64_t id_;
    bool waitsForTheClock_;
};

// Work under way on the main thread that goes on through the clock (timers, animations)
// before it hands anything to a queue: a shutter press until its photo is saved. A manual
// clock's settle does not wait for it, since the clock must move for it to go on; the end
// does, running the main queue and the timers that carry the work's name as their purpose
// (see `NSRunLoopPurpose`) until none is left. Main thread only.
class NSRunLoopTimedWork : public NSRunLoopWork {
public:
    explicit NSRunLoopTimedWork(std::string name) : NSRunLoopWork(std::move(name), true) {}
};

// What the work a thread starts is for, in the person's words ("the photo just taken", "the
// import", "the save"), while an `NSRunLoopPurpose` lives on that thread. What is started
// meanwhile carries it on and runs under it, so that what that starts in turn carries it too:
// a block handed to a queue (named by it as work in flight instead of by its queue's label,
// Dispatch.h), a task posted to the main queue, a one-shot timer or delayed perform (a
// repeating timer outlives any one piece of work and carries none). A purpose may hold a
// piece of work, which then stays alive until every block and task started under it has run
// (a volume-key press until what it posted has reached the application); timers carry only
// the words. The end runs, besides the main queue, only the timers that carry the words of
// timed work still under way (`finishWorkInFlight`).
class NSRunLoopPurpose {
public:
    struct Context {
        std::string words;
        std::shared_ptr<const NSRunLoopWork> work;
    };
    explicit NSRunLoopPurpose(std::string words, std::shared_ptr<const NSRunLoopWork> work = nullptr);
    // Puts a carried purpose (or none) back in force.
    explicit NSRunLoopPurpose(Context context);
    ~NSRunLoopPurpose();
    NSRunLoopPurpose(const NSRunLoopPurpose&) = delete;
    NSRunLoopPurpose& operator=(const NSRunLoopPurpose&) = delete;

    // The purpose in force on this thread; empty words and no work when none is.
    static const Context& current();
    // The task as it runs under the purpose in force now (the task itself when none is).
    static std::function<void()> carried(std::function<void()> task);

private:
    Context outer_;
};

// A manual clock's move that waited `settleLimit` for work in flight; `what()` names it.
class NSRunLoopSettleTimeout : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class NSThread {
public:
    // The thread that started the process (the one that ran static initialisation).
    static bool isMainThread();
};

// A timer on a run loop. The run loop keeps a scheduled timer alive until it is invalidated;
// a one-shot timer invalidates itself after firing. Invalidating releases the block (and
// whatever it captured).
class NSTimer : public std::enable_shared_from_this<NSTimer> {
public:
    using Block = std::function<void(NSTimer&)>;

    // A timer scheduled on the current run loop in the default mode. A non-positive interval
    // is taken as 0.1 ms.
    static std::shared_ptr<NSTimer> scheduledTimerWithTimeInterval(NSTimeInterval interval, bool repeats, Block block,
                                                                   std::any userInfo = {});
    // A timer that fires `interval` after it is added to a run loop (or at `fireDate` when set).
    static std::shared_ptr<NSTimer> timerWithTimeInterval(NSTimeInterval interval, bool repeats, Block block,
                                                          std::any userInfo = {});

    NSTimer(NSTimeInterval interval, bool repeats, Block block, std::any userInfo);
    NSTimer(const NSTimer&) = delete;
    NSTimer& operator=(const NSTimer&) = delete;

    // Runs the block now; a one-shot timer is then invalidated, a repeating one keeps its schedule.
    void fire();
    void invalidate();
    bool isValid() const;
    NSTimeInterval timeInterval() const { return interval_; }
    bool repeats() const { return repeats_; }
    // When the timer fires next, on its run loop's clock.
    NSTimeInterval fireDate() const;
    void setFireDate(NSTimeInterval date);
    const std::any& userInfo() const { return userInfo_; }

private:
    friend class NSRunLoop;
    NSTimeInterval interval_;
    bool repeats_;
    Block block_;
    std::any userInfo_;
    // Guarded by the run loop's lock once scheduled.
    bool valid_ = true;
    bool scheduled_ = false;
    bool fireDateSet_ = false;
    NSTimeInterval anchor_ = 0;  // due dates are anchor_ + n * interval_
    std::int64_t count_ = 0;
    NSTimeInterval fireDate_ = 0;
    std::uint64_t order_ = 0;  // scheduling order among timers due at the same time
    std::string purpose_;      // the words a one-shot timer carries (NSRunLoopPurpose)
    std::set<NSRunLoopMode> modes_;
    NSRunLoop* runLoop_ = nullptr;
    const void* performTarget_ = nullptr;  // set for delayed performs
    std::string performKey_;
};

class NSRunLoop {
public:
    using Task = std::function<void()>;
    // Runs after every pass of the loop; returns true when it did some work (which makes the
    // loop look again for work before it waits).
    using Observer = std::function<bool()>;

    static NSRunLoop& mainRunLoop();
    // The main run loop: only the main thread has one (timers scheduled elsewhere fire there).
    static NSRunLoop& currentRunLoop();

    // ---- Clock -------------------------------------------------------------------------
    NSTimeInterval now() const;
    void useManualClock(NSTimeInterval start = 0);
    void useRealClock();
    bool hasManualClock() const;
    // How long (real seconds) a manual clock's move waits for work in flight before it throws.
    static constexpr NSTimeInterval kDefaultSettleLimit = 120;
    void setSettleLimit(NSTimeInterval seconds);
    NSTimeInterval settleLimit() const;

    // ---- Running -----------------------------------------------------------------------
    // One pass: the tasks posted so far, then the timers due now, then the observers. Never
    // waits and never moves a manual clock. True when anything ran.
    bool runOnce(const NSRunLoopMode& mode = NSDefaultRunLoopMode);
    // Passes until nothing is ready.
    void runUntilIdle(const NSRunLoopMode& mode = NSDefaultRunLoopMode);
    // Manual clock: moves time forward, firing what falls due on the way (see the top).
    void advance(NSTimeInterval seconds, const NSRunLoopMode& mode = NSDefaultRunLoopMode);
    void advanceTo(NSTimeInterval date, const NSRunLoopMode& mode = NSDefaultRunLoopMode);
    // Manual clock: serves the main queue until no work is in flight, then runs until idle
    // (see the top); the clock stays. Throws `NSRunLoopSettleTimeout` past the limit.
    void settle(const NSRunLoopMode& mode = NSDefaultRunLoopMode);
    // The end of the process (ProcessEnd.h), on either clock: while any `NSRunLoopTimedWork`
    // is alive, runs the main queue and the timers that carry a timed work's name as their
    // purpose, and nothing else (no other timer, no observer: the display link, animations and
    // prompts do not go on), a manual clock moved from one such timer to the next, unless
    // none is left while nothing is in flight for it (it waits on something of the loop's that
    // began before it), when the loop runs whole until one is; and serves
    // the main queue, with no timer or observer, so that nothing new starts, until no work is
    // in flight (its answers posted to the main queue run too), and timed work a task started
    // meanwhile is run as well, until neither is left or the real-time deadline passes. False
    // when work was still in flight then, named in `left` as in `NSRunLoopSettleTimeout`.
    bool finishWorkInFlight(std::chrono::steady_clock::time_point deadline, std::string* left);
    // Runs until the date (waiting for work with a real clock, advancing a manual one) or
    // until `stop`.
    void runUntilDate(NSTimeInterval date, const NSRunLoopMode& mode = NSDefaultRunLoopMode);
    // Runs until `stop` (real clock).
    void run();
    // Makes `run`/`runUntilDate` return after the current pass; callable from any thread.
    void stop();
    // The mode of the pass under way (the default mode between passes).
    NSRunLoopMode currentMode() const;
    // Marks a mode as one of the common modes.
    void addCommonMode(const NSRunLoopMode& mode);

    // ---- Sources -----------------------------------------------------------------------
    // Posts a task to the main queue: it runs in the next pass in any mode, in posting order.
    // Callable from any thread.
    void performBlock(Task task);
    void addTimer(const std::shared_ptr<NSTimer>& timer, const NSRunLoopMode& mode);
    // Runs the task once after the delay (in the default mode). The target and key identify
    // the request for cancellation; the target is an identity only and is never dereferenced.
    void performAfterDelay(const void* target, const std::string& key, NSTimeInterval delay, Task task,
                           const NSRunLoopMode& mode = NSDefaultRunLoopMode);
    // Cancels every pending delayed perform of the target, or those with the given key.
    void cancelPreviousPerformRequests(const void* target);
    void cancelPreviousPerformRequests(const void* target, const std::string& key);
    // A one-shot task at the given date on this loop's clock, in every mode (timed dispatches).
    void performAtDate(NSTimeInterval date, Task task);

    int addObserver(Observer observer);
    void removeObserver(int id);

    // When the next timer of the mode falls due (tasks waiting on the main queue make it now);
    // false when none is pending. For loops that wait on something else meanwhile (a window's
    // events).
    bool nextEventDate(NSTimeInterval* date, const NSRunLoopMode& mode = NSDefaultRunLoopMode) const;

    // Number of pending delayed performs and valid scheduled timers (for tests).
    std::size_t pendingTimerCount() const;

private:
    NSRunLoop();
    friend class NSTimer;
    friend class NSRunLoopWork;
    // The tasks posted so far; true when there were any.
    bool runPostedTasks();
    // The names of the work in flight (the timed work too, when asked, once under a name the
    // work in flight does not already give), each with its count ("a, b (2)"); lock held.
    std::string workInFlightLocked(bool timed = false) const;
    // The end's part for timed work (see `finishWorkInFlight`): false when timed work was
    // still alive at the deadline.
    bool runWhileTimedWork(std::chrono::steady_clock::time_point deadline);
    // One pass; with `only`, of the main queue and the timers carrying one of its purposes,
    // and no observer.
    bool runPass(const NSRunLoopMode& mode, const std::set<std::string>* only);
    std::set<std::string> timedWorkNamesLocked() const;
    bool modeMatches(const NSTimer& timer, const NSRunLoopMode& mode) const;  // lock held
    void scheduleLocked(const std::shared_ptr<NSTimer>& timer);               // lock held
    void removeLocked(NSTimer& timer);                                        // lock held
    bool nextDueLocked(const NSRunLoopMode& mode, NSTimeInterval* date,
                       const std::set<std::string>* only = nullptr) const;
    NSTimeInterval nowLocked() const;
    // A null key matches every key.
    void cancelPerforms(const void* target, const std::string* key);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool manual_ = false;
    NSTimeInterval manualNow_ = 0;
    bool stopRequested_ = false;
    NSRunLoopMode currentMode_ = NSDefaultRunLoopMode;
    std::set<NSRunLoopMode> commonModes_{NSDefaultRunLoopMode};
    std::vector<Task> tasks_;
    std::vector<std::shared_ptr<NSTimer>> timers_;
    std::uint64_t nextOrder_ = 0;
    std::uint64_t changes_ = 0;  // bumped when a timer is scheduled or moved (wakes a waiting loop)

    std::map<std::uint64_t, std::string> work_;       // work in flight by id
    std::map<std::uint64_t, std::string> timedWork_;  // work waiting for the clock, by id
    std::uint64_t nextWork_ = 1;
    NSTimeInterval settleLimit_ = kDefaultSettleLimit;
    std::vector<std::pair<int, Observer>> observers_;
    int nextObserverId_ = 1;
};
