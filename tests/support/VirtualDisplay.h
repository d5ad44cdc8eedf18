#pragma once
// A virtual X display (Xvfb, from tools/setup.sh) of its own for a test's life, set as DISPLAY
// while it lives. The server picks a free display number and says which (-displayfd), so that
// tests running at once never share or steal a display. It is never reset: a server resets when
// its last client leaves, closing a connection that came in meanwhile, so the next round of a
// case (a program started again, a new look at its window) could find no display.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

class VirtualDisplay {
public:
    static constexpr const char* kSize = "1024x1500x24";
    // A server that has not said its number within `startSeconds` is taken as none.
    explicit VirtualDisplay(const char* size = kSize) : VirtualDisplay(20, size) {}
    explicit VirtualDisplay(double startSeconds, const char* size = kSize) {
        int channel[2];
        if (::pipe(channel) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(channel[0]);
            const std::string fd = std::to_string(channel[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", size, "-nolisten", "tcp", "-noreset",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(channel[1]);
        // The number comes as a line once the server takes connections.
        std::string number;
        pollfd wait{channel[0], POLLIN, 0};
        char c = 0;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::duration<double>(startSeconds);
        const auto left = [&giveUp] {
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - std::chrono::steady_clock::now());
            return static_cast<int>(std::max<std::chrono::milliseconds::rep>(ms.count(), 0));
        };
        while (::poll(&wait, 1, left()) == 1 && ::read(channel[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(channel[0]);
        ready_ = c == '\n' && !number.empty();
        if (ready_) ::setenv("DISPLAY", (":" + number).c_str(), 1);
    }
    ~VirtualDisplay() {
        ::unsetenv("DISPLAY");
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool ready() const { return ready_; }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
};
