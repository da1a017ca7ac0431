#pragma once
// File handles owned by one object.

#include <windows.h>

#include <string>
#include <utility>

#include "common/error.hpp"

namespace platform::win32 {

// A handle closed when its owner goes; INVALID_HANDLE_VALUE and null both mean none.
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE h) : handle_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    UniqueHandle(UniqueHandle&& o) noexcept : handle_(std::exchange(o.handle_, nullptr)) {}
    UniqueHandle& operator=(UniqueHandle&& o) noexcept {
        if (this != &o) reset(std::exchange(o.handle_, nullptr));
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }

    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != nullptr; }
    HANDLE release() { return std::exchange(handle_, nullptr); }
    void reset(HANDLE h = nullptr) {
        if (handle_ != nullptr) CloseHandle(handle_);
        handle_ = h == INVALID_HANDLE_VALUE ? nullptr : h;
    }

private:
    HANDLE handle_ = nullptr;
};

// The one open of a file by name, for reading, writing, appending or holding a lock: CreateFileW with
// `access`, `disposition` and the extra `flags` (FILE_FLAG_...), every sharing mode, so that others may
// read, write, rename and delete the file meanwhile. Only a file on a disk is kept: a device, a pipe or a
// console (a name such as "nul" or "con.txt" in any folder is the device) is refused with
// "{path} is not a regular file" (kind invalid_input); a folder fails with the system's "access denied".
// Opening never waits for the other end of a pipe.
common::Result<UniqueHandle> open_regular_file(const std::string& path, DWORD access, DWORD disposition,
                                               DWORD flags = 0);

}  // namespace platform::win32
