#include "process/exit_diagnosis.hpp"

#include <array>

#include <fmt/format.h>

#include "common/text.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "settings/path_checks.hpp"

namespace process {

namespace {

constexpr std::uint32_t device_removed = 0x887A0005u;
constexpr std::uint32_t device_hung = 0x887A0006u;
constexpr std::uint32_t device_reset = 0x887A0007u;
constexpr std::uint32_t breakpoint = 0x80000003u;
constexpr std::uint32_t access_violation = 0xC0000005u;
constexpr std::uint32_t stack_buffer_overrun = 0xC0000409u;
constexpr std::uint32_t cpp_exception = 0xE06D7363u;

// A crashes.log older than this is not about the run that just ended.
constexpr auto crash_log_max_age = std::chrono::seconds(120);
constexpr std::size_t crash_log_lines = 24;

std::uint32_t pattern(std::int32_t code) { return static_cast<std::uint32_t>(code); }

bool contains_any(std::string_view text, std::initializer_list<std::string_view> markers) {
    for (auto m : markers)
        if (text.find(m) != std::string_view::npos) return true;
    return false;
}

// The first `count` Unicode scalar values of valid UTF-8 text, and whether anything was cut.
std::pair<std::string_view, bool> first_chars(std::string_view text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // continuation byte
        if (seen == count) return {text.substr(0, i), true};
        ++seen;
    }
    return {text, false};
}

std::string_view strip_suffix_all(std::string_view text, std::string_view suffix) {
    while (text.ends_with(suffix)) text.remove_suffix(suffix.size());
    return text;
}

const std::string pagefile_message =
    "Windows ran out of virtual memory / pagefile (os error 1455): Your Windows commit limit was exhausted. "
    "Set Windows pagefile to System Managed in PC Setup (with 20+ GB free on your Windows drive), close heavy "
    "background apps, and restart Windows.";

const std::string unsupported_gpu_message =
    "Unsupported GPU (exit 78): Your GPU does not support DirectX 12 Hardware Ray Tracing (DXR), which GTA VI "
    "requires (RTX 20-series / RX 6000-series or newer).";

std::string explain_breakpoint(std::string_view lower) {
    if (contains_any(lower, {"+0x3e42541"}))
        return "Game Assertion (0x80000003): Missing data\\ttdb\\graphics\\ttdb_graphics.ttpf in your game folder. "
               "Re-verify your game dump.";
    if (contains_any(lower, {"+0x2237178", "+0x2237320"}))
        return "Game Assertion (0x80000003): Missing or corrupted appdata0.rpf. Ensure game_scarlett_master.exe is "
               "in the same folder as your .rpf files.";
    if (contains_any(lower, {"+0x2219650"}))
        return "Game Assertion (0x80000003): Series S does not support Native/DLAA upscaler mode. Set Upscaler Mode "
               "to Quality or Performance.";
    if (contains_any(lower, {"+0x1ce6e13", "+0x29defb1"}))
        return "Game Assertion (0x80000003): Corrupted or truncated .rpf archive in your game folder. Re-copy your "
               "game files.";
    if (contains_any(lower, {"+0x2215c35", "+0x23cf683"}))
        return "30-Second Hang Watchdog (0x80000003): First-time shader/pipeline compile took over 30s. Simply "
               "click Play again \u2014 compiled shaders are already saved!";
    return "Game Assertion / Breakpoint (0x80000003): Check data\\7952987A\\crashes.log for the +0x offset, or "
           "verify your game files.";
}

std::string explain_access_violation(Kind kind, std::string_view lower) {
    if (kind == Kind::shaders)
        return "Shader preparation crashed (0xC0000005). Click Prepare Shaders again: finished shaders are kept, "
               "so it continues where it stopped. If it keeps crashing, update your GPU driver, set your Windows "
               "pagefile to System Managed, and close other heavy apps.";
    if (contains_any(lower, {"+0x2215c35", "+0x23cf683"}))
        return "30-Second Hang Watchdog (0xC0000005): A game frame or shader/pipeline compile stalled for over "
               "30s. Click Play again \u2014 compiled shaders are already saved. If it happens mid-game, close "
               "heavy background apps and check crashes.log.";
    if (contains_any(lower, {"amdxc64.dll"}))
        return "Crash (0xC0000005 in AMD shader compiler): Update your AMD Radeon driver, delete the cache folder, "
               "and try Series S.";
    if (contains_any(lower, {"nvwgf2umx.dll", "sl.interposer", "mfgunlocker"}))
        return "Crash (0xC0000005 in NVIDIA / Frame Gen driver): Try turning off Built-in MFG-Unlocker or Frame "
               "Generation, and update your NVIDIA driver.";
    if (contains_any(lower, {"keln-image-"}))
        return "Crash (0xC0000005 inside game code): Check that your Windows pagefile is System Managed (at least "
               "2x RAM) and verify your game .rpf files are not corrupted.";
    return "Crash (0xC0000005 access violation): Try disabling Built-in MFG-Unlocker in Settings -> Upscaling, "
           "ensure Windows pagefile is System Managed, and check crashes.log in Open Logs Folder.";
}

// The crashes.log to read: the first candidate that exists as a file, whether or not it is then used.
std::optional<std::string> crash_log_candidate(const std::string& data_dir, const std::string& runtime_folder) {
    std::vector<std::string> candidates;
    if (!runtime_folder.empty()) candidates.push_back(platform::join(runtime_folder, "7952987A", "crashes.log"));
    if (settings::check_data_dir(data_dir)) candidates.push_back(platform::join(data_dir, "7952987A", "crashes.log"));
    for (auto& c : candidates)
        if (platform::is_file(c)) return c;
    return std::nullopt;
}

std::string fresh_crash_log_tail(const std::string& path, std::chrono::system_clock::time_point now) {
    auto info = platform::stat(path);
    if (!info) return {};
    auto modified =
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(info->modified_unix) + std::chrono::nanoseconds(info->modified_nanos)));
    // Exactly the limit still counts; a time in the future does too.
    if (modified < now && now - modified > crash_log_max_age) return {};
    auto text = platform::read_file(path);
    if (!text || !common::is_valid_utf8(*text)) return {};
    return last_lines(*text, crash_log_lines);
}

}  // namespace

