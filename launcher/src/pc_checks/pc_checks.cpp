/*
 * Judges how fit the PC is for the game and reports it as cards, each with a status, a text and
 * sometimes the label of a fix. run_pc_checks gathers the facts and passes them with the live
 * probes to build_pc_checks, which calls the card functions in a fixed order and drops those that
 * return nothing. Registry, free-space and helper-program questions go through PcProbes and can be
 * answered by substitutes, while file checks and the shader-replace scan go to the disk directly.
 * pc_checks_to_json converts the finished list.
 */
#include "pc_checks/pc_checks.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <span>

#include <fmt/format.h>

#include "common/text.hpp"
#include "pc_checks/shader_replace.hpp"
#include "platform/env.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"

namespace pc_checks {
namespace {

constexpr std::string_view could_not_be_read = "Could not be read.";
constexpr std::string_view could_not_be_checked = "Could not be checked.";

// The image is compared as exact text, so a row must use the same letter case as the names in
// PcFacts::running. Rows that share a label must stay next to each other, because joined_labels
// compares only with the label it added last.
struct ImageLabel {
    std::string_view image;
    std::string_view label;
};
// clang-format off
constexpr ImageLabel remapper_processes[] = {
    {"ds4windows.exe", "DS4Windows"}, {"dsx.exe", "DSX"},           {"rewasd.exe", "reWASD"},
    {"rewasdengine.exe", "reWASD"},   {"x360ce.exe", "x360ce"},     {"joytokey.exe", "JoyToKey"},
    {"antimicrox.exe", "AntiMicroX"},
};
// clang-format on
constexpr ImageLabel overlay_processes[] = {
    {"rtss.exe", "RivaTuner Statistics Server"},
    {"msiafterburner.exe", "MSI Afterburner"},
};

// A card without a fix.
PcCheck card(std::string_view id, std::string_view title, CheckStatus status, std::string detail) {
    return PcCheck{std::string(id), std::string(title), status, std::move(detail), std::nullopt, false, false};
}
// A card that offers its fix.
PcCheck card_with_fix(std::string_view id, std::string_view title, CheckStatus status, std::string detail,
                      std::string_view fix, bool admin = false, bool reboot = false) {
    return PcCheck{std::string(id), std::string(title), status, std::move(detail), std::string(fix), admin, reboot};
}

// The multi-string data of a registry value as reg.exe prints it: pieces between the two characters "\0".
std::vector<std::string> multi_string_entries(std::string_view data) {
    std::vector<std::string> entries;
    std::size_t start = 0;
    // In "C:\pagefile.sys 0 0\0D:\pagefile.sys 0 0" the separator is found at 19 and the next
    // piece starts at 21. When no separator is left, end becomes the data's size and start lands
    // two past it, which ends the loop. Blank pieces, such as the one after a closing separator,
    // are dropped.
    while (start <= data.size()) {
        auto end = data.find("\\0", start);
        if (end == std::string_view::npos) end = data.size();
        auto piece = common::trim_unicode(data.substr(start, end - start));
        if (!piece.empty()) entries.emplace_back(piece);
        start = end + 2;
    }
    return entries;
}

// The tokens are views into text and copy nothing, so text must outlive them.
std::vector<std::string_view> split_white_space(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (i < text.size()) {
        while (i < text.size() && space(text[i])) ++i;
        std::size_t start = i;
        while (i < text.size() && !space(text[i])) ++i;
        // After trailing white space start equals i at the end of the text, and no empty token is
        // added.
        if (i > start) tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

// An unsigned decimal number with an optional leading "+".
template <class T>
std::optional<T> unsigned_number(std::string_view text, int base = 10) {
    // from_chars accepts no plus sign, so one is removed here. A second sign, as in "++5" or
    // "+-5", is refused.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || text.starts_with('+') || text.starts_with('-')) return std::nullopt;
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must be used up: "12MB" stops early and a number too large for T sets an
    // error, and both give nullopt, not a partial value.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// maximum_mb has a meaning only while system_managed is false; it is 0 otherwise.
struct PagingEntry {
    bool system_managed = false;
    std::uint64_t maximum_mb = 0;
};

// Reads one line of the paging setting: a path, then sizes in MB, of which the last is the
// maximum. "C:\pagefile.sys 16384 32768" gives 32768. An entry without numbers, with zeros only,
// as in "D:\pagefile.sys 0 0", or starting with '?' counts as system managed.
PagingEntry read_paging_entry(std::string_view entry) {
    std::vector<std::uint64_t> sizes;
    auto tokens = split_white_space(entry);
    // Starts at 1 because the first token belongs to the path. Later words that are not numbers,
    // such as the rest of a path with spaces, are passed over.
    for (std::size_t i = 1; i < tokens.size(); ++i)
        if (auto n = unsigned_number<std::uint64_t>(tokens[i])) sizes.push_back(*n);
    bool all_zero = true;
    for (auto s : sizes) all_zero = all_zero && s == 0;
    if (entry.starts_with('?') || sizes.empty() || all_zero) return {true, 0};
    return {false, sizes.back()};
}

// Keeps the drives in the order they were found, each once; a path without a drive adds nothing.
void add_drive(std::vector<std::string>& drives, std::optional<std::string> drive) {
    if (!drive) return;
    for (const auto& d : drives)
        if (d == *drive) return;
    drives.push_back(std::move(*drive));
}

// Called by pagefile_card once an entry turns out to be system managed. It collects the drives of
// such entries, finds the one with the most free space and warns when even that one has less than
// 20 GB. Entries with a custom size are skipped.
PcCheck system_managed_pagefile(const std::vector<std::string>& entries, const PcProbes& probes) {
    constexpr std::string_view id = "pagefile", title = "Windows pagefile";
    std::vector<std::string> drives;
    bool all_drives = false;
    for (const auto& entry : entries) {
        if (!read_paging_entry(entry).system_managed) continue;
        if (entry.starts_with('?')) all_drives = true;
        else add_drive(drives, drive_of_path(entry));
    }
    // An entry starting with '?' names no drive, so the page files that Windows lists as existing
    // supply the drives to measure.
    if (all_drives) {
        auto existing = probes.registry(std::string(memory_management_key), "ExistingPageFiles");
        if (existing.data)
            for (const auto& file : multi_string_entries(*existing.data)) add_drive(drives, drive_of_path(file));
    }
    // When no drive was found, the system drive stands in, or "C:" if that is unset or holds no
    // drive. The loop below therefore has at least one drive to ask.
    if (drives.empty()) drives.push_back(drive_of_path(probes.system_drive.value_or("C:")).value_or("C:"));

    std::optional<double> most_free;
    std::string on_drive;
    for (const auto& drive : drives) {
        // The added backslash names the root folder; on Windows a bare "C:" means the current
        // folder of that drive.
        auto free = probes.drive_free_gb(drive + "\\");
        if (!free) continue;
        // Keeps the roomiest drive, and the later one on a tie. With 12.5 GB free on C: and 80 GB
        // on D: there is no warning; with 12.5 GB and 8 GB the warning names C: and 12.5.
        if (!most_free || *free >= *most_free) {
            most_free = free;
            on_drive = drive;
        }
    }
    // If no drive could be measured, most_free is empty and the card falls through to ok, as there
    // is no figure to warn about.
    if (most_free && *most_free < 20.0)
        return card(id, title, CheckStatus::warn,
                    fmt::format("System managed, but only {} GB free on {} \u2014 Windows needs ~20 GB free to grow "
                                "the pagefile or the game can crash with os error 1455.",
                                one_decimal_text(*most_free), on_drive));
    return card(id, title, CheckStatus::ok, "System managed: Windows grows it when the game needs more memory.");
}

std::string joined_labels(const std::vector<std::string>& running, std::span<const ImageLabel> table) {
    std::vector<std::string_view> labels;
    // Walks the table and not the process list, so the labels come out in table order however the
    // processes were listed.
    for (const auto& row : table) {
        bool found = false;
        for (const auto& name : running) found = found || name == row.image;
        if (!found) continue;
        // With both rewasd.exe and rewasdengine.exe running, the second row finds "reWASD" at the
        // back and adds nothing.
        if (!labels.empty() && labels.back() == row.label) continue;
        labels.push_back(row.label);
    }
    return fmt::format("{}", fmt::join(labels, ", "));
}

}  // namespace

std::string whole_number_text(double value) { return fmt::format("{:.0f}", value); }
std::string one_decimal_text(double value) { return fmt::format("{:.1f}", value); }

PcCheck gpu_card(const PcFacts& facts) {
    constexpr std::string_view id = "gpu", title = "Graphics card";
    // An empty name means there is no adapter to judge, so the vendor and the memory are not
    // looked at.
    if (facts.gpu_name.empty()) return card(id, title, CheckStatus::info, std::string(could_not_be_read));
    auto base = fmt::format("{} \u00B7 {} GB VRAM", facts.gpu_name, whole_number_text(facts.vram_gb));
    if (facts.vendor_id == vendor_nvidia) return card(id, title, CheckStatus::ok, base);
    if (facts.vendor_id == vendor_amd)
        return card_with_fix(id, title, CheckStatus::warn,
                             fmt::format("{}. SORVANE is tuned and tested on NVIDIA only; AMD cards often crash in the "
                                         "shader compiler. Ashmoor has a separate AMD build.",
                                         base),
                             "Open Ashmoor releases");
    return card(id, title, CheckStatus::warn, fmt::format("{}. SORVANE is tuned and tested on NVIDIA only.", base));
}

std::optional<PcCheck> driver_card(const PcFacts& facts) {
    constexpr std::string_view id = "driver", title = "NVIDIA driver";
    if (!facts.driver_version) return std::nullopt;
    const auto [major, minor] = *facts.driver_version;
    auto version = fmt::format("Version {}.{:02}.", major, minor);
    // The major number decides first and the minor only breaks a tie: 572.16 and 576.02 pass,
    // 572.09 and 566.36 do not. The text pads the minor to two digits, since 572.9 would read as
    // newer than 572.16.
    if (major > 572 || (major == 572 && minor >= 16)) return card(id, title, CheckStatus::ok, version);
    return card_with_fix(
        id, title, CheckStatus::warn,
        fmt::format("{} Older than {}.{:02}: update for DLSS 4 / Frame Generation and fewer driver resets.", version,
                    572, 16),
        "Get the latest driver");
}

std::optional<PcCheck> preset_card(const PcFacts& facts, const std::string& console, const std::string& texture) {
    constexpr std::string_view id = "preset", title = "Settings for your VRAM";
    // Only sizes above 0 and below 11 GB get advice. Writing the test as a negated range also
    // sends a NaN here, because comparisons with it are false.
    if (!(facts.vram_gb > 0 && facts.vram_gb < 11)) return std::nullopt;
    const bool small = facts.vram_gb < 7;
    const std::string_view target = small ? "2 levels down" : "default";
    const std::string_view advice =
        small ? "Series S and Texture Detail \u22122 levels (fixes textures staying black or blurry on 6 GB cards)"
              : "Series S";
    // From 7 GB up the target is "default" and the console value alone decides, whatever the
    // texture value is. A 6 GB card needs both "series-s" and "2 levels down" to match.
    const bool matches = console == "series-s" && (target == "default" || texture == target);
    const auto gb = whole_number_text(facts.vram_gb);
    if (matches)
        return card(id, title, CheckStatus::ok, fmt::format("Matches the recommendation for {} GB: {}.", gb, advice));
    return card_with_fix(id, title, CheckStatus::warn, fmt::format("Recommended for {} GB: {}.", gb, advice),
                         "Apply recommended");
}

PcCheck pagefile_card(const PcFacts& facts, const PcProbes& probes) {
    constexpr std::string_view id = "pagefile", title = "Windows pagefile", fix = "Set to System Managed";
    auto paging = probes.registry(std::string(memory_management_key), "PagingFiles");
    // Missing data and empty data mean different things: without data the setting could not be
    // read, while data without entries means that paging is turned off, which is the worst case.
    if (!paging.data) return card(id, title, CheckStatus::info, std::string(could_not_be_read));
    auto entries = multi_string_entries(*paging.data);
    if (entries.empty())
        return card_with_fix(id, title, CheckStatus::bad,
                             "Turned off. The game needs one: crashes with os error 1455 are likely.", fix, true, true);

    std::uint64_t largest = 0;
    for (const auto& entry : entries) {
        auto read = read_paging_entry(entry);
        // One system-managed entry settles the matter, whatever custom sizes the other entries
        // carry, because that file can still grow.
        if (read.system_managed) return system_managed_pagefile(entries, probes);
        largest = std::max(largest, read.maximum_mb);
    }
    const double ram = std::floor(facts.ram_gb * 1024);
    // Converting a double that does not fit the integer type is undefined in C++, so huge values
    // are capped first. Zero, negative and NaN amounts all fail the first test and become 0.
    const std::uint64_t ram_mb =
        ram > 0 ? (ram >= 1.8e19 ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(ram)) : 0;
    // Memory and page file should reach 36864 MB together, with at least 16384 MB of page file.
    // With 16384 MB of memory, 20480 MB is required; with 32768 MB the difference is only 4096, so
    // the minimum of 16384 applies. The comparison before the subtraction keeps the unsigned value
    // from wrapping around.
    const std::uint64_t required = std::max<std::uint64_t>(ram_mb < 36864 ? 36864 - ram_mb : 0, 16384);
    if (largest >= required)
        return card(id, title, CheckStatus::ok, fmt::format("Custom, up to {} GB.", largest / 1024));
    // The sum stops at the largest value and does not wrap. With 16384 MB of memory and a page
    // file of up to 8192 MB it is 24576 MB, shown as 24 GB; the divisions by 1024 round down.
    const std::uint64_t commit_mb = ram_mb > std::numeric_limits<std::uint64_t>::max() - largest
                                        ? std::numeric_limits<std::uint64_t>::max()
                                        : largest + ram_mb;
    return card_with_fix(id, title, CheckStatus::bad,
                         fmt::format("Custom and small (up to {} GB; commit limit ~{} GB). The game and shader "
                                     "compiler can crash with os error 1455 / 0xC0000409 when commit runs out.",
                                     largest / 1024, commit_mb / 1024),
                         fix, true, true);
}

std::optional<PcCheck> nvprofile_card(const PcFacts& facts, const PcProbes& probes, const settings::Config& config,
                                      const std::string& runtime_folder) {
    constexpr std::string_view id = "nvprofile", title = "NVIDIA shader cache profile";
    const auto& exe = config.paths.keln_exe;
    // Checked before the probe, because the probe starts this very executable.
    if (facts.vendor_id != vendor_nvidia || !platform::is_file(exe)) return std::nullopt;
    auto code = probes.runtime_nvprofile(exe, runtime_folder);
    if (!code) return std::nullopt;
    if (*code == 0)
        return card(id, title, CheckStatus::ok,
                    "The driver's shader heap is raised for sorvane.exe (fewer 0x887A0005 device resets).");
    if (*code == 2)
        return card_with_fix(id, title, CheckStatus::warn,
                             "The driver's shader heap is at its default 512 MB: 8 GB cards can hit 0x887A0005 "
                             "device resets.",
                             "Apply NVIDIA profile", true, false);
    // Any other exit code, including the -1 that system_probes gives for a run that did not
    // finish, says nothing about the heap, so no fix is offered.
    return card(id, title, CheckStatus::info, std::string(could_not_be_checked));
}

std::optional<PcCheck> gpupref_card(const PcFacts& facts, const PcProbes& probes, const settings::Config& config) {
    constexpr std::string_view id = "gpupref", title = "GPU used by sorvane.exe";
    const auto& exe = config.paths.keln_exe;
    if (facts.adapter_count < 2 || !platform::is_file(exe)) return std::nullopt;
    // The configured path itself is the name of the registry value, so a preference stored for a
    // copy of the program elsewhere does not count.
    auto preference = probes.registry(std::string(gpu_preferences_key), exe);
    // helper_ran separates a failed query from a value that does not exist. A missing value means
    // no preference was set, which leads to the warning and its fix below.
    if (!preference.helper_ran) return card(id, title, CheckStatus::info, std::string(could_not_be_read));
    if (preference.data && preference.data->find("GpuPreference=2") != std::string::npos)
        return card(id, title, CheckStatus::ok, "Set to High performance.");
    return card_with_fix(id, title, CheckStatus::warn,
                         "This PC has more than one GPU. Windows may run the game on the integrated one (very slow, "
                         "or 0xC0000409 crashes).",
                         "Use High performance GPU");
}

std::optional<PcCheck> hags_card(const PcFacts& facts, const PcProbes& probes) {
    constexpr std::string_view id = "hags", title = "Hardware-accelerated GPU scheduling";
    if (facts.vendor_id != vendor_nvidia) return std::nullopt;
    auto mode = probes.registry(std::string(graphics_drivers_key), "HwSchMode");
    if (!mode.helper_ran) return card(id, title, CheckStatus::info, std::string(could_not_be_read));
    std::optional<std::uint32_t> value;
    if (mode.data) {
        // The number arrives as hexadecimal text such as "0x2", and from_chars takes no "0x"
        // prefix even in base 16, so the prefix has to go first.
        auto text = common::trim_unicode(*mode.data);
        while (text.starts_with("0x")) text.remove_prefix(2);
        value = unsigned_number<std::uint32_t>(text, 16);
    }
    // An empty optional never equals 2, so a value that is missing or not a number is shown as
    // off, just like any number other than 2.
    if (value == 2u) return card(id, title, CheckStatus::ok, "On (needed for DLSS Frame Generation).");
    return card_with_fix(id, title, CheckStatus::warn, "Off: DLSS Frame Generation cannot run without it.", "Turn on",
                         true, true);
}

PcCheck gamefiles_card(const settings::Config& config) {
    constexpr std::string_view id = "gamefiles", title = "Game files";
    const auto& game = config.paths.game_dir;
    if (game.empty())
        return card(id, title, CheckStatus::info, "Choose the game folder in Settings \u2192 Game & Paths first.");
    std::vector<std::string_view> missing;
    // Both files are tested before the result is formed, so a single card can name everything that
    // is missing.
    if (!platform::is_file(platform::join(game, "appdata0.rpf")))
        missing.push_back("appdata0.rpf next to game_scarlett_master.exe");
    if (!platform::is_file(platform::join(game, "data", "ttdb", "graphics", "ttdb_graphics.ttpf")))
        missing.push_back("data\\ttdb\\graphics\\ttdb_graphics.ttpf");
    if (missing.empty()) return card(id, title, CheckStatus::ok, "The files the game checks at start are there.");
    return card(id, title, CheckStatus::bad,
                fmt::format("Missing: {}. Re-copy your game dump.", fmt::join(missing, ", ")));
}

PcCheck shaders_card(const settings::Config& config, const std::string& runtime_folder) {
    constexpr std::string_view id = "shaders", title = "Shader replacements";
    auto folder = find_shader_replace_dir(config, runtime_folder);
    if (!folder)
        return card(id, title, CheckStatus::bad,
                    "Missing shader-replace folder next to sorvane.exe. Extract the full sorvane-win64.zip archive "
                    "(including shader-replace) into one folder.");
    auto scan = scan_shader_replace(*folder);
    const auto n = scan.foreign_files.size();
    if (n == 0) {
        // Having no foreign files is not enough: a folder with no known shader file and no HLSL
        // found is reported as bad instead of clean.
        if (scan.known_count == 0 && !scan.hlsl_found)
            return card(id, title, CheckStatus::bad,
                        "The shader-replace folder has no SORVANE shader files. Re-extract shader-replace from "
                        "sorvane-win64.zip.");
        return card(id, title, CheckStatus::ok,
                    fmt::format("Clean ({} SORVANE shader files, no foreign shader packs).", scan.known_count));
    }
    // A foreign .dxil or a pack's version file makes the card bad; other extra files only warn.
    // The text below is picked with the version file first, so a pack that also brings .dxil files
    // is described as a pack.
    const auto status = scan.foreign_dxil_count > 0 || scan.pack_version_found ? CheckStatus::bad : CheckStatus::warn;
    std::string detail;
    if (scan.pack_version_found)
        detail = fmt::format(
            "Found {} foreign file(s) in shader-replace (Victory / ReVictory shader pack detected via "
            ".shader-pack-version). Foreign shader packs use a different layout and cause missing pipelines / a "
            "black 3D world.",
            n);
    else if (scan.foreign_dxil_count > 0)
        detail = fmt::format(
            "Found {} unrecognized file(s) in shader-replace ({} foreign .dxil). Mixing shader packs from other "
            "forks (Victory, Ashmoor, etc.) causes missing pipelines and a black 3D world.",
            n, scan.foreign_dxil_count);
    else
        detail = fmt::format(
            "Found {} unrecognized extra file(s) in shader-replace. Clean them so only SORVANE's shipped shaders "
            "remain.",
            n);
    return card_with_fix(id, title, status, std::move(detail), "Remove foreign shaders");
}

PcCheck remappers_card(const PcFacts& facts) {
    constexpr std::string_view id = "remappers", title = "Controller remappers";
    // An unset list means the processes could not be listed, while an empty one means that nothing
    // was running. This card reports the first case; overlays_card leaves its card out.
    if (!facts.running) return card(id, title, CheckStatus::info, std::string(could_not_be_checked));
    auto labels = joined_labels(*facts.running, remapper_processes);
    if (labels.empty())
        return card(id, title, CheckStatus::ok,
                    "None running. If buttons still feel swapped, turn off Steam Input for SORVANE (when added to "
                    "Steam) and the controller's own remap app (e.g. SCUF).");
    return card(id, title, CheckStatus::warn,
                fmt::format("{} running: it can swap triggers and bumpers or send each button twice. Close it while "
                            "playing (SORVANE reads Xbox, PlayStation and most pads directly).",
                            labels));
}

std::optional<PcCheck> overlays_card(const PcFacts& facts) {
    if (!facts.running) return std::nullopt;
    auto labels = joined_labels(*facts.running, overlay_processes);
    if (labels.empty()) return std::nullopt;
    return card("overlays", "Overlays", CheckStatus::warn,
                fmt::format("{} running: its overlay can crash Frame Generation or cost frames. Close it if you have "
                            "problems.",
                            labels));
}

// Joins up to two sentences, one on memory and one on the shader cache drive. Either can turn the
// whole card to a warning, and a figure that is unknown leaves its sentence out.
PcCheck memory_card(const PcFacts& facts, const PcProbes& probes, const settings::Config& config) {
    std::vector<std::string> parts;
    bool warns = false;
    if (facts.ram_gb > 0) {
        const auto gb = whole_number_text(facts.ram_gb);
        // The limit lies below the 16 GB named in the text, so a PC that reports slightly less
        // than it has installed still passes: 15.4 is shown as "15 GB RAM." without a warning.
        if (facts.ram_gb < 15.0) {
            warns = true;
            parts.push_back(fmt::format(
                "{} GB RAM: 16 GB or more is needed; keep the pagefile System Managed and close other apps.", gb));
        } else {
            parts.push_back(fmt::format("{} GB RAM.", gb));
        }
    }
    if (const auto& cache = config.paths.cache_dir; !cache.empty()) {
        if (auto free = probes.drive_free_gb(cache)) {
            const auto gb = whole_number_text(*free);
            if (*free < 20.0) {
                warns = true;
                parts.push_back(
                    fmt::format("Only {} GB free on the shader cache drive: keep at least 20 GB free.", gb));
            } else {
                parts.push_back(fmt::format("{} GB free on the shader cache drive.", gb));
            }
        }
    }
    return card("memory", "Memory and disk", warns ? CheckStatus::warn : CheckStatus::ok,
                fmt::format("{}", fmt::join(parts, " ")));
}

std::vector<PcCheck> build_pc_checks(const PcFacts& facts, const PcProbes& probes, const settings::Config& config,
                                     const std::string& runtime_folder, const std::string& console,
                                     const std::string& texture) {
    std::vector<PcCheck> cards;
    // Accepts an optional so that both kinds of card function fit, since a plain PcCheck converts
    // to a filled one. The graphics card, pagefile, game files, shaders, remappers and memory
    // cards are therefore present in every list; the other six may be absent.
    auto add = [&cards](std::optional<PcCheck> c) {
        if (c) cards.push_back(std::move(*c));
    };
    add(gpu_card(facts));
    add(driver_card(facts));
    add(preset_card(facts, console, texture));
    add(pagefile_card(facts, probes));
    add(nvprofile_card(facts, probes, config, runtime_folder));
    add(gpupref_card(facts, probes, config));
    add(hags_card(facts, probes));
    add(gamefiles_card(config));
    add(shaders_card(config, runtime_folder));
    add(remappers_card(facts));
    add(overlays_card(facts));
    add(memory_card(facts, probes, config));
    return cards;
}

PcProbes system_probes() {
    PcProbes probes;
    probes.registry = query_registry_value;
    probes.drive_free_gb = drive_free_gb;
    // The two failures stay apart: with no run result nvprofile_card shows no card at all, while a
    // run that did not finish gives -1 and is shown as "Could not be checked."
    probes.runtime_nvprofile = [](const std::string& exe, const std::string& folder) -> std::optional<int> {
        auto run = run_helper({{exe, "nvprofile"}, folder, helper_limits().runtime});
        if (!run) return std::nullopt;
        return run->finished ? run->exit_code : -1;
    };
    probes.system_drive = platform::get_env("SystemDrive");
    return probes;
}

std::vector<PcCheck> run_pc_checks(const settings::Config& config, const std::string& runtime_folder,
                                   const std::string& console, const std::string& texture) {
    return build_pc_checks(gather_pc_facts(), system_probes(), config, runtime_folder, console, texture);
}

std::string_view status_name(CheckStatus status) {
    switch (status) {
        case CheckStatus::ok: return "ok";
        case CheckStatus::warn: return "warn";
        case CheckStatus::bad: return "bad";
        case CheckStatus::info: return "info";
    }
    // Reached only for a value outside the enumeration, which is then shown as neutral
    // information.
    return "info";
}

common::json::Value pc_check_to_json(const PcCheck& check) {
    common::json::Value out = common::json::Value::object();
    out["id"] = check.id;
    out["title"] = check.title;
    out["status"] = std::string(status_name(check.status));
    out["detail"] = check.detail;
    // Null tells the reader of the JSON that the card offers no fix; admin and reboot are false on
    // such cards.
    out["fix"] = check.fix ? common::json::Value(*check.fix) : common::json::Value(nullptr);
    out["admin"] = check.admin;
    out["reboot"] = check.reboot;
    return out;
}

common::json::Value pc_checks_to_json(const std::vector<PcCheck>& checks) {
    common::json::Value out = common::json::Value::array();
    for (const auto& check : checks) out.push_back(pc_check_to_json(check));
    return out;
}

}  // namespace pc_checks
