#include "descriptors.hpp"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include "errors.hpp"

namespace platform::posix {

void UniqueFd::reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

namespace {

// Moves a descriptor that took one of the standard stream numbers above them.
common::Result<UniqueFd> above_standard_streams(UniqueFd fd) {
    if (fd.get() > 2) return fd;
    int moved = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3);
    if (moved < 0) return std::unexpected(last_error());
    return UniqueFd(moved);
}

}  // namespace

common::Result<PipePair> make_pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return std::unexpected(last_error());
    UniqueFd read_end(ends[0]);
    UniqueFd write_end(ends[1]);
    auto r = above_standard_streams(std::move(read_end));
    if (!r) return std::unexpected(r.error());
    auto w = above_standard_streams(std::move(write_end));
    if (!w) return std::unexpected(w.error());
    return PipePair{std::move(*r), std::move(*w)};
}

common::Result<std::size_t> write_some_quietly(int fd, std::string_view bytes) {
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigset_t old_mask;
    ::pthread_sigmask(SIG_BLOCK, &pipe_signal, &old_mask);
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    bool already_pending = sigismember(&pending, SIGPIPE) == 1;

    ssize_t n;
    do {
        n = ::write(fd, bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    int code = errno;

    if (n < 0 && code == EPIPE && !already_pending) {
        // The write raised SIGPIPE for this thread; take it back so it is never delivered.
        timespec no_wait{0, 0};
        while (::sigtimedwait(&pipe_signal, nullptr, &no_wait) < 0 && errno == EINTR) {}
    }
    ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);

    if (n < 0) {
        if (code == EAGAIN || code == EWOULDBLOCK) return std::size_t{0};
        return std::unexpected(error_of(code));
    }
    return static_cast<std::size_t>(n);
}

common::Result<> write_all_quietly(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        auto n = write_some_quietly(fd, bytes);
        if (!n) return std::unexpected(n.error());
        bytes.remove_prefix(*n);
    }
    return {};
}

}  // namespace platform::posix