std::vector<std::string_view> split_crash_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto lf = text.find('\n');
        if (lf == std::string_view::npos) {
            lines.push_back(text);
            break;
        }
        auto line = text.substr(0, lf);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        text.remove_prefix(lf + 1);
    }
    return lines;
}

std::string last_lines(std::string_view text, std::size_t count) {
    auto lines = split_crash_lines(text);
    std::size_t from = lines.size() > count ? lines.size() - count : 0;
    std::string out;
    for (std::size_t i = from; i < lines.size(); ++i) {
        if (i > from) out += '\n';
        out += lines[i];
    }
    return out;
}

std::string build_crash_text(const RunOutcome& outcome, const std::string& data_dir, const std::string& runtime_folder,
                             std::chrono::system_clock::time_point now) {
    std::string text;
    if (auto log = crash_log_candidate(data_dir, runtime_folder)) text = fresh_crash_log_tail(*log, now);
    for (const auto& line : outcome.exception_lines) {
        text += '\n';
        text += line;
    }
    return text;
}

std::string explain_device_removed(std::uint32_t reason, std::int32_t exit_code) {
    std::string_view name = reason == device_removed ? "DXGI_ERROR_DEVICE_REMOVED"
                            : reason == device_hung  ? "DXGI_ERROR_DEVICE_HUNG"
                            : reason == device_reset ? "DXGI_ERROR_DEVICE_RESET"
                                                     : "D3D12 device removed";
    std::string exit_part =
        pattern(exit_code) == reason ? "" : fmt::format(" (process exit 0x{:08X})", pattern(exit_code));
    return fmt::format(
        "{} 0x{:08X}{}. Please keep the latest log from Console \u2192 Open Logs Folder. Include the error, GPU, "
        "driver version, Frame Generation setting and scene in your report. Redact personal paths.",
        name, reason, exit_part);
}

