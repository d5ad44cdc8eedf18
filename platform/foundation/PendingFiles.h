#pragma once
// Files being written aside (a temporary file renamed over its target once whole), kept so
// that they are removed when the process does not see their writes through: when SIGINT or
// SIGTERM ends it in the middle of a write (a handler the program had before takes the signal
// instead, and its files with it: the program ends in its own order), and when its end
// abandons the work still under way (ProcessEnd.h). The removal may run at any moment on any
// thread, so the paths live in fixed slots that it reads without locks or allocation.
#include <chrono>
#include <string>

#include <signal.h>

namespace PendingFiles {

// Keeps the path until `Release`; the slot, or -1 when none is free or the path does not fit
// (the file is then still removed on every other way out, only not on these). The handlers of
// the two signals are installed by the first call.
int Arm(const std::string& path);
void Release(int slot);
// Removes every file kept now; safe in a signal handler.
void RemoveAll();
// The end of the process leaving its work unfinished (ProcessEnd.h): waits until no thread is
// inside a `Changing` (at most until the real-time deadline), keeps every later one out for
// good, and removes every file kept. A write that goes on meanwhile then never renames its
// file over the target, nor makes one that would be left behind.
void Abandon(std::chrono::steady_clock::time_point deadline);

// The making of a file and its keeping, or its rename and release: the two signals are held
// off on this thread meanwhile and the abandoning end kept out, so that the removal never
// takes a file twice nor a target already renamed, and never misses a file just made.
class Changing {
public:
    Changing();
    ~Changing();
    Changing(const Changing&) = delete;
    Changing& operator=(const Changing&) = delete;

private:
    sigset_t saved_;
};

}  // namespace PendingFiles
