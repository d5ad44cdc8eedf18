#pragma once
// Runs a small text script of input through the input driver, one command a line:
//
//     tap 187 600              a tap at window points
//     drag 40 300 300 300 0.3  a drag from one point to another over so many seconds
//     press 187 300            a finger put down and held there (for a hold, with waits and
//                              screenshots while it lasts)
//     release                  the held finger lifted where it was put down
//     key VolumeUp             a key by name (see UIKeyPress::named), e.g. "Ctrl+Left"
//     wait 0.5                 lets so many seconds pass
//     shot album.png           writes a screenshot (PNG) into the screenshots folder
//
// Blank lines and lines starting with '#' are skipped. Numbers must be finite, durations not
// negative, and screenshot names plain file names ending in ".png". Each command, and the
// script's end, first lets the work under way land (on a manual clock, NSRunLoop.h: what the
// last tap started has finished before the next tap or shot). The run stops at the first line
// it cannot run, with "line N: " and the reason, which may be work that would not end, and
// after the line under way when it is asked to stop (`setStopRequest`).
#include <functional>
#include <istream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/uikit/UIInputDriver.h"

class UIScriptRunner {
public:
    UIScriptRunner(UIInputDriver& driver, std::string screenshotsFolder)
        : driver_(driver), folder_(std::move(screenshotsFolder)) {}

    // How `wait` lets time pass (the driver's wait unless replaced): the application's headless
    // mode also lets work of other threads land on the way.
    using Wait = std::function<void(NSTimeInterval seconds)>;
    void setWait(Wait wait) { wait_ = std::move(wait); }
    // Asked after each line: once it answers yes (the application was asked to end), the run
    // ends as at the script's end, and `stoppedAtLine` says where. A wait that asks it too
    // between its steps ends early.
    using StopRequest = std::function<bool()>;
    void setStopRequest(StopRequest request) { stop_ = std::move(request); }
    // The line during or after which a stop came (the last that ran, cut short or not), 0 when
    // the run was not stopped.
    int stoppedAtLine() const { return stoppedAt_; }

    bool run(std::istream& script, std::string* error = nullptr);
    bool runFile(const std::string& path, std::string* error = nullptr);

private:
    // Runs one line; the reason on failure.
    std::string runLine(const std::string& line);
    std::string runCommand(const std::string& command, std::istringstream& words);
    // Lets the work under way land; the reason when it would not end.
    std::string settle();

    UIInputDriver& driver_;
    std::string folder_;
    Wait wait_;
    StopRequest stop_;
    int stoppedAt_ = 0;
    // Where the finger of `press` is held; nothing while no finger is.
    std::optional<CGPoint> pressed_;
};
