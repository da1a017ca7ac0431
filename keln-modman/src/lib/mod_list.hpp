#pragma once
// The mods of a folder as both programs show them: enabled mods in load order with their positions,
// then the disabled mods.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/mod_error.hpp"

namespace modman {

struct ModRecord {
    std::string name;                    // the file name (invalid UTF-8 replaced by U+FFFD)
    std::string path;                    // the listed folder (D or D/disabled, as given) joined with the file name
    std::optional<std::uint64_t> position;  // 1-based place in the list order; none for a disabled mod
    std::uint64_t size = 0;              // length with links followed; 0 when it cannot be read
    bool is_asi = false;                 // kind "asi", else "dll"
    bool enabled = false;                // in D (exactly when position is set)
};

// Puts the paths of enabled mods into list order: by path (byte order), then stably by the index of the
// first load-order name that matches the file name without regard to ASCII case; unlisted mods last.
void sort_in_list_order(std::vector<std::string>& enabled_paths, const std::vector<std::string>& order);

// The enabled mods of D in list order, numbered from 1, then the disabled mods sorted by path.
// A missing D or D/disabled has no mods; nothing is created.
ModResult<std::vector<ModRecord>> list_mod_entries(const std::string& mods_dir);

}  // namespace modman
