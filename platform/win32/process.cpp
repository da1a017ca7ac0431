#include "platform/process.hpp"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cwctype>
#include <mutex>

#include <fmt/format.h>

#include "../src/process_requests.hpp"
#include "common/text.hpp"
#include "errors.hpp"
#include "platform/command_line.hpp"
#include "wide.hpp"

namespace platform {

namespace {

// A handle closed when it goes out of scope.
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE h) : handle_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) reset(std::exchange(other.handle_, nullptr));
        return *this;
    }
    ~UniqueHandle() { reset(); }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != nullptr; }
    void reset(HANDLE h = nullptr) {
        if (handle_ != nullptr) CloseHandle(handle_);
        handle_ = h == INVALID_HANDLE_VALUE ? nullptr : h;
    }

private:
    HANDLE handle_ = nullptr;
};

// The end of a pipe is reported alike however the other side went away.
bool is_pipe_end(DWORD code) { return code == ERROR_BROKEN_PIPE || code == ERROR_NO_DATA || code == ERROR_HANDLE_EOF; }

// Waits for an overlapped operation that was started on `handle`.
bool finish_overlapped(HANDLE handle, OVERLAPPED& ov, BOOL started, DWORD& done) {
    if (!started && GetLastError() != ERROR_IO_PENDING) return false;
    return GetOverlappedResult(handle, &ov, &done, TRUE) != FALSE;
}

}  // namespace

// ---- Pipe ends ------------------------------------------------------------------------------------------

// This process's end of a pipe is opened for overlapped use (a captured run waits on several at once);
// read and write_all wait for their own operation, so to the caller it behaves as a plain blocking pipe.
struct PipeEnd::State {
    UniqueHandle handle;
    UniqueHandle event;  // signalled when an operation of read or write_all completes
};

struct PipeAccess {
    static PipeEnd adopt(UniqueHandle handle) {
        PipeEnd end;
        end.state_ = std::make_unique<PipeEnd::State>();
        end.state_->handle = std::move(handle);
        return end;
    }
    static HANDLE handle(const PipeEnd& end) { return end.state_ ? end.state_->handle.get() : nullptr; }
    static common::Result<HANDLE> event(PipeEnd& end) {
        if (!end.state_->event.valid()) {
            end.state_->event.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
            if (!end.state_->event.valid()) return std::unexpected(win32::last_error());
        }
        return end.state_->event.get();
    }
};

PipeEnd::PipeEnd() = default;
PipeEnd::PipeEnd(PipeEnd&&) noexcept = default;
PipeEnd& PipeEnd::operator=(PipeEnd&&) noexcept = default;
PipeEnd::~PipeEnd() = default;

bool PipeEnd::is_open() const { return state_ && state_->handle.valid(); }

common::Result<std::size_t> PipeEnd::read(std::span<char> buffer) {
    if (!is_open()) return std::unexpected(win32::error_of(ERROR_INVALID_HANDLE));
    if (buffer.empty()) return std::size_t{0};
    auto event = PipeAccess::event(*this);
    if (!event) return std::unexpected(event.error());
    const HANDLE h = state_->handle.get();
    const DWORD size = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
    for (;;) {
        OVERLAPPED ov{};
        ov.hEvent = *event;
        DWORD got = 0;
        BOOL started = ReadFile(h, buffer.data(), size, nullptr, &ov);
        if (!finish_overlapped(h, ov, started, got)) {
            const DWORD code = GetLastError();
            if (is_pipe_end(code)) return std::size_t{0};
            return std::unexpected(win32::error_of(code));
        }
        // A writer's empty write completes a read with nothing; only the pipe's end gives 0.
        if (got > 0) return static_cast<std::size_t>(got);
    }
}

