// Test support: a start that asks to leave the caller's job, as a runtime's own helper might.

#include <windows.h>

#include <string>

#include "../errors.hpp"
#include "../wide.hpp"
#include "platform/command_line.hpp"
#include "windows_jobs.hpp"

namespace platform_test {

namespace {

// An inheritable copy of one of the caller's standard handles (the ones it was given need not be).
HANDLE inheritable(DWORD which) {
    HANDLE source = GetStdHandle(which);
    HANDLE copy = nullptr;
    if (source == nullptr || source == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), source, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

}  // namespace

std::string start_out_of_job(const std::vector<std::string>& argv) {
    auto line = platform::quote_command_line(argv);
    if (!line) return line.error().text();
    auto wide_line = platform::win32::to_wide(*line);
    if (!wide_line) return wide_line.error().text();

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inheritable(STD_INPUT_HANDLE);
    startup.hStdOutput = inheritable(STD_OUTPUT_HANDLE);
    startup.hStdError = inheritable(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    const BOOL started =
        CreateProcessW(nullptr, wide_line->data(), nullptr, nullptr, TRUE, CREATE_BREAKAWAY_FROM_JOB | CREATE_NO_WINDOW,
                       nullptr, nullptr, &startup, &info);
    const DWORD error = started ? 0 : GetLastError();
    for (HANDLE h : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
        if (h != nullptr) CloseHandle(h);
    if (!started) return platform::win32::error_of(error).text();
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return {};
}

}  // namespace platform_test
