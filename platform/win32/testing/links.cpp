// Test support: symbolic links and junctions, made through the platform's own path forms.

#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <vector>

#include "../wide.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "windows_links.hpp"

namespace platform_test {

namespace {

// Made, and seen by the platform as a link (a system may report success and make nothing).
bool seen_as_link(const std::string& link) { return platform::is_link(link); }

}  // namespace

bool make_symbolic_link(const std::string& target, const std::string& link, bool folder) {
    // A relative target stays relative: the system reads it from the link's own folder.
    auto t = platform::is_absolute(target) ? platform::win32::os_path(target) : platform::win32::to_wide(target);
    auto l = platform::win32::os_path(link);
    if (!t || !l) return false;
    for (auto& c : *t)
        if (c == L'/') c = L'\\';
    DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE | (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0);
    if (!CreateSymbolicLinkW(l->c_str(), t->c_str(), flags)) return false;
    return seen_as_link(link);
}

bool make_junction(const std::string& target, const std::string& link) {
    auto t = platform::win32::os_path(target);
    if (!t || !platform::create_folder(link)) return false;
    auto l = platform::win32::os_path(link);
    if (!l) return false;
    // The mount-point reparse data: the NT path ("\??\C:\...") and the name to print, both with their NUL.
    std::wstring print = *t;
    if (print.starts_with(L"\\\\?\\")) print = print.substr(4);
    const std::wstring substitute = L"\\??\\" + print;
    const WORD substitute_bytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
    const WORD print_bytes = static_cast<WORD>(print.size() * sizeof(wchar_t));
    const std::size_t path_bytes = substitute_bytes + sizeof(wchar_t) + print_bytes + sizeof(wchar_t);
    constexpr std::size_t header = 8;        // tag, data length, reserved
    constexpr std::size_t mount_fields = 8;  // substitute offset and length, print offset and length
    std::vector<unsigned char> buffer(header + mount_fields + path_bytes, 0);
    auto put32 = [&](std::size_t at, DWORD v) { std::memcpy(buffer.data() + at, &v, sizeof v); };
    auto put16 = [&](std::size_t at, WORD v) { std::memcpy(buffer.data() + at, &v, sizeof v); };
    put32(0, IO_REPARSE_TAG_MOUNT_POINT);
    put16(4, static_cast<WORD>(mount_fields + path_bytes));
    put16(8, 0);
    put16(10, substitute_bytes);
    put16(12, static_cast<WORD>(substitute_bytes + sizeof(wchar_t)));
    put16(14, print_bytes);
    std::memcpy(buffer.data() + header + mount_fields, substitute.data(), substitute_bytes);
    std::memcpy(buffer.data() + header + mount_fields + substitute_bytes + sizeof(wchar_t), print.data(), print_bytes);

    HANDLE h = CreateFileW(l->c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD returned = 0;
    const BOOL set = DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                                     nullptr, 0, &returned, nullptr);
    CloseHandle(h);
    if (!set) {
        (void)platform::remove_empty_folder(link);
        return false;
    }
    return seen_as_link(link);
}

}  // namespace platform_test
