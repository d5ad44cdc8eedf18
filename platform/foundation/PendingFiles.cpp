// The files being written aside, and their removal on SIGINT, SIGTERM or an abandoning end.
#include "platform/foundation/PendingFiles.h"

#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

namespace PendingFiles {
namespace {

// A slot is armed only once its path is complete.
enum SlotState : int { kFree = 0, kFilling = 1, kArmed = 2 };

struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};

constexpr int kSlots = 32;
Slot slots[kSlots];

constexpr int kSignals[] = {SIGINT, SIGTERM};
struct sigaction previousActions[2];

void removeOnSignal(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    const int which = signal == SIGINT ? 0 : 1;
    const struct sigaction& previous = previousActions[which];
    // A handler of the program's own ends it in its own order (an application finishes its
    // writes, and its end removes the files of those it abandons): the files are its to keep.
    if (previous.sa_flags & SA_SIGINFO) {
        previous.sa_sigaction(signal, info, context);
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
    } else {
        RemoveAll();
        // The default end of the process, with the signal as its cause.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
    }
    errno = savedErrno;
}

// Installed once, when the first file is kept; a signal the process ignores stays ignored.
void installHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int i = 0; i < 2; ++i) {
            struct sigaction current {};
            if (::sigaction(kSignals[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
            previousActions[i] = current;
            struct sigaction action {};
            action.sa_sigaction = removeOnSignal;
            action.sa_flags = SA_SIGINFO | SA_RESTART;
            sigemptyset(&action.sa_mask);
            for (int s : kSignals) sigaddset(&action.sa_mask, s);
            ::sigaction(kSignals[i], &action, nullptr);
        }
    });
}

// Held by each `Changing`, and for good by the abandoning end. Never destroyed: a writer may
// still wait for it while the process ends.
std::timed_mutex& changing() {
    static auto* mutex = new std::timed_mutex;
    return *mutex;
}

}  // namespace

int Arm(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    installHandlers();
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!slots[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acq_rel)) continue;
        std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
        slots[i].state.store(kArmed, std::memory_order_release);
        return i;
    }
    return -1;
}

void Release(int slot) {
    if (slot >= 0 && slot < kSlots) slots[slot].state.store(kFree, std::memory_order_release);
}

void RemoveAll() {
    for (Slot& slot : slots)
        if (slot.state.load(std::memory_order_acquire) == kArmed) ::unlink(slot.path);
}

void Abandon(std::chrono::steady_clock::time_point deadline) {
    // Never let go: the process ends right after. A thread stuck inside past the deadline
    // (a rename on a hung disk) is not waited for any longer.
    (void)changing().try_lock_until(deadline);
    RemoveAll();
}

Changing::Changing() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kSignals) sigaddset(&set, s);
    ::pthread_sigmask(SIG_BLOCK, &set, &saved_);
    changing().lock();
}

Changing::~Changing() {
    changing().unlock();
    ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace PendingFiles
