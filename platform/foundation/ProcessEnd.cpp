// The end of the program with its work in flight finished or abandoned (see the header).
#include "platform/foundation/ProcessEnd.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <ostream>
#include <string>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/PendingFiles.h"

namespace ProcessEnd {
namespace {

using SteadyClock = std::chrono::steady_clock;

// How long the end waits in silence before it says what it is waiting for, and how long an
// abandoning end lets a write finish the step of making or renaming its file.
constexpr std::chrono::seconds kQuietWait{1};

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
    bool finished = loop.finishWorkInFlight(std::min(deadline, start + kQuietWait), &left);
    if (!finished && deadline > start + kQuietWait) {
        err << "tavorin: finishing the work under way before the end: " << left << std::endl;
        finished = loop.finishWorkInFlight(deadline, &left);
    }
    // Nothing starts on the queues any more; what still runs there is waited for as well.
    const bool idle = DispatchCloseQueues(finished ? deadline : SteadyClock::now());
    if (finished && idle) return status;
    if (finished) left = "a block still running on a worker thread";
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
