/*
 * Brings selected parts of another launcher's profile into this one. import_from_dravik checks the
 * request, resolves the profile, has back_up keep what the target holds now, then runs the chosen
 * sections in turn and writes the configuration last. The sections share the slot list, the target
 * data folder and the in-memory configuration, and each adds to the report only what it found. The
 * first error ends the import; files copied by then stay, with the earlier ones in the backup
 * folder. The other public functions read the options from JSON, format the backup's time stamp
 * and turn the report into JSON.
 */
#include "saves/dravik_import.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "common/text.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "platform/tree_copy.hpp"
#include "saves/dravik_profile.hpp"
#include "settings/config_file.hpp"

namespace saves {

namespace {

using common::Result;
namespace json = common::json;

constexpr std::string_view kBindingsFile = "bindings.ini";
constexpr std::string_view kSettingsFile = "settings.ini";
constexpr std::string_view kSaveTrees[] = {"data", "storage"};

// One shared predicate for the tree copies of both the backup and the import, so files and folders
// with backup names are left out in both directions.
const platform::SkipName& skip_backups() {
    static const platform::SkipName skip = [](std::string_view name) { return is_backup_name(name); };
    return skip;
}

// The bindings file the configuration uses now.
std::string current_bindings_file(const settings::Config& config, const std::string& launcher_data_dir) {
    // The order matters: an explicit path wins over the game folder, and the launcher data folder
    // is the last resort. The path is not tested here, so the file may not exist.
    if (!config.paths.bindings.empty()) return config.paths.bindings;
    if (!config.paths.game_dir.empty()) return platform::join(config.paths.game_dir, kBindingsFile);
    return platform::join(launcher_data_dir, kBindingsFile);
}

// What back_up needs to know about the coming import. The configuration is borrowed, so it must
// outlive the call and still hold the values from before the import.
struct BackupPlan {
    std::string launcher_data_dir;
    std::string target_data_dir;
    const settings::Config* config = nullptr;
    std::vector<std::string> slots;              // slot folders of the target data folder to keep
    bool replaces_launcher_bindings = false;     // the import will copy over <data_dir>/bindings.ini
};

// Makes the first free "backup-before-dravik-import-{stamp}[-n]" folder in the launcher data folder.
Result<std::string> make_backup_folder(const std::string& launcher_data_dir, const std::string& stamp) {
    // The first try has no suffix, the next ones end in -1, -2 and so on, so two imports within
    // the same second get separate folders. The loop ends only with a folder made by this call or
    // with an error other than "already exists".
    const std::string base = fmt::format("backup-before-dravik-import-{}", stamp);
    for (unsigned counter = 0;; ++counter) {
        std::string folder =
            platform::join(launcher_data_dir, counter == 0 ? base : fmt::format("{}-{}", base, counter));
        if (platform::exists(folder)) continue;
        auto made = platform::create_folders(launcher_data_dir);
        if (made) {
            made = platform::create_folder(folder);
            // Taken since the test above (or a link whose target is missing): the next name.
            if (!made && made.error().kind == common::ErrorKind::already_exists) continue;
        }
        if (!made)
            return common::fail_with_context(std::move(made.error()), fmt::format("Creating backup folder {}", folder));
        return folder;
    }
}

// Copies the configuration file, the bindings and the planned slots into a new folder and returns
// its path. Files that do not exist are skipped, but a failed copy is an error, which stops the
// import before it overwrites anything. What is kept does not depend on which sections were
// selected, apart from the launcher's own bindings file.
Result<std::string> back_up(const BackupPlan& plan, const std::string& stamp) {
    auto made = make_backup_folder(plan.launcher_data_dir, stamp);
    if (!made) return made;
    const std::string& backup = *made;

    const std::string config_file = settings::config_file_path(plan.launcher_data_dir);
    // The file on disk is kept, not the configuration in memory; that one only tells which
    // bindings file is in use.
    if (platform::is_file(config_file)) {
        if (auto r = platform::copy_file_replace(config_file, platform::join(backup, settings::config_file_name)); !r)
            return std::unexpected(std::move(r.error()));
    }
    const std::string bindings = current_bindings_file(*plan.config, plan.launcher_data_dir);
    if (platform::is_file(bindings)) {
        if (auto r = platform::copy_file_replace(bindings, platform::join(backup, kBindingsFile)); !r)
            return std::unexpected(std::move(r.error()));
    }
    // The bindings step writes <data_dir>/bindings.ini; when the configuration uses another file, that one
    // is kept above and this one here.
    const std::string own_bindings = platform::join(plan.launcher_data_dir, kBindingsFile);
    // It gets a name of its own because "bindings.ini" in the backup may already hold the file in
    // use. If both paths are the same file, the copy above is enough.
    if (plan.replaces_launcher_bindings && platform::is_file(own_bindings) && !same_path(own_bindings, bindings)) {
        if (auto r = platform::copy_file_replace(own_bindings, platform::join(backup, "launcher-bindings.ini")); !r)
            return std::unexpected(std::move(r.error()));
    }

    for (const auto& slot : plan.slots) {
        const std::string slot_dir = platform::join(plan.target_data_dir, slot);
        // Slots are stored as data/{slot} in the backup, with the same names inside as in the
        // target data folder.
        const std::string kept = platform::join(backup, "data", slot);
        const std::string settings_file = platform::join(slot_dir, kSettingsFile);
        if (platform::is_file(settings_file)) {
            if (auto r = platform::create_folders(kept); !r) return std::unexpected(std::move(r.error()));
            if (auto r = platform::copy_file_replace(settings_file, platform::join(kept, kSettingsFile)); !r)
                return std::unexpected(std::move(r.error()));
        }
        for (auto tree : kSaveTrees) {
            const std::string tree_dir = platform::join(slot_dir, tree);
            if (!platform::is_folder(tree_dir)) continue;
            if (auto r = platform::copy_tree(tree_dir, platform::join(kept, tree), skip_backups()); !r)
                return std::unexpected(std::move(r.error()));
        }
    }
    return backup;
}

}  // namespace

// Reads the selection from either of its two JSON forms; no option has a default, so a missing one
// is an error.
Result<DravikImportOptions> dravik_import_options_arg(const json::Node& node) {
    DravikImportOptions options;
    constexpr std::string_view expected = "struct DravikImportOptions";
    if (node.kind == json::Kind::array) {
        // Three elements, for example, give "invalid length 3, expected struct DravikImportOptions
        // with 4 elements".
        if (node.items.size() != 4)
            return std::unexpected(json::error_at(
                node, fmt::format("invalid length {}, expected {} with 4 elements", node.items.size(), expected)));
        // The position in the array picks the option, so this order must stay the same as that of
        // the fields read below.
        bool* targets[] = {&options.saves, &options.settings, &options.bindings, &options.launcher_options};
        for (size_t i = 0; i < 4; ++i) {
            auto value = json::read_bool(node.items[i]);
            if (!value) return std::unexpected(std::move(value.error()));
            *targets[i] = *value;
        }
        return options;
    }
    json::RecordReader reader(node, expected);
    reader.field("saves", options.saves).required();
    reader.field("settings", options.settings).required();
    reader.field("bindings", options.bindings).required();
    reader.field("launcherOptions", options.launcher_options).required();
    // The field calls are not checked one by one; finish() is where a wrong or missing field comes
    // out, so it must follow all of them.
    if (auto done = reader.finish(); !done) return std::unexpected(std::move(done.error()));
    return options;
}

std::string backup_stamp(std::chrono::system_clock::time_point now) {
    using namespace std::chrono;
    // Rounds down to whole seconds, also before 1970: half a second before the epoch becomes -1
    // and is then raised to 0.
    auto seconds = floor<std::chrono::seconds>(now);
    if (seconds.time_since_epoch().count() < 0) seconds = sys_seconds{};
    // Splits the seconds into a UTC day and the time within it. 90061 seconds are 1 day and 3661
    // seconds, which gives "19700102-010101".
    const auto day = floor<days>(seconds);
    const year_month_day date{day};
    const hh_mm_ss time{seconds - day};
    return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", int(date.year()), unsigned(date.month()),
                       unsigned(date.day()), time.hours().count(), time.minutes().count(), time.seconds().count());
}