common::Result<> PipeEnd::write_all(std::string_view bytes) {
    if (!is_open()) return std::unexpected(win32::error_of(ERROR_INVALID_HANDLE));
    auto event = PipeAccess::event(*this);
    if (!event) return std::unexpected(event.error());
    const HANDLE h = state_->handle.get();
    while (!bytes.empty()) {
        OVERLAPPED ov{};
        ov.hEvent = *event;
        const DWORD size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        DWORD done = 0;
        BOOL started = WriteFile(h, bytes.data(), size, nullptr, &ov);
        if (!finish_overlapped(h, ov, started, done)) {
            const DWORD code = GetLastError();
            // A reader that has gone away: always the one error, however Windows words it this time.
            return std::unexpected(win32::error_of(is_pipe_end(code) ? ERROR_BROKEN_PIPE : code));
        }
        bytes.remove_prefix(done);
    }
    return {};
}

void PipeEnd::close() { state_.reset(); }

// ---- Exit codes -----------------------------------------------------------------------------------------

// Windows has no signals. The table is kept, by the Linux signal numbers, so that code sharing the mapping
// (the diagnosis of a run's exit) gives the same answers on both systems.
std::int32_t exit_code_for_signal(int signal) {
    auto status = [](std::uint32_t pattern) { return static_cast<std::int32_t>(pattern); };
    switch (signal) {
        case 11:  // SIGSEGV
        case 7:   // SIGBUS
            return status(0xC0000005u);
        case 6: return status(0xC0000409u);   // SIGABRT
        case 4: return status(0xC000001Du);   // SIGILL
        case 8: return status(0xC0000094u);   // SIGFPE
        case 5: return status(0x80000003u);   // SIGTRAP
        case 2: return status(0xC000013Au);   // SIGINT
        case 9:                               // SIGKILL
        case 15:                              // SIGTERM
        case 1:                               // SIGHUP
        case 3: return 1;                     // SIGQUIT
        default: return 128 + signal;
    }
}

// ---- Children -------------------------------------------------------------------------------------------

// The code a process ended by terminate() exits with, as a process ended from outside commonly does.
constexpr UINT terminated_exit_code = 1;

struct ChildProcess::State {
    UniqueHandle process;
    // The job the child was started in: its own descendants join it, and terminate() ends them all. The
    // job does not end them when it is closed: destroying a ChildProcess never ends the child.
    UniqueHandle job;
    DWORD pid = 0;
    std::optional<ProcessExit> exit;
    PipeEnd in, out, err;
};

