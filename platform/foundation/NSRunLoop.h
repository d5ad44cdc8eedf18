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

// Work under way: one piece of work, from its making until it is destroyed, on any thread.
// A manual clock waits for work in flight (see the top), and the end of the process for all
// work under way (`finishWorkUnderWay`); either names what it still waits for by the work's
// name, in the person's words where it is a person's doing ("the photo just taken").
//
// What is done for a piece of work belongs to it: while a piece of work is this thread's
// `current` one (a `Doing` in force, or a task or block running for it), a task posted to the
// main queue, and a block handed to another queue, are done for it. They hold it, so that it
// stays under way until all of them have run, and a block is named by it, once with it, as
// one thing under way. A task or block runs for the work it was posted for, or for none; a
// timer, a delayed perform or an observer runs for none: what goes on through the clock takes
// its work along by hand, in a `Doing` of its own.
class NSRunLoopWork {
public:
    // Work in flight of its own, named so.
    explicit NSRunLoopWork(std::string name) : NSRunLoopWork(std::move(name), nullptr, false) {}
    // Work in flight done for `whole` (a block handed to a queue for it): named by it, or, when
    // there is none, by `name`.
    NSRunLoopWork(std::string name, const NSRunLoopWork* whole) : NSRunLoopWork(std::move(name), whole, false) {}
    ~NSRunLoopWork();
    NSRunLoopWork(const NSRunLoopWork&) = delete;
    NSRunLoopWork& operator=(const NSRunLoopWork&) = delete;

    // The work this thread does now, or null.
    static const std::shared_ptr<const NSRunLoopWork>& current();
    // Makes `work` (or none) this thread's current work while it lives.
    class Doing {
    public:
        explicit Doing(std::shared_ptr<const NSRunLoopWork> work);
        ~Doing();
        Doing(const Doing&) = delete;
        Doing& operator=(const Doing&) = delete;

    private:
        std::shared_ptr<const NSRunLoopWork> outer_;
    };

protected:
    NSRunLoopWork(std::string name, const NSRunLoopWork* whole, bool waitsForTheClock);

private:
    std::uint64_t id_;
    std::uint64_t whole_;  // the id of the work this is done for, its own otherwise
    std::string name_;
    bool waitsForTheClock_;
};

// Work under way on the main thread that goes on through the clock (timers, animations)
// before it hands anything to a queue: a shutter press until its photo is saved. A manual
// clock's settle does not wait for it, since the clock must move for it to go on; the end
// does. Main thread only.
class NSRunLoopTimedWork : public NSRunLoopWork {
public:
    explicit NSRunLoopTimedWork(std::string name) : NSRunLoopWork(std::move(name), nullptr, true) {}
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
    // The program was asked to end (SIGINT, SIGTERM): from now on a manual clock's moves wait
    // no longer for work in flight, which the end waits for in its own way, naming it. Safe in
    // a signal handler; a wait under way notices within a twentieth of a second.
    static void stopWaitingForWork();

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
    // The end of the process (ProcessEnd.h), on either clock: runs the loop whole, as it runs
    // otherwise, until no work is under way (`NSRunLoopWork`), and then the answers the last
    // work posted to the main queue; a manual clock moves from one due timer to the next while
    // no work is in flight. It wakes on every change it depends on (a task posted, a timer
    // scheduled or moved, work begun or ended). False when work was still under way at the
    // real-time deadline.
    bool finishWorkUnderWay(std::chrono::steady_clock::time_point deadline);
    // Runs the loop whole in the same way while `underWay` holds, at most until the real-time
    // deadline; false when it still held then.
    bool runWhile(const std::function<bool()>& underWay, std::chrono::steady_clock::time_point deadline);
    // The work under way, each piece named once with what is done for it, with a count where
    // several pieces have one name ("a, b (2)"); empty when there is none. Any thread.
    std::string workUnderWay() const;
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
    // The names of the work in flight (and of the work that waits for the clock too, when
    // asked), each piece of work once (see `workUnderWay`); lock held.
    std::string workNamesLocked(bool timed) const;
    bool runPass(const NSRunLoopMode& mode);
    bool modeMatches(const NSTimer& timer, const NSRunLoopMode& mode) const;  // lock held
    void scheduleLocked(const std::shared_ptr<NSTimer>& timer);               // lock held
    void removeLocked(NSTimer& timer);                                        // lock held
    bool nextDueLocked(const NSRunLoopMode& mode, NSTimeInterval* date) const;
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
    // Bumped on every change a waiting loop depends on: a task posted, a timer scheduled or
    // moved, work begun or ended.
    std::uint64_t changes_ = 0;

    struct Work {
        std::string name;
        std::uint64_t whole;  // what it is done for (its own id when nothing else)
    };
    std::map<std::uint64_t, Work> work_;       // work in flight by id
    std::map<std::uint64_t, Work> timedWork_;  // work waiting for the clock, by id
    std::uint64_t nextWork_ = 1;
    NSTimeInterval settleLimit_ = kDefaultSettleLimit;
    std::vector<std::pair<int, Observer>> observers_;
    int nextObserverId_ = 1;
};
