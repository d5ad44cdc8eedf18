#include "platform/foundation/Dispatch.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/NSRunLoop.h"

namespace {

// The worker threads behind every queue that is not the main queue. Never destroyed, so that
// a worker idle at the end of the process touches nothing that goes away; once closed (the
// process ending, see DispatchCloseQueues) it starts no job any more.
class WorkerPool {
public:
    static WorkerPool& shared() {
        static WorkerPool* pool = new WorkerPool();
        return *pool;
    }

    // level 0 is the highest priority.
    void submit(int level, dispatch_block_t job) {
        std::lock_guard lock(mutex_);
        jobs_[level].push_back(std::move(job));
        if (idle_ == 0 && threads_.size() < maxThreads_) {
            threads_.emplace_back([this] { work(); });
            threads_.back().detach();
        } else {
            ready_.notify_one();
        }
    }

    bool closed() const { return closed_.load(); }

    // Starts no job any more (those waiting stay, never run: nothing they hold is destroyed
    // under anyone); true once no worker is inside a job, false when one still is at the
    // deadline.
    bool close(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(mutex_);
        closed_ = true;
        return left_.wait_until(lock, deadline, [this] { return running_ == 0; });
    }

private:
    WorkerPool() : maxThreads_(std::max(4u, std::thread::hardware_concurrency())) {}

    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            auto it = std::find_if(jobs_.begin(), jobs_.end(), [](const auto& q) { return !q.empty(); });
            if (it == jobs_.end() || closed_) {
                ++idle_;
                ready_.wait(lock);
                --idle_;
                continue;
            }
            dispatch_block_t job = std::move(it->front());
            it->pop_front();
            ++running_;
            lock.unlock();
            job();
            job = nullptr;  // its captures too belong to the job
            lock.lock();
            if (--running_ == 0) left_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable left_;  // a worker came out of its job
    std::array<std::deque<dispatch_block_t>, 4> jobs_;
    std::vector<std::thread> threads_;
    unsigned idle_ = 0;
    unsigned running_ = 0;  // workers inside a job
    std::atomic<bool> closed_{false};
    unsigned maxThreads_;
};

// Whether the block running on this thread (or the code around a `DispatchContinuousSource`)
// belongs to a continuous source.
thread_local bool tContinuous = false;

// This thread's blocks counted as a continuous source's or not, while it lives.
class ContinuousContext {
public:
    explicit ContinuousContext(bool continuous) : outer_(std::exchange(tContinuous, continuous)) {}
    ~ContinuousContext() { tContinuous = outer_; }
    ContinuousContext(const ContinuousContext&) = delete;
    ContinuousContext& operator=(const ContinuousContext&) = delete;

private:
    bool outer_;
};

// A block as submitted from a thread: a continuous source's runs as one too; any other is
// work in flight, done for the work current where it was submitted (NSRunLoop.h) and named by
// it, or else by its queue's label, until it has run and is destroyed, its captures first
// (members go in reverse order). It runs for that work, and what it submits or posts in turn
// is done for it as well.
class SubmittedBlock {
public:
    SubmittedBlock(const std::string& label, dispatch_block_t block)
        : for_(tContinuous ? nullptr : NSRunLoopWork::current()),
          work_(tContinuous ? nullptr : std::make_shared<NSRunLoopWork>(label, for_.get())),
          block_(std::move(block)) {}

    void operator()() const {
        ContinuousContext context(work_ == nullptr);
        const NSRunLoopWork::Doing doing(for_);
        block_();
    }

private:
    std::shared_ptr<const NSRunLoopWork> for_;
    std::shared_ptr<NSRunLoopWork> work_;
    dispatch_block_t block_;
};

NSTimeInterval secondsOf(dispatch_time_t t) { return static_cast<double>(t - 1) / NSEC_PER_SEC; }

// Times are kept one above the clock's nanoseconds so that 0 stays free for DISPATCH_TIME_NOW.
dispatch_time_t timeOf(NSTimeInterval seconds) {
    return static_cast<dispatch_time_t>(std::llround(std::max(seconds, 0.0) * NSEC_PER_SEC)) + 1;
}

// A deadline for a real-time wait.
std::chrono::steady_clock::time_point waitDeadline(dispatch_time_t timeout) {
    if (timeout == DISPATCH_TIME_FOREVER) return std::chrono::steady_clock::time_point::max();
    if (timeout == DISPATCH_TIME_NOW) return std::chrono::steady_clock::now();
    double remaining = secondsOf(timeout) - NSRunLoop::mainRunLoop().now();
    return std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                  std::chrono::duration<double>(std::max(remaining, 0.0)));
}

}  // namespace