struct ChildAccess {
    static ChildProcess make(std::unique_ptr<ChildProcess::State> state) {
        ChildProcess child;
        child.state_ = std::move(state);
        return child;
    }
    static HANDLE process(const ChildProcess& child) { return child.state_ ? child.state_->process.get() : nullptr; }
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

// Closing the handles is all: Windows keeps no ended child around waiting to be reaped.
ChildProcess::~ChildProcess() = default;

PipeEnd ChildProcess::take_stdin() { return state_ ? std::move(state_->in) : PipeEnd(); }
PipeEnd ChildProcess::take_stdout() { return state_ ? std::move(state_->out) : PipeEnd(); }
PipeEnd ChildProcess::take_stderr() { return state_ ? std::move(state_->err) : PipeEnd(); }

namespace {

// The exit of a process that has ended; its code as the 32-bit value Windows reports.
common::Result<ProcessExit> exit_of(HANDLE process) {
    DWORD code = 0;
    if (!GetExitCodeProcess(process, &code)) return std::unexpected(win32::last_error());
    ProcessExit exit;
    exit.code = static_cast<std::int32_t>(code);
    return exit;
}

// Waits up to `ms` for the process; true when it has ended.
common::Result<bool> wait_process(HANDLE process, DWORD ms) {
    switch (WaitForSingleObject(process, ms)) {
        case WAIT_OBJECT_0: return true;
        case WAIT_TIMEOUT: return false;
        default: return std::unexpected(win32::last_error());
    }
}

}  // namespace

common::Result<std::optional<ProcessExit>> ChildProcess::try_wait() {
    if (!state_ || !state_->process.valid()) return std::unexpected(win32::error_of(ERROR_INVALID_HANDLE));
    if (state_->exit) return state_->exit;
    auto ended = wait_process(state_->process.get(), 0);
    if (!ended) return std::unexpected(ended.error());
    if (!*ended) return std::optional<ProcessExit>();
    auto exit = exit_of(state_->process.get());
    if (!exit) return std::unexpected(exit.error());
    state_->exit = *exit;
    return state_->exit;
}

common::Result<ProcessExit> ChildProcess::wait() {
    if (!state_ || !state_->process.valid()) return std::unexpected(win32::error_of(ERROR_INVALID_HANDLE));
    if (state_->exit) return *state_->exit;
    auto ended = wait_process(state_->process.get(), INFINITE);
    if (!ended) return std::unexpected(ended.error());
    auto exit = exit_of(state_->process.get());
    if (!exit) return std::unexpected(exit.error());
    state_->exit = *exit;
    return *state_->exit;
}

common::Result<> ChildProcess::terminate() {
    if (!state_ || !state_->process.valid()) return std::unexpected(win32::error_of(ERROR_INVALID_HANDLE));
    if (state_->exit) return {};
    const HANDLE process = state_->process.get();
    if (auto ended = wait_process(process, 0); ended && *ended) return {};
    // The handle names this very process (its id cannot pass to another while the handle is open); the
    // job holds every process it started in turn.
    BOOL ok = state_->job.valid() ? TerminateJobObject(state_->job.get(), terminated_exit_code)
                                  : TerminateProcess(process, terminated_exit_code);
    if (!ok) {
        const DWORD code = GetLastError();
        // It may have ended on its own meanwhile.
        if (auto ended = wait_process(process, 0); ended && *ended) return {};
        return std::unexpected(win32::error_of(code));
    }
    return {};
}

std::int64_t ChildProcess::id() const { return state_ ? static_cast<std::int64_t>(state_->pid) : -1; }

namespace {

// A path made absolute against this process's current folder, in its plain (unprefixed) form.
common::Result<std::wstring> full_path(const std::wstring& path) {
    DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return std::unexpected(win32::last_error());
    std::wstring full(needed, L'\0');
    DWORD written = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (written == 0 || written >= needed) return std::unexpected(win32::last_error());
    full.resize(written);
    return full;
}

// Whether this process may use paths beyond MAX_PATH without the "\\?\" prefix: the system allows it
// (LongPathsEnabled, Windows 10 1607 and later) and the program's manifest says it is long-path aware.
// ntdll answers both at once.
bool long_paths_enabled() {
    static const bool enabled = [] {
        using Query = BOOLEAN(NTAPI*)();
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        FARPROC proc = ntdll != nullptr ? GetProcAddress(ntdll, "RtlAreLongPathsEnabled") : nullptr;
        return proc != nullptr && reinterpret_cast<Query>(reinterpret_cast<void*>(proc))() != FALSE;
    }();
    return enabled;
}

// The longest working folder a started program can have otherwise: the system keeps it with a trailing "\"
// and its NUL within MAX_PATH characters. CreateProcessW takes the folder in its plain form only (a "\\?\"
// folder is not reliably accepted, and a child would see the prefix in its own working folder).
constexpr std::size_t kShortFolderLimit = MAX_PATH - 2;

std::wstring without_long_prefix(std::wstring path) {
    if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
    if (path.starts_with(L"\\\\?\\")) return path.substr(4);
    return path;
}

// The program file as CreateProcessW takes it: as it is when it fits MAX_PATH, longer in its "\\?\" form,
// which the system reads without the limit.
std::wstring application_name(const std::wstring& full) {
    if (full.size() < MAX_PATH || full.starts_with(L"\\\\?\\")) return full;
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

bool is_program_file(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring lower(std::wstring text) {
    for (auto& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// The extension of the last name of the path, with its dot, lower-case; empty when it has none.
std::wstring extension_of(const std::wstring& path) {
    auto name_at = path.find_last_of(L"\\/");
    auto name = name_at == std::wstring::npos ? path : path.substr(name_at + 1);
    auto dot = name.rfind(L'.');
    if (dot == std::wstring::npos || dot == 0) return {};
    return lower(name.substr(dot));
}

std::optional<std::wstring> path_variable() {
    DWORD needed = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (needed == 0) return std::nullopt;
    std::wstring value(needed, L'\0');
    DWORD written = GetEnvironmentVariableW(L"PATH", value.data(), needed);
    if (written == 0 || written >= needed) return std::nullopt;
    value.resize(written);
    return value;
}

// "C:\x" or "\\server\share\x"; not "C:x" or "\x", which depend on the current folder or drive.
bool is_absolute_path(std::wstring_view path) {
    auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    return (path.size() >= 3 && path[1] == L':' && separator(path[2])) ||
           (path.size() >= 2 && separator(path[0]) && separator(path[1]));
}

bool names_a_folder(std::string_view program) { return program.find_first_of("\\/:") != std::string_view::npos; }

// A program named without a folder, looked up in the folders of this process's PATH in order (with
// ".exe" added when the name has no extension). Only absolute folders count: a relative one would make
// the current folder decide which program runs.
common::Result<std::wstring> find_on_path(const std::wstring& name) {
    std::wstring file = name;
    if (extension_of(file).empty()) file += L".exe";
    if (auto path = path_variable()) {
        std::size_t at = 0;
        while (at <= path->size()) {
            auto end = path->find(L';', at);
            if (end == std::wstring::npos) end = path->size();
            std::wstring folder = path->substr(at, end - at);
            at = end + 1;
            if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"')
                folder = folder.substr(1, folder.size() - 2);
            if (!is_absolute_path(folder)) continue;
            if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
            if (is_program_file(folder + file)) return folder + file;
        }
    }
    return std::unexpected(win32::error_of(ERROR_FILE_NOT_FOUND));
}

// The program file to start: looked up on PATH when the name holds no separator, else made absolute
// against this process's current folder.
common::Result<std::wstring> program_file(const std::string& program) {
    auto wide = win32::to_wide(program);
    if (!wide) return std::unexpected(wide.error());
    if (!names_a_folder(program)) return find_on_path(*wide);
    return full_path(*wide);
}

// The environment block: NAME=VALUE entries, each ended by a NUL, and one more NUL at the end.
common::Result<std::wstring> environment_block(const std::vector<std::pair<std::string, std::string>>& env) {
    std::vector<std::pair<std::wstring, std::wstring>> entries;
    entries.reserve(env.size());
    for (const auto& [name, value] : env) {
        auto n = win32::to_wide(name);
        if (!n) return std::unexpected(n.error());
        auto v = win32::to_wide(value);
        if (!v) return std::unexpected(v.error());
        entries.emplace_back(std::move(*n), std::move(*v));
    }
    // Windows expects the block sorted by name as it compares names itself: ordinal, each character by its
    // upper-case form ("AB" before "A_B", since '_' sorts after the capital letters and before the small).
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return CompareStringOrdinal(a.first.data(), static_cast<int>(a.first.size()), b.first.data(),
                                    static_cast<int>(b.first.size()), TRUE) == CSTR_LESS_THAN;
    });
    std::wstring block;
    for (const auto& [name, value] : entries) {
        block += name;
        block += L'=';
        block += value;
        block += L'\0';
    }
    if (block.empty()) block += L'\0';
    block += L'\0';
    return block;
}

std::atomic<unsigned> pipe_serial{0};
std::mutex start_mutex;

struct Pipe {
    UniqueHandle ours;   // overlapped, not inheritable
    UniqueHandle child;  // plain blocking, inheritable (reaches only the child it is listed for)
};

// A pipe whose end in this process can be waited on. An anonymous pipe (CreatePipe) cannot be opened for
// overlapped use, so this is a named pipe of one instance under a unique name, connected at once.
common::Result<Pipe> make_pipe(bool child_reads) {
    const std::wstring name = L"\\\\.\\pipe\\sorvane-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(pipe_serial.fetch_add(1)) + L"-" + std::to_wstring(GetTickCount64());
    const DWORD direction = child_reads ? PIPE_ACCESS_OUTBOUND : PIPE_ACCESS_INBOUND;
    Pipe pipe;
    pipe.ours.reset(CreateNamedPipeW(name.c_str(), direction | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                     PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                                     65536, 65536, 0, nullptr));
    if (!pipe.ours.valid()) return std::unexpected(win32::last_error());
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const DWORD access = child_reads ? (GENERIC_READ | FILE_WRITE_ATTRIBUTES) : (GENERIC_WRITE | FILE_READ_ATTRIBUTES);
    pipe.child.reset(CreateFileW(name.c_str(), access, 0, &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!pipe.child.valid()) return std::unexpected(win32::last_error());
    return pipe;
}

common::Result<UniqueHandle> open_null_device(bool child_reads) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    UniqueHandle h(CreateFileW(L"NUL", child_reads ? GENERIC_READ : GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid()) return std::unexpected(win32::last_error());
    return h;
}

// This process's own stream, as an inheritable copy; the null device when this process has none (a
// program without a console).
common::Result<UniqueHandle> inherited_stream(int index) {
    const DWORD which[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    const HANDLE own = GetStdHandle(which[index]);
    if (own == nullptr || own == INVALID_HANDLE_VALUE) return open_null_device(index == 0);
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return open_null_device(index == 0);
    return UniqueHandle(copy);
}

// The child's side of the three streams (each its own handle, as the inherited-handle list requires),
// and this process's ends of the pipes.
struct StreamPlan {
    UniqueHandle child_end[3];
    PipeEnd parent_end[3];
};

common::Result<StreamPlan> plan_streams(const ProcessStart& request) {
    StreamPlan plan;
    const StreamMode modes[3] = {request.in, request.out, request.err};
    for (int i = 0; i < 3; ++i) {
        switch (modes[i]) {
            case StreamMode::pipe: {
                auto pipe = make_pipe(i == 0);
                if (!pipe) return std::unexpected(pipe.error());
                plan.child_end[i] = std::move(pipe->child);
                plan.parent_end[i] = PipeAccess::adopt(std::move(pipe->ours));
                break;
            }
            case StreamMode::null: {
                auto h = open_null_device(i == 0);
                if (!h) return std::unexpected(h.error());
                plan.child_end[i] = std::move(*h);
                break;
            }
            case StreamMode::inherit: {
                auto h = inherited_stream(i);
                if (!h) return std::unexpected(h.error());
                plan.child_end[i] = std::move(*h);
                break;
            }
        }
    }
    return plan;
}

// The attribute list naming the only handles the child inherits.
class HandleList {
public:
    common::Result<LPPROC_THREAD_ATTRIBUTE_LIST> build(HANDLE* handles, std::size_t count) {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return std::unexpected(win32::last_error());
        list_ = list;
        if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles, count * sizeof(HANDLE),
                                       nullptr, nullptr))
            return std::unexpected(win32::last_error());
        return list;
    }
    ~HandleList() {
        if (list_) DeleteProcThreadAttributeList(list_);
    }

private:
    std::vector<unsigned char> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// The wide API takes text only: bytes that are not UTF-8 (a name Linux allows) cannot be passed on as they
// are, and a replacement character would name something else.
common::Result<> check_text_for_windows(const ProcessStart& request) {
    auto check = [](std::string_view text, const std::string& what) -> common::Result<> {
        if (!common::is_valid_utf8(text)) return common::fail(what + " is not valid UTF-8");
        return {};
    };
    for (std::size_t i = 0; i < request.argv.size(); ++i) {
        auto what = i == 0 ? std::string("The program path") : fmt::format("Argument {} of the command", i);
        if (auto r = check(request.argv[i], what); !r) return r;
    }
    if (auto r = check(request.cwd, "The working folder"); !r) return r;
    if (request.env) {
        for (const auto& [name, value] : *request.env) {
            if (auto r = check(name, fmt::format("The environment variable name \"{}\"", common::printable(name))); !r)
                return r;
            if (auto r = check(value, fmt::format("The value of the environment variable {}", name)); !r) return r;
        }
    }
    return {};
}

// Whether this process runs under Wine rather than Windows (Wine's ntdll exports its version).
bool under_wine() {
    static const bool wine = [] {
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
    }();
    return wine;
}

// Under Wine a new process can die in its first steps, before any code of the program has run: the fixed
// system areas Wine maps into it can collide with what the Linux loader placed there at random (Wine logs
// "failed to map the shared user data"). Wine then reports the start as ERROR_INTERNAL_ERROR (its parent
// waits for the child's start-up and finds it gone without an exit code). Nothing of the program ran, so
// such a start is made again; Windows itself gets no retries.
constexpr int kStartAttemptsUnderWine = 4;

// Batch files run through the command interpreter, which reads the command line by rules of its own: an
// argument could then change what is run. The launcher starts programs only.
bool is_batch_file(const std::wstring& path) {
    auto ext = extension_of(path);
    return ext == L".bat" || ext == L".cmd";
}

}  // namespace

common::Result<ChildProcess> spawn_process(const ProcessStart& request) {
    if (auto r = check_start(request); !r) return std::unexpected(r.error());
    if (auto r = check_text_for_windows(request); !r) return std::unexpected(r.error());

    auto program = program_file(request.argv[0]);
    if (!program) return std::unexpected(program.error());
    if (is_batch_file(*program))
        return common::fail(
            fmt::format("{} is a batch file, which is not started as a program", win32::from_wide(*program)));

    // The child sees the program as it was named, as on Linux; a relative path becomes the absolute one
    // that was started.
    std::vector<std::string> args = request.argv;
    auto wide_name = win32::to_wide(args[0]);
    if (names_a_folder(args[0]) && !(wide_name && is_absolute_path(*wide_name))) args[0] = win32::from_wide(*program);
    auto line = quote_command_line(args);
    if (!line) return std::unexpected(line.error());
    auto wide_line = win32::to_wide(*line);
    if (!wide_line) return std::unexpected(wide_line.error());

    std::optional<std::wstring> cwd;
    if (!request.cwd.empty()) {
        auto wide = win32::to_wide(request.cwd);
        if (!wide) return std::unexpected(wide.error());
        auto full = full_path(*wide);
        if (!full) return std::unexpected(full.error());
        cwd = without_long_prefix(std::move(*full));
        if (cwd->size() > kShortFolderLimit && !long_paths_enabled())
            return common::fail(
                fmt::format("The working folder {} is {} characters long: Windows starts a program "
                            "in a folder of at most {} characters unless long paths are turned on "
                            "(LongPathsEnabled)",
                            request.cwd, cwd->size(), kShortFolderLimit));
    }
    std::optional<std::wstring> env;
    if (request.env) {
        auto block = environment_block(*request.env);
        if (!block) return std::unexpected(block.error());
        env = std::move(*block);
    }

    // One start at a time from here until the child's ends are closed again: they are inheritable, and a
    // system that does not honour the handle list (Wine) would give them to every child started meanwhile,
    // holding its pipes open.
    std::unique_lock<std::mutex> starting(start_mutex);
    auto plan = plan_streams(request);
    if (!plan) return std::unexpected(plan.error());
    HANDLE inherited[3] = {plan->child_end[0].get(), plan->child_end[1].get(), plan->child_end[2].get()};
    HandleList handle_list;
    auto attributes = handle_list.build(inherited, 3);
    if (!attributes) return std::unexpected(attributes.error());

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = inherited[0];
    startup.StartupInfo.hStdOutput = inherited[1];
    startup.StartupInfo.hStdError = inherited[2];
    startup.lpAttributeList = *attributes;

    // Suspended until it is in its job, so that nothing it starts can escape the job. No console window:
    // the programs started are the runtime and helpers whose output is read, or programs with windows of
    // their own.
    const DWORD flags = CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW | CREATE_SUSPENDED;
    PROCESS_INFORMATION info{};
    const std::wstring application = application_name(*program);
    for (int attempt = 1;; ++attempt) {
        // CreateProcessW may change the command line it is given: each attempt gets a fresh copy.
        std::wstring line_copy = *wide_line;
        if (CreateProcessW(application.c_str(), line_copy.data(), nullptr, nullptr, TRUE, flags,
                           env ? static_cast<void*>(env->data()) : nullptr, cwd ? cwd->c_str() : nullptr,
                           &startup.StartupInfo, &info))
            break;
        if (GetLastError() != ERROR_INTERNAL_ERROR || !under_wine() || attempt == kStartAttemptsUnderWine)
            return std::unexpected(win32::last_error());
    }
    for (auto& end : plan->child_end) end.reset();
    starting.unlock();

    auto state = std::make_unique<ChildProcess::State>();
    state->process.reset(info.hProcess);
    UniqueHandle thread(info.hThread);
    state->pid = info.dwProcessId;
    UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
    if (job.valid()) {
        // A process it starts with CREATE_BREAKAWAY_FROM_JOB (a runtime's own helper) leaves the job and
        // outlives terminate(); every other descendant stays in it. The job's other limits are kept as the
        // system made them (no kill-on-close). Set before the child is in the job: a refusal leaves a job
        // that still ends the child and its descendants, only without breakaway.
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        if (QueryInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits), nullptr)) {
            limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_BREAKAWAY_OK;
            (void)SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits));
        }
    }
    // Without a job (the system refused one) terminate() ends the child alone.
    if (job.valid() && AssignProcessToJobObject(job.get(), info.hProcess)) state->job = std::move(job);
    if (ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
        auto error = win32::last_error();
        TerminateProcess(info.hProcess, terminated_exit_code);
        return std::unexpected(error);
    }
    state->in = std::move(plan->parent_end[0]);
    state->out = std::move(plan->parent_end[1]);
    state->err = std::move(plan->parent_end[2]);
    return ChildAccess::make(std::move(state));
}

