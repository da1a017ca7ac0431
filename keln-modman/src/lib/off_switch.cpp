#include "lib/off_switch.hpp"

#include "common/text.hpp"
#include "lib/folder_layout.hpp"
#include "lib/folder_lock.hpp"
#include "lib/safety_checks.hpp"
#include "platform/atomic_write.hpp"
#include "platform/env.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"

namespace modman {

bool mods_all_off(const std::string& mods_dir) { return platform::exists(platform::join(mods_dir, kAllOffFile)); }

ModResult<> set_all_mods_off(const std::string& mods_dir, bool off) {
    if (auto r = check_mods_folder(mods_dir); !r) return r;
    auto lock = lock_mods_folder(mods_dir, off);
    if (!lock) return std::unexpected(lock.error());
    auto switch_file = platform::join(mods_dir, kAllOffFile);
    if (off) {
        if (auto r = refuse_link(switch_file); !r) return r;
        if (auto r = platform::write_atomic(switch_file, kAllOffText, kTempFilePrefix); !r) return os_fail(r.error());
        return {};
    }
    if (auto r = platform::remove_file(switch_file); !r) {
        auto error = from_os_error(r.error());
        if (error.kind == ModErrorKind::NotFound) return {};
        return std::unexpected(error);
    }
    return {};
}

bool env_value_turns_mods_off(const std::optional<std::string>& value) {
    if (!value || !common::is_valid_utf8(*value)) return false;
    return common::trim_unicode(*value) == "1";
}

bool mods_env_off() { return env_value_turns_mods_off(platform::get_env(std::string(kNoModsVariable))); }

}  // namespace modman
