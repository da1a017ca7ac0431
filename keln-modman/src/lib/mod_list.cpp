#include "lib/mod_list.hpp"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "common/text.hpp"
#include "lib/folder_layout.hpp"
#include "lib/load_order.hpp"
#include "lib/mod_files.hpp"
#include "lib/mod_names.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"

namespace modman {

namespace {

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
    // The place of each lower-cased load-order name (the reader has dropped later duplicates).
    std::unordered_map<std::string, std::size_t> place;
    place.reserve(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) place.emplace(common::ascii_lower(order[i]), i);
    constexpr auto unlisted = std::numeric_limits<std::size_t>::max();

    std::sort(enabled_paths.begin(), enabled_paths.end());
    std::vector<std::pair<std::size_t, std::string>> keyed;
    keyed.reserve(enabled_paths.size());
    for (auto& path : enabled_paths) {
        // A file's own name: one that is not valid UTF-8 never equals a line of the text file.
        auto found = place.find(common::ascii_lower(platform::file_name(path)));
        keyed.emplace_back(found == place.end() ? unlisted : found->second, std::move(path));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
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