// ---- Captured runs --------------------------------------------------------------------------------------

namespace {

// One overlapped read or write on a pipe end of a captured run.
struct Transfer {
    PipeEnd* end = nullptr;
    UniqueHandle event;
    OVERLAPPED ov{};
    bool pending = false;
    char buffer[65536];

    HANDLE handle() const { return PipeAccess::handle(*end); }
    bool open() const { return end->is_open(); }

    common::Result<> prepare() {
        event.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!event.valid()) return std::unexpected(win32::last_error());
        return {};
    }
    // Starts an operation; false when the pipe has ended (the end is then closed).
    bool start(bool reading, std::string_view bytes = {}) {
        ov = OVERLAPPED{};
        ov.hEvent = event.get();
        BOOL ok = reading ? ReadFile(handle(), buffer, sizeof buffer, nullptr, &ov)
                          : WriteFile(handle(), bytes.data(),
                                      static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 65536)), nullptr, &ov);
        // Done at once or later, the event is set and the result is collected by `collect`.
        if (ok || GetLastError() == ERROR_IO_PENDING) {
            pending = true;
            return true;
        }
        end->close();
        return false;
    }
    // The outcome of the finished operation: the bytes moved, or none when the pipe has ended.
    std::optional<DWORD> collect() {
        pending = false;
        DWORD done = 0;
        if (GetOverlappedResult(handle(), &ov, &done, FALSE)) return done;
        end->close();
        return std::nullopt;
    }
    // Gives up an operation still under way; the buffer is free again when this returns. A read that had
    // completed before the cancel reached it keeps its bytes in `keep`, when given.
    void abandon(std::string* keep = nullptr) {
        if (!pending) return;
        CancelIoEx(handle(), &ov);
        DWORD done = 0;
        if (GetOverlappedResult(handle(), &ov, &done, TRUE) && keep && done > 0) keep->append(buffer, done);
        pending = false;
    }
};

