#include "platform/absolute_path.hpp"

#include <windows.h>

#include "errors.hpp"
#include "platform/fs.hpp"
#include "wide.hpp"

namespace platform {

common::Result<std::string> absolute_path(const std::string& path) {
    if (path.empty()) return common::fail("cannot make an empty path absolute");
    if (auto r = check_os_path(path); !r) return std::unexpected(r.error());
    // A long-path form is taken literally by the system: nothing in it is completed or resolved.
    if (path.starts_with("\\\\?\\")) return path;
    auto wide = win32::to_wide(path);
    if (!wide) return std::unexpected(wide.error());
    // Completed from the current folder (of the drive, for "C:x"); "." and ".." resolved as text, '/'
    // turned into '\', and what Windows does with names: trailing dots and blanks of the last component
    // dropped, a reserved device name ("C:\x\nul") given as the device ("\\.\nul").
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetFullPathNameW(wide->c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n == 0) return std::unexpected(win32::last_error());
        if (n < full.size()) {
            full.resize(n);
            return win32::from_wide(full);
        }
        full.assign(n, L'\0');
    }
}

}  // namespace platform
