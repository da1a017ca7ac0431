/*
 * Turns a Win32 error code into a portable error by sorting the number into a kind, fetching the
 * system's text for it and joining both with the code. The path from a failed call runs through
 * last_error to error_of, which uses the other two functions.
 */
#include <windows.h>

#include "errors.hpp"
#include "wide.hpp"

namespace platform::win32 {

common::ErrorKind kind_of_win32(std::uint32_t code) {
    using common::ErrorKind;
    switch (code) {
        case ERROR_SUCCESS: return ErrorKind::none;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME: return ErrorKind::not_found;
        case ERROR_DIRECTORY: return ErrorKind::not_a_directory;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return ErrorKind::already_exists;
        case ERROR_DIR_NOT_EMPTY: return ErrorKind::not_empty;
        case ERROR_ACCESS_DENIED:
        case ERROR_PRIVILEGE_NOT_HELD:
        case ERROR_WRITE_PROTECT: return ErrorKind::permission_denied;
        // Another holder is in the way or the operation is still pending, so these count as a
        // passing state, apart from denied permission.
        case ERROR_LOCK_VIOLATION:
        case ERROR_SHARING_VIOLATION:
        case ERROR_IO_PENDING: return ErrorKind::would_block;
        case ERROR_INVALID_PARAMETER:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE: return ErrorKind::invalid_input;
        default: return ErrorKind::other;
    }
}

std::string win32_message(std::uint32_t code) {
    wchar_t* buffer = nullptr;
    // The system allocates the buffer and stores its address through the cast pointer, hence
    // LocalFree below. Inserts such as %1 stay as text because no arguments are passed.
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    DWORD length = FormatMessageW(flags, nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                  reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length == 0) {
        // Without an English text, language 0 lets the system choose one.
        length = FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    }
    std::string text;
    if (length != 0 && buffer != nullptr) text = from_wide(std::wstring_view(buffer, length));
    if (buffer != nullptr) LocalFree(buffer);
    // System messages usually end like "Access is denied.\r\n"; one loop over all four characters
    // strips them in whatever order they come.
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '.')) {
        text.pop_back();
    }
    if (text.empty()) text = "Unknown error";
    return text;
}

common::Error error_of(std::uint32_t code) {
    // The code is kept as a signed int, so one from 0x80000000 up is stored as a negative number.
    return common::os_error(kind_of_win32(code), static_cast<int>(code), win32_message(code));
}

// The code is read before anything else runs, as the message lookup makes system calls that can
// overwrite it.
common::Error last_error() { return error_of(GetLastError()); }

}  // namespace platform::win32
