#include "list_output.hpp"

#include <fmt/format.h>

#include "common/text.hpp"
#include "lib/folder_layout.hpp"
#include "lib/off_switch.hpp"

namespace mods_tool {

namespace {

std::string table_line(std::string_view position, std::string_view state, std::string_view kind, std::string_view size,
                       std::string_view name) {
    return fmt::format("{:>3}  {:<8}  {:<4}  {:>10}  {}\n", position, state, kind, size, name);
}

}  // namespace

std::string format_mod_list(const std::string& folder, const std::vector<modman::ModRecord>& mods, bool all_off,
                            bool env_off) {
    std::string out = fmt::format("Mods folder: {}\n", common::utf8_lossy(folder));
    if (all_off) out += fmt::format("All mods are OFF ({}).\n", modman::kAllOffFile);
    if (env_off) out += "All mods are OFF here (KELN_NO_MODS=1).\n";
    if (mods.empty()) return out + "No mods.\n";
    out += table_line("#", "state", "kind", "bytes", "name");
    for (const auto& mod : mods) {
        out += table_line(mod.position ? std::to_string(*mod.position) : "-", mod.enabled ? "enabled" : "disabled",
                          mod.is_asi ? "asi" : "dll", std::to_string(mod.size), mod.name);
    }
    return out;
}

modman::ModResult<std::string> mod_list_text(const std::string& folder, bool env_off) {
    auto mods = modman::list_mod_entries(folder);
    if (!mods) return std::unexpected(mods.error());
    return format_mod_list(folder, *mods, modman::mods_all_off(folder), env_off);
}

}  // namespace mods_tool
