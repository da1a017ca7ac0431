#pragma once
// File descriptors owned by one object, and writing to a pipe without the process-wide SIGPIPE.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "common/error.hpp"

namespace platform::posix {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& o) noexcept {
        if (this != &o) {
            reset();
            fd_ = std::exchange(o.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset();

private:
    int fd_ = -1;
};

// The one open of a file by name, for reading, writing, appending or holding a lock: `flags` as open(2)
// takes them (O_CLOEXEC is always added; with O_NOFOLLOW a link at the path is refused with the system's
// error). It never waits: a pipe, a socket or a device at the path is opened without blocking, or not at
// all, and refused with "{path} is not a regular file" (kind invalid_input); a folder fails with the
// system's "is a directory". A created file gets the mode 0666 less the umask. The descriptor of the
// regular file is blocking again.
common::Result<UniqueFd> open_regular_file(const std::string& path, int flags);

struct PipePair {
    UniqueFd read;
    UniqueFd write;
};

// A pipe whose two ends are close-on-exec and never take the numbers 0 to 2 (which a child's standard
// streams are duplicated onto).
common::Result<PipePair> make_pipe();

// One write to `fd`: the number of bytes taken, 0 when a non-blocking descriptor is full.
common::Result<std::size_t> write_some_quietly(int fd, std::string_view bytes);

// Writes every byte to `fd`. A reader that went away gives EPIPE as an error: SIGPIPE is held off for the
// calling thread only, and a SIGPIPE the write raised is taken back before the thread's mask is restored.
common::Result<> write_all_quietly(int fd, std::string_view bytes);

}  // namespace platform::posix