class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
public:
    enum class Kind { Main, Global, Serial, Concurrent };
    DispatchQueue(Kind kind, std::string label, int level) : kind(kind), label(std::move(label)), level(level) {}

    void async(dispatch_block_t block) {
        if (kind == Kind::Main) {
            NSRunLoop::mainRunLoop().performBlock(std::move(block));
            return;
        }
        if (WorkerPool::shared().closed()) return;  // the process is ending: dropped
        block = SubmittedBlock(label, std::move(block));
        if (kind != Kind::Serial) {
            WorkerPool::shared().submit(level, std::move(block));
            return;
        }
        {
            std::lock_guard lock(mutex_);
            pending_.push_back(std::move(block));
            if (draining_) return;
            draining_ = true;
        }
        WorkerPool::shared().submit(level, [self = shared_from_this()] { self->drain(); });
    }

    const Kind kind;
    const std::string label;
    const int level;

private:
    // Runs the serial queue's blocks one after another until it is empty, or the pool closes.
    void drain() {
        for (;;) {
            dispatch_block_t block;
            {
                std::lock_guard lock(mutex_);
                if (pending_.empty() || WorkerPool::shared().closed()) {
                    draining_ = false;
                    return;
                }
                block = std::move(pending_.front());
                pending_.pop_front();
            }
            block();
        }
    }

    std::mutex mutex_;
    std::deque<dispatch_block_t> pending_;
    bool draining_ = false;
};

class DispatchGroup {
public:
    std::mutex mutex;
    std::condition_variable emptied;
    long count = 0;
    std::vector<std::pair<dispatch_queue_t, dispatch_block_t>> notifications;
};

class DispatchSemaphore {
public:
    std::mutex mutex;
    std::condition_variable signalled;
    long value = 0;
    long waiters = 0;
};

bool DispatchCloseQueues(std::chrono::steady_clock::time_point deadline) {
    return WorkerPool::shared().close(deadline);
}

DispatchContinuousSource::DispatchContinuousSource() : outer_(std::exchange(tContinuous, true)) {}

DispatchContinuousSource::~DispatchContinuousSource() { tContinuous = outer_; }

dispatch_time_t dispatch_time(dispatch_time_t when, std::int64_t delta) {
    if (when == DISPATCH_TIME_FOREVER) return DISPATCH_TIME_FOREVER;
    NSTimeInterval base = when == DISPATCH_TIME_NOW ? NSRunLoop::mainRunLoop().now() : secondsOf(when);
    return timeOf(base + static_cast<double>(delta) / NSEC_PER_SEC);
}

// The main and global queues are never destroyed: a thread of its own still running at the
// end of the process (one waiting for a program a photo was handed to) may still ask for them.
dispatch_queue_t dispatch_get_main_queue() {
    static const auto* queue =
        new dispatch_queue_t(std::make_shared<DispatchQueue>(DispatchQueue::Kind::Main, "main", 0));
    return *queue;
}

dispatch_queue_t dispatch_get_global_queue(long priority, unsigned long) {
    static const auto& queues = *new std::array<dispatch_queue_t, 4>{
        std::make_shared<DispatchQueue>(DispatchQueue::Kind::Global, "work in the background", 0),
        std::make_shared<DispatchQueue>(DispatchQueue::Kind::Global, "work in the background", 1),
        std::make_shared<DispatchQueue>(DispatchQueue::Kind::Global, "work in the background", 2),
        std::make_shared<DispatchQueue>(DispatchQueue::Kind::Global, "work in the background", 3)};
    if (priority >= DISPATCH_QUEUE_PRIORITY_HIGH) return queues[0];
    if (priority >= DISPATCH_QUEUE_PRIORITY_DEFAULT) return queues[1];
    if (priority >= DISPATCH_QUEUE_PRIORITY_LOW) return queues[2];
    return queues[3];
}

dispatch_queue_t dispatch_queue_create(const std::string& label, DispatchQueueAttr attr) {
    return std::make_shared<DispatchQueue>(
        attr == DispatchQueueAttr::Serial ? DispatchQueue::Kind::Serial : DispatchQueue::Kind::Concurrent, label, 1);
}

std::string dispatch_queue_get_label(const dispatch_queue_t& queue) { return queue ? queue->label : std::string(); }

void dispatch_async(const dispatch_queue_t& queue, dispatch_block_t block) {
    if (queue && block) queue->async(std::move(block));
}

