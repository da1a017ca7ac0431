#include "platform/desktop_open.hpp"

namespace platform {

common::Result<DesktopOpener> find_desktop_opener() { return DesktopOpener{"xdg-open"}; }

}  // namespace platform
