#include "platform/system_programs.hpp"

#include <windows.h>

#include "errors.hpp"
#include "wide.hpp"

namespace platform {

common::Result<std::optional<std::string>> system_programs_folder() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        UINT n = GetSystemDirectoryW(buffer.data(), static_cast<UINT>(buffer.size()));
        if (n == 0) return std::unexpected(win32::last_error());
        if (n < buffer.size()) {
            buffer.resize(n);
            return std::optional<std::string>(win32::from_os_path(buffer));
        }
        buffer.resize(n);  // the size it needs, its terminating NUL counted
    }
}

std::string console_output_text(std::string_view bytes) {
    if (bytes.empty()) return {};
    const UINT page = GetOEMCP();
    const int size = static_cast<int>(bytes.size());
    int n = MultiByteToWideChar(page, 0, bytes.data(), size, nullptr, 0);
    if (n <= 0) return std::string(bytes);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    n = MultiByteToWideChar(page, 0, bytes.data(), size, wide.data(), n);
    if (n <= 0) return std::string(bytes);
    wide.resize(static_cast<std::size_t>(n));
    return win32::from_wide(wide);
}

std::string console_output_bytes(std::string_view text) {
    auto wide = win32::to_wide(text);
    if (!wide || wide->empty()) return std::string(text);
    const UINT page = GetOEMCP();
    const int size = static_cast<int>(wide->size());
    int n = WideCharToMultiByte(page, 0, wide->data(), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string(text);
    std::string out(static_cast<std::size_t>(n), '\0');
    n = WideCharToMultiByte(page, 0, wide->data(), size, out.data(), n, nullptr, nullptr);
    if (n <= 0) return std::string(text);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

}  // namespace platform
