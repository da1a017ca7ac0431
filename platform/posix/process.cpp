#include "platform/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "../src/process_requests.hpp"
#include "common/text.hpp"
#include "descriptors.hpp"
#include "errors.hpp"
#include "platform/env.hpp"
#include "platform/path.hpp"

extern char** environ;

namespace platform {

using posix::UniqueFd;

// ---- Pipe ends ------------------------------------------------------------------------------------------

struct PipeEnd::State {
    UniqueFd fd;
};

struct PipeAccess {
    static PipeEnd adopt(UniqueFd fd) {
        PipeEnd end;
        end.state_ = std::make_unique<PipeEnd::State>();
        end.state_->fd = std::move(fd);
        return end;
    }
    static int fd(const PipeEnd& end) { return end.state_ ? end.state_->fd.get() : -1; }
};

PipeEnd::PipeEnd() = default;
PipeEnd::PipeEnd(PipeEnd&&) noexcept = default;
PipeEnd& PipeEnd::operator=(PipeEnd&&) noexcept = default;
PipeEnd::~PipeEnd() = default;

bool PipeEnd::is_open() const { return state_ && state_->fd.valid(); }

common::Result<std::size_t> PipeEnd::read(std::span<char> buffer) {
    if (!is_open()) return std::unexpected(posix::error_of(EBADF));
    for (;;) {
        ssize_t n = ::read(state_->fd.get(), buffer.data(), buffer.size());
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return std::unexpected(posix::last_error());
    }
}

common::Result<> PipeEnd::write_all(std::string_view bytes) {
    if (!is_open()) return std::unexpected(posix::error_of(EBADF));
    return posix::write_all_quietly(state_->fd.get(), bytes);
}

void PipeEnd::close() { state_.reset(); }

// ---- Exit codes -----------------------------------------------------------------------------------------

std::int32_t exit_code_for_signal(int signal) {
    auto status = [](std::uint32_t pattern) { return static_cast<std::int32_t>(pattern); };
    switch (signal) {
        case SIGSEGV:
        case SIGBUS: return status(0xC0000005u);
        case SIGABRT: return status(0xC0000409u);
        case SIGILL: return status(0xC000001Du);
        case SIGFPE: return status(0xC0000094u);
        case SIGTRAP: return status(0x80000003u);
        case SIGINT: return status(0xC000013Au);
        case SIGKILL:
        case SIGTERM:
        case SIGHUP:
        case SIGQUIT: return 1;
        default: return 128 + signal;
    }
}

namespace {

ProcessExit exit_of(const siginfo_t& info) {
    ProcessExit exit;
    if (info.si_code == CLD_EXITED) {
        exit.code = info.si_status;
    } else {
        exit.signal = info.si_status;
        exit.code = exit_code_for_signal(info.si_status);
    }
    return exit;
}

// The pidfd calls go through syscall(): the C library's wrappers are not usable from C++ everywhere.
int open_pidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0u)); }
int send_signal_pidfd(int pidfd, int signal) {
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0u));
}

// P_PIDFD of <linux/wait.h>; glibc's idtype_t does not name it yet.
constexpr idtype_t id_type_pidfd = static_cast<idtype_t>(3);

// One waitid on the child: by its pidfd when there is one, else by its id (which cannot have been given to
// another process while the child is not reaped).
int wait_child(int pidfd, pid_t pid, siginfo_t& info, int options) {
    info = {};
    int rc;
    do {
        rc = pidfd >= 0 ? ::waitid(id_type_pidfd, static_cast<id_t>(pidfd), &info, options)
                        : ::waitid(P_PID, static_cast<id_t>(pid), &info, options);
    } while (rc < 0 && errno == EINTR);
    return rc;
}

}  // namespace

// ---- Children -------------------------------------------------------------------------------------------

struct ChildProcess::State {
    pid_t pid = -1;
    UniqueFd pidfd;
    std::optional<ProcessExit> exit;
    PipeEnd in, out, err;
};

struct ChildAccess {
    static ChildProcess make(std::unique_ptr<ChildProcess::State> state) {
        ChildProcess child;
        child.state_ = std::move(state);
        return child;
    }
    static int pidfd(const ChildProcess& child) { return child.state_ ? child.state_->pidfd.get() : -1; }
};

ChildProcess::ChildProcess() = default;
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        ChildProcess old(std::move(*this));
        state_ = std::move(other.state_);
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    if (!state_ || state_->exit || state_->pid <= 0) return;
    // Not waited for: reap it when it ends, holding on to its pidfd so the wait stays with this child.
    state_->in.close();
    state_->out.close();
    state_->err.close();
    std::thread([pid = state_->pid, pidfd = std::move(state_->pidfd)] {
        siginfo_t info;
        (void)wait_child(pidfd.get(), pid, info, WEXITED);
    }).detach();
}

PipeEnd ChildProcess::take_stdin() { return state_ ? std::move(state_->in) : PipeEnd(); }
PipeEnd ChildProcess::take_stdout() { return state_ ? std::move(state_->out) : PipeEnd(); }
PipeEnd ChildProcess::take_stderr() { return state_ ? std::move(state_->err) : PipeEnd(); }