std::string explain_cpp_exception(Kind kind, std::string_view crash_text) {
    auto lines = split_crash_lines(crash_text);

    std::optional<std::string_view> type;
    for (auto line : lines) {
        if (line.find("0xe06d7363") == std::string_view::npos && line.find("0xE06D7363") == std::string_view::npos)
            continue;
        auto opener = line.find("(C++ ");
        if (opener != std::string_view::npos) {
            auto rest = strip_suffix_all(line.substr(opener + 5), ")");
            type = strip_suffix_all(rest, " thrown");
        }
        break;
    }

    std::optional<std::string_view> words;
    for (auto line : lines) {
        auto trimmed = common::trim_unicode(line);
        if (!trimmed.starts_with("title said:")) continue;
        auto said = common::trim_unicode(trimmed.substr(11));
        if (said.empty()) continue;
        words = first_chars(said, 140).first;
        break;
    }

    std::string message = fmt::format(
        "{} stopped on an error the game or a graphics component did not handle (0xE06D7363)", kind_label(kind));
    if (words) message += fmt::format(": the game said \"{}\"", *words);
    else if (type) message += fmt::format(" ({})", *type);
    message += ". ";

    std::string lower = common::ascii_lower(crash_text);
    if (contains_any(lower, {"887a0005", "887a0006", "887a0007"}))
        message +=
            "A graphics device error appears in the crash log. Keep the full error and driver version from "
            "Console \u2192 Open Logs Folder.";
    else if (contains_any(lower, {"d3d12 xdxr error", "887e0003"}))
        message +=
            "D3D12 / Agility SDK initialization failed: open Runtimes -> verify Direct3D 12 Agility SDK, set "
            "sorvane.exe to High Performance NVIDIA GPU in Windows Graphics Settings, and close overlays "
            "(RivaTuner/MSI Afterburner).";
    else if (contains_any(lower, {"8007000e", "bad_alloc", "out of memory"}))
        message += "Windows ran out of memory: set your pagefile to System Managed and close other heavy apps.";
    else if (contains_any(lower, {"sl.", "mfgunlocker", "nvngx"}))
        message +=
            "It came from DLSS / Frame Generation: turn off Built-in MFG-Unlocker or Frame Generation and "
            "update your NVIDIA driver.";
    else
        message +=
            "Update your GPU driver, try with Frame Generation and Built-in MFG-Unlocker off, and click Play "
            "again. If it keeps happening, report it on GitHub with your logs (Console -> Open Logs Folder).";
    return message;
}

std::string explain_exit(Kind kind, const RunOutcome& outcome, const std::string& data_dir,
                         const std::string& runtime_folder) {
    return explain_exit(kind, outcome, data_dir, runtime_folder, std::chrono::system_clock::now());
}

std::string explain_exit(Kind kind, const RunOutcome& outcome, const std::string& data_dir,
                         const std::string& runtime_folder, std::chrono::system_clock::time_point now) {
    const std::uint32_t code = pattern(outcome.exit_code);
    if (outcome.removal_reason) return explain_device_removed(*outcome.removal_reason, outcome.exit_code);

    if (outcome.panic_text) {
        auto [cut, shortened] = first_chars(*outcome.panic_text, 160);
        return fmt::format(
            "{} stopped on an internal SORVANE error ({:#010x}): {}{}. Check for updates or report it on GitHub with "
            "your logs (Console \u2192 Open Logs Folder).",
            kind_label(kind), code, cut, shortened ? "\u2026" : "");
    }

    std::string crash_text = build_crash_text(outcome, data_dir, runtime_folder, now);

    if (code == device_removed || code == device_hung || code == device_reset)
        return explain_device_removed(code, outcome.exit_code);

    std::string lower = common::ascii_lower(crash_text);
    if (contains_any(lower, {"os error 1455", "paging file is too small", "llvm error: out of memory"}))
        return pagefile_message;

    switch (code) {
        case breakpoint: return explain_breakpoint(lower);
        case access_violation: return explain_access_violation(kind, lower);
        case stack_buffer_overrun:
            return "SORVANE stopped unexpectedly (0xC0000409). Check Console \u2192 Open Logs Folder for the final "
                   "error before restarting.";
        case cpp_exception: return explain_cpp_exception(kind, crash_text);
        case 78: return unsupported_gpu_message;
        default: return fmt::format("{} ended with exit code {} ({:#010x})", kind_label(kind), outcome.exit_code, code);
    }
}

}  // namespace process