// Reads what the pipe holds right now, without waiting for more.
void take_what_is_there(PipeEnd& end, std::string& sink) {
    if (!end.is_open()) return;
    DWORD available = 0;
    if (!PeekNamedPipe(PipeAccess::handle(end), nullptr, 0, nullptr, &available, nullptr)) return;
    char buf[65536];
    while (available > 0) {
        auto r = end.read(std::span<char>(buf, std::min<DWORD>(sizeof buf, available)));
        if (!r || *r == 0) return;
        sink.append(buf, *r);
        available -= static_cast<DWORD>(*r);
    }
}

}  // namespace

common::Result<CapturedRun> run_captured(const RunRequest& req) {
    auto request = start_of_run(req);
    if (!request) return std::unexpected(request.error());
    auto started = spawn_process(*request);
    if (!started) return std::unexpected(started.error());
    ChildProcess& child = *started;
    const HANDLE process = ChildAccess::process(child);

    PipeEnd in = child.take_stdin();
    PipeEnd streams[2] = {child.take_stdout(), child.take_stderr()};
    CapturedRun result;
    std::string* sinks[2] = {&result.out, &result.err};

    // Three transfers: standard output, standard error, standard input.
    auto transfers = std::make_unique<Transfer[]>(3);
    transfers[0].end = &streams[0];
    transfers[1].end = &streams[1];
    transfers[2].end = &in;
    for (int i = 0; i < 3; ++i) {
        if (auto r = transfers[i].prepare(); !r) return std::unexpected(r.error());
    }
    struct AbandonAll {
        Transfer* t;
        ~AbandonAll() {
            for (int i = 0; i < 3; ++i) t[i].abandon();
        }
    } abandon_all{transfers.get()};

    using Clock = std::chrono::steady_clock;
    std::size_t written = 0;
    auto deadline = Clock::now() + std::chrono::milliseconds(std::max(req.timeout_ms, 0));
    std::optional<Clock::time_point> give_up;  // once the child is gone, how long its streams may stay open
    bool exited = false;

    while (!exited || streams[0].is_open() || streams[1].is_open()) {
        auto now = Clock::now();
        if (!exited && now >= deadline && !result.timed_out) {
            result.timed_out = true;
            (void)child.terminate();
            give_up = now + std::chrono::seconds(1);
        }
        if (give_up && now >= *give_up) break;

        for (int s = 0; s < 2; ++s) {
            if (transfers[s].open() && !transfers[s].pending) transfers[s].start(true);
        }
        if (in.is_open() && !transfers[2].pending) {
            if (written >= req.input.size()) in.close();
            // A child that stops reading its input simply gets no more of it.
            else if (!transfers[2].start(false, std::string_view(req.input).substr(written)))
                written = req.input.size();
        }

        HANDLE waits[4];
        int roles[4];
        DWORD n = 0;
        for (int i = 0; i < 3; ++i) {
            if (transfers[i].pending) {
                waits[n] = transfers[i].event.get();
                roles[n++] = i;
            }
        }
        if (!exited) {
            waits[n] = process;
            roles[n++] = 3;
        }
        if (n == 0) break;
        auto until = give_up ? *give_up : deadline;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
        if (exited || result.timed_out) left = std::min<long long>(left, 1000);
        const DWORD wait_ms = static_cast<DWORD>(std::clamp<long long>(left, 0, 60000));
        const DWORD woke = WaitForMultipleObjects(n, waits, FALSE, wait_ms);
        if (woke == WAIT_TIMEOUT) continue;
        if (woke >= WAIT_OBJECT_0 + n) return std::unexpected(win32::last_error());
        const int role = roles[woke - WAIT_OBJECT_0];
        if (role == 3) {
            exited = true;
            // Output that a process it left behind holds open is read for one more second at most.
            if (!give_up) give_up = Clock::now() + std::chrono::seconds(1);
        } else if (role == 2) {
            auto done = transfers[2].collect();
            if (!done) written = req.input.size();
            else written += *done;
        } else {
            auto done = transfers[role].collect();
            // The end of the stream closes it in collect(); an empty write by the child reads as nothing.
            if (done) sinks[role]->append(transfers[role].buffer, *done);
        }
    }
    // What the child wrote before its end is in the pipes whenever this thread got to look: it is kept, however
    // late the look (a loaded machine can hold this thread up past the one second).
    for (int s = 0; s < 2; ++s) {
        transfers[s].abandon(sinks[s]);
        take_what_is_there(streams[s], *sinks[s]);
    }
    transfers[2].abandon();
    in.close();
    auto exit = child.wait();
    if (!exit) return std::unexpected(exit.error());
    result.exit_code = exit->code;
    return result;
}

}  // namespace platform
