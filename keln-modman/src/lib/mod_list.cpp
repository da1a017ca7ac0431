#include "lib/mod_list.hpp"

#include <algorithm>
#include <limits>

#include "lib/folder_layout.hpp"
#include "lib/load_order.hpp"
#include "lib/mod_files.hpp"
#include "lib/mod_names.hpp"
#include "platform/fs.hpp"

namespace modman {

namespace {

std::size_t order_index(const std::string& path, const std::vector<std::string>& order) {
    auto name = mod_name_of(path);
    for (std::size_t i = 0; i < order.size(); ++i)
        if (names_match(order[i], name)) return i;
    return std::numeric_limits<std::size_t>::max();
}

ModRecord record_of(const std::string& path, std::optional<std::uint64_t> position) {
    ModRecord record;
    record.name = mod_name_of(path);
    record.path = path;
    record.position = position;
    auto info = platform::stat(path);
    record.size = info ? info->size : 0;
    record.is_asi = is_asi_name(record.name);
    record.enabled = position.has_value();
    return record;
}

}  // namespace

void sort_in_list_order(std::vector<std::string>& enabled_paths, const std::vector<std::string>& order) {
    std::sort(enabled_paths.begin(), enabled_paths.end());
    std::vector<std::pair<std::size_t, std::string>> keyed;
    for (auto& path : enabled_paths) keyed.emplace_back(order_index(path, order), std::move(path));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i) enabled_paths[i] = std::move(keyed[i].second);
}

ModResult<std::vector<ModRecord>> list_mod_entries(const std::string& mods_dir) {
    auto enabled = list_mod_files(mods_dir);
    if (!enabled) return std::unexpected(enabled.error());
    sort_in_list_order(*enabled, load_order(mods_dir));
    auto disabled = list_mod_files(disabled_folder(mods_dir));
    if (!disabled) return std::unexpected(disabled.error());
    std::sort(disabled->begin(), disabled->end());

    std::vector<ModRecord> records;
    std::uint64_t position = 0;
    for (const auto& path : *enabled) records.push_back(record_of(path, ++position));
    for (const auto& path : *disabled) records.push_back(record_of(path, std::nullopt));
    return records;
}

}  // namespace modman
