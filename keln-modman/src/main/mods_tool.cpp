#include "mods_tool.hpp"

#include <fmt/format.h>

#include "command_line.hpp"
#include "common/text.hpp"
#include "lib/mod_operations.hpp"
#include "lib/off_switch.hpp"
#include "list_output.hpp"
#include "platform/console.hpp"
#include "platform/env.hpp"
#include "platform/path.hpp"
#include "usage_text.hpp"

namespace mods_tool {

namespace {

using modman::ModError;
using modman::ModErrorKind;
using modman::ModResult;

// What a successful library call prints, or the failure that ends the run.
ModResult<std::string> carry_out(const ToolRequest& request, bool env_off) {
    const auto& folder = request.folder;
    switch (request.command) {
        case Command::list: return mod_list_text(folder, env_off);
        case Command::enable:
        case Command::disable: {
            auto r = modman::set_mod_file_enabled(folder, request.name, request.command == Command::enable);
            if (!r) return std::unexpected(r.error());
            return fmt::format("{} is {}d.\n", common::utf8_lossy(request.name), request.word);
        }
        case Command::add: {
            auto r = modman::add_mod_file(folder, request.file, request.overwrite);
            if (!r) {
                auto error = r.error();
                if (error.kind == ModErrorKind::AlreadyExists)
                    error.message = fmt::format("{}. Add --overwrite to replace it.", error.message);
                return std::unexpected(error);
            }
            return fmt::format("Added {}.\n{}\n", common::utf8_lossy(*r), kTrustWarning);
        }
        case Command::remove: {
            auto r = modman::remove_mod_file(folder, request.name);
            if (!r) return std::unexpected(r.error());
            return fmt::format("Moved {} to {}.\n", common::utf8_lossy(request.name), "removed");
        }
        case Command::order: {
            auto r = modman::set_load_position(folder, request.name, request.position);
            if (!r) return std::unexpected(r.error());
            return mod_list_text(folder, env_off);
        }
        case Command::off: {
            auto r = modman::set_all_mods_off(folder, true);
            if (!r) return std::unexpected(r.error());
            return std::string("All mods are off.\n");
        }
        case Command::on: {
            auto r = modman::set_all_mods_off(folder, false);
            if (!r) return std::unexpected(r.error());
            std::string out = "Mods are on.\n";
            if (env_off) out += "KELN_NO_MODS=1 is still set here, which turns them off.\n";
            return out;
        }
    }
    return std::string();
}

// Standard error itself failing leaves nothing else to report to.
void report(std::string_view text) { (void)platform::write_stderr(text); }

int fail_with(std::string_view message) {
    report(fmt::format("Error: {}\n", message));
    return kExitFailure;
}

// Writes the output of a successful step; a failed write is a failure of the run.
int print(std::string_view text) {
    if (auto r = platform::write_stdout(text); !r) return fail_with(r.error().text());
    return kExitSuccess;
}

}  // namespace

int run_mods_tool(const std::vector<std::string>& args, const std::optional<std::string>& default_folder,
                  bool env_off) {
    auto parsed = parse_command_line(args, default_folder);
    if (auto* error = std::get_if<UsageError>(&parsed)) {
        report(fmt::format("{}\n\n{}\n", error->message, kUsageText));
        return kExitUsage;
    }
    if (std::holds_alternative<HelpRequest>(parsed)) return print(fmt::format("{}\n", kUsageText));

    auto output = carry_out(std::get<ToolRequest>(parsed), env_off);
    if (!output) return fail_with(output.error().message);
    return print(*output);
}

std::optional<std::string> default_mods_folder() {
    auto exe = platform::current_exe();
    if (!exe) return std::nullopt;
    auto folder = platform::parent(*exe);
    if (!folder || folder->empty()) return std::nullopt;
    return platform::join(*folder, "mods");
}

}  // namespace mods_tool