common::Result<std::optional<ProcessExit>> ChildProcess::try_wait() {
    if (!state_) return std::unexpected(posix::error_of(ECHILD));
    if (state_->exit) return state_->exit;
    siginfo_t info;
    if (wait_child(state_->pidfd.get(), state_->pid, info, WEXITED | WNOHANG) != 0)
        return std::unexpected(posix::last_error());
    if (info.si_pid == 0) return std::optional<ProcessExit>();
    state_->exit = exit_of(info);
    return state_->exit;
}

common::Result<ProcessExit> ChildProcess::wait() {
    if (!state_) return std::unexpected(posix::error_of(ECHILD));
    if (state_->exit) return *state_->exit;
    siginfo_t info;
    if (wait_child(state_->pidfd.get(), state_->pid, info, WEXITED) != 0) return std::unexpected(posix::last_error());
    state_->exit = exit_of(info);
    return *state_->exit;
}

common::Result<> ChildProcess::terminate() {
    if (!state_) return std::unexpected(posix::error_of(ECHILD));
    if (state_->exit) return {};
    int rc = state_->pidfd.valid() ? send_signal_pidfd(state_->pidfd.get(), SIGKILL) : ::kill(state_->pid, SIGKILL);
    if (rc != 0 && errno != ESRCH) return std::unexpected(posix::last_error());
    return {};
}

std::int64_t ChildProcess::id() const { return state_ ? state_->pid : -1; }

namespace {

// The child's side of the three streams, and the parent's ends of the pipes.
struct StreamPlan {
    UniqueFd child_end[3];
    PipeEnd parent_end[3];
};

common::Result<StreamPlan> plan_streams(const ProcessStart& request) {
    StreamPlan plan;
    const StreamMode modes[3] = {request.in, request.out, request.err};
    for (int i = 0; i < 3; ++i) {
        if (modes[i] != StreamMode::pipe) continue;
        auto pipe = posix::make_pipe();
        if (!pipe) return std::unexpected(pipe.error());
        if (i == 0) {
            plan.child_end[i] = std::move(pipe->read);
            plan.parent_end[i] = PipeAccess::adopt(std::move(pipe->write));
        } else {
            plan.child_end[i] = std::move(pipe->write);
            plan.parent_end[i] = PipeAccess::adopt(std::move(pipe->read));
        }
    }
    return plan;
}

// posix_spawn's attribute and file-action objects, destroyed on every path.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

common::Result<ChildProcess> spawn_process(const ProcessStart& request) {
    if (auto r = check_start(request); !r) return std::unexpected(r.error());

    std::string program = request.argv[0];
    bool search_path = program.find('/') == std::string::npos;
    if (!search_path && !is_absolute(program)) {
        // The child changes folder before it runs the program; a relative path means this process's folder.
        auto here = current_dir();
        if (!here) return std::unexpected(here.error());
        program = join(*here, program);
    }

    auto plan = plan_streams(request);
    if (!plan) return std::unexpected(plan.error());

    SpawnSetup setup;
    const StreamMode modes[3] = {request.in, request.out, request.err};
    for (int i = 0; i < 3; ++i) {
        int rc = 0;
        if (modes[i] == StreamMode::null)
            rc = posix_spawn_file_actions_addopen(&setup.actions, i, "/dev/null", i == 0 ? O_RDONLY : O_WRONLY, 0);
        else if (modes[i] == StreamMode::pipe)
            rc = posix_spawn_file_actions_adddup2(&setup.actions, plan->child_end[i].get(), i);
        if (rc != 0) return std::unexpected(posix::error_of(rc));
    }
    // Nothing but the three streams reaches the child, whatever another part of this process left open.
    if (int rc = posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3); rc != 0)
        return std::unexpected(posix::error_of(rc));
    if (!request.cwd.empty()) {
        if (int rc = posix_spawn_file_actions_addchdir_np(&setup.actions, request.cwd.c_str()); rc != 0)
            return std::unexpected(posix::error_of(rc));
    }
    // The child starts with no blocked signal and with SIGPIPE at its default, whatever this thread has.
    sigset_t no_signals;
    sigemptyset(&no_signals);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&setup.attributes, &no_signals);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> args;
    args.reserve(request.argv.size() + 1);
    args.push_back(program.data());
    for (std::size_t i = 1; i < request.argv.size(); ++i) args.push_back(const_cast<char*>(request.argv[i].c_str()));
    args.push_back(nullptr);

    std::vector<std::string> entries;
    std::vector<char*> envp;
    if (request.env) {
        entries.reserve(request.env->size());
        for (const auto& [name, value] : *request.env) entries.push_back(name + "=" + value);
        for (auto& e : entries) envp.push_back(e.data());
        envp.push_back(nullptr);
    }
    char** child_env = request.env ? envp.data() : environ;

    pid_t pid = 0;
    int rc = search_path
                 ? ::posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attributes, args.data(), child_env)
                 : ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, args.data(), child_env);
    if (rc != 0) return std::unexpected(posix::error_of(rc));

    auto state = std::make_unique<ChildProcess::State>();
    state->pid = pid;
    // Without pidfds (kernels before 5.3) the process id serves: it stays this child's until it is reaped.
    state->pidfd = UniqueFd(open_pidfd(pid));
    state->in = std::move(plan->parent_end[0]);
    state->out = std::move(plan->parent_end[1]);
    state->err = std::move(plan->parent_end[2]);
    return ChildAccess::make(std::move(state));
}

