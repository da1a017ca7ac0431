#include "platform/console.hpp"

#include <windows.h>

#include <algorithm>
#include <string>

#include "errors.hpp"

namespace platform {

namespace {

// UTF-8 to UTF-16 for the console; a sequence that is not UTF-8 shows as U+FFFD rather than nothing.
std::wstring console_text(std::string_view bytes) {
    if (bytes.empty()) return {};
    const int size = static_cast<int>(bytes.size());
    int length = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(std::max(length, 0)), L'\0');
    if (length > 0) MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, out.data(), length);
    return out;
}

common::Result<> write_to_console(HANDLE h, std::string_view bytes) {
    std::wstring text = console_text(bytes);
    std::wstring_view rest(text);
    while (!rest.empty()) {
        std::size_t take = std::min<std::size_t>(rest.size(), 8192);
        // A surrogate pair stays in one piece.
        if (take < rest.size() && take > 1 && rest[take - 1] >= 0xD800 && rest[take - 1] <= 0xDBFF) --take;
        DWORD written = 0;
        if (!WriteConsoleW(h, rest.data(), static_cast<DWORD>(take), &written, nullptr))
            return std::unexpected(win32::last_error());
        if (written == 0) return std::unexpected(win32::error_of(ERROR_WRITE_FAULT));
        rest.remove_prefix(std::min<std::size_t>(written, rest.size()));
    }
    return {};
}

common::Result<> write_to_file(HANDLE h, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        if (!WriteFile(h, bytes.data(), size, &written, nullptr)) {
            const DWORD code = GetLastError();
            // A reader that went away, however Windows words it this time.
            return std::unexpected(win32::error_of(code == ERROR_NO_DATA ? ERROR_BROKEN_PIPE : code));
        }
        if (written == 0) return std::unexpected(win32::error_of(ERROR_WRITE_FAULT));
        bytes.remove_prefix(written);
    }
    return {};
}

// A console gets the text as UTF-16, so that any character shows whatever its code page; anything else (a
// file, a pipe) gets the bytes as they are.
common::Result<> write_stream(DWORD which, std::string_view bytes) {
    const HANDLE h = GetStdHandle(which);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return std::unexpected(win32::error_of(ERROR_INVALID_HANDLE));
    if (bytes.empty()) return {};
    DWORD mode = 0;
    if (GetFileType(h) == FILE_TYPE_CHAR && GetConsoleMode(h, &mode)) return write_to_console(h, bytes);
    return write_to_file(h, bytes);
}

}  // namespace

common::Result<> write_stdout(std::string_view bytes) { return write_stream(STD_OUTPUT_HANDLE, bytes); }
common::Result<> write_stderr(std::string_view bytes) { return write_stream(STD_ERROR_HANDLE, bytes); }

}  // namespace platform
