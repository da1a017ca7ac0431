#include "platform/desktop_open.hpp"

#include "platform/process.hpp"

namespace platform {

common::Result<> DesktopOpener::open(const std::string& target) const { return spawn_detached({program, target}); }

}  // namespace platform