void dispatch_sync(const dispatch_queue_t& queue, dispatch_block_t block) {
    if (!queue || !block) return;
    bool inline_ = queue->kind == DispatchQueue::Kind::Global || queue->kind == DispatchQueue::Kind::Concurrent ||
                   (queue->kind == DispatchQueue::Kind::Main && NSThread::isMainThread());
    if (inline_) {
        block();
        return;
    }
    // Whether the block ran there: false when it was dropped unrun (the queues closed
    // meanwhile), and it then runs here, where nothing else of the queue runs any more.
    class Answer {
    public:
        ~Answer() {
            if (!answered_) promise_.set_value(false);
        }
        std::future<bool> future() { return promise_.get_future(); }
        void ran() {
            answered_ = true;
            promise_.set_value(true);
        }

    private:
        std::promise<bool> promise_;
        bool answered_ = false;
    };
    auto answer = std::make_shared<Answer>();
    auto ran = answer->future();
    queue->async([&block, answer = std::move(answer)] {
        block();
        answer->ran();
    });
    if (!ran.get()) block();
}

void dispatch_after(dispatch_time_t when, const dispatch_queue_t& queue, dispatch_block_t block) {
    if (!queue || !block || when == DISPATCH_TIME_FOREVER) return;
    NSTimeInterval date = when == DISPATCH_TIME_NOW ? NSRunLoop::mainRunLoop().now() : secondsOf(when);
    // Submitted when due, as from where it was asked (a continuous source's stays one).
    NSRunLoop::mainRunLoop().performAtDate(date, [queue, block = std::move(block), continuous = tContinuous]() mutable {
        if (queue->kind == DispatchQueue::Kind::Main) return block();  // already on the main run loop: run in this pass
        ContinuousContext context(continuous);
        queue->async(std::move(block));
    });
}

dispatch_group_t dispatch_group_create() { return std::make_shared<DispatchGroup>(); }

void dispatch_group_enter(const dispatch_group_t& group) {
    std::lock_guard lock(group->mutex);
    ++group->count;
}

void dispatch_group_leave(const dispatch_group_t& group) {
    std::vector<std::pair<dispatch_queue_t, dispatch_block_t>> notifications;
    {
        std::lock_guard lock(group->mutex);
        if (group->count == 0) return;  // unbalanced leave: ignored rather than corrupting the count
        if (--group->count > 0) return;
        notifications.swap(group->notifications);
        group->emptied.notify_all();
    }
    for (auto& [queue, block] : notifications) dispatch_async(queue, std::move(block));
}

void dispatch_group_async(const dispatch_group_t& group, const dispatch_queue_t& queue, dispatch_block_t block) {
    if (!group || !queue || !block) return;
    dispatch_group_enter(group);
    queue->async([group, block = std::move(block)] {
        block();
        dispatch_group_leave(group);
    });
}

long dispatch_group_wait(const dispatch_group_t& group, dispatch_time_t timeout) {
    std::unique_lock lock(group->mutex);
    if (timeout == DISPATCH_TIME_FOREVER) {
        group->emptied.wait(lock, [&] { return group->count == 0; });
        return 0;
    }
    return group->emptied.wait_until(lock, waitDeadline(timeout), [&] { return group->count == 0; }) ? 0 : 1;
}

void dispatch_group_notify(const dispatch_group_t& group, const dispatch_queue_t& queue, dispatch_block_t block) {
    if (!group || !queue || !block) return;
    {
        std::lock_guard lock(group->mutex);
        if (group->count > 0) {
            group->notifications.emplace_back(queue, std::move(block));
            return;
        }
    }
    dispatch_async(queue, std::move(block));
}

dispatch_semaphore_t dispatch_semaphore_create(long value) {
    if (value < 0) return nullptr;
    auto semaphore = std::make_shared<DispatchSemaphore>();
    semaphore->value = value;
    return semaphore;
}

long dispatch_semaphore_signal(const dispatch_semaphore_t& semaphore) {
    std::lock_guard lock(semaphore->mutex);
    ++semaphore->value;
    semaphore->signalled.notify_one();
    return semaphore->waiters > 0 ? 1 : 0;
}

long dispatch_semaphore_wait(const dispatch_semaphore_t& semaphore, dispatch_time_t timeout) {
    std::unique_lock lock(semaphore->mutex);
    ++semaphore->waiters;
    bool taken;
    if (timeout == DISPATCH_TIME_FOREVER) {
        semaphore->signalled.wait(lock, [&] { return semaphore->value > 0; });
        taken = true;
    } else {
        taken = semaphore->signalled.wait_until(lock, waitDeadline(timeout), [&] { return semaphore->value > 0; });
    }
    --semaphore->waiters;
    if (!taken) return 1;
    --semaphore->value;
    return 0;
}
