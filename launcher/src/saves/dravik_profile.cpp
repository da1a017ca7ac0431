#include "saves/dravik_profile.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "common/text.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "saves/save_discovery.hpp"

namespace saves {

namespace {

constexpr std::string_view kProfileFolderName = "app.vessik.dravik";
constexpr std::string_view kFixedProfileFolder = "F:/UserData/dravik-launcher";

std::optional<std::string> non_empty(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace

bool is_backup_name(std::string_view name) { return name.starts_with("backup-") || name.starts_with("saves-backup-"); }

DravikProfile resolve_dravik_profile(const std::string& folder) {
    DravikProfile profile;
    profile.profile_folder = folder;
    if (auto text = platform::read_file(platform::join(folder, "launcher-config.json"))) {
        if (auto config = settings::parse_config_text(*text)) profile.profile_config = std::move(*config);
    }
    const std::string data = platform::join(folder, "data");
    if (profile.profile_config) {
        const std::string& configured = profile.profile_config->paths.data_dir;
        profile.profile_data_folder = !configured.empty() && platform::is_folder(configured) ? configured : data;
    } else if (platform::is_folder(data)) {
        profile.profile_data_folder = data;
    } else if (platform::is_folder(platform::join(folder, kGameFolder))) {
        profile.profile_data_folder = folder;
    } else {
        profile.profile_data_folder = data;
    }
    return profile;
}

std::vector<std::string> list_profile_slots(const std::string& data_folder) {
    std::vector<std::string> slots;
    if (auto entries = platform::list_folder(data_folder)) {
        for (const auto& e : *entries)
            if (e.type == platform::FileType::folder && !is_backup_name(e.name)) slots.push_back(e.name);
    }
    if (slots.empty() && platform::is_folder(platform::join(data_folder, kGameFolder))) slots.emplace_back(kGameFolder);
    std::sort(slots.begin(), slots.end());
    return slots;
}

SaveCounts& SaveCounts::operator+=(const SaveCounts& other) {
    save_entries += other.save_entries;
    file_count += other.file_count;
    total_bytes += other.total_bytes;
    return *this;
}

SaveCounts count_save_files(const std::string& folder) {
    SaveCounts counts;
    auto entries = platform::list_folder(folder);
    if (!entries) return counts;
    for (const auto& e : *entries) {
        if (e.type == platform::FileType::none) continue;  // could not be read
        if (e.name.starts_with("SARC")) ++counts.save_entries;
        const std::string path = platform::join(folder, e.name);
        if (e.type == platform::FileType::folder) {
            counts += count_save_files(path);
            continue;
        }
        ++counts.file_count;
        if (auto info = platform::lstat(path); info && info->type == platform::FileType::file)
            counts.total_bytes += info->size;
    }
    return counts;
}

std::string canonical_or_given(const std::string& path) { return platform::canonical(path).value_or(path); }

bool same_path(const std::string& a, const std::string& b) {
    return platform::same_components(canonical_or_given(a), canonical_or_given(b));
}

std::optional<std::string> find_dravik_bindings(const std::string& folder, const std::string& data_folder,
                                                const std::optional<settings::Config>& config) {
    if (config) {
        const auto& paths = config->paths;
        if (!paths.bindings.empty() && platform::is_file(paths.bindings)) return paths.bindings;
        if (!paths.game_dir.empty()) {
            std::string in_game = platform::join(paths.game_dir, "bindings.ini");
            if (platform::is_file(in_game)) return in_game;
        }
    }
    for (const auto& candidate : {platform::join(folder, "bindings.ini"), platform::join(data_folder, "bindings.ini")})
        if (platform::is_file(candidate)) return candidate;
    return std::nullopt;
}

std::string launch_options_summary(const settings::LaunchOptions& launch) {
    std::vector<std::string> parts;
    parts.emplace_back(launch.console == "series-x" ? "Series X" : "Series S");
    if (!launch.resolution.empty() && launch.resolution != "default") parts.push_back(launch.resolution);
    if (launch.ultrawide) parts.emplace_back("Ultrawide");
    if (launch.mip_bias) parts.push_back(fmt::format("Mip Bias {:.1f}", *launch.mip_bias));
    if (launch.kept_mips_mb) parts.push_back(fmt::format("Mip Cache {} MB", *launch.kept_mips_mb));
    parts.push_back(fmt::format("{} workers", launch.subrender_workers));
    return fmt::format("{}", fmt::join(parts, " \u00b7 "));
}

ProfileLocation locate_dravik_profile(const std::optional<std::string>& custom_dir,
                                      const std::optional<std::string>& roaming_app_data) {
    if (custom_dir) return {*custom_dir, false};
    std::vector<std::string> candidates;
    if (roaming_app_data) candidates.push_back(platform::join(*roaming_app_data, kProfileFolderName));
    candidates.emplace_back(kFixedProfileFolder);
    // The fixed folder names a drive on Windows; elsewhere it is a relative path, which names no profile.
    for (const auto& c : candidates)
        if (platform::is_absolute(c) && platform::is_folder(c)) return {c, true};
    return {candidates.front(), true};
}

ProfileInspection inspect_dravik_profile(const ProfileLocation& location, const std::string& data_dir,
                                         const std::string& launcher_data_dir) {
    ProfileInspection out;
    out.auto_detected = location.auto_detected;
    out.source_dir = location.folder;
    if (location.folder.empty() || !platform::is_absolute(location.folder) || !platform::is_folder(location.folder))
        return out;

    const DravikProfile profile = resolve_dravik_profile(location.folder);
    out.data_dir = profile.profile_data_folder;
    out.same_as_current =
        same_path(profile.profile_folder, launcher_data_dir) || same_path(profile.profile_data_folder, data_dir);

    SaveCounts totals;
    for (const auto& slot : list_profile_slots(profile.profile_data_folder)) {
        const std::string slot_dir = platform::join(profile.profile_data_folder, slot);
        for (std::string_view tree : {"data", "storage"}) {
            const std::string tree_dir = platform::join(slot_dir, tree);
            if (platform::is_folder(tree_dir)) totals += count_save_files(tree_dir);
        }
        if (platform::is_file(platform::join(slot_dir, "settings.ini"))) out.has_settings_ini = true;
    }
    out.save_slots = totals.save_entries;
    out.save_files = totals.file_count;
    out.save_bytes = totals.total_bytes;
    out.bindings_path =
        find_dravik_bindings(profile.profile_folder, profile.profile_data_folder, profile.profile_config);

    if (profile.profile_config) {
        out.has_launcher_config = true;
        out.detected_game_dir = non_empty(profile.profile_config->paths.game_dir);
        out.detected_cache_dir = non_empty(profile.profile_config->paths.cache_dir);
        out.detected_options_summary = launch_options_summary(profile.profile_config->launch);
    }
    out.found = !out.same_as_current &&
                (out.save_files > 0 || out.has_settings_ini || out.bindings_path || out.has_launcher_config);
    return out;
}

common::json::Value profile_inspection_to_json(const ProfileInspection& in) {
    using common::json::Value;
    // Paths here come from the environment or the disk; the inspection always answers, so a name that is
    // not UTF-8 is shown with replacement characters.
    auto text = [](const std::string& s) { return Value(common::utf8_lossy(s)); };
    auto optional_text = [&](const std::optional<std::string>& s) { return s ? text(*s) : Value(nullptr); };
    Value v = Value::object();
    v["found"] = in.found;
    v["autoDetected"] = in.auto_detected;
    v["sourceDir"] = text(in.source_dir);
    v["dataDir"] = text(in.data_dir);
    v["sameAsCurrent"] = in.same_as_current;
    v["saveSlots"] = in.save_slots;
    v["saveFiles"] = in.save_files;
    v["saveBytes"] = in.save_bytes;
    v["hasSettingsIni"] = in.has_settings_ini;
    v["hasBindingsIni"] = in.bindings_path.has_value();
    v["bindingsPath"] = optional_text(in.bindings_path);
    v["hasLauncherConfig"] = in.has_launcher_config;
    v["detectedGameDir"] = optional_text(in.detected_game_dir);
    v["detectedCacheDir"] = optional_text(in.detected_cache_dir);
    v["detectedOptionsSummary"] = in.detected_options_summary;
    return v;
}

}  // namespace saves
