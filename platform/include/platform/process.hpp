#pragma once
// Starting other programs: the one process launcher of the project. Always an argument vector, never a
// shell. Every handle the launcher opens is closed on exec, so no other child inherits it; a child sees
// only its own three standard streams.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/error.hpp"

namespace platform {

// One end of a pipe to or from a child, owned: closed when destroyed or moved from.
class PipeEnd {
public:
    PipeEnd();
    PipeEnd(PipeEnd&&) noexcept;
    PipeEnd& operator=(PipeEnd&&) noexcept;
    ~PipeEnd();

    bool is_open() const;
    // Waits for at least one byte and reads what is there, at most the buffer's size; 0 at the end of the
    // stream (every writer has closed its end).
    common::Result<std::size_t> read(std::span<char> buffer);
    // Writes every byte. A reader that has gone away gives an error ("Broken pipe"), never a signal.
    common::Result<> write_all(std::string_view bytes);
    void close();

    struct State;

private:
    friend struct PipeAccess;
    std::unique_ptr<State> state_;
};

// How a child ended.
struct ProcessExit {
    // The exit code in the Windows form, a 32-bit value (negative for status codes such as 0xC0000005).
    // On Linux a death by a signal maps to the status Windows reports for the same fault; see
    // `exit_code_for_signal`.
    std::int32_t code = 0;
    int signal = 0;  // the signal that ended it (Linux), 0 when it exited on its own
};

// The Windows-style status for a death by this signal:
//   SIGSEGV, SIGBUS -> 0xC0000005 (access violation)      SIGILL -> 0xC000001D (illegal instruction)
//   SIGABRT         -> 0xC0000409 (fail-fast / abort)     SIGFPE -> 0xC0000094 (integer divide by zero)
//   SIGTRAP         -> 0x80000003 (breakpoint)            SIGINT -> 0xC000013A (console interrupt)
//   SIGKILL, SIGTERM, SIGHUP, SIGQUIT -> 1 (the code of a process that was ended from outside)
//   any other signal N -> 128 + N, the shell's convention.
std::int32_t exit_code_for_signal(int signal);

enum class StreamMode {
    null,     // the null device
    pipe,     // a pipe whose other end the caller takes from the ChildProcess
    inherit,  // this process's own stream
};

struct ProcessStart {
    // argv[0] is the program: looked up on PATH when it holds no separator, else taken as a path (a
    // relative one against this process's current folder, not the child's).
    std::vector<std::string> argv;
    std::string cwd;  // the child's working folder; "" keeps this process's
    // The child's whole environment, NAME and VALUE; nullopt passes this process's environment on.
    std::optional<std::vector<std::pair<std::string, std::string>>> env;
    StreamMode in = StreamMode::null;
    StreamMode out = StreamMode::pipe;
    StreamMode err = StreamMode::pipe;
};

// A started child. Not safe for use from two threads at once: callers serialise (the run slot does).
// Destroying it closes its handles; a child that has not been waited for is then reaped in the background,
// so none is left behind as a zombie. It is never ended by the destruction.
class ChildProcess {
public:
    ChildProcess();
    ChildProcess(ChildProcess&&) noexcept;
    ChildProcess& operator=(ChildProcess&&) noexcept;
    ~ChildProcess();

    // The pipe ends of the streams started as `pipe`; each can be taken once (a closed end afterwards).
    PipeEnd take_stdin();
    PipeEnd take_stdout();
    PipeEnd take_stderr();

    // Whether it has ended, without waiting. Once it has, every later call gives the same exit.
    common::Result<std::optional<ProcessExit>> try_wait();
    // Waits for the end.
    common::Result<ProcessExit> wait();
    // Ends it at once (it cannot refuse or catch this). A child that has already ended is left alone and
    // the call succeeds. The termination addresses this very process, never another one that was given
    // the same process id later.
    common::Result<> terminate();
    // The system's process id (for diagnostics).
    std::int64_t id() const;

    struct State;

private:
    friend struct ChildAccess;
    std::unique_ptr<State> state_;
};

// Starts the program. An argument, environment entry or folder holding a NUL character, and an
// environment name that is empty or holds "=", are refused before anything starts. A program that cannot
// be started is an error here, never a child that ends at once.
common::Result<ChildProcess> spawn_process(const ProcessStart& request);

// Starts a program and does not wait for it; the child is reaped when it ends, so none is left behind.
// Standard input is the null device, the output streams are this process's.
common::Result<> spawn_detached(const std::vector<std::string>& argv);

struct CapturedRun {
    int exit_code = -1;  // the exit status, or -1 when the program was ended by a signal
    int signal = 0;      // the signal that ended it, 0 when it exited
    std::string out;     // standard output
    std::string err;     // standard error
    bool timed_out = false;  // ended by the launcher after `timeout_ms`
};

struct RunRequest {
    std::vector<std::string> argv;
    // The child's whole environment as NAME=VALUE entries; empty keeps this process's environment.
    std::vector<std::string> env;
    bool replace_env = false;
    std::string cwd;         // "" keeps the current folder
    std::string input;       // written to standard input, which is then closed
    int timeout_ms = 60000;  // the child is killed after this long
};

// Runs a program to its end, feeding standard input and collecting both outputs. After the time limit
// the child is killed; output that a process it left behind keeps writing is read for at most one more
// second, so the call always returns.
common::Result<CapturedRun> run_captured(const RunRequest& request);

}  // namespace platform
