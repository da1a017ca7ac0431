/*
 * Converts text between UTF-8 and UTF-16 and translates paths to and from the prefixed form of the
 * wide file API. Both conversions measure first, then fill a string of exactly that length.
 * os_path builds on to_wide and passes its errors on, while from_os_path strips the prefix and
 * leaves the rest to from_wide.
 */
#include <windows.h>

#include "errors.hpp"
#include "platform/fs.hpp"
#include "wide.hpp"

namespace platform::win32 {

common::Result<std::wstring> to_wide(std::string_view text) {
    if (text.empty()) return std::wstring();
    const int size = static_cast<int>(text.size());
    // The explicit size means no terminating NUL is counted in the length or written.
    int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length <= 0) {
        return std::unexpected(common::os_error(common::ErrorKind::invalid_input, ERROR_NO_UNICODE_TRANSLATION,
                                                "text is not valid UTF-8"));
    }
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, out.data(), length);
    return out;
}

std::string from_wide(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    // Without WC_ERR_INVALID_CHARS an unpaired surrogate becomes U+FFFD.
    int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), length, nullptr, nullptr);
    return out;
}

common::Result<std::wstring> os_path(std::string_view path) {
    if (auto ok = check_os_path(path); !ok) return std::unexpected(ok.error());
    auto wide = to_wide(path);
    if (!wide) return std::unexpected(wide.error());
    std::wstring p = std::move(*wide);
    // Windows does not normalize prefixed paths, so this returns before slashes are changed.
    if (p.starts_with(L"\\\\?\\")) return p;
    for (auto& c : p) {
        if (c == L'/') c = L'\\';
    }
    if (p.empty()) {
        return std::unexpected(common::os_error(common::ErrorKind::not_found, ERROR_PATH_NOT_FOUND,
                                                "The system cannot find the path specified"));
    }
    // This count includes the NUL, but a successful second call returns the length without it:
    // "C:\a" gives 5, then 4. A result of 5 or more means the path no longer fits, as when the
    // working folder changes in between.
    DWORD needed = GetFullPathNameW(p.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return std::unexpected(last_error());
    std::wstring full(needed, L'\0');
    DWORD written = GetFullPathNameW(p.c_str(), needed, full.data(), nullptr);
    if (written == 0 || written >= needed) return std::unexpected(last_error());
    full.resize(written);
    if (full.starts_with(L"\\\\.\\")) return full;  // a device path stays as it is
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::string from_os_path(std::wstring_view path) {
    // The longer prefix, 8 characters, is tested first because the 4-character one matches it too
    // and would leave "UNC\server\x".
    if (path.starts_with(L"\\\\?\\UNC\\")) return "\\\\" + from_wide(path.substr(8));
    if (path.starts_with(L"\\\\?\\")) return from_wide(path.substr(4));
    return from_wide(path);
}

}  // namespace platform::win32
