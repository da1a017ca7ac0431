#include "platform/env.hpp"

#include <shlobj.h>
#include <windows.h>

#include <fmt/format.h>

#include "errors.hpp"
#include "wide.hpp"

namespace platform {

namespace {

// A variable by its wide name; none when it is not set. Windows compares the names without regard to case.
std::optional<std::wstring> variable(const std::wstring& name) {
    std::wstring value(128, L'\0');
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        DWORD n = GetEnvironmentVariableW(name.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (n == 0) {
            // An empty value and a missing variable both give 0; only the latter sets the error.
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::wstring();
        }
        if (n < value.size()) {
            value.resize(n);
            return value;
        }
        value.resize(n);  // the size needed, the terminating NUL included
    }
}

// The name as the wide API takes it; none when it cannot name a variable (invalid UTF-8, a NUL).
std::optional<std::wstring> wide_name(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
    auto wide = win32::to_wide(name);
    if (!wide) return std::nullopt;
    return std::move(*wide);
}

}  // namespace

std::optional<std::string> get_env(const std::string& name) {
    auto wide = wide_name(name);
    if (!wide) return std::nullopt;
    auto value = variable(*wide);
    if (!value) return std::nullopt;
    return win32::from_wide(*value);
}

std::vector<std::pair<std::string, std::string>> list_env() {
    std::vector<std::pair<std::string, std::string>> out;
    wchar_t* block = GetEnvironmentStringsW();
    if (block == nullptr) return out;
    for (const wchar_t* entry = block; *entry != L'\0';) {
        std::wstring_view text(entry);
        entry += text.size() + 1;
        // The entries of the per-drive folders ("=C:=C:\x") have no name before their first '='.
        auto eq = text.find(L'=', 1);
        if (eq == std::wstring_view::npos || text.front() == L'=') continue;
        out.emplace_back(win32::from_wide(text.substr(0, eq)), win32::from_wide(text.substr(eq + 1)));
    }
    FreeEnvironmentStringsW(block);
    return out;
}

void set_env(const std::string& name, const std::string& value) {
    auto wide = wide_name(name);
    if (!wide || value.find('\0') != std::string::npos) return;
    auto wide_value = win32::to_wide(value);
    if (!wide_value) return;
    SetEnvironmentVariableW(wide->c_str(), wide_value->c_str());
}

void unset_env(const std::string& name) {
    auto wide = wide_name(name);
    if (!wide) return;
    SetEnvironmentVariableW(wide->c_str(), nullptr);
}

common::Result<std::string> current_exe() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return std::unexpected(win32::last_error());
        // A name that filled the buffer may have been cut short.
        if (n < buffer.size()) {
            buffer.resize(n);
            return win32::from_os_path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

common::Result<std::string> current_dir() {
    DWORD needed = GetCurrentDirectoryW(0, nullptr);
    for (;;) {
        if (needed == 0) return std::unexpected(win32::last_error());
        std::wstring buffer(needed, L'\0');
        DWORD n = GetCurrentDirectoryW(needed, buffer.data());
        if (n == 0) return std::unexpected(win32::last_error());
        if (n < needed) {
            buffer.resize(n);
            return win32::from_os_path(buffer);
        }
        needed = n;  // changed meanwhile: the size it needs now
    }
}

namespace {

// The known folders, by their documented identifiers.
constexpr GUID roaming_app_data_id = {0x3EB685DB, 0x65F9, 0x4CF6, {0xA0, 0x3A, 0xE3, 0xEF, 0x65, 0x72, 0x9F, 0x3D}};
constexpr GUID local_app_data_id = {0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}};

common::Result<std::string> known_folder(const GUID& id, const char* what) {
    wchar_t* path = nullptr;
    HRESULT hr = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
    std::string out;
    if (SUCCEEDED(hr) && path != nullptr) out = win32::from_os_path(path);
    CoTaskMemFree(path);
    if (FAILED(hr) || out.empty())
        return common::fail(
            fmt::format("The {} folder is not known (error 0x{:08X})", what, static_cast<std::uint32_t>(hr)));
    return out;
}

}  // namespace

common::Result<std::string> roaming_app_data() { return known_folder(roaming_app_data_id, "roaming application-data"); }
common::Result<std::string> local_app_data() { return known_folder(local_app_data_id, "local application-data"); }

std::string system_temp_folder() {
    wchar_t buffer[MAX_PATH + 2];
    DWORD n = GetTempPathW(MAX_PATH + 2, buffer);
    std::wstring path = n > 0 && n <= MAX_PATH + 1 ? std::wstring(buffer, n) : std::wstring();
    // The long form of every name ("C:\Users\RUNNER~1\..." is how Windows may give it), so that the
    // folder reads as the paths found below it.
    if (!path.empty()) {
        DWORD needed = GetLongPathNameW(path.c_str(), nullptr, 0);
        std::wstring long_form(needed, L'\0');
        if (needed > 0) {
            DWORD n = GetLongPathNameW(path.c_str(), long_form.data(), needed);
            if (n > 0 && n < needed) path.assign(long_form.data(), n);
        }
    }
    // "C:\Temp\" becomes "C:\Temp"; a drive's root keeps its separator.
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    if (path.empty()) {
        if (auto windir = variable(L"WINDIR")) path = *windir + L"\\Temp";
        else path = L"C:\\Windows\\Temp";
    }
    return win32::from_os_path(path);
}

}  // namespace platform
