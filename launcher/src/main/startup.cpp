#include "main/startup.hpp"

#include "platform/env.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"

namespace launcher {

common::Result<std::string> choose_data_dir(const std::optional<std::string>& roaming_folder) {
    if (auto exe = platform::current_exe()) {
        if (auto folder = platform::parent(*exe); folder && !folder->empty()) {
            if (platform::is_file(platform::join(*folder, "launcher-config.json"))) return *folder;
        }
    }
    // The portable root is a drive's folder: on a system where that text is a relative path (Linux) it
    // names no such folder, and a folder of that name below the working folder does not count.
    if (platform::is_absolute(portable_user_data_root) && platform::is_folder(portable_user_data_root)) {
        return platform::join(portable_user_data_root, "sorvane-launcher");
    }
    auto roaming = roaming_folder ? common::Result<std::string>(*roaming_folder) : platform::roaming_app_data();
    if (!roaming) return std::unexpected(roaming.error());
    return platform::join(*roaming, app_identifier);
}

}  // namespace launcher
