#include "platform/desktop_open.hpp"

#include "platform/env.hpp"

namespace platform {

// The desktop's own opener is Explorer, found in the Windows folder.
common::Result<DesktopOpener> find_desktop_opener() {
    auto windir = get_env("WINDIR");
    if (!windir || windir->empty()) return common::fail("The Windows folder could not be located");
    std::string folder = *windir;
    while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    return DesktopOpener{folder + "\\explorer.exe"};
}

}  // namespace platform
