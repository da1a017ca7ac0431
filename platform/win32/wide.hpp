#pragma once
// UTF-8 inside the program, UTF-16 at the Windows API, and paths in the form the wide API takes.

#include <string>
#include <string_view>

#include "common/error.hpp"

namespace platform::win32 {

// UTF-8 to UTF-16. Invalid UTF-8 fails (kind invalid_input) rather than naming another file.
common::Result<std::wstring> to_wide(std::string_view text);
// UTF-16 to UTF-8; an unpaired surrogate (a file name Windows allows but no text can hold) becomes U+FFFD.
std::string from_wide(std::wstring_view text);

// A path for the wide file API: checked for NUL (check_os_path), '/' turned into '\', made absolute against
// the working folder and given the "\\?\" (or "\\?\UNC\") prefix, so names longer than MAX_PATH work.
// A path that already has the prefix is taken as it stands.
common::Result<std::wstring> os_path(std::string_view path);
// A path returned by the system, without the "\\?\" or "\\?\UNC\" prefix ("\\?\UNC\server\x" becomes
// "\\server\x"), in UTF-8.
std::string from_os_path(std::wstring_view path);

}  // namespace platform::win32
