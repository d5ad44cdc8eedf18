// Whole-or-nothing file writes; a half-written file is removed however the process goes
// (PendingFiles.h).
#include "platform/imageio/TemporaryFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/PendingFiles.h"
#include "platform/imageio/Codecs.h"

namespace platform::imageio_detail {
namespace {

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::size_t nameLimit(const std::string& folder) {
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
}

constexpr char kUnique[] = ".XXXXXX";
constexpr std::size_t kUniqueLength = sizeof kUnique - 1;

std::size_t nameStart(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// "name.ext.XXXXXX" beside the target, its name shortened (on a whole UTF-8 character) when
// the target's is too long for the seven more characters.
std::string temporaryPattern(const std::string& target, std::size_t limit) {
    const std::size_t start = nameStart(target);
    std::size_t keep = target.size() - start;
    if (keep + kUniqueLength > limit) {
        keep = limit > kUniqueLength ? limit - kUniqueLength : 0;
        while (keep > 0 && (static_cast<unsigned char>(target[start + keep]) & 0xC0) == 0x80) --keep;
    }
    return target.substr(0, start + keep) + kUnique;
}

void pauseForTest(const std::string& path) {
    const char* pause = std::getenv("TAVORIN_TEST_PAUSE_AT_WRITE");
    if (!pause || !*pause) return;
    const std::string line = "paused at the write of " + path + "\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    for (;;) ::pause();
}

}  // namespace

TemporaryFile::TemporaryFile(const std::string& target, ImageIOError* error) : target_(target) {
    // Found before any byte is written: a name too long for the folder (the rename would
    // fail), anything but a regular file in the target's place (a FIFO, device or socket
    // the rename would replace with a file, a folder it cannot replace).
    const std::size_t limit = nameLimit(folderOf(target));
    if (target.size() - nameStart(target) > limit) {
        fail(ENAMETOOLONG, error);
        return;
    }
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        setError(error, ImageIOErrorCode::WriteFailed,
                 "cannot write \"" + target + "\": it is " + NonRegularFileKind(existing.st_mode) +
                     ", not a file to write an image into");
        return;
    }
    path_ = temporaryPattern(target, limit);
    {
        PendingFiles::Changing changing;
        fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
        pending_ = fd_ >= 0;
        if (pending_) slot_ = PendingFiles::Arm(path_);
    }
    if (fd_ < 0) fail(errno, error);
}

TemporaryFile::~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    PendingFiles::Changing changing;
    if (pending_) ::unlink(path_.c_str());
    PendingFiles::Release(slot_);
}

void TemporaryFile::fail(int code, ImageIOError* error) const {
    setError(error, ImageIOErrorCode::WriteFailed, "cannot write \"" + target_ + "\": " + std::strerror(code));
}

bool TemporaryFile::commit(const std::vector<std::uint8_t>& bytes, ImageIOError* error) {
    if (fd_ < 0) {
        fail(EBADF, error);
        return false;
    }
    std::size_t done = 0;
    int failure = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failure = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (!failure) pauseForTest(path_);
    if (!failure && ::fchmod(fd_, 0644) != 0) failure = errno;
    // The bytes reach the disk before the name does, so a crash never leaves a short file
    // under the target's name.
    if (!failure && ::fsync(fd_) != 0) failure = errno;
    if (::close(fd_) != 0 && !failure) failure = errno;
    fd_ = -1;
    if (!failure) {
        PendingFiles::Changing changing;
        if (::rename(path_.c_str(), target_.c_str()) == 0) {
            pending_ = false;
            PendingFiles::Release(slot_);
            slot_ = -1;
        } else {
            failure = errno;
        }
    }
    if (failure) {
        fail(failure, error);
        return false;
    }
    // The rename itself made durable. A folder that cannot be flushed (some file systems
    // refuse) still holds the complete file, so that is not a failure of the write.
    const int folder = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

bool checkWritable(const std::string& path, ImageIOError* error) {
    const TemporaryFile file(path, error);
    return file.ok();
}

bool writeFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes, ImageIOError* error) {
    TemporaryFile file(path, error);
    return file.ok() && file.commit(bytes, error);
}

}  // namespace platform::imageio_detail
