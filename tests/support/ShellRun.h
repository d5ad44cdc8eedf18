#pragma once
// A command run through the shell as a person runs the program: its standard output, its
// standard error (sent to a file, read back and removed), its exit status and the peak memory
// of its processes.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace shellrun {

struct ShellOutcome {
    int status = -1;  // -1: did not exit on its own
    std::string out;
    std::string err;
    long peakMegabytes = 0;  // the largest resident set of the shell and of every process it waited for
};

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// `command` must not redirect its standard error: it goes to `errFile`.
inline ShellOutcome RunShell(const std::string& command, const std::filesystem::path& errFile) {
    ShellOutcome outcome;
    const std::string line = command + " 2>'" + errFile.string() + "'";
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return outcome;  // no other child keeps the pipe open
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return outcome;
    }
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        outcome.out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {}
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.peakMegabytes = usage.ru_maxrss / 1024;  // the kernel counts kilobytes
    outcome.err = ReadText(errFile);
    std::filesystem::remove(errFile);
    return outcome;
}

}  // namespace shellrun
