#pragma once
// The usage text of sorvane-mods (no line feed after the last line).

#include <string_view>

namespace mods_tool {

inline constexpr std::string_view kUsageText =
    "sorvane-mods [--dir <mods folder>] <command>\n"
    "\n"
    "  list                        show the mods and their load order\n"
    "  enable <name>               move a mod back from disabled\\\n"
    "  disable <name>              move a mod to disabled\\\n"
    "  add <file> [--overwrite]    copy a .dll or .asi into the mods folder\n"
    "  remove <name>               move a mod to removed\\\n"
    "  order <name> <position>     set when a mod loads (1 = first)\n"
    "  off                         turn all mods off\n"
    "  on                          turn mods back on\n"
    "\n"
    "The default folder is 'mods' beside sorvane-mods.exe. Changes apply the next\n"
    "time the game starts.";
static_assert(kUsageText.size() == 608);

}  // namespace mods_tool
