// The end of the program with its work under way finished or abandoned (see the header).
#include "platform/foundation/ProcessEnd.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/PendingFiles.h"

namespace ProcessEnd {
namespace {

using SteadyClock = std::chrono::steady_clock;

// How long the end waits in silence before it says what it is waiting for, and how long an
// abandoning end lets a write finish the step of making or renaming its file.
constexpr std::chrono::seconds kQuietWait{1};

// Says what the end waits for once it has waited `kQuietWait`, from a thread of its own: one
// step of the work on the main thread (a photo's full-resolution render) may take far longer
// than that, and the person should not wait in silence meanwhile. Nothing is said of an end
// that is over sooner.
class QuietWatch {
public:
    QuietWatch(std::ostream& err, SteadyClock::time_point start)
        : thread_([this, &err, start] {
              std::unique_lock lock(mutex_);
              if (over_.wait_until(lock, start + kQuietWait, [this] { return isOver_; })) return;
              const std::string left = NSRunLoop::mainRunLoop().workUnderWay();
              if (!left.empty()) err << "tavorin: finishing the work under way before the end: " << left << std::endl;
          }) {}
    // Once this returns nothing more is said.
    ~QuietWatch() {
        {
            std::lock_guard lock(mutex_);
            isOver_ = true;
        }
        over_.notify_all();
        thread_.join();
    }
    QuietWatch(const QuietWatch&) = delete;
    QuietWatch& operator=(const QuietWatch&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable over_;
    bool isOver_ = false;
    std::thread thread_;  // last: it starts once the rest is there
};

}  // namespace

int Finish(int status, std::ostream& err) {
    // Once: a later call (main's, after the application's own end) finds the work done, and
    // must not serve the main queue again once the objects its tasks use have gone.
    static std::atomic<bool> ended{false};
    if (ended.exchange(true)) return status;
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    const NSTimeInterval limit = loop.settleLimit();
    const SteadyClock::time_point start = SteadyClock::now();
    const SteadyClock::time_point deadline =
        start + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(limit));
    std::string left;
    bool idle = false;
    {
        const QuietWatch watch(err, start);
        const bool finished = loop.finishWorkUnderWay(deadline);
        if (!finished) left = loop.workUnderWay();
        // Nothing starts on the queues any more; what still runs there is waited for as well.
        idle = DispatchCloseQueues(finished ? deadline : SteadyClock::now());
        if (finished && !idle) left = "a block still running on a worker thread";
    }
    if (left.empty() && idle) return status;
    err << "tavorin: ending after " << limit << " s with work under way left unfinished: " << left << std::endl;
    // A write left in the middle leaves its target as it was, and nothing beside it; one just
    // making its file or renaming it is let through that step (it takes no time) first.
    PendingFiles::Abandon(SteadyClock::now() + kQuietWait);
    // Only the streams: every other object stays as it is under the work still running.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    ::_exit(status);
}

}  // namespace ProcessEnd
