#include "platform/console.hpp"

#include <signal.h>
#include <unistd.h>

#include "errors.hpp"

namespace platform {

namespace {

common::Result<> write_fd(int fd, std::string_view bytes) {
    // A closed pipe must come back as EPIPE here rather than end the process.
    static const bool pipe_signal_ignored = [] {
        ::signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)pipe_signal_ignored;
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(posix::last_error());
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

}  // namespace

common::Result<> write_stdout(std::string_view bytes) { return write_fd(STDOUT_FILENO, bytes); }
common::Result<> write_stderr(std::string_view bytes) { return write_fd(STDERR_FILENO, bytes); }

}  // namespace platform