Result<ImportReport> import_from_dravik(const std::string& launcher_data_dir, settings::Config config,
                                        const std::string& source_dir, const DravikImportOptions& options,
                                        std::chrono::system_clock::time_point now) {
    // These checks and the own-folder test below come before the backup, so a refused request
    // leaves no backup folder behind.
    if (!options.saves && !options.settings && !options.bindings && !options.launcher_options)
        return common::fail("Select at least one item to import from DRAVIK");
    if (!platform::is_folder(source_dir))
        return common::fail(fmt::format("DRAVIK folder does not exist: {}", source_dir));

    const std::string target_data =
        !config.paths.data_dir.empty() ? config.paths.data_dir : platform::join(launcher_data_dir, "data");
    const DravikProfile profile = resolve_dravik_profile(source_dir);
    // Either match is enough to refuse: source and target would be the same files, and the import
    // would copy them onto themselves.
    if (same_path(profile.profile_folder, launcher_data_dir) || same_path(profile.profile_data_folder, target_data))
        return common::fail("The selected folder is already SORVANE's own profile folder");

    const std::vector<std::string> profile_slots = list_profile_slots(profile.profile_data_folder);
    // Empty when bindings were not selected or none were found, so the bindings section below
    // tests only this value.
    const std::optional<std::string> profile_bindings =
        options.bindings
            ? find_dravik_bindings(profile.profile_folder, profile.profile_data_folder, profile.profile_config)
            : std::nullopt;
    const std::string own_bindings = platform::join(launcher_data_dir, kBindingsFile);

    BackupPlan plan;
    plan.launcher_data_dir = launcher_data_dir;
    plan.target_data_dir = target_data;
    plan.config = &config;
    // Without a target data folder there are no slots to keep, and the list stays empty.
    if (platform::is_folder(target_data)) {
        plan.slots = list_profile_slots(target_data);
        // A slot of the profile that the target holds in a form its own listing leaves out (a link to a
        // folder) is written into all the same, so it is kept too.
        for (const auto& slot : profile_slots) {
            // The search keeps a slot from being backed up twice; the folder test leaves out
            // profile slots that the target does not have yet.
            if (std::find(plan.slots.begin(), plan.slots.end(), slot) == plan.slots.end() &&
                platform::is_folder(platform::join(target_data, slot)))
                plan.slots.push_back(slot);
        }
    }
    plan.replaces_launcher_bindings = profile_bindings && !same_path(*profile_bindings, own_bindings);
    // Must run before the first section, as the sections overwrite the very files it copies, and
    // before config changes, as the plan points to it.
    auto backup = back_up(plan, backup_stamp(now));
    if (!backup) return std::unexpected(std::move(backup.error()));

    ImportReport report;
    report.backup_path = *backup;

    // Two files in a slot's data tree and three in its storage tree give "Game saves (5 files)".
    // If no file was copied, the section is not reported.
    if (options.saves) {
        std::uint64_t copied = 0;
        for (const auto& slot : profile_slots) {
            for (auto tree : kSaveTrees) {
                const std::string from = platform::join(profile.profile_data_folder, slot, tree);
                if (!platform::is_folder(from)) continue;
                auto count = platform::copy_tree(from, platform::join(target_data, slot, tree), skip_backups());
                if (!count) return std::unexpected(std::move(count.error()));
                copied += *count;
            }
        }
        if (copied > 0) report.imported_sections.push_back(fmt::format("Game saves ({} files)", copied));
        report.files_copied += copied;
    }

    if (options.settings) {
        std::uint64_t copied = 0;
        for (const auto& slot : profile_slots) {
            const std::string from = platform::join(profile.profile_data_folder, slot, kSettingsFile);
            if (!platform::is_file(from)) continue;
            // The slot folder may not exist yet, as saves may not have been selected or this slot
            // may have had no save tree.
            const std::string slot_dir = platform::join(target_data, slot);
            if (auto r = platform::create_folders(slot_dir); !r) return std::unexpected(std::move(r.error()));
            if (auto r = platform::copy_file_replace(from, platform::join(slot_dir, kSettingsFile)); !r)
                return common::fail_with_context(std::move(r.error()), fmt::format("Copying {}", from));
            ++copied;
        }
        if (copied > 0) report.imported_sections.emplace_back("Graphics settings (settings.ini)");
        report.files_copied += copied;
    }

    if (profile_bindings) {
        if (auto r = platform::create_folders(launcher_data_dir); !r) return std::unexpected(std::move(r.error()));
        // The profile's bindings can already be this launcher's own file; then there is nothing to
        // copy, and only the configuration is pointed at it.
        if (!same_path(*profile_bindings, own_bindings)) {
            if (auto r = platform::copy_file_replace(*profile_bindings, own_bindings); !r)
                return common::fail_with_context(std::move(r.error()), fmt::format("Copying {}", *profile_bindings));
        }
        // An explicit path takes precedence over the game folder in current_bindings_file, so the
        // imported file becomes the one in use.
        config.paths.bindings = own_bindings;
        report.imported_sections.emplace_back("Controls (bindings.ini)");
        report.files_copied += 1;
    }

    if (options.launcher_options && profile.profile_config) {
        const settings::Config& theirs = *profile.profile_config;
        // A folder from the profile is taken only if it exists on this machine; otherwise the
        // present setting stays. The same goes for the cache folder.
        if (!theirs.paths.game_dir.empty() && platform::is_folder(theirs.paths.game_dir))
            config.paths.game_dir = theirs.paths.game_dir;
        if (!theirs.paths.cache_dir.empty() && platform::is_folder(theirs.paths.cache_dir))
            config.paths.cache_dir = theirs.paths.cache_dir;
        // The profile's own data folder is not adopted. An empty setting is filled with the folder
        // the slots were copied to.
        if (config.paths.data_dir.empty()) config.paths.data_dir = target_data;
        config.launch = theirs.launch;
        // The launch options are taken over as a whole, then two are overridden: rt is fixed, and
        // the worker count is held to 5 to 8, so 2 becomes 5, 6 stays and 12 becomes 8. The
        // explicit type lets clamp accept the int literals next to the field.
        config.launch.rt = "hardware";
        config.launch.subrender_workers = std::clamp<std::uint8_t>(config.launch.subrender_workers, 5, 8);
        report.imported_sections.emplace_back("Game paths & launch options");
    }

    // By now the backup folder exists and stays, but the configuration file has not been written.
    if (report.imported_sections.empty())
        return common::fail(fmt::format("None of the selected items were found in {}", source_dir));
    // Written after all copying, so a failed copy leaves the configuration file as it was, and a
    // saved one refers to files already in place.
    if (auto written = settings::write_config(config, launcher_data_dir); !written)
        return std::unexpected(std::move(written.error()));
    // Moved only after the write, so the report holds exactly the configuration that was saved.
    report.config = std::move(config);
    return report;
}

// JSON text must be valid UTF-8, while a path from the file system can hold other bytes, so the
// path is checked before the value is built. Converting the configuration can fail too, and its
// error is passed on unchanged.
Result<json::Value> import_report_to_json(const ImportReport& report) {
    if (!common::is_valid_utf8(report.backup_path)) return common::fail("path contains invalid UTF-8 characters");
    auto config = settings::config_to_value(report.config);
    if (!config) return std::unexpected(std::move(config.error()));
    json::Value v = json::Value::object();
    v["filesCopied"] = report.files_copied;
    v["backupPath"] = report.backup_path;
    v["importedSections"] = report.imported_sections;
    v["config"] = std::move(*config);
    return v;
}

}  // namespace saves
