#pragma once
// The end of the program once it may have work on other threads (the queues' blocks, threads
// of their own): one place, where nothing new starts, the work in flight is finished or
// abandoned, and only then does anything that work might touch go.
//
// `Finish` runs the main run loop whole, as it runs otherwise, until no work is under way
// (NSRunLoop.h: a press until its photo is handed on, what the program's queues and threads
// are doing, with the answers they post back), saying after a second, from a thread of its
// own, what it waits for; then it closes the queues (Dispatch.h) and waits for the blocks
// still running, all within the main run loop's settle limit of real time. Nothing new is
// started meanwhile because nothing asks for it: the input has ended, and what would begin of
// its own (a prompt, a focus change) asks the application whether it is ending. When
// everything ended it returns the status, and the caller goes on to return from `main`: the
// process's own objects then go with nothing running under them. Otherwise it says what it
// leaves unfinished, flushes the standard streams and ends the process at once with the
// status (`_exit`), running no destructor under the work still running. Files are written
// aside and renamed whole, so an abandoned write leaves the file as it was, and its temporary
// file is removed (PendingFiles.h). Only the first call ends anything; a later one returns the
// status.
#include <iosfwd>

namespace ProcessEnd {

int Finish(int status, std::ostream& err);

}  // namespace ProcessEnd
