#include "platform/sized_thread.hpp"

#include <windows.h>

#include "errors.hpp"

namespace platform {

namespace {

DWORD WINAPI thread_entry(void* arg) {
    auto* work = static_cast<std::function<void()>*>(arg);
    (*work)();
    return 0;
}

}  // namespace

// std::thread cannot choose its stack size; CreateThread reserves `stack_bytes` for it.
common::Result<> run_on_sized_thread(std::size_t stack_bytes, std::function<void()> work) {
    HANDLE thread =
        CreateThread(nullptr, stack_bytes, &thread_entry, &work, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr) return std::unexpected(win32::last_error());
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return {};
}

}  // namespace platform
