#include "pc_checks/system_queries.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "common/text.hpp"
#include "platform/path.hpp"
#include "platform/process.hpp"
#include "platform/system_programs.hpp"

namespace pc_checks {
namespace {

using std::chrono::milliseconds;

// Zero means the production limit.
std::atomic<long long> test_limit_ms{0};
std::atomic<bool> helpers_on_path{false};

// The lines of a program's output: split at LF, a CR before the LF removed.
std::vector<std::string_view> output_lines(std::string_view output) {
    auto lines = common::split(output, '\n');
    for (auto& line : lines)
        if (line.ends_with('\r')) line.remove_suffix(1);
    return lines;
}

bool is_space_byte(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

HelperLimits helper_limits() {
    HelperLimits limits;
    if (long long ms = test_limit_ms.load(); ms > 0)
        limits.query = limits.change = limits.runtime = limits.elevated = milliseconds(ms);
    return limits;
}

void set_helper_limits_for_tests(milliseconds limit) { test_limit_ms.store(limit.count()); }

common::Result<std::string> helper_program(std::string_view name) {
    if (helpers_on_path.load()) return std::string(name);
    auto folder = platform::system_programs_folder();
    if (!folder) return common::fail_with_context(std::move(folder.error()), "Locating the system folder");
    if (!*folder) return std::string(name);
    if (name == "powershell.exe") return platform::join(**folder, "WindowsPowerShell", "v1.0", "powershell.exe");
    return platform::join(**folder, std::string(name));
}

void find_helpers_on_path_for_tests() { helpers_on_path.store(true); }

common::Result<HelperRun> run_helper(const HelperRequest& request) {
    platform::RunRequest run;
    run.argv = request.argv;
    if (!run.argv.empty()) {
        auto program = helper_program(run.argv[0]);
        if (!program) return std::unexpected(std::move(program.error()));
        run.argv[0] = std::move(*program);
    }
    run.cwd = request.cwd;
    run.timeout_ms = static_cast<int>(request.limit.count());
    auto done = platform::run_captured(run);
    if (!done) return std::unexpected(std::move(done.error()));
    // Stopped at the limit (or by anything else): what it printed so far is no answer.
    if (done->timed_out || done->signal != 0) return HelperRun{};
    return HelperRun{true, done->exit_code, common::utf8_lossy(platform::console_output_text(done->out))};
}

std::optional<std::string> run_and_capture(const std::string& program, const std::vector<std::string>& args) {
    HelperRequest request;
    request.argv.push_back(program);
    request.argv.insert(request.argv.end(), args.begin(), args.end());
    request.limit = helper_limits().query;
    auto run = run_helper(request);
    if (!run || !run->finished) return std::nullopt;
    return std::move(run->out);
}

std::optional<std::string> registry_value_from_output(std::string_view output, std::string_view name) {
    for (auto raw : output_lines(output)) {
        auto line = common::trim_unicode(raw);
        if (!line.starts_with(name)) continue;
        auto rest = common::trim_start_unicode(line.substr(name.size()));
        // The type column (REG_SZ, REG_MULTI_SZ, ...) ends at the next white-space byte.
        std::size_t end = 0;
        while (end < rest.size() && !is_space_byte(rest[end])) ++end;
        if (end >= rest.size()) continue;
        return std::string(common::trim_unicode(rest.substr(end + 1)));
    }
    return std::nullopt;
}

RegistryRead query_registry_value(const std::string& key, const std::string& name) {
    auto output = run_and_capture("reg.exe", {"query", key, "/v", name});
    if (!output) return {};
    // reg.exe prints the name in its output's code page, where a character the page lacks is lost: the
    // name read back the same way is what the line begins with.
    const auto printed_name = common::utf8_lossy(platform::console_output_text(platform::console_output_bytes(name)));
    return {true, registry_value_from_output(*output, printed_name)};
}

std::vector<std::string> image_names_from_tasklist(std::string_view output) {
    std::vector<std::string> names;
    for (auto raw : output_lines(output)) {
        auto line = common::trim_unicode(raw);
        if (!line.starts_with('"')) continue;
        auto rest = line.substr(1);
        names.push_back(common::ascii_lower(rest.substr(0, rest.find('"'))));
    }
    return names;
}

std::optional<std::vector<std::string>> running_image_names() {
    HelperRequest request{{"tasklist.exe", "/FO", "CSV", "/NH"}, "", helper_limits().query};
    auto run = run_helper(request);
    if (!run || !run->finished || run->exit_code != 0) return std::nullopt;
    return image_names_from_tasklist(run->out);
}

std::string free_space_drive_name(std::string_view path) {
    std::string_view name;
    if (path.size() >= 2 && path[1] == ':')
        name = path.substr(0, 2);  // a drive prefix, also before a relative path ("C:games")
    else if (!path.empty() && platform::is_separator(path[0])) name = path.substr(0, 1);  // a root without a drive
    else name = path.substr(0, std::find_if(path.begin(), path.end(), platform::is_separator) - path.begin());
    while (name.ends_with(':')) name.remove_suffix(1);
    return std::string(name);
}

std::string free_space_command(std::string_view drive_name) {
    return fmt::format("(Get-PSDrive {}).Free", powershell_literal(drive_name));
}

std::optional<double> gib_from_output(std::string_view output) {
    auto text = common::trim_unicode(output);
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || text.starts_with('+') || text.starts_with('-')) return std::nullopt;
    double bytes = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), bytes);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(bytes)) return std::nullopt;
    return bytes / 1073741824.0;
}

std::optional<double> drive_free_gb(const std::string& path) {
    auto output = run_and_capture("powershell.exe", {"-NoProfile", "-NonInteractive", "-Command",
                                                     free_space_command(free_space_drive_name(path))});
    if (!output) return std::nullopt;
    return gib_from_output(*output);
}

std::optional<std::string> drive_of_path(std::string_view path) {
    auto text = common::trim_unicode(path);
    while (text.starts_with("\\??\\")) text.remove_prefix(4);
    if (text.size() < 2 || text[1] != ':') return std::nullopt;
    const char letter = text[0];
    const bool ascii_letter = (letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z');
    if (!ascii_letter) return std::nullopt;
    return std::string(1, static_cast<char>(letter & ~0x20)) + ":";
}

std::string powershell_literal(std::string_view text) {
    // U+2018 LEFT, U+2019 RIGHT, U+201A LOW-9 and U+201B HIGH-REVERSED-9 SINGLE QUOTATION MARK: E2 80 98..9B.
    std::string out = "'";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\'') {
            out += "''";
            continue;
        }
        if (static_cast<unsigned char>(c) == 0xE2 && i + 2 < text.size() &&
            static_cast<unsigned char>(text[i + 1]) == 0x80) {
            const auto third = static_cast<unsigned char>(text[i + 2]);
            if (third >= 0x98 && third <= 0x9B) {
                out.append(text.substr(i, 3));
                out.append(text.substr(i, 3));
                i += 2;
                continue;
            }
        }
        out += c;
    }
    out += "'";
    return out;
}

}  // namespace pc_checks
