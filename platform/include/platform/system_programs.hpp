#pragma once
// The system's own command-line programs (on Windows reg.exe, tasklist.exe, PowerShell): where they live
// and how their captured output reads.

#include <optional>
#include <string>
#include <string_view>

#include "common/error.hpp"

namespace platform {

// The folder of the system's own programs: on Windows `System32` (GetSystemDirectoryW), so that no folder
// on PATH can put a program of the same name in their place; none here, where they are found through PATH.
common::Result<std::optional<std::string>> system_programs_folder();

// What a system program wrote to a pipe, as UTF-8: Windows console programs write the console's OEM code
// page (GetOEMCP) when their output is not a console; here the bytes stand as they are.
std::string console_output_text(std::string_view bytes);
// The bytes such a program writes for the UTF-8 `text`: in the OEM code page, each character the page
// lacks as its best fit or '?'; here `text` as it is. A name compared with what a program printed goes
// through both, so that it reads as the program's output of it does.
std::string console_output_bytes(std::string_view text);

}  // namespace platform
