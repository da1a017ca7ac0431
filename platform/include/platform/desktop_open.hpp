#pragma once
// Opening an address or a folder with the desktop's own program: on Windows `%WINDIR%\explorer.exe`
// (finding it fails with "The Windows folder could not be located" when WINDIR is not set), here
// `xdg-open` from PATH. Started with an argument vector, never a shell; not waited for; reaped.

#include <string>

#include "common/error.hpp"

namespace platform {

struct DesktopOpener {
    std::string program;
    // Starts the program with `target` as its only argument; the error is the operating system's.
    common::Result<> open(const std::string& target) const;
};

common::Result<DesktopOpener> find_desktop_opener();

}  // namespace platform