// ---- Captured runs --------------------------------------------------------------------------------------

namespace {

// Reads what the pipe holds right now, without waiting for more.
void take_what_is_there(PipeEnd& end, std::string& sink) {
    if (!end.is_open()) return;
    int available = 0;
    if (::ioctl(PipeAccess::fd(end), FIONREAD, &available) != 0) return;
    char buf[65536];
    while (available > 0) {
        auto r = end.read(std::span<char>(buf, std::min<std::size_t>(sizeof buf, static_cast<std::size_t>(available))));
        if (!r || *r == 0) return;
        sink.append(buf, *r);
        available -= static_cast<int>(*r);
    }
}

}  // namespace

common::Result<CapturedRun> run_captured(const RunRequest& req) {
    auto request = start_of_run(req);
    if (!request) return std::unexpected(request.error());
    auto started = spawn_process(*request);
    if (!started) return std::unexpected(started.error());
    ChildProcess& child = *started;

    PipeEnd in = child.take_stdin();
    PipeEnd streams[2] = {child.take_stdout(), child.take_stderr()};
    if (in.is_open()) ::fcntl(PipeAccess::fd(in), F_SETFL, O_NONBLOCK);

    using Clock = std::chrono::steady_clock;
    CapturedRun result;
    std::string* sinks[2] = {&result.out, &result.err};
    std::size_t written = 0;
    auto deadline = Clock::now() + std::chrono::milliseconds(std::max(req.timeout_ms, 0));
    std::optional<Clock::time_point> give_up;  // once the child is gone, how long its streams may stay open
    bool exited = false;
    const int pidfd = ChildAccess::pidfd(child);

    while (!exited || streams[0].is_open() || streams[1].is_open()) {
        auto now = Clock::now();
        if (!exited && now >= deadline && !result.timed_out) {
            result.timed_out = true;
            (void)child.terminate();
            give_up = now + std::chrono::seconds(1);
        }
        if (give_up && now >= *give_up) break;

        pollfd fds[4];
        int n = 0;
        for (auto& s : streams)
            if (s.is_open()) fds[n++] = {PipeAccess::fd(s), POLLIN, 0};
        if (in.is_open()) fds[n++] = {PipeAccess::fd(in), POLLOUT, 0};
        if (!exited && pidfd >= 0) fds[n++] = {pidfd, POLLIN, 0};
        auto until = give_up ? *give_up : deadline;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
        // Without a pidfd the end of the child is noticed by asking now and then.
        int wait_ms = static_cast<int>(std::clamp<long long>(left, 0, pidfd >= 0 ? 60000 : 50));
        if (::poll(fds, static_cast<nfds_t>(n), wait_ms) < 0 && errno != EINTR)
            return std::unexpected(posix::last_error());

        for (int i = 0; i < n; ++i) {
            if (!fds[i].revents) continue;
            int fd = fds[i].fd;
            if (fd == pidfd) continue;
            if (in.is_open() && fd == PipeAccess::fd(in)) {
                auto w = posix::write_some_quietly(fd, std::string_view(req.input).substr(written));
                // A child that stops reading its input simply gets no more of it.
                if (!w) written = req.input.size();
                else written += *w;
                if (written >= req.input.size()) in.close();
                continue;
            }
            for (int s = 0; s < 2; ++s) {
                if (!streams[s].is_open() || fd != PipeAccess::fd(streams[s])) continue;
                char buf[65536];
                auto r = streams[s].read(buf);
                if (r && *r > 0) sinks[s]->append(buf, *r);
                else streams[s].close();
            }
        }
        if (!exited) {
            auto ended = child.try_wait();
            if (!ended) return std::unexpected(ended.error());
            if (*ended) {
                exited = true;
                // Output that a process it left behind holds open is read for one more second at most.
                if (!give_up) give_up = Clock::now() + std::chrono::seconds(1);
            }
        }
    }
    // What the child wrote before its end is in the pipes whenever this thread got to look: it is kept, however
    // late the look (a loaded machine can hold this thread up past the one second).
    for (int s = 0; s < 2; ++s) take_what_is_there(streams[s], *sinks[s]);
    in.close();
    auto exit = child.wait();
    if (!exit) return std::unexpected(exit.error());
    if (exit->signal != 0) result.signal = exit->signal;
    else result.exit_code = exit->code;
    return result;
}

}  // namespace platform
