#pragma once
// The operations that change mods. Each one first refuses a mods folder inside a game folder and then a
// bad name, before it reads or writes anything; then it holds the folder's lock between processes
// (folder_lock.hpp) until it is done. No mod is ever deleted: a removed or replaced mod is moved
// into D/removed, and moves never overwrite another file, also when another program changes the same
// folder at the same time.

#include <cstdint>
#include <string>
#include <string_view>

#include "lib/mod_error.hpp"

namespace modman {

// Installs a copy of the source as an enabled mod, D joined with the source's file name (its own letter
// case). Existing copies (enabled or disabled, names matched without regard to ASCII case) are refused
// unless `overwrite`, and then moved into D/removed. Returns the installed path.
ModResult<std::string> add_mod_file(const std::string& mods_dir, const std::string& source, bool overwrite);

// Moves every copy of the named mod (enabled first, then disabled) into D/removed.
ModResult<> remove_mod_file(const std::string& mods_dir, std::string_view name);

// Moves the named mod between D and D/disabled. A mod already as asked is success.
ModResult<> set_mod_file_enabled(const std::string& mods_dir, std::string_view name, bool enable);

// Moves an enabled mod to a 1-based place of the list order and rewrites load-order.txt with every
// enabled mod; stale names keep their place after their predecessor.
ModResult<> set_load_position(const std::string& mods_dir, std::string_view name, std::uint64_t position);

// Sets a file aside in D/removed under its own name, or "stem (n).ext" for n = 2, 3, ... when taken.
ModResult<> move_to_removed(const std::string& mods_dir, const std::string& file);

}  // namespace modman
