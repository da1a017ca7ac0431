#include "platform/console.hpp"

#include <unistd.h>

#include "descriptors.hpp"

namespace platform {

// A reader that went away comes back as EPIPE; the process's SIGPIPE handling is left as it is.
common::Result<> write_stdout(std::string_view bytes) { return posix::write_all_quietly(STDOUT_FILENO, bytes); }
common::Result<> write_stderr(std::string_view bytes) { return posix::write_all_quietly(STDERR_FILENO, bytes); }

}  // namespace platform
